// A push button drawn on its parent: a vertical gradient from GradientBegin to
// GradientEnd, a frame that sinks while the button is held, the caption centred. A left
// click fires OnClick; a disabled button takes none.
#pragma once

#include "platform/vcl/controls.h"

namespace corvane::vcl::packs {

class TCoolBtn : public TGraphicControl {
 public:
  explicit TCoolBtn(TComponent* owner);
  void SetGradient(TColor begin, TColor end);
  TColor GradientBegin() const { return begin_; }
  TColor GradientEnd() const { return end_; }
  bool Pressed() const { return pressed_; }
  // Kept for the form; a graphic button never takes the focus.
  bool TabStop() const { return false; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  TColor begin_ = clSilver, end_ = clWhite;
  bool pressed_ = false;
};

}  // namespace corvane::vcl::packs
