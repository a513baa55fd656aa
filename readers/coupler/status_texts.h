// Texts of the coupler results: the S011 status table, the handheld driver's wide texts
// (status table with the port-in-use code, and its communication texts for results of
// 0 and below).
#pragma once

#include <string>

namespace corvane::readers {

// TGemplusS011::GemErrorName.
std::string GemErrorName(int code);
// TGemplusS011CE::GemErrorName and TGemplusS011CE::ComErrorName.
std::wstring GemErrorNameCE(int code);
std::wstring ComErrorNameCE(int code);

// Text of any result as the desktop S011 shows it: the serial library's text for 0 and
// below, GemErrorName above.
std::string S011ResultText(int code);
// Text of any result as the handheld driver shows it (its wide texts, as 8-bit text).
std::string HandheldResultText(int code);

}  // namespace corvane::readers
