/*
 * A check box drawn wholly in Paint. Click does nothing when disabled; otherwise it flips Checked
 * and then fires the base click. SetChecked repaints only when the value changes.
 */
#include "platform/vcl/packs/check_radio_box.h"

#include <algorithm>

#include "platform/vcl/extctrls.h"

namespace corvane::vcl::packs {

TCoolCheckRadioBox::TCoolCheckRadioBox(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 22, 22);
}

void TCoolCheckRadioBox::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  Invalidate();
}

void TCoolCheckRadioBox::Click() {
  if (!Enabled()) return;
  SetChecked(!checked_);
  TGraphicControl::Click();
}

void TCoolCheckRadioBox::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  // Transparent skips only the background fill; the box and the caption are still painted.
  if (!transparent_) {
    c->Brush()->SetColor(Color());
    c->FillRect(Rect(0, 0, Width(), Height()));
  }
  // The box side is at most 16 and never larger than the control; at the default 22 x 22 it is 16,
  // with top (22-16)/2 = 3.
  int s = std::min({Width(), Height(), 16});
  int top = (Height() - s) / 2;
  TRect box = Rect(2, top, 2 + s, top + s);
  c->Brush()->SetColor(clWhite);
  c->FillRect(box);
  TRect frame = box;
  Frame3D(c, frame, clGray, clWhite, 1);
  // The tick is two 2-pixel strokes; for s = 16 it runs from (5, top+8) to (9, bottom-4) to (15,
  // top+3).
  if (checked_) {
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(2);
    c->MoveTo(box.Left + 3, box.Top + s / 2);
    c->LineTo(box.Left + s / 2 - 1, box.Bottom - 4);
    c->LineTo(box.Right - 3, box.Top + 3);
    c->Pen()->SetWidth(1);
  }
  if (!Caption().empty()) {
    c->Font()->Assign(*Font());
    c->Brush()->SetStyle(bsClear);
    // The caption starts four pixels right of the box and level with the box's top.
    c->TextOut(box.Right + 4, top, Caption());
  }
}

}  // namespace corvane::vcl::packs
