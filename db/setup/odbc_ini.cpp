/*
 * Finds odbc.ini sections by scanning the text line by line for bracketed headers, compares each
 * header's trimmed name in lower case with the wanted one, and records every match as a byte span
 * from its header to the next header of any name. SectionKeys reads key=value lines from the first
 * span only. ReplaceSection splices new text over that span, or appends the text when there is no
 * span, and leaves every other byte as it was. A section that appears more than once sets an error
 * in both, but only ReplaceSection refuses because of it.
 */
#include "db/setup/odbc_ini.h"

#include <cctype>
#include <vector>

namespace corvane::db {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  // Blanks are trimmed at both ends; a line of blanks alone gives "".
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

struct Span {
  size_t begin, end;  // the header line's first byte; the next header's first byte or the end
};

// Where section name stands in text, every time it stands there.
std::vector<Span> Find(const std::string& text, const std::string& name) {
  std::vector<Span> spans;
  const std::string wanted = Lower(name);
  bool inside = false;
  for (size_t line = 0; line < text.size();) {
    size_t next = text.find('\n', line);
    next = next == std::string::npos ? text.size() : next + 1;
    // The line without its newline; the last line of the text may have none, which the check of
    // text[next - 1] allows for.
    const std::string t = Trim(text.substr(line, next - line - (text[next - 1] == '\n' ? 1 : 0)));
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      // Any header closes the section that is open, whatever its name, so a span never runs past
      // the next header.
      if (inside) spans.back().end = line;
      // The name between the brackets is trimmed and lower-cased: the header "[ corvanedb ]"
      // matches the name CorvaneDB.
      inside = Lower(Trim(t.substr(1, t.size() - 2))) == wanted;
      if (inside) spans.push_back({line, text.size()});
    }
    line = next;
  }
  return spans;
}

std::string Twice(const std::string& name) {
  return "the file holds the section [" + name + "] more than once; remove all but one by hand";
}

}  // namespace

std::optional<std::map<std::string, std::string>> SectionKeys(const std::string& text,
                                                              const std::string& name, std::string* error) {
  const std::vector<Span> spans = Find(text, name);
  // The error is set, but the keys of the first section still come back.
  if (spans.size() > 1) *error = Twice(name);
  if (spans.empty()) return std::nullopt;
  std::map<std::string, std::string> keys;
  const std::string body = text.substr(spans[0].begin, spans[0].end - spans[0].begin);
  // Reading starts after the header's newline; a header that is the text's last line has none, and
  // its section gives no keys.
  size_t line = body.find('\n');  // after the header
  while (line != std::string::npos && line < body.size()) {
    const size_t start = line + 1;
    size_t end = body.find('\n', start);
    const std::string t = Trim(body.substr(start, (end == std::string::npos ? body.size() : end) - start));
    line = end;
    // Blank lines and lines starting with ; or # are comments.
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    const size_t eq = t.find('=');
    // emplace keeps the first of repeated keys; a line without = is skipped. "Port = 5432" gives
    // the key port with the value 5432.
    if (eq != std::string::npos) keys.emplace(Lower(Trim(t.substr(0, eq))), Trim(t.substr(eq + 1)));
  }
  return keys;
}

bool ReplaceSection(const std::string& text, const std::string& name, const std::string& section_text,
                    std::string* out, std::string* error) {
  const std::vector<Span> spans = Find(text, name);
  if (spans.size() > 1) {
    *error = Twice(name);
    return false;
  }
  if (spans.empty()) {
    *out = text;
    // Appending: a text without a final newline gets one, then one blank line parts the old text
    // from the new section; an empty text becomes the section alone.
    if (!out->empty() && out->back() != '\n') *out += '\n';
    if (!out->empty()) *out += '\n';
    *out += section_text;
    return true;
  }
  // A blank line that parted the section from the next one stays.
  std::string replacement = section_text;
  // A span that ends before the end of the text is followed by another header; the extra newline
  // after section_text keeps the two apart.
  if (spans[0].end < text.size()) replacement += '\n';
  *out = text.substr(0, spans[0].begin) + replacement + text.substr(spans[0].end);
  return true;
}

}  // namespace corvane::db
