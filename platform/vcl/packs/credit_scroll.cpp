/*
 * Scrolls a list of text lines upward. The timer calls Step, which moves offset_ up one pixel and
 * wraps it to 0 once the text has passed the control's height plus all its lines. Paint draws line
 * i at Height() - offset_ + i * LineHeight() and skips lines that lie wholly outside the control.
 * Starting through SetActive resets offset_ so the text enters from the bottom.
 */
#include "platform/vcl/packs/credit_scroll.h"

namespace corvane::vcl::packs {

TzcCreditScroll::TzcCreditScroll(TComponent* owner) : TCustomControl(owner), timer_(new TTimer(this)) {
  timer_->SetEnabled(false);
  timer_->SetInterval(25);
  timer_->SetOnTimer([this](TComponent*) { Step(); });
}

TzcCreditScroll::~TzcCreditScroll() = default;

void TzcCreditScroll::SetActive(bool value) {
  if (value == timer_->Enabled()) return;
  if (value) offset_ = 0;
  timer_->SetEnabled(value);
  Invalidate();
}

int TzcCreditScroll::LineHeight() {
  Canvas()->Font()->Assign(*Font());
  int h = Canvas()->TextHeight("Wg");
  // The result is never below 1, so the line spacing and the wrap total in Step stay positive.
  return h > 0 ? h : 1;
}

void TzcCreditScroll::Step() {
  ++steps_;
  ++offset_;
  int total = Height() + credits_.Count() * LineHeight();
  // Example: height 100 and 4 lines of 16 px give a total of 164. At offset 164 the last line's
  // bottom reaches y 0; at 165 the offset wraps and the text re-enters from the bottom.
  if (offset_ > total) offset_ = 0;
  Invalidate();
}

void TzcCreditScroll::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(Rect(0, 0, Width(), Height()));
  c->Font()->Assign(*Font());
  c->Brush()->SetStyle(bsClear);
  int lh = LineHeight();
  int y = Height() - offset_;
  for (int i = 0; i < credits_.Count(); ++i, y += lh) {
    // Lines wholly above or below the client area are skipped, not drawn.
    if (y + lh < 0 || y > Height()) continue;
    TRect r = Rect(0, y, Width(), y + lh);
    c->DrawText(credits_.Get(i), r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

}  // namespace corvane::vcl::packs
