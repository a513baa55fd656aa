#include "platform/vcl/packs/gradient_form.h"

namespace corvane::vcl::packs {

TColor GradientColor(TColor a, TColor b, int step, int steps) {
  a = ColorToRGB(a);
  b = ColorToRGB(b);
  if (steps <= 1) return a;
  auto mix = [&](int shift) {
    int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    return (ca + (cb - ca) * step / (steps - 1)) << shift;
  };
  return mix(0) | mix(8) | mix(16);
}

TdfsGradientForm::TdfsGradientForm(TComponent* owner) : TForm(owner) {}

void TdfsGradientForm::SetColors(TColor begin, TColor end) {
  begin_ = begin;
  end_ = end;
  Invalidate();
}

void TdfsGradientForm::Paint() {
  TCanvas* c = Canvas();
  int h = ClientHeight(), w = ClientWidth();
  // Bands of a few pixels: smooth enough, and cheap on an 800 x 600 window.
  const int band = 4;
  int steps = (h + band - 1) / band;
  for (int i = 0; i < steps; ++i) {
    c->Brush()->SetColor(GradientColor(begin_, end_, i, steps));
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(Rect(0, i * band, w, std::min(h, (i + 1) * band)));
  }
  TForm::Paint();
}

}  // namespace corvane::vcl::packs
