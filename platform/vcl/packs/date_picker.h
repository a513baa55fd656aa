// A date picker that shows only its drop-down button (the desktop's pickers beside their
// date edits): a click on the button drops a month calendar below it; a click on a day
// there takes that date (the time of day stays) and fires OnChange; the arrows turn the
// month; a click elsewhere or Escape closes it without a change. Setting the date from the
// program fires nothing. No typing, not a tab stop.
#pragma once

#include <QDateTime>
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"

namespace corvane::vcl::packs {

class TDateTimePicker;

// The dropped calendar: a header with the month (its name in the same locale as the short
// date, in that locale's script) and its arrows, the weekday initials, six weeks of days
// (Sunday first); the day is framed, first the picker's. It leaves the activation with the
// picker's window; while it is open the keyboard is its own: the arrows move the framed day
// (Up and Down by a week, the month follows), Return takes it. It closes without a change on
// Escape, on a click outside it and when its window loses the activation.
class TCalendarDropDown : public TForm {
 public:
  static constexpr int kCell = 20;
  static constexpr int kHeader = 22;
  static constexpr int kWidth = 7 * kCell + 4;
  static constexpr int kHeight = kHeader + 16 + 6 * kCell + 4;
  explicit TCalendarDropDown(TDateTimePicker* picker);
  // The month shown (its first day).
  QDate Month() const { return month_; }
  void ShowMonth(QDate any_day);
  // The framed day, and the month it is in shown.
  QDate Day() const;
  void SetDay(QDate day);
  // Where the day is drawn (client coordinates), or an empty rectangle when it is not shown.
  TRect DayRect(QDate day) const;
  // The arrows of the header.
  TRect PreviousRect() const { return Rect(2, 2, 2 + kCell, kHeader); }
  TRect NextRect() const { return Rect(kWidth - 2 - kCell, 2, kWidth - 2, kHeader); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void WndProc(TMessage& message) override;

 private:
  QDate FirstShown() const;
  void Pressed(int x, int y);
  TDateTimePicker* picker_;
  QDate month_;
  QDate day_;  // invalid: the picker's
};

// The system's short date format as a Qt date pattern, numeric on every locale: the one
// of the locale that LC_ALL, LC_TIME or LANG name (the first that is set), "M/d/yyyy" for
// the C and POSIX locales; a month name of the locale's pattern becomes its number, and
// only the date fields and the separators between them are kept (no invisible direction
// marks, no words after the year).
std::string ShortDateFormat();

class TDateTimePicker : public TCustomControl {
 public:
  explicit TDateTimePicker(TComponent* owner);
  QDateTime DateTime() const { return date_time_; }
  QDate Date() const { return date_time_.date(); }
  // The program's change: no OnChange.
  void SetDateTime(const QDateTime& value);
  // The date in the system's short date format (ShortDateFormat).
  std::string DateText() const;
  // The dropped calendar, or null while it is closed.
  TCalendarDropDown* DropDown() const;
  void CloseUp();

  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void Click() override;

 private:
  friend class TCalendarDropDown;
  void Choose(QDate day);
  QDateTime date_time_;
  TCalendarDropDown* drop_down_ = nullptr;  // owned by the picker, made at the first drop
};

}  // namespace corvane::vcl::packs
