// Scanning and the reader port. Every tag operation starts the same way: the port is opened
// on demand (EnsureReaderOpen), the modal "Scanning..." dialog 114 is shown, and timer 1 of
// the form dialog polls the reader every 50 ms, at most 31 times, until a tag answers; the
// tag is then read into the form, written from it, or cleared. Timer 34 closes the port
// after 120 seconds without use of the reader; it never closes it while a scan is open.
//
// The starters (the form's Read Tag and Write Tag buttons, the Options command) call
// StartScan.
#pragma once

#include <optional>

#include "handheld/program/program.h"
#include "platform/win32/ui/user.h"

// 0 when the reader's port is open (already or now), else the reader's Error.
int EnsureReaderOpen();
void ScanTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
INT_PTR ScanDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Procedure of timer 34 (every second).
void ReaderIdleTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

namespace corvane::scan {

inline constexpr int kScanTimer = 1;
inline constexpr unsigned kScanTickMs = 50;
inline constexpr int kMaxScanTicks = 31;
inline constexpr int kIdleTimer = 34;
inline constexpr unsigned kIdleTickMs = 1000;
inline constexpr unsigned kIdleCloseSeconds = 120;

// The one start of a scan: opens the reader's port when it is closed (a port that cannot be
// opened is reported with "Failed To Open COM Port!" and the error sound, and no scan
// starts), then arms timer 1 of the form dialog, sets the scan flag of purpose and shows the
// scan dialog 114 modally over owner. Returns the dialog's result once the scan has ended;
// nothing when no scan started.
std::optional<INT_PTR> StartScan(HWND owner, ScanPurpose purpose);

}  // namespace corvane::scan
