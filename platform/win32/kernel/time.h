// The local date and time of our Win32 / Windows CE layer, from the system clock's calendar
// time (a virtual clock in tests counts on from its set wall time).
#pragma once

#include "platform/win32/kernel/types.h"

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};
void GetLocalTime(SYSTEMTIME* time);
