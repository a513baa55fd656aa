// A check box drawn on its parent: a sunken box with a tick while Checked, and its
// caption to the right. Transparent: only the box and the caption are drawn, the parent's
// face shows around them. A left click toggles Checked and fires OnClick.
#pragma once

#include "platform/vcl/controls.h"

namespace corvane::vcl::packs {

class TCoolCheckRadioBox : public TGraphicControl {
 public:
  explicit TCoolCheckRadioBox(TComponent* owner);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool Transparent() const { return transparent_; }
  // clang-format off
  void SetTransparent(bool value) { transparent_ = value; Invalidate(); }
  void Click() override;
  // clang-format on

 protected:
  void Paint() override;

 private:
  bool checked_ = false;
  bool transparent_ = false;
};

}  // namespace corvane::vcl::packs
