// The shape of a borderless form taken from a picture: the picture is the form's face, and
// the pixels of MaskColor (olive by default) are cut out of the window (its region). The
// right mouse button released on the form opens the shape's pop-up menu there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"

namespace corvane::vcl::packs {

class TPopupMenu;

// The window of an open pop-up menu: a frameless pop-up tool window in front of the
// program's others, which no window manager places or decorates, and which leaves the
// activation with the window it opened over; one row an item (the access key underlined),
// the row under the pointer highlighted. A left click on an item closes the menu, then runs
// the item; a click on a separator does nothing. While it is open the keyboard is its own:
// Down and Up move the highlight over the items, Return runs the highlighted one, an item's
// access key runs that item. It closes without a choice on Escape, on a click outside it and
// when its window loses the activation.
class TPopupMenuWindow : public TForm {
 public:
  static constexpr int kItemHeight = 20;
  static constexpr int kSeparatorHeight = 9;
  static constexpr int kFrame = 2;
  TPopupMenuWindow(TPopupMenu* menu);
  // The item at client y, or -1 (a separator, the frame).
  int ItemAt(int y) const;
  // The row of item index in client coordinates.
  TRect ItemRect(int index) const;
  int Highlighted() const { return highlighted_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void WndProc(TMessage& message) override;

 private:
  friend class TPopupMenu;
  void Highlight(int index);
  // The next item up or down from the highlighted one, round the menu.
  void MoveHighlight(bool down);
  TPopupMenu* menu_;
  int highlighted_ = -1;
};

// The items of a pop-up menu: captions with '&' marking the access key, "-" a separator.
class TPopupMenu : public TComponent {
 public:
  struct Item {
    std::string caption;
    TNotifyEvent on_click;
  };
  explicit TPopupMenu(TComponent* owner) : TComponent(owner) {}
  ~TPopupMenu() override;
  void Add(std::string caption, TNotifyEvent on_click = {}) {
    items_.push_back({std::move(caption), std::move(on_click)});
  }
  const std::vector<Item>& Items() const { return items_; }
  // Right-aligned: the menu's right edge at the point where it opens.
  bool RightAligned() const { return right_aligned_; }
  void SetRightAligned(bool value) { right_aligned_ = value; }
  // Chooses the item with that caption, as a click on it would; false when there is none
  // (separators are never chosen).
  bool Choose(const std::string& caption);

  // Opens the menu with its top at screen point x, y: its left edge there, or its right
  // edge when right-aligned; kept on the screen. A menu that is open moves there.
  void Popup(int x, int y);
  // Closes an open menu without a choice.
  void CloseUp();
  // The open menu's window, or null.
  TPopupMenuWindow* Window() const { return window_ && window_->Visible() ? window_ : nullptr; }

 private:
  friend class TPopupMenuWindow;
  void Run(int index);

  std::vector<Item> items_;
  bool right_aligned_ = false;
  TPopupMenuWindow* window_ = nullptr;  // owned by this menu, made at the first Popup
};

class TVrFormShape : public TComponent {
 public:
  explicit TVrFormShape(TComponent* owner);
  TBitmap* Picture() { return &picture_; }
  TColor MaskColor() const { return mask_color_; }
  void SetMaskColor(TColor color) { mask_color_ = color; }
  TPopupMenu* PopupMenu() const { return popup_; }
  // The menu opened by the right mouse button on the owner form. Setting it takes over
  // the form's OnMouseUp.
  void SetPopupMenu(TPopupMenu* menu);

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
