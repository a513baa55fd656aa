#include "automenu/fs_text.h"

#include <QChar>

#include "platform/text/utf8.h"

namespace corvane::automenu {
namespace {

using text::AppendUtf8;

constexpr char32_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string ToFsBytes(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    auto cp = static_cast<char32_t>(w);
    if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
      out += static_cast<char>(cp - kEscapeBase);
    } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

std::wstring FromFsBytes(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const text::Utf8Step step = text::DecodeUtf8(bytes, i);
    if (!step.valid) {
      // Each byte of a broken sequence travels on its own, so the name keeps every byte.
      out += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
      ++i;
    } else {
      out += static_cast<wchar_t>(step.cp);
      i += step.length;
    }
  }
  return out;
}

std::wstring FoldCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    auto cp = static_cast<char32_t>(c);
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') c = static_cast<wchar_t>(cp + 32);
    } else if (cp <= 0x10FFFF) {
      c = static_cast<wchar_t>(QChar::toCaseFolded(cp));
    }
  }
  return out;
}

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;  // simple folding keeps one character for one
  return FoldCase(a) == FoldCase(b);
}

std::wstring AsciiLower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return out;
}

}  // namespace corvane::automenu
