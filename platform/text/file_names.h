// Names of files as texts. A Linux file name is bytes, normally UTF-8; a program keeps its
// names as wide texts. A byte that is not part of valid UTF-8 travels as the code point
// U+DC00 + byte, so a name read from a folder always goes back to the same bytes, and no
// two names share a text.
//
// Files written on systems that ignore case ("SETUP.EXE" names setup.exe) are found by a
// name that differs from theirs only in case: simple Unicode case folding, character by
// character.
#pragma once

#include <string>
#include <string_view>

namespace corvane::text {

std::string ToFsBytes(std::wstring_view text);
std::wstring FromFsBytes(std::string_view bytes);

std::wstring FoldCase(std::wstring_view text);
bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b);

// Compares names listed in a folder with one name without regard to case, cheaply: ASCII
// names by their bytes folded to lower case, others through the full case folding.
class NameMatcher {
 public:
  explicit NameMatcher(std::wstring_view name);
  // The entry is the name as written, byte for byte.
  bool Exact(std::string_view entry) const { return entry == bytes_; }
  bool Matches(std::string_view entry) const;

 private:
  std::wstring folded_;
  std::string bytes_;
  std::string lower_;
  bool ascii_ = false;
};

// The entry of `folder` that `name` names without regard to case: the name as written when
// the folder holds it, else the smallest (by its bytes) of the entries that differ from it
// only in case, so that the choice never depends on the order in which the folder lists
// them. Empty when there is none or the folder cannot be listed. "." and ".." are no entries.
std::string FindNameIgnoringCase(const std::string& folder, std::wstring_view name);

}  // namespace corvane::text
