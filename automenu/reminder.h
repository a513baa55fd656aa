// The menu's reminder: shown at every load on the day it names and on every day after it.
// The date is built as a calendar date with roll-over (month 13 is January of the next
// year, day 0 the last day of the month before); a year from 0 to 29 means 2000 to 2029,
// from 30 to 99 means 1930 to 1999, as two-digit years are read.
#pragma once

#include <cstdint>

namespace corvane::automenu {

// Days since 1970-01-01 of the rolled-over date.
std::int64_t ReminderDay(int year, int month, int day);

// True when the start of the reminder's day (local time) lies before now (ms since
// 1970-01-01 UTC).
bool ReminderDue(int year, int month, int day, std::uint64_t now_wall_ms);

}  // namespace corvane::automenu
