// What the scan and the tag operations share on screen: the scan dialog (114) and how it is
// closed, the reader's LED, the sounds, and the boxes and dialogs of a scan, which are modal
// to the whole program (the main window, the form and the menu bar take no input meanwhile,
// so no second scan can start inside one).
#pragma once

#include <string>

#include "platform/win32/ui/user.h"

namespace corvane::tagio {

// LED values.
inline constexpr int kLedOff = 0;
inline constexpr int kLedSearching = 1;
inline constexpr int kLedFailure = 2;
inline constexpr int kLedTagHandled = 4;

// The scan dialog while it is open (null otherwise).
HWND ScanDialog();
void SetScanDialog(HWND dialog);
// Ends the scan the way a tap on its Cancel button does; nothing when no scan is open.
void CloseScanDialog();

void SetReaderLed(int value);
void PlayFile(const wchar_t* device_path);

// An ownerless, topmost box in front of a program that takes no input until it is answered.
int ScanMessageBox(const std::wstring& text, const wchar_t* caption, UINT buttons = MB_OK);
// A modal dialog over owner (the form, or any window with the main window up its chain of
// parents and owners): the main window, the form and the menu bar take no input until it ends.
INT_PTR ScanDialogBox(int template_id, HWND owner, DLGPROC proc);

// "Error Number: %d\r\nError Message: %-s" under a first line and a blank line.
std::wstring ErrorText(const wchar_t* first_line, int error, const std::wstring& message);

}  // namespace corvane::tagio
