#include "platform/vcl/packs/adv_edit.h"

#include "platform/win32/ui/keyboard.h"

namespace corvane::vcl::packs {

bool FocusNextControl(TWinControl* from) {
  TWinControl* parent = from ? from->Parent() : nullptr;
  if (!parent) return false;
  int n = parent->ControlCount(), at = -1;
  for (int i = 0; i < n; ++i)
    if (parent->Controls(i) == from) at = i;
  for (int k = 1; k < n; ++k) {
    auto* next = dynamic_cast<TWinControl*>(parent->Controls((at + k) % n));
    if (next && next->CanFocus()) {
      next->SetFocus();
      return true;
    }
  }
  return false;
}

TDBAdvEdit::TDBAdvEdit(TComponent* owner) : TEdit(owner) {}

void TDBAdvEdit::SetNormalColor(TColor color) {
  normal_color_ = color;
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
