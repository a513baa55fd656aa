// Pocket PC shell calls: the menu bar at the foot of the screen, the shell's dialog
// initialisation, its full-screen control and a dialog's Done button. Each is recorded as it
// was asked (ShellCalls); the dialog initialisation also sizes the dialog as its flags say.
// The other two only record (our screen has no input panel).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/ui/types.h"

constexpr int kMenuBarHeight = 26;  // the menu bar at the foot of the handheld screen
constexpr int kTaskBarHeight = 26;  // the task bar at its top

struct SHMENUBARINFO {
  DWORD cbSize = 0;
  HWND hwndParent = nullptr;
  DWORD dwFlags = 0;
  UINT nToolBarId = 0;
  HINSTANCE hInstRes = nullptr;
  int nBmpId = 0;
  int cBmpImages = 0;
  HWND hwndMB = nullptr;  // out: the menu bar window
  COLORREF clrBk = 0;
};
// Builds the menu bar resource nToolBarId of hInstRes for hwndParent.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
struct SHINITDLGINFO {
  DWORD dwMask = 0;
  HWND hDlg = nullptr;
  DWORD dwFlags = 0;
};
// On the handheld, with SHIDIM_FLAGS: SHIDIF_FULLSCREENNOMENUBAR sizes the dialog to the
// whole screen below the task bar, the menu bar's place included; SHIDIF_SIZEDLGFULLSCREEN
// or SHIDIF_SIZEDLG without it, to the screen between the task bar and the menu bar. The
// dialog is put in front of the menu bar. Other flags leave its size and place.
BOOL SHInitDialog(SHINITDLGINFO* info);

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
BOOL SHFullScreen(HWND hwnd, DWORD state);

// The Pocket PC shell's Done button of a dialog ("OK" in the caption); recorded in
// corvane::win32::ShellCalls() as "SHDoneButton".
constexpr DWORD SHDB_SHOW = 0x0001;
constexpr DWORD SHDB_HIDE = 0x0002;
BOOL SHDoneButton(HWND hwnd, DWORD state);

namespace corvane::win32 {

// What the recorded shell calls were asked, in order ("SHInitDialog flags=0x17", ...).
struct ShellCall {
  std::string name;
  HWND hwnd;
  DWORD flags;
};
const std::vector<ShellCall>& ShellCalls();
void ClearShellCalls();

// The commands of a menu bar: its buttons' texts and commands and its drop-down items.
struct MenuBarCommand {
  std::wstring text;
  UINT command;
};
std::vector<MenuBarCommand> MenuBarCommands(HWND menu_bar);

}  // namespace corvane::win32
