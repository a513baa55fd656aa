// The handheld's rules for a text before it is stored in a record and a record line.
// Texts are 8-bit (narrowed with the system codec, platform/text/cp1252.h).
//   text fields:     apostrophe -> grave accent, "|" -> "/"
//   date fields:     "|" -> "/" (apostrophes kept)
//   comment fields:  as text fields, and CR -> space, LF dropped
// A record line has no escaping, so a "|" inside a field would end it for every reader of the
// line and shift all later fields: every field of a line has it replaced.
#pragma once

#include <string>
#include <string_view>

namespace corvane::records {

std::string ReplaceApostrophes(std::string_view text);   // 0x27 -> 0x60
std::string FlattenLineBreaks(std::string_view text);    // CR -> space, LF dropped
std::string ReplaceSeparators(std::string_view text);    // "|" -> "/"

// The combined rules for the three kinds of field.
std::string PrepareTextField(std::string_view text);
std::string PrepareDateField(std::string_view text);
std::string PrepareCommentField(std::string_view text);

// The same for a text as edited (UTF-16): narrowed first, a character that the codec cannot
// hold becoming '?'.
std::string PrepareTextField(std::u16string_view text);
std::string PrepareDateField(std::u16string_view text);
std::string PrepareCommentField(std::u16string_view text);

}  // namespace corvane::records
