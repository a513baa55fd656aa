#include "platform/vcl/packs/gradient_form.h"

#include <QPainter>
#include <QRect>
#include <algorithm>

#include "platform/text/cp1252.h"
#include "platform/win32/ui/caption.h"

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
  RedrawCaption();
}

void TdfsGradientForm::SetColorSteps(int steps) {
  steps_ = std::max(1, steps);
  RedrawCaption();
}

void TdfsGradientForm::CreateWnd() {
  TForm::CreateWnd();
  // The layer draws nothing for a form without a caption (a borderless face keeps its look).
  win32::SetDrawnCaption(Handle(), [this](QPainter& p, const QRect& band) { PaintCaption(p, band); });
}

void TdfsGradientForm::RedrawCaption() {
  if (HandleAllocated()) win32::RedrawCaption(Handle());
}

void TdfsGradientForm::PaintCaption(QPainter& p, const QRect& band) const {
  // Band i covers [i * w / steps, (i + 1) * w / steps): every column gets one plain colour
  // and the last column is the end colour, however the width divides.
  int w = band.width();
  int steps = std::min(steps_, std::max(1, w));
  for (int i = 0; i < steps; ++i) {
    int x0 = band.left() + i * w / steps, x1 = band.left() + (i + 1) * w / steps;
    p.fillRect(QRect(x0, band.top(), x1 - x0, band.height()),
               ToQColor(GradientColor(begin_, end_, i, steps)));
  }
  p.setPen(Qt::white);
  p.drawText(band.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             QString::fromStdU16String(text::ToUtf16(Caption())));
}

}  // namespace corvane::vcl::packs
