// Texts of the menu and names of the medium's files. The menu keeps its texts wide; a
// Linux file name is bytes, normally UTF-8. A byte that is not part of valid UTF-8 travels
// as the code point U+DC00 + byte, so a name read from a folder always goes back to the
// same bytes, and no two names share a text.
#pragma once

#include <string>
#include <string_view>

namespace corvane::automenu {

std::string ToFsBytes(std::wstring_view text);
std::wstring FromFsBytes(std::string_view bytes);

// Simple Unicode case folding, character by character (media written on systems that
// ignore case: "SETUP.EXE" names setup.exe).
std::wstring FoldCase(std::wstring_view text);
bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b);

// ASCII lower case, for the menu's own keywords ("lumb", "ini").
std::wstring AsciiLower(std::wstring_view text);

}  // namespace corvane::automenu
