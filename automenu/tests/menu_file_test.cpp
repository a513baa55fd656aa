/*
 * Tests ParseMenuFile, which reads kHeaderLines (13) header lines followed by records of five
 * lines each, and reports how the list ended and how many header lines were taken. It also tests
 * FloorToInt16 and RoundToInt16 on number lines, and ParseFontFile. Lines, Header, Record and Join
 * build the file text, so each case states only the lines it changes. header_lines counts the
 * lines accepted before the parse stopped, and that count shows which field failed.
 */
#include "automenu/menu_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::automenu {
namespace {

using End = ParsedMenu::End;

// A menu file's bytes from its lines, each ended by `eol`.
std::string Lines(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
  // Every line gets `eol`, including the last.
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

std::vector<std::string> Header(const std::string& gap = "5", const std::string& mode = "1",
                                const std::string& year = "2024") {
  // By index: 2 title, 3 logo, 4 button gap, 7 interval, 8 mode, 9 to 11 reminder year, month and
  // day, 12 reminder text.
  return {"Lumbrel menu", "v1", "Demo Title", "logo.bmp", gap,  "",        "",
          "250",          mode, year,         "6",        "15", "Remember"};
}

std::vector<std::string> Record(const std::string& caption, const std::string& height = "30",
                                const std::string& command = "\\setup.exe", const std::string& params = "",
                                const std::string& flag = "0") {
  // A record is caption, height, command, parameters and exit flag, in that order.
  return {caption, height, command, params, flag};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  // `a` is taken by value, so the caller's vector is not changed.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The floor goes toward minus infinity, and rounding sends ties to the even value (2.5 gives 2,
// 3.5 gives 4, -2.5 gives -2). Either result outside the int16 range is empty. So "32767.9" floors
// to 32767 but rounds to 32768 and is empty, while "-32768.5" floors to -32769 and is empty but
// rounds to -32768. Surrounding blanks are accepted. Hex, a comma, "inf" and a trailing NUL or DEL
// are not.
TEST(MenuNumbers, ConversionsOfNumberLines) {
  struct Case {
    std::wstring text;
    std::optional<std::int16_t> floor, round;
  } cases[] = {
      {L"12.9", 12, 13},
      {L"2.5", 2, 2},
      {L"3.5", 3, 4},
      {L"-0.5", -1, 0},
      {L"-2.5", -3, -2},
      {L" 7\t", 7, 7},
      {L"+5", 5, 5},
      {L"5.", 5, 5},
      {L".5", 0, 0},
      {L"1e3", 1000, 1000},
      {L"1e-400", 0, 0},
      {L"32767", 32767, 32767},
      {L"32767.9", 32767, std::nullopt},
      {L"-32768", -32768, -32768},
      {L"-32768.5", std::nullopt, -32768},
      {L"32768", std::nullopt, std::nullopt},
      {L"1e400", std::nullopt, std::nullopt},
      {L"", std::nullopt, std::nullopt},
      {L"  ", std::nullopt, std::nullopt},
      {L"abc", std::nullopt, std::nullopt},
      {L"twelve", std::nullopt, std::nullopt},
      {L"1,5", std::nullopt, std::nullopt},
      {L"0x10", std::nullopt, std::nullopt},
      {L"+-5", std::nullopt, std::nullopt},
      {L"1e", std::nullopt, std::nullopt},
      {L"-", std::nullopt, std::nullopt},
      {L"inf", std::nullopt, std::nullopt},
      {std::wstring(L"5\0", 2), std::nullopt, std::nullopt},
      {L"5\x7f", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorToInt16(c.text), c.floor)
        << "floor of \"" << std::string(c.text.begin(), c.text.end()) << "\"";
    EXPECT_EQ(RoundToInt16(c.text), c.round)
        << "round of \"" << std::string(c.text.begin(), c.text.end()) << "\"";
  }
}

TEST(MenuFile, ReadsHeaderAndRecordsWhateverTheLineEnds) {
  // Gap "12.9" and height "30.7" become 12 and 30, so both take the floor.
  auto lines = Join(Join(Header("12.9", "2.5"), Record("Install", "30.7", "\\setup\\go.exe", "-q", "1")),
                    Record("Read me", "25", "/docs/readme.txt", "", "0"));
  // CR LF, LF and a lone CR each end a line.
  for (std::string eol : {"\r\n", "\n", "\r"}) {
    ParsedMenu m = ParseMenuFile(Lines(lines, eol));
    EXPECT_EQ(m.end, End::kEndOfFile);
    EXPECT_EQ(m.header_lines, kHeaderLines);
    EXPECT_EQ(m.header.title, L"Demo Title");
    EXPECT_EQ(m.header.logo, L"logo.bmp");
    EXPECT_EQ(m.header.button_gap, 12);
    EXPECT_EQ(m.header.interval, 250);
    EXPECT_EQ(m.header.mode, 2);
    EXPECT_EQ(m.header.reminder_year, 2024);
    EXPECT_EQ(m.header.reminder_month, 6);
    EXPECT_EQ(m.header.reminder_day, 15);
    ASSERT_EQ(m.records.size(), 2u);
    EXPECT_EQ(m.records[0].caption, L"Install");
    EXPECT_EQ(m.records[0].height, 30);
    EXPECT_EQ(m.records[0].command, L"\\setup\\go.exe");
    EXPECT_EQ(m.records[0].parameters, L"-q");
    EXPECT_EQ(m.records[0].exit_flag, 1);
    EXPECT_EQ(m.records[1].command, L"/docs/readme.txt");
  }
  // The last line may lack its ending.
  std::string text = Lines(lines);
  // Drops the final CR LF. Without the cut flag, the unended "0" still counts as the exit flag
  // line.
  text.resize(text.size() - 2);
  ParsedMenu m = ParseMenuFile(text);
  EXPECT_EQ(m.end, End::kEndOfFile);
  EXPECT_EQ(m.records.size(), 2u);
}

TEST(MenuFile, ReminderLines) {
  // A word in line 10: no reminder; words in lines 11 and 12 keep the earlier values.
  auto lines = Header("5", "0", "soon");
  lines[10] = "June";
  lines[11] = "";
  // Byte B6 in the reminder text becomes a CR, as the expectation below shows.
  lines[12] = "First line\xB6Second line";
  ParsedMenu m = ParseMenuFile(Lines(Join(lines, Record("A"))));
  EXPECT_EQ(m.end, End::kEndOfFile);
  EXPECT_EQ(m.header.reminder_year, -1);
  EXPECT_FALSE(m.header.reminder_month.has_value());
  EXPECT_FALSE(m.header.reminder_day.has_value());
  EXPECT_EQ(m.header.reminder_text, L"First line\rSecond line");
  // A year that is a number but too large for its field is an error of the load.
  m = ParseMenuFile(Lines(Header("5", "0", "40000")));
  EXPECT_EQ(m.end, End::kError);
  EXPECT_EQ(m.header_lines, 9);
}

TEST(MenuFile, HowTheListEnds) {
  std::vector<std::string> twenty = Header(), twenty_one;
  for (int i = 0; i < 20; ++i) twenty = Join(twenty, Record("B" + std::to_string(i)));
  twenty_one = Join(twenty, Record("B20"));
  auto two = Join(Join(Header(), Record("A")), Record("B"));
  // The third record has only caption, height and command, two lines short of a record.
  std::string cut_in_record = Lines(Join(two, {"C", "30", "\\c.exe"}));
  struct Case {
    const char* what;
    std::string text;
    End end;
    std::size_t records;
    int header_lines;
  } cases[] = {
      {"20 records", Lines(twenty), End::kEndOfFile, 20, 13},
      {"21 records", Lines(twenty_one), End::kTooManyButtons, 21, 13},
      {"empty caption after two", Lines(Join(two, {"", "junk"})), End::kEmptyCaption, 2, 13},
      {"empty first caption", Lines(Join(Header(), {""})), End::kEmptyCaption, 0, 13},
      {"header only", Lines(Header()), End::kEndOfFile, 0, 13},
      {"file ends inside a record", cut_in_record, End::kError, 2, 13},
      {"height not a number", Lines(Join(two, Record("C", "tall"))), End::kError, 2, 13},
      {"height too large", Lines(Join(two, Record("C", "40000"))), End::kError, 2, 13},
      {"exit flag not a number", Lines(Join(two, Record("C", "30", "x", "", "yes"))), End::kError, 2, 13},
      {"gap not a number", Lines(Header("wide")), End::kError, 0, 4},
      {"mode too large", Lines(Header("5", "1e9")), End::kError, 0, 8},
      {"file ends inside the header", Lines({"a", "b", "Title"}), End::kError, 0, 3},
      {"empty file", "", End::kError, 0, 0},
  };
  // The cases show that a 21st record is kept but ends the list as kTooManyButtons. An empty
  // caption ends the list without error and ignores the lines after it. A bad or missing record
  // line is an error, and the earlier records are kept.
  for (const Case& c : cases) {
    ParsedMenu m = ParseMenuFile(c.text);
    EXPECT_EQ(m.end, c.end) << c.what;
    EXPECT_EQ(m.records.size(), c.records) << c.what;
    EXPECT_EQ(m.header_lines, c.header_lines) << c.what;
  }
}

TEST(MenuFile, HostileBytes) {
  // A NUL and other control characters stay in their line; a CR alone ends a line.
  std::string caption("Ca\0p\x01\x1b", 6);
  // The tab in the command and the DEL in the parameters stay in their fields.
  ParsedMenu m = ParseMenuFile(Lines(Join(Header(), Record(caption, "30", "\\a\tb.exe", "x\x7fy"))));
  ASSERT_EQ(m.records.size(), 1u);
  EXPECT_EQ(m.records[0].caption, std::wstring(L"Ca\0p\x01\x1b", 6));
  EXPECT_EQ(m.records[0].command, L"\\a\tb.exe");
  EXPECT_EQ(m.records[0].parameters, L"x\x7fy");
  // Bytes above 0x7F are Windows-1252.
  m = ParseMenuFile(Lines(Join(Header(), Record("Caf\xE9 \x80"))));
  EXPECT_EQ(m.records.at(0).caption, L"Caf\u00E9 \u20AC");
  // Data cut short (a file larger than the reader takes): the cut line is not a line, so
  // the record it belongs to is incomplete and left out.
  std::string text = Lines(Join(Join(Header(), Record("A")), Record("B", "30", "\\b.exe", "", "1")));
  // With cut=true the unended last line is discarded, whereas the same unended line was kept when
  // cut was false. Record B therefore lacks its exit flag.
  text.resize(text.size() - 2);  // "...\r\n1" : the exit flag line is cut
  m = ParseMenuFile(text, /*cut=*/true);
  EXPECT_EQ(m.end, End::kError);
  EXPECT_EQ(m.records.size(), 1u);
}

TEST(FontFile, FaceAndSize) {
  struct Case {
    std::string text;
    std::optional<std::wstring> face;
    std::optional<double> points;
  } cases[] = {
      {"Tahoma\r\n8.25\r\n", L"Tahoma", 8.25},
      {"Tahoma\r\n", L"Tahoma", std::nullopt},
      {"Tahoma", L"Tahoma", std::nullopt},
      {"Tahoma\r\nbig\r\n", L"Tahoma", std::nullopt},
      {"Tahoma\r\n0\r\n", L"Tahoma", std::nullopt},
      {"Tahoma\r\n99999\r\n", L"Tahoma", std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ButtonFont f = ParseFontFile(c.text);
    EXPECT_EQ(f.face, c.face) << c.text;
    EXPECT_EQ(f.points, c.points) << c.text;
  }
}

}  // namespace
}  // namespace corvane::automenu
