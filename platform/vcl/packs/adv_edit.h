// An edit with the form's extras: upper case and a maximum length (those of TEdit), a
// focus colour that replaces Color while the edit has the focus, and the Return key that
// moves the focus to the next control of the parent instead of reaching the edit.
#pragma once

#include "platform/vcl/stdctrls.h"

class QWidget;

namespace corvane::vcl::packs {

class TDBAdvEdit : public TEdit {
 public:
  explicit TDBAdvEdit(TComponent* owner);
  TColor FocusColor() const { return focus_color_; }
  void SetFocusColor(TColor color) { focus_color_ = color; }
  // The colour shown while the edit has no focus.
  TColor NormalColor() const { return normal_color_; }
  void SetNormalColor(TColor color);

 protected:
  void WndProc(TMessage& message) override;
  void InitializeWnd() override;

 private:
  TColor focus_color_ = clWindow;
  TColor normal_color_ = clWindow;
};

// Gives the focus to the windowed control after from among its parent's controls (in the
// order they were placed, wrapping round) that can take it. True when the focus moved.
bool FocusNextControl(TWinControl* from);
// Makes the Return key on the control's window (and its inner widgets) move the focus on
// instead of reaching the control. Call once its window exists.
void ReturnMovesFocus(TWinControl* control, QWidget* widget);

}  // namespace corvane::vcl::packs
