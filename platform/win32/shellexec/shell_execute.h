// The desktop shell's execute call, for programs that name files by their Linux paths
// (the autorun menu). The narrow texts are the file system's bytes (UTF-8).
//
// A regular file that may be run is started directly, with the parameters split into its
// arguments as the Windows command line splits them (SplitParameters); no shell sees them.
// Any other file, and a folder, goes to the desktop's opener, xdg-open, when it knows a
// program for the file's type; the parameters are not passed to it. A file name without a
// "/" that is not in the working folder is looked up in PATH, as a program.
//
// The result is above 32 on success, otherwise one of the shell's error numbers:
// SE_ERR_FNF (no such file), SE_ERR_PNF (no such folder), SE_ERR_ACCESSDENIED,
// SE_ERR_OOM, ERROR_BAD_FORMAT, SE_ERR_NOASSOC (no program for the file: no opener is
// installed, or it names none for the file's type).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/shellexec/shellexec.h"

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_BAD_FORMAT = 11;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_RESULT_STARTED = 42;

using LPCSTR = const char*;

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);

namespace corvane::win32 {

// Splits a parameter text into arguments by the rules of the Windows command line: blanks
// separate; double quotes group (and "" inside quotes is one quote); backslashes are
// literal except before a quote, where 2n of them give n and the quote groups, and 2n + 1
// give n and a literal quote.
std::vector<std::string> SplitParameters(std::string_view parameters);

// The result of a ShellExecuteA as its number.
inline int ShellResult(HINSTANCE h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }

}  // namespace corvane::win32
