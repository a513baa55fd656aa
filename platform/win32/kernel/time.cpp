// The local date and time of the device, from the system clock's calendar time (a virtual
// clock in tests counts on from its set wall time).
#include <ctime>

#include "platform/base/clock.h"
#include "platform/win32/kernel/time.h"

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  std::uint64_t ms = corvane::base::WallClockMs();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(ms % 1000);
}
