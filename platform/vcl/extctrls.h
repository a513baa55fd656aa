// Further controls: TPanel (a raised or sunken area with a caption that holds controls),
// TBevel (a frame or line) and TImage (a picture), all drawn by the library.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"

namespace corvane::vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// Draws width rings inside r (r shrinks by them): top and left in top_left, bottom and
// right in bottom_right.
void Frame3D(TCanvas* canvas, TRect& r, TColor top_left, TColor bottom_right, int width);

class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  // clang-format off
  void SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }
  TBevelCut BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TBevelCut b) { bevel_outer_ = b; Invalidate(); }
  TBevelCut BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TBevelCut b) { bevel_inner_ = b; Invalidate(); }
  int BevelWidth() const { return bevel_width_; }
  void SetBevelWidth(int w) { bevel_width_ = w < 1 ? 1 : w; Invalidate(); }
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int w) { border_width_ = w < 0 ? 0 : w; Invalidate(); }
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle s) { border_style_ = s; Invalidate(); }
  // clang-format on

 protected:
  void Paint() override;

 private:
  TAlignment alignment_ = taCenter;
  TBevelCut bevel_outer_ = bvRaised;
  TBevelCut bevel_inner_ = bvNone;
  int bevel_width_ = 1;
  int border_width_ = 0;
  TBorderStyle border_style_ = bsNone;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return shape_; }
  // clang-format off
  void SetShape(TBevelShape s) { shape_ = s; Invalidate(); }
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle s) { style_ = s; Invalidate(); }
  // clang-format on

 protected:
  void Paint() override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  // A change of the picture repaints the image.
  TPicture* Picture() { return &picture_; }
  // Stretched over the whole control, or else centred in it (or at its top left).
  bool Stretch() const { return stretch_; }
  // clang-format off
  void SetStretch(bool v) { stretch_ = v; Invalidate(); }
  bool Center() const { return center_; }
  void SetCenter(bool v) { center_ = v; Invalidate(); }
  // clang-format on

 protected:
  void Paint() override;

 private:
  TPicture picture_;
  bool stretch_ = false;
  bool center_ = false;
};

}  // namespace corvane::vcl
