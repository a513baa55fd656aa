/*
 * Implements the per-field text rules as chains of single-byte replacements, and narrows UTF-16
 * text with the codec before applying the same chains.
 */
#include "records/text_rules.h"

#include <algorithm>

#include "platform/text/cp1252.h"

namespace corvane::records {
namespace {

// Works on a copy, so the caller's text is left as it was; the output has the same length as the
// input.
std::string Replaced(std::string_view text, char from, char to) {
  std::string out(text);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

}  // namespace

std::string ReplaceApostrophes(std::string_view text) { return Replaced(text, '\'', '`'); }

// Because LF is dropped and CR becomes a space, CR LF yields one space. A lone LF vanishes here,
// while ReplaceControls would turn it into a space.
std::string FlattenLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') continue;
    out += c == '\r' ? ' ' : c;
  }
  return out;
}

std::string ReplaceSeparators(std::string_view text) { return Replaced(text, '|', '/'); }

std::string ReplaceControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative, test
    // below 0x20 and be turned into spaces.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return out;
}

// Apostrophes are replaced first; the order does not matter for the result, since none of the
// steps produces a byte that a later step changes.
std::string PrepareTextField(std::string_view text) {
  return ReplaceControls(ReplaceSeparators(ReplaceApostrophes(text)));
}

std::string PrepareDateField(std::string_view text) { return ReplaceControls(ReplaceSeparators(text)); }

// The line breaks first: a CR LF typed between two lines becomes one space, not two.
std::string PrepareCommentField(std::string_view text) { return PrepareTextField(FlattenLineBreaks(text)); }

// Narrowing happens before the rules, so a character the codec turns into a byte "|" or a control
// byte is still replaced.
std::string PrepareTextField(std::u16string_view text) { return PrepareTextField(text::FromUtf16(text)); }

std::string PrepareDateField(std::u16string_view text) { return PrepareDateField(text::FromUtf16(text)); }

std::string PrepareCommentField(std::u16string_view text) {
  return PrepareCommentField(text::FromUtf16(text));
}

}  // namespace corvane::records
