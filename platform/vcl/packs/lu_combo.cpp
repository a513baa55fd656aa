/*
 * A combo box fixed to the drop-down-list style that passes each key-down to ReturnMovesFocus
 * after the base handling, and passes key presses on only when SwallowReturn declines them.
 */
#include "platform/vcl/packs/lu_combo.h"

#include "platform/vcl/packs/adv_edit.h"

namespace corvane::vcl::packs {

TDBLUCombo::TDBLUCombo(TComponent* owner) : TComboBox(owner) { SetStyle(csDropDownList); }

void TDBLUCombo::KeyDown(WORD& key, TShiftState shift) {
  TComboBox::KeyDown(key, shift);
  ReturnMovesFocus(this, key);
}

void TDBLUCombo::KeyPress(char& key) {
  if (!SwallowReturn(key)) TComboBox::KeyPress(key);
}

}  // namespace corvane::vcl::packs
