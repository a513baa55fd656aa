/*
 * Lowers only the ASCII letters A to Z, each by adding 32; every other character stays unchanged.
 */
#include "automenu/fs_text.h"

namespace corvane::automenu {

std::wstring AsciiLower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return out;
}

}  // namespace corvane::automenu
