// The system's one 8-bit text codec: Windows-1252, the desktop's 8-bit text, used for every
// 8-bit text of the system (tag fields, record lines, list files, names whose list id is
// computed). The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 code points of the same number, so every byte has exactly one character and
// every 8-bit text survives a trip to Unicode and back.
//
// Narrowing turns a character that has no byte into '?': a character can never become a
// control byte or a field separator by accident (U+017C is not "|", U+010A is not a line feed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::text {

inline constexpr char kUnmappable = '?';

// The Unicode code point of an 8-bit character.
char32_t ByteToCodePoint(uint8_t byte);

// The 8-bit character of a code point, or nothing when the codec cannot hold it.
std::optional<uint8_t> CodePointToByte(char32_t cp);

// As CodePointToByte, with '?' for a character the codec cannot hold.
char NarrowCodePoint(char32_t cp);

// UTF-16 (Qt, the handheld's edited texts) <-> 8-bit. A surrogate pair is one character,
// so it narrows to one '?'; a lone surrogate narrows to '?' as well.
std::string FromUtf16(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// wchar_t texts (32-bit code points on Linux) <-> 8-bit.
std::string FromWide(std::wstring_view text);
std::wstring ToWide(std::string_view text);
// The same into *out (its room kept), for callers converting many texts in turn.
void ToWide(std::string_view text, std::wstring* out);

// UTF-8 (the database boundary) <-> 8-bit. Each malformed UTF-8 sequence narrows to one '?'.
std::string FromUtf8(std::string_view text);
std::string ToUtf8(std::string_view text);

}  // namespace corvane::text
