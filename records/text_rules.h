// The handheld's rules for a text before it is stored in a record and a record line.
// Texts are 8-bit (narrowed with the system codec, platform/text/cp1252.h).
//   text fields:     apostrophe -> grave accent, "|" -> "/", control character -> space
//   date fields:     "|" -> "/", control character -> space (apostrophes kept)
//   comment fields:  CR -> space, LF dropped, then as text fields
// A record line has no escaping: a "|" inside a field would end it for every reader of the
// line and shift all later fields, and a control character (a byte below 0x20, or DEL 0x7F)
// ends the line for its readers or, as CR LF, splits it in two. Every field of a line has
// them replaced.
#pragma once

#include <string>
#include <string_view>

namespace corvane::records {

std::string ReplaceApostrophes(std::string_view text);  // 0x27 -> 0x60
std::string FlattenLineBreaks(std::string_view text);   // CR -> space, LF dropped
std::string ReplaceSeparators(std::string_view text);   // "|" -> "/"
std::string ReplaceControls(std::string_view text);     // 0x00-0x1F and 0x7F -> space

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
