// The handheld program's shell: the process entry, the single-instance rule, the main
// window with its menu bar, the objects that live for the whole run, the reader role and
// number in the registry, the menu commands, the about box, and the orderly stop.
#pragma once

#include <string>

#include "handheld/program/program.h"
#include "platform/win32/ui/user.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show_command);
BOOL InitInstance(HINSTANCE instance, int show_command);
ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR class_name);
LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ReaderSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace corvane::handheld {
// The registry key of the handheld's settings (under HKEY_LOCAL_MACHINE).
inline constexpr const wchar_t* kSettingsKey = L"Software\\Brennix";
// Leading decimal digits of text (0 when none), held at the largest LONG instead of overflowing.
LONG ParseLeadingNumber(const std::string& text);
}  // namespace corvane::handheld
