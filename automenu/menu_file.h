// The menu definition file: thirteen header lines read by position, then button records of
// five lines each, at most 20. The whole file is parsed first; the window then applies
// only what was read completely (Form1::LoadMenuFile).
//
// Hostile files: lines end in CR LF, CR or LF; a last line without an ending is a line; a
// NUL or another control character stays in its line as it is; the file is read up to
// kMaxMenuFileBytes and a line cut there is not taken, so a huge file reads as one that
// ends early. A number line that is not a number, or whose value does not fit a 16-bit
// integer, ends the parse there (an error of the load).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::automenu {

constexpr int kMaxButtons = 20;
constexpr int kHeaderLines = 13;
constexpr std::size_t kMaxMenuFileBytes = 1 << 20;

// The lines of a text file in the system's ANSI code page (Windows-1252), as wide texts.
// A line cut off by the end of the data is kept unless `cut` says the data was cut short.
std::vector<std::wstring> SplitLines(std::string_view bytes, bool cut = false);

// A number as the menu writes it: optional blanks, a sign, digits with an optional decimal
// point and fraction, an optional exponent, optional blanks. Nothing else is a number.
std::optional<double> ParseNumber(std::wstring_view text);
// The greatest whole number not above the value (12.9 gives 12, -0.5 gives -1), when it
// fits a 16-bit integer.
std::optional<std::int16_t> FloorToInt16(std::wstring_view text);
// The nearest whole number, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4),
// when it fits a 16-bit integer.
std::optional<std::int16_t> RoundToInt16(std::wstring_view text);

struct MenuHeader {
  std::wstring title;                          // line 3
  std::wstring logo;                           // line 4, relative to the program folder
  std::int16_t button_gap = 0;                 // line 5
  std::int16_t interval = 0;                   // line 8, ms; 0 leaves the animation off
  std::int16_t mode = 0;                       // line 9
  std::int16_t reminder_year = -1;             // line 10; below 0: no reminder
  std::optional<std::int16_t> reminder_month;  // line 11; none: keeps its earlier value
  std::optional<std::int16_t> reminder_day;    // line 12; none: keeps its earlier value
  std::wstring reminder_text;                  // line 13, each U+00B6 made a carriage return
};

struct MenuRecord {
  std::wstring caption;
  std::int16_t height = 0;
  std::wstring command;
  std::wstring parameters;
  std::int16_t exit_flag = 0;
};

struct ParsedMenu {
  enum class End {
    kEmptyCaption,    // an empty caption line ended the list
    kEndOfFile,       // the file ended right after a complete record (or the header)
    kTooManyButtons,  // a 21st complete record was read
    kError,           // a number line was not a number, or the file ended inside a line group
  };
  // Header lines taken (kHeaderLines when the header is complete); the fields of the lines
  // not taken keep their defaults.
  int header_lines = 0;
  MenuHeader header;
  std::vector<MenuRecord> records;  // complete records only, at most kMaxButtons + 1
  End end = End::kError;
};

ParsedMenu ParseMenuFile(std::string_view bytes, bool cut = false);

// "font.txt": line 1 the face, line 2 the size in points. Each line that is missing or
// not usable leaves its value out.
struct ButtonFont {
  std::optional<std::wstring> face;
  std::optional<double> points;
};
ButtonFont ParseFontFile(std::string_view bytes, bool cut = false);

}  // namespace corvane::automenu
