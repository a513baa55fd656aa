// A round LED drawn on its parent: ColorOn while Active, else ColorOff.
#pragma once

#include "platform/vcl/controls.h"

namespace corvane::vcl::packs {

class TVrLed : public TGraphicControl {
 public:
  explicit TVrLed(TComponent* owner);
  bool Active() const { return active_; }
  void SetActive(bool value);
  TColor ColorOn() const { return on_; }
  TColor ColorOff() const { return off_; }
  void SetColors(TColor off, TColor on);

 protected:
  void Paint() override;

 private:
  bool active_ = false;
  TColor on_ = clLime;
  TColor off_ = clGreen;
};

}  // namespace corvane::vcl::packs
