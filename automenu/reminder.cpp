/*
 * Turns the reminder's year, month and day into a day count and compares it with today's local
 * date. ReminderDay carries surplus months into years with floor division and adds surplus days as
 * plain days. ReminderDue reads now as a local calendar date through localtime_r.
 */
#include "automenu/reminder.h"

#include <ctime>

namespace corvane::automenu {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::int64_t ReminderDay(int year, int month, int day) {
  std::int64_t y = year;
  if (y >= 0 && y <= 29) y += 2000;
  else if (y >= 30 && y <= 99) y += 1900;
  std::int64_t months = y * 12 + (month - 1);
  // For year 2024, month 13 gives months = 24300, which is January 2025. Month 0 gives 24287,
  // whose floor division by 12 is 2023 with remainder 11, so December 2023.
  std::int64_t first = DaysFromCivil(FloorDiv(months, 12), months - FloorDiv(months, 12) * 12 + 1, 1);
  return first + (day - 1);
}

bool ReminderDue(int year, int month, int day, std::uint64_t now_wall_ms) {
  std::time_t now = static_cast<std::time_t>(now_wall_ms / 1000);
  std::tm local{};
  localtime_r(&now, &local);
  std::int64_t today = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::int64_t since_midnight_ms =
      (static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 +
      static_cast<std::int64_t>(now_wall_ms % 1000);
  std::int64_t target = ReminderDay(year, month, day);
  // On the reminder's own day it is due at any moment after local midnight, but not at exactly
  // midnight.
  return target < today || (target == today && since_midnight_ms > 0);
}

}  // namespace corvane::automenu
