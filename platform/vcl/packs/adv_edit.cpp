/*
 * Gives TDBAdvEdit its focus colour and its Return-as-Tab behaviour. WndProc switches the colour
 * on focus messages. KeyDown turns Return into a move to the next control, and KeyPress discards
 * the character that Return types, so the edit sees neither.
 */
#include "platform/vcl/packs/adv_edit.h"

#include "platform/vcl/forms.h"
#include "platform/win32/ui/keyboard.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl::packs {

bool FocusNextControl(TWinControl* from) {
  TControl* top = from;
  while (top && top->Parent()) top = top->Parent();
  auto* form = dynamic_cast<TForm*>(top);
  if (!form || form == from) return false;
  HWND before = GetFocus();
  form->SelectNext(from, true, true);
  // Compares the native focus before and after, so the result is also false when SelectNext finds
  // no other control.
  return GetFocus() != before;
}

TDBAdvEdit::TDBAdvEdit(TComponent* owner) : TEdit(owner) {}

void TDBAdvEdit::SetNormalColor(TColor color) {
  normal_color_ = color;
  // While the edit has the focus, the new colour waits for the next WM_KILLFOCUS.
  if (!Focused()) SetColor(color);
}

bool ReturnMovesFocus(TWinControl* control, WORD& key) {
  if (key != VK_RETURN) return false;
  key = 0;
  FocusNextControl(control);
  return true;
}

bool SwallowReturn(char& key) {
  if (key != '\r') return false;
  key = 0;
  return true;
}

void TDBAdvEdit::KeyDown(WORD& key, TShiftState shift) {
  // The base KeyDown runs first, while key still holds Return.
  TEdit::KeyDown(key, shift);
  ReturnMovesFocus(this, key);
}

void TDBAdvEdit::KeyPress(char& key) {
  if (!SwallowReturn(key)) TEdit::KeyPress(key);
}

void TDBAdvEdit::WndProc(TMessage& m) {
  if (m.Msg == WM_SETFOCUS) SetColor(focus_color_);
  if (m.Msg == WM_KILLFOCUS) SetColor(normal_color_);
  TEdit::WndProc(m);
}

}  // namespace corvane::vcl::packs
