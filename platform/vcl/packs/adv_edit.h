// An edit with the form's extras: upper case and a maximum length (those of TEdit), a
// focus colour that replaces Color while the edit has the focus, and the Return key that
// moves the focus to the next tab stop of the form, as Tab does, instead of reaching the edit.
#pragma once

#include "platform/vcl/stdctrls.h"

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
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;

 private:
  TColor focus_color_ = clWindow;
  TColor normal_color_ = clWindow;
};

// Gives the focus to the next tab stop of the form after from, as Tab does (wrapping round;
// a control that takes no Tab, such as a date picker's button, is passed over). True when
// the focus moved.
bool FocusNextControl(TWinControl* from);
// The Return key of such a control: at its key down the focus moves on (key 0), and its
// character goes nowhere. True when the key was Return.
bool ReturnMovesFocus(TWinControl* control, WORD& key);
bool SwallowReturn(char& key);

}  // namespace corvane::vcl::packs
