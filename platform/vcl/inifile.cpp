/*
 * Keeps an INI file as its lines, read once in the constructor, and answers reads from them
 * without rereading the file. A missing file counts as empty; other read errors throw
 * EIniFileException. FindKey compares trimmed names without regard to ASCII case, taking the first
 * section of a name and its first matching key. Each write builds a changed copy of the lines,
 * writes the whole file atomically with eol_ after each line, and replaces the kept lines only
 * once that write succeeds, so a failed write leaves the object as it was.
 */
#include "platform/vcl/inifile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/base/files.h"

namespace corvane::vcl {
namespace {

std::string Trim(const std::string& s) {
  const char* ws = " \t\r";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Only ASCII letters are folded; other bytes, such as Windows-1252 accented letters, must match
// exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The name of a "[Section]" line, or false for other lines.
bool SectionName(const std::string& line, std::string* name) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  // A '[' line without ']' is still a section, named up to its end; text after ']' is ignored: "[
  // Main ] x" gives "Main".
  const size_t close = t.find(']');
  *name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// The key of a "Key=Value" line, or false for other lines (comments, blank lines).
bool KeyName(const std::string& line, std::string* key, std::string* value) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  if (value) *value = Trim(t.substr(eq + 1));
  return true;
}

}  // namespace

TIniFile::TIniFile(const std::string& file_name) : file_name_(file_name) {
  std::string data;
  const base::FileResult r = base::ReadFile(file_name, &data);
  if (!r) {
    if (r.error == ENOENT) return;
    throw EIniFileException("Unable to read " + file_name + ": " + r.message);
  }
  // The line ending is judged from the first line alone: a bare LF there makes writes use LF.
  const size_t first_lf = data.find('\n');
  // assign(1, ...): gcc 12 at -O2 takes eol_ = "\n" for an overlapping copy (-Wrestrict).
  if (first_lf != std::string::npos && (first_lf == 0 || data[first_lf - 1] != '\r')) eol_.assign(1, '\n');
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    // Stripping CR splits CRLF and LF files alike. A final LF adds no empty line because the loop
    // stops at the end: "a\n" gives one line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
    start = end + 1;
  }
}

// section_end becomes the line after the section's last key, or after its header when it has none,
// and stays -1 without the section. For "[A]", "x=1", "", "[B]" it is 2, so a new key goes before
// the blank line.
int TIniFile::FindKey(const std::string& section, const std::string& ident, int* section_end) const {
  // Names in the file are read trimmed, so the names asked for are too: a name written
  // with a blank at its end is found again.
  const std::string wanted_section = Trim(section);
  const std::string wanted_key = Trim(ident);
  bool in_section = false;
  int found = -1;
  *section_end = -1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string name;
    if (SectionName(lines_[i], &name)) {
      if (in_section) return found;  // only the first section of that name counts
      in_section = SameName(name, wanted_section);
      if (in_section) *section_end = static_cast<int>(i) + 1;
      continue;
    }
    std::string key;
    if (in_section && KeyName(lines_[i], &key, nullptr)) {
      *section_end = static_cast<int>(i) + 1;
      // A repeated key name keeps its later lines, but only the first is read or rewritten.
      if (found < 0 && SameName(key, wanted_key)) found = static_cast<int>(i);
    }
  }
  return found;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& default_value) const {
  int end = 0;
  const int at = FindKey(section, ident, &end);
  if (at < 0) return default_value;
  std::string key, value;
  KeyName(lines_[static_cast<size_t>(at)], &key, &value);
  // One pair of enclosing quotes is removed: "\"a b\"" gives "a b"; a lone '"' stays.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int default_value) const {
  const std::string text = ReadString(section, ident, "");
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  } else if (i < text.size() && text[i] == '$') {
    base = 16;
    i += 1;
  }
  // Nothing left to read ("", "-", "0x", "$") gives the default.
  if (i >= text.size()) return default_value;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return default_value;
    v = v * base + d;
    // Stopping just past 2^32 keeps v from overflowing; any such value is out of range anyway.
    if (v > 0x100000000LL) return default_value;
  }
  if (negative) v = -v;
  // Unsigned hex wraps into int: "0xFFFFFFFF" gives -1 and "$80000000" gives INT32_MIN; "-0x10"
  // takes the range check and gives -16.
  if (base == 16 && !negative && v <= 0xFFFFFFFFLL) return static_cast<int>(static_cast<std::uint32_t>(v));
  // "-2147483648" gives INT32_MIN; "2147483648" gives the default.
  if (v < INT32_MIN || v > INT32_MAX) return default_value;
  return static_cast<int>(v);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  auto has = [](const std::string& s, const char* chars) {
    return s.find_first_of(chars) != std::string::npos;
  };
  // Refuses what would not read back the same: line breaks anywhere, ']' in the section, '=' in
  // the key, or a key that is empty or starts like a section or comment once trimmed.
  if (has(section, "\r\n]") || has(ident, "\r\n=") || has(value, "\r\n") || Trim(ident).empty() ||
      Trim(ident)[0] == '[' || Trim(ident)[0] == ';') {
    throw EIniFileException("Unable to write to " + file_name_ + ": the name or value cannot be stored");
  }
  // A copy, so that lines_ is untouched if the write throws.
  std::vector<std::string> lines = lines_;
  int end = 0;
  const int at = FindKey(section, ident, &end);
  if (at >= 0) {
    std::string key;
    KeyName(lines[static_cast<size_t>(at)], &key, nullptr);
    // The key keeps its spelling as read; blanks around '=' and any old quotes are not kept.
    lines[static_cast<size_t>(at)] = key + "=" + value;
  } else if (end >= 0) {
    lines.insert(lines.begin() + end, Trim(ident) + "=" + value);
  } else {
    // A missing section is added at the end of the file.
    lines.push_back("[" + Trim(section) + "]");
    lines.push_back(Trim(ident) + "=" + value);
  }
  std::string data;
  for (const std::string& line : lines) data += line + eol_;
  const base::FileResult r = base::WriteFileAtomic(file_name_, data);
  if (!r) throw EIniFileException("Unable to write to " + file_name_ + ": " + r.message);
  lines_ = std::move(lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

}  // namespace corvane::vcl
