#include "platform/vcl/packs/date_picker.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

#include "platform/text/cp1252.h"
#include "platform/win32/ui/input.h"
#include "platform/win32/ui/user.h"

namespace corvane::vcl::packs {

namespace {
constexpr WPARAM kEscapeKey = 0x1B;  // the Escape key's virtual-key code

// The locale of dates, as the C library takes it: the one that LC_ALL, LC_TIME or LANG
// names (the first that is set); C for none, for C and POSIX and for a name Qt does not know.
QLocale DateLocale() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) {
      name = value;
      break;
    }
  name = name.substr(0, name.find_first_of(".@"));  // "en_GB.UTF-8", "de_DE@euro"
  if (name.empty() || name == "C" || name == "POSIX") return QLocale::c();
  return QLocale(QString::fromStdString(name));
}

bool IsDateField(QChar c) { return c == u'd' || c == u'M' || c == u'y'; }

// A pattern's date fields with the separators between them, and nothing else: invisible
// marks (the right-to-left marks of ar_EG's "d/M/yyyy") go, and so does whatever stands
// before the first field or after the last (the quoted year abbreviation that ends bg_BG's).
QString NumericPattern(const QString& pattern) {
  QString out;
  qsizetype end = 0;  // of the last field in out
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (c.category() == QChar::Other_Format) continue;
    if (!quoted && IsDateField(c)) {
      out += c;
      end = out.size();
    } else if (!out.isEmpty() && !c.isLetterOrNumber()) {
      out += c;
    }
  }
  out.truncate(end);
  return out;
}
}  // namespace

TCalendarDropDown::TCalendarDropDown(TDateTimePicker* picker) : TForm(picker), picker_(picker) {
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  SetPosition(poDesigned);
  SetFormStyle(fsStayOnTop);
  SetColor(clWhite);
  SetClientSize(kWidth, kHeight);
  OnMouseUp = [this](TComponent*, TMouseButton button, TShiftState, int x, int y) {
    if (button == mbLeft) Pressed(x, y);
  };
}

void TCalendarDropDown::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  p.ex_style |= WS_EX_TOOLWINDOW;  // a pop-up of the display, as a menu is
}

void TCalendarDropDown::SetDay(QDate day) {
  if (!day.isValid()) return;
  day_ = day;
  ShowMonth(day);
}

QDate TCalendarDropDown::Day() const { return day_.isValid() ? day_ : picker_->Date(); }

void TCalendarDropDown::ShowMonth(QDate any_day) {
  if (!any_day.isValid()) any_day = QDate::currentDate();
  month_ = QDate(any_day.year(), any_day.month(), 1);
  Invalidate();
}

QDate TCalendarDropDown::FirstShown() const {
  return month_.addDays(-(month_.dayOfWeek() % 7));  // back to the Sunday
}

TRect TCalendarDropDown::DayRect(QDate day) const {
  const qint64 n = FirstShown().daysTo(day);
  if (n < 0 || n >= 42) return Rect(0, 0, 0, 0);
  const int col = static_cast<int>(n % 7), row = static_cast<int>(n / 7);
  const int left = 2 + col * kCell, top = kHeader + 16 + row * kCell;
  return Rect(left, top, left + kCell, top + kCell);
}

void TCalendarDropDown::Pressed(int x, int y) {
  auto inside = [x, y](const TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
  if (inside(PreviousRect())) return ShowMonth(month_.addMonths(-1));
  if (inside(NextRect())) return ShowMonth(month_.addMonths(1));
  for (QDate d = FirstShown(), end = FirstShown().addDays(42); d < end; d = d.addDays(1))
    if (inside(DayRect(d))) return picker_->Choose(d);
}

void TCalendarDropDown::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(ClientRect());
  c->Brush()->SetColor(clGray);
  c->FrameRect(ClientRect());
  c->Brush()->SetColor(clNavy);
  c->FillRect(Rect(1, 1, kWidth - 1, kHeader));
  c->Font()->SetName("Tahoma");
  c->Font()->SetHeight(-11);
  c->Font()->SetColor(clWhite);
  TRect r = Rect(0, 1, kWidth, kHeader);
  // The locale's month name is in any script: it is drawn as it is, never through the 8-bit codec.
  const std::wstring title =
      (DateLocale().standaloneMonthName(month_.month()) + u' ' + QString::number(month_.year()))
          .toStdWString();
  c->DrawText(title, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  r = PreviousRect();
  c->DrawText("<", r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  r = NextRect();
  c->DrawText(">", r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  c->Brush()->SetColor(clWhite);
  c->Font()->SetColor(clNavy);
  static const char* const kDays[] = {"S", "M", "T", "W", "T", "F", "S"};
  for (int i = 0; i < 7; ++i) {
    r = Rect(2 + i * kCell, kHeader, 2 + (i + 1) * kCell, kHeader + 16);
    c->DrawText(kDays[i], r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  const QDate chosen = Day();
  for (QDate d = FirstShown(), end = FirstShown().addDays(42); d < end; d = d.addDays(1)) {
    r = DayRect(d);
    c->Font()->SetColor(d.month() == month_.month() ? clBlack : clGray);
    TRect text = r;
    c->DrawText(std::to_string(d.day()), text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (d == chosen) {
      c->Brush()->SetColor(clRed);
      c->FrameRect(r);
      c->Brush()->SetColor(clWhite);
    }
  }
}

void TCalendarDropDown::WndProc(TMessage& message) {
  // Closed by the window layer (a click outside, its window lost the activation) or Escape.
  if (message.Msg == WM_CANCELMODE || (message.Msg == WM_KEYDOWN && message.WParam == kEscapeKey)) {
    if (Visible()) Hide();
    return;
  }
  if (message.Msg == WM_KEYDOWN) {
    // The arrows move the framed day (a week up or down), the month follows; Return takes it.
    int days = 0;
    switch (message.WParam) {
      case VK_LEFT: days = -1; break;
      case VK_RIGHT: days = 1; break;
      case VK_UP: days = -7; break;
      case VK_DOWN: days = 7; break;
      case VK_RETURN: return picker_->Choose(Day());
      default: break;
    }
    if (days) return SetDay(Day().addDays(days));
  }
  TForm::WndProc(message);
}

TDateTimePicker::TDateTimePicker(TComponent* owner)
    : TCustomControl(owner), date_time_(QDateTime::currentDateTime()) {
  SetBounds(0, 0, 21, 21);
  SetTabStop(false);
  SetColor(clSilver);
}

void TDateTimePicker::SetDateTime(const QDateTime& value) {
  if (!value.isValid()) return;
  date_time_ = value;
  if (drop_down_) drop_down_->Invalidate();
}

std::string ShortDateFormat() {
  const QLocale locale = DateLocale();
  if (locale.language() == QLocale::C) return "M/d/yyyy";
  QString format = locale.dateFormat(QLocale::ShortFormat);
  format.replace(QStringLiteral("MMMM"), QStringLiteral("M"))
      .replace(QStringLiteral("MMM"), QStringLiteral("M"));
  return NumericPattern(format).toStdString();
}

std::string TDateTimePicker::DateText() const {
  // Western digits whatever the locale: the text goes into an 8-bit record field.
  const QString date = QLocale::c().toString(Date(), QString::fromStdString(ShortDateFormat()));
  return text::FromUtf16(date.toStdU16String());
}

TCalendarDropDown* TDateTimePicker::DropDown() const {
  return drop_down_ && drop_down_->Visible() ? drop_down_ : nullptr;
}

void TDateTimePicker::CloseUp() {
  if (drop_down_ && drop_down_->Visible()) drop_down_->Hide();
}

void TDateTimePicker::Paint() {
  // The drop-down button: a raised face with a black arrow.
  TCanvas* c = Canvas();
  const int w = Width(), h = Height();
  c->Brush()->SetColor(clSilver);
  c->FillRect(Rect(0, 0, w, h));
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, h - 1);
  c->LineTo(0, 0);
  c->LineTo(w - 1, 0);
  c->Pen()->SetColor(clGray);
  c->LineTo(w - 1, h - 1);
  c->LineTo(0, h - 1);
  c->Pen()->SetColor(clBlack);
  const int cx = w / 2, cy = h / 2 - 1;
  for (int i = 0; i < 4; ++i) {
    c->MoveTo(cx - 3 + i, cy + i);
    c->LineTo(cx + 4 - i, cy + i);
  }
}

void TDateTimePicker::Click() {
  TCustomControl::Click();
  if (!drop_down_) drop_down_ = new TCalendarDropDown(this);
  if (drop_down_->Visible()) return CloseUp();
  POINT p{Width(), Height()};
  ClientToScreen(Handle(), &p);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  const int left =
      std::max(0, std::min<int>(p.x - TCalendarDropDown::kWidth, screen_w - TCalendarDropDown::kWidth));
  const int top = std::max(0, std::min<int>(p.y, screen_h - TCalendarDropDown::kHeight));
  drop_down_->SetDay(Date());
  drop_down_->SetBounds(left, top, TCalendarDropDown::kWidth, TCalendarDropDown::kHeight);
  drop_down_->SetClientSize(TCalendarDropDown::kWidth, TCalendarDropDown::kHeight);
  drop_down_->Show();
}

void TDateTimePicker::Choose(QDate day) {
  CloseUp();
  date_time_ = QDateTime(day, date_time_.time());
  if (OnChange) OnChange(this);
}

}  // namespace corvane::vcl::packs
