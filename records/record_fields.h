// List-file lines and the field reader of every "|"-separated line: list files
// ("<id>|<name>\r\n") and the queued record lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::records {

inline constexpr char kFieldSeparator = '|';

// Field n (0-based) of an 8-bit line, fields separated by separator; the line ends at its
// first zero byte. out receives the field (empty when the line has fewer than n separators).
// Returns true when at least one character was copied.
bool GetRecordField(std::string_view line, int n, std::string& out, char separator = kFieldSeparator);
// The same, returning the field.
std::string RecordField(std::string_view line, int n, char separator = kFieldSeparator);

// A line as every reader of list files and record lines first takes it: it ends at its first
// control character (a byte below 0x20, the CR LF in particular). Bytes from 0x80 up belong
// to the line.
std::string_view CutAtControl(std::string_view line);

// One list-file line: the id in unsigned decimal, "|", the name, CR LF.
std::string ListFileLine(uint16_t id, std::string_view name);

// The leading decimal digits of a field as a number (0 when there are none). Digits beyond
// the range of 32 bits wrap around; callers compare the low 16 (or 8) bits.
uint32_t ParseListId(std::string_view field);

struct ListEntry {
  uint32_t id = 0;
  std::string name;
  bool operator==(const ListEntry&) const = default;
};

// One list-file line read as the form loads it: cut at the first control character; field 0
// read as a number is the id, field 1 is the name.
ListEntry ParseListFileLine(std::string_view line);
// The same with the name where it stands in line, for a caller reading many lines.
struct ListEntryView {
  uint32_t id = 0;
  std::string_view name;
};
ListEntryView ParseListFileLineView(std::string_view line);

// Every line of a list file's contents, in file order. Lines end at LF (a CR before it, or a
// second one, is cut off with the rest of the line's control characters); a last line without
// a line end is read as well, and an empty tail after the final line end is no line.
std::vector<ListEntry> ParseListFile(std::string_view contents);

}  // namespace corvane::records
