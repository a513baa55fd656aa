/*
 * Converts between single-byte text and UTF-16, wide and UTF-8. Each byte maps to one code point:
 * bytes 0x80 to 0x9F go through a 32-entry table, and every other byte maps to itself. The reverse
 * direction checks the identity ranges first, then searches the table, and anything else becomes
 * kUnmappable. A surrogate pair, a lone surrogate and a malformed UTF-8 sequence each yield one
 * kUnmappable.
 */
#include "platform/text/cp1252.h"

#include <array>

#include "platform/text/utf8.h"

namespace corvane::text {
namespace {

// Code points of the bytes 0x80 to 0x9F; all other bytes are their own code point.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

}  // namespace

char32_t ByteToCodePoint(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<uint8_t> CodePointToByte(char32_t cp) {
  // These are the identity ranges, below 0x80 and 0xA0 to 0xFF.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
  // This is a linear search over 32 entries. A code point matches here only if the table holds it.
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

char NarrowCodePoint(char32_t cp) {
  auto b = CodePointToByte(cp);
  return b ? static_cast<char>(*b) : kUnmappable;
}

std::string FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // A high surrogate followed by a low one uses up both units and yields a single kUnmappable.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a pair stands for one character outside the codec
      out += kUnmappable;
      continue;
    }
    // A lone surrogate of either half also becomes kUnmappable.
    out += IsSurrogate(u) ? kUnmappable : NarrowCodePoint(u);
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<char16_t>(ByteToCodePoint(static_cast<uint8_t>(c)));
  return out;
}

std::string FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) out += NarrowCodePoint(static_cast<char32_t>(w));
  return out;
}

std::wstring ToWide(std::string_view text) {
  std::wstring out;
  ToWide(text, &out);
  return out;
}

void ToWide(std::string_view text, std::wstring* out) {
  // The resize and overwrite replace the old contents of out while reusing its storage.
  out->resize(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    (*out)[i] = static_cast<wchar_t>(ByteToCodePoint(static_cast<uint8_t>(text[i])));
}

std::string FromUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // A malformed sequence is replaced once, then decoding resumes at the byte that broke it.
    const Utf8Step step = DecodeUtf8(text, i);
    out += step.valid ? NarrowCodePoint(step.cp) : kUnmappable;
    // step.length moves past the decoded sequence, or past the malformed part only.
    i += step.length;
  }
  return out;
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  // A byte below 0x80 takes one UTF-8 byte and any other takes two or three, so this reserve is
  // only a starting size.
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, ByteToCodePoint(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace corvane::text
