// The Windows CE shell's execute call, on Linux. A file is named by its handheld path
// ("\Program Files\Tool", "\Corvane\Notes.txt"), which lives below the device root; as on
// the handheld, the case of its letters does not matter ("\PROGRAM FILES\TOOL" names the
// same file; where a folder holds several names that differ only in case, the one written
// exactly, else the smallest by its bytes). An executable file is started directly with an
// argument vector (no shell); any other existing file or folder is handed to the desktop's
// opener, xdg-open. Only the file field of the record is used; verb, parameters and
// directory must stay empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/kernel/types.h"

using HWND = struct HWND_Tag*;
using HINSTANCE = struct HINSTANCE_Tag*;
using HKEY = struct HKEY_Tag*;
using HICON = struct HICON_Tag*;

// The execute-information record, fields in the shell's order. On the handheld's 32-bit
// layout it is 60 bytes with the file in its fifth word.
struct SHELLEXECUTEINFO {
  DWORD cbSize;  // sizeof(SHELLEXECUTEINFO)
  DWORD fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;

// No program is associated with the file (here: xdg-open is not installed).
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

// TRUE when the program was started or the file handed to the opener. FALSE otherwise,
// with the reason in GetLastError(): ERROR_FILE_NOT_FOUND (empty or missing file),
// ERROR_ACCESS_DENIED (a path that leaves the device root, also through a symbolic link,
// or a program that may not run), ERROR_INVALID_NAME (a name that is no valid text: a
// lone surrogate, a unit beyond U+10FFFF), ERROR_NO_ASSOCIATION (no xdg-open),
// ERROR_INVALID_PARAMETER (bad record). What is started is the file's real location.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

namespace corvane::win32 {

// What the shell starts: argv[0] is the program; search_path looks it up in PATH; the
// program runs in working_dir (empty: the caller's folder).
struct SpawnRequest {
  std::vector<std::string> argv;
  bool search_path = false;
  std::string working_dir;
};

// Starts a program and returns 0, or the errno of the failure. The default spawner uses
// posix_spawn and reaps the child on a small thread of its own. Tests install a hook to
// see what would be started; an empty function restores the default.
using Spawner = std::function<int(const SpawnRequest& request)>;
void SetSpawner(Spawner spawner);
// Starts a program through the installed spawner (or the default one).
int SpawnProgram(const SpawnRequest& request);

// Sees every record handed to ShellExecuteEx, before it is acted on (tests).
using ShellExecuteObserver = std::function<void(const SHELLEXECUTEINFO& info)>;
void SetShellExecuteObserver(ShellExecuteObserver observer);

}  // namespace corvane::win32
