/*
 * Paints a button face as a gradient of one-pixel rows, then a 3D frame and the caption. While
 * pressed_ is set, the gradient's colours are swapped, the frame is sunken and the caption is
 * shifted by a pixel. MouseDown sets pressed_ and MouseUp clears it, each repainting through
 * Invalidate before it passes the event to the base class.
 */
#include "platform/vcl/packs/cool_btn.h"

#include "platform/vcl/extctrls.h"
#include "platform/vcl/packs/gradient_form.h"

namespace corvane::vcl::packs {

TCoolBtn::TCoolBtn(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 75, 25); }

void TCoolBtn::SetGradient(TColor begin, TColor end) {
  begin_ = begin;
  end_ = end;
  Invalidate();
}

void TCoolBtn::Paint() {
  TCanvas* c = Canvas();
  int w = Width(), h = Height();
  c->Brush()->SetStyle(bsSolid);
  for (int y = 0; y < h; ++y) {
    // Swapping begin_ and end_ while pressed turns the gradient upside down; GradientColor is
    // asked for row y of h rows.
    c->Brush()->SetColor(GradientColor(pressed_ ? end_ : begin_, pressed_ ? begin_ : end_, y, h));
    c->FillRect(Rect(0, y, w, y + 1));
  }
  TRect r = Rect(0, 0, w, h);
  if (pressed_) Frame3D(c, r, clGray, clWhite, 1);
  else Frame3D(c, r, clWhite, clGray, 1);
  c->Font()->Assign(*Font());
  if (!Enabled()) c->Font()->SetColor(clGray);
  c->Brush()->SetStyle(bsClear);
  // The caption moves one pixel right and down while held, to go with the sunken frame.
  TRect t = Rect(pressed_ ? 1 : 0, pressed_ ? 1 : 0, w, h);
  c->DrawText(Caption(), t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TCoolBtn::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && Enabled()) {
    pressed_ = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TCoolBtn::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // This tests pressed_ rather than Enabled, so a button disabled while held still comes back up.
  if (button == mbLeft && pressed_) {
    pressed_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

}  // namespace corvane::vcl::packs
