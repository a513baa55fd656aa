// The date picker of the common controls, as the desktop uses it: a drop-down button
// only (no typing, no tab stop), holding a date and time. Setting the date from the
// program fires nothing; a date the user chooses fires OnChange. The text of a date is the
// system's short date format.
#pragma once

#include <QDate>
#include <QDateTime>
#include <string>

#include "platform/vcl/controls.h"

namespace corvane::vcl {

// A date in the system's short date format, as 8-bit text.
std::string ShortDateText(const QDate& date);
// The current date and time on the system clock, in local time.
QDateTime Now();

class TDateTimePicker : public TCustomControl {
 public:
  explicit TDateTimePicker(TComponent* owner);
  QDateTime DateTime() const { return date_time_; }
  void SetDateTime(const QDateTime& value);
  QDate Date() const { return date_time_.date(); }
  // The user's choice from the drop-down: the date changes and OnChange fires.
  void Pick(const QDate& date);

  TNotifyEvent OnChange;

 protected:
  void Paint() override;

 private:
  QDateTime date_time_;
};

}  // namespace corvane::vcl
