// The reader driver's message boxes. The driver shows two boxes during activation; it
// calls them through this hook so that the program's shell can connect the real message
// box and tests can record them. Until a hook is set, the text goes to standard error and
// the box counts as answered with OK.
#pragma once

#include <functional>

namespace corvane::driver {

// Flags and answer of a box with a single OK button.
constexpr unsigned kMessageBoxOk = 0x0;
constexpr int kMessageBoxAnswerOk = 1;

// text, caption, flags -> the button chosen.
using DriverMessageBoxHook = std::function<int(const wchar_t* text, const wchar_t* caption, unsigned flags)>;

// Installs a hook (an empty one restores the default) and returns the one it replaces.
DriverMessageBoxHook SetDriverMessageBoxHook(DriverMessageBoxHook hook);

// Shows a box through the hook.
int DriverMessageBox(const wchar_t* text, const wchar_t* caption, unsigned flags);

}  // namespace corvane::driver
