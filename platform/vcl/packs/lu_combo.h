// A look-up combo: a drop-down list of names the program fills (the ids beside them are
// the program's), whose Return key moves the focus to the next control.
#pragma once

#include "platform/vcl/stdctrls.h"

namespace corvane::vcl::packs {

class TDBLUCombo : public TComboBox {
 public:
  explicit TDBLUCombo(TComponent* owner);

 protected:
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
};

}  // namespace corvane::vcl::packs
