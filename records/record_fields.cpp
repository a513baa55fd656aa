/*
 * Reads and writes "|"-separated lines. A list file is split at LF, each line is cut at its first
 * control character, and then the id is taken from the leading digits of field 0 and the name from
 * field 1. ListFileLine writes the form that ParseListFileLine reads back. GetRecordField does not
 * cut at control characters; it stops only at a zero byte.
 */
#include "records/record_fields.h"

#include <string>

namespace corvane::records {

bool GetRecordField(std::string_view line, int n, std::string& out, char separator) {
  out.clear();
  int field = 0;
  for (char c : line) {
    if (c == '\0') break;
    if (c == separator) {
      // Scanning stops once the separator after field n is passed: for "7|Pump|x" with n=1, "Pump"
      // is copied and the loop ends at the second "|".
      if (++field > n) break;  // past the field: nothing more can be copied
    } else if (field == n) {
      out += c;
    }
  }
  // A field that exists but is empty ("7||x", n=1) returns false, just as a missing field does.
  return !out.empty();
}

std::string RecordField(std::string_view line, int n, char separator) {
  std::string out;
  GetRecordField(line, n, out, separator);
  return out;
}

std::string_view CutAtControl(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) < 0x20) return line.substr(0, i);
  }
  return line;
}

std::string ListFileLine(uint16_t id, std::string_view name) {
  std::string line = std::to_string(id);
  line += kFieldSeparator;
  line += name;
  line += "\r\n";
  return line;
}

uint32_t ParseListId(std::string_view field) {
  uint32_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  return value;
}

ListEntry ParseListFileLine(std::string_view line) {
  const ListEntryView view = ParseListFileLineView(line);
  return ListEntry{view.id, std::string(view.name)};
}

ListEntryView ParseListFileLineView(std::string_view line) {
  line = CutAtControl(line);  // no NUL is left to end a field early
  const size_t bar = line.find(kFieldSeparator);
  ListEntryView view;
  // With no separator, substr(0, npos) is the whole line, so "42" gives id 42 and an empty name.
  view.id = ParseListId(line.substr(0, bar));
  if (bar != std::string_view::npos) {
    view.name = line.substr(bar + 1);
    view.name = view.name.substr(0, view.name.find(kFieldSeparator));
  }
  return view;
}

std::vector<ListEntry> ParseListFile(std::string_view contents) {
  std::vector<ListEntry> entries;
  while (!contents.empty()) {
    size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    // An empty line between two LFs still adds an entry, with id 0 and an empty name.
    entries.push_back(ParseListFileLine(line));
    if (end == std::string_view::npos) break;
    contents.remove_prefix(end + 1);
  }
  return entries;
}

}  // namespace corvane::records
