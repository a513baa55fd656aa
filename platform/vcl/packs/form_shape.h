// The shape of a borderless form taken from a picture: the picture is the form's face, and
// the pixels of MaskColor (olive by default) are cut out of the window (its region). The
// right mouse button on the form asks for the shape's pop-up menu (OnPopup with the
// form's client coordinates).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"

namespace corvane::vcl::packs {

// The items of a pop-up menu: captions with '&' marking the access key, "-" a separator.
class TPopupMenu : public TComponent {
 public:
  struct Item {
    std::string caption;
    TNotifyEvent on_click;
  };
  explicit TPopupMenu(TComponent* owner) : TComponent(owner) {}
  void Add(std::string caption, TNotifyEvent on_click = {}) { items_.push_back({std::move(caption), std::move(on_click)}); }
  const std::vector<Item>& Items() const { return items_; }
  // Right-aligned: the menu's right edge at the point where it opens.
  bool RightAligned() const { return right_aligned_; }
  void SetRightAligned(bool value) { right_aligned_ = value; }
  // Chooses the item with that caption, as a click on it would; false when there is none
  // (separators are never chosen).
  bool Choose(const std::string& caption);

 private:
  std::vector<Item> items_;
  bool right_aligned_ = false;
};

class TVrFormShape : public TComponent {
 public:
  explicit TVrFormShape(TComponent* owner);
  TBitmap* Picture() { return &picture_; }
  TColor MaskColor() const { return mask_color_; }
  void SetMaskColor(TColor color) { mask_color_ = color; }
  TPopupMenu* PopupMenu() const { return popup_; }
  void SetPopupMenu(TPopupMenu* menu) { popup_ = menu; }

  // Gives the owner form its region from the picture's pixels that are not MaskColor.
  // A picture with no mask pixel leaves the whole rectangle.
  void ApplyShape();
  // The rectangles (x, y, width, height rows) kept by the shape; for tests and the region.
  std::vector<TRect> ShapeRects() const;
  // Draws the picture as the form's face.
  void Draw(TCanvas* canvas) const;

 private:
  TBitmap picture_;
  TColor mask_color_ = clOlive;
  TPopupMenu* popup_ = nullptr;
};

}  // namespace corvane::vcl::packs
