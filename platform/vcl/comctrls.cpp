#include "platform/vcl/comctrls.h"

#include <QLocale>

#include "platform/base/clock.h"
#include "platform/text/cp1252.h"
#include "platform/vcl/extctrls.h"

namespace corvane::vcl {

std::string ShortDateText(const QDate& date) {
  const QString text = QLocale::system().toString(date, QLocale::ShortFormat);
  return text::FromWide(text.toStdWString());
}

QDateTime Now() {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(base::SystemClock().WallMs()));
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TCustomControl(owner), date_time_(Now()) {
  SetTabStop(false);
  SetBounds(0, 0, 21, 21);
}

void TDateTimePicker::SetDateTime(const QDateTime& value) {
  date_time_ = value;
  Invalidate();
}

void TDateTimePicker::Pick(const QDate& date) {
  if (!Enabled()) return;
  date_time_.setDate(date);
  Invalidate();
  if (OnChange) OnChange(this);
}

void TDateTimePicker::Paint() {
  TCanvas* c = Canvas();
  TRect r = Rect(0, 0, Width(), Height());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  Frame3D(c, r, clWhite, clGray, 1);
  // The drop-down arrow.
  c->Pen()->SetColor(Enabled() ? clBlack : clGray);
  const int cx = Width() / 2, cy = Height() / 2 - 1;
  for (int i = 0; i < 4; ++i) {
    c->MoveTo(cx - 3 + i, cy + i);
    c->LineTo(cx + 4 - i, cy + i);
  }
}

}  // namespace corvane::vcl
