// Texts of the menu and names of the medium's files: the menu keeps its texts wide, and
// names them on the medium through the shared file-name texts (platform/text/file_names.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/text/file_names.h"

namespace corvane::automenu {

using text::FoldCase;
using text::FromFsBytes;
using text::NameMatcher;
using text::SameNameIgnoringCase;
using text::ToFsBytes;

// ASCII lower case, for the menu's own keywords ("lumb", "ini").
std::wstring AsciiLower(std::wstring_view text);

}  // namespace corvane::automenu
