// The handheld program's shell: the process entry, the single-instance rule, the main
// window with its menu bar, the objects that live for the whole run, the reader role and
// number in the registry, the menu commands, the about box, and the orderly stop.
#pragma once

#include <memory>

#include "handheld/shell/entry_points.h"
#include "handheld/shell/program_objects.h"
#include "platform/printing/printing.h"
#include "platform/win32/ui/user.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show_command);
BOOL InitInstance(HINSTANCE instance, int show_command);
ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR class_name);
LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ReaderSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Program-wide state of the shell.
extern HINSTANCE g_hInst;
extern HWND g_hwndMain;
extern HWND g_hwndMenuBar;
extern HWND g_hwndForm;
extern std::unique_ptr<corvane::driver::TGemplusS011CE> g_Reader;
extern corvane::handheld::DatabasePtr g_Database;
extern IPrinterCE* g_PrinterCE;
extern IAsciiCE* g_AsciiCE;
// Optional arguments of printing-engine calls: two VT_R4 0.0, a VT_BOOL true, a VT_NULL.
extern VARIANT g_PrintArgs[4];
extern FrameBuffer* g_PreviewFrame;  // 320 x 240
extern FrameBuffer* g_TurnedFrame;   // 240 x 320
extern char ReaderType[8];           // role letter 'I' or 'M' first; at most 7 characters
extern LONG ReaderID;
extern UINT g_CameraDriverMessage;

namespace corvane::handheld {
// The registry key of the handheld's settings (under HKEY_LOCAL_MACHINE).
inline constexpr const wchar_t* kSettingsKey = L"Software\\Brennix";
// Leading decimal digits of text (0 when none), held at the largest LONG instead of overflowing.
LONG ParseLeadingNumber(const std::string& text);
}  // namespace corvane::handheld
