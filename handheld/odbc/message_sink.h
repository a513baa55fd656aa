// Message boxes of the database code. The shell routes them to the window system's
// message box; until it does (and in tests) a settable sink receives them. The default
// sink writes the caption and the text to stderr.
#pragma once

#include <functional>
#include <string>

namespace corvane::handheld {

// Flags as the message box takes them; a plain box has an OK button only.
inline constexpr unsigned kMessageBoxOk = 0x0;

using MessageSink =
    std::function<void(const std::wstring& text, const std::wstring& caption, unsigned flags)>;

// Installs sink; an empty function restores the default.
void SetMessageSink(MessageSink sink);

// Shows a modal message box through the current sink.
void ShowMessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags);

}  // namespace corvane::handheld
