/*
 * Draws the LED as an ellipse filling the control, 11 by 11 at creation, with a grey outline, and
 * repaints whenever the state or the colours change.
 */
#include "platform/vcl/packs/led.h"

namespace corvane::vcl::packs {

TVrLed::TVrLed(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 11, 11); }

void TVrLed::SetActive(bool value) {
  // Setting the same state again skips the repaint.
  if (active_ == value) return;
  active_ = value;
  Invalidate();
}

void TVrLed::SetColors(TColor off, TColor on) {
  off_ = off;
  on_ = on;
  Invalidate();
}

void TVrLed::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(active_ ? on_ : off_);
  c->Pen()->SetColor(clGray);
  c->Ellipse(0, 0, Width(), Height());
}

}  // namespace corvane::vcl::packs
