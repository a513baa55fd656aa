// The handheld's 8-bit texts are Windows-1252; the database sees UTF-8. These functions
// convert at the ODBC boundary. A character that Windows-1252 cannot hold, and a byte
// sequence that is not UTF-8, become '?'.
#pragma once

#include <string>
#include <string_view>

namespace corvane::handheld {

std::string ToUtf8(std::string_view cp1252);
std::string FromUtf8(std::string_view utf8);

// Widens an 8-bit text for display ("%S"), and the reverse step of the message sink.
std::wstring Widen(std::string_view cp1252);
std::string WideToUtf8(std::wstring_view text);

}  // namespace corvane::handheld
