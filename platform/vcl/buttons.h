// Buttons with pictures: TBitBtn (a push button of a kind: OK, Cancel, Help, which sets its
// caption, modal result and default or cancel role) and TSpeedButton (a button drawn by
// the library, with a caption and a picture, that sinks while it is held).
#pragma once

#include "platform/vcl/stdctrls.h"

namespace corvane::vcl {

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp };

class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  TBitBtnKind Kind() const { return kind_; }
  // bkOK: "OK", mrOk, default; bkCancel: "Cancel", mrCancel, cancel; bkHelp: "&Help", no
  // modal result. A caption set afterwards replaces the kind's.
  void SetKind(TBitBtnKind kind);
  TBitmap* Glyph() { return &glyph_; }

 private:
  TBitBtnKind kind_ = bkCustom;
  TBitmap glyph_;
};

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  TBitmap* Glyph() { return &glyph_; }
  // A flat button shows its frame only while the mouse is on it or it is held.
  bool Flat() const { return flat_; }
  // clang-format off
  void SetFlat(bool value) { flat_ = value; Invalidate(); }
  bool Pressed() const { return pressed_; }
  // clang-format on

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;

 private:
  TBitmap glyph_;
  bool flat_ = false;
  bool pressed_ = false;
  bool hot_ = false;
};

}  // namespace corvane::vcl
