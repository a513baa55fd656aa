#include "platform/vcl/packs/lu_combo.h"

#include "platform/vcl/packs/adv_edit.h"

namespace corvane::vcl::packs {

TDBLUCombo::TDBLUCombo(TComponent* owner) : TComboBox(owner) { SetStyle(csDropDownList); }

void TDBLUCombo::InitializeWnd() {
  TComboBox::InitializeWnd();
  ReturnMovesFocus(this, Widget());
}

}  // namespace corvane::vcl::packs
