#include "records/record_fields.h"

#include <gtest/gtest.h>

#include "records/name_crc.h"

namespace corvane::records {
namespace {

TEST(RecordFieldsTest, GetRecordFieldCases) {
  struct Case {
    std::string line;
    int n;
    std::string field;
  };
  const Case cases[] = {
      {"TAG|12|abc", 0, "TAG"},
      {"TAG|12|abc", 1, "12"},
      {"TAG|12|abc", 2, "abc"},  // the last field
      {"TAG|12|abc", 3, ""},
      {"TAG|12|abc", 5, ""},  // fewer separators than n
      {"TAG||abc", 1, ""},    // two separators in a row: an empty field
      {"|x", 0, ""},
      {"x|", 1, ""},
      {"", 0, ""},
      {"a|b\r\n", 1, "b\r\n"},  // the line end belongs to the last field
      {"a|\xE9t\xE9|c", 1, "\xE9t\xE9"},
      {std::string("a|b\0c|d", 7), 1, "b"},  // the line ends at a zero byte
      {std::string("a|b\0c|d", 7), 2, ""},
      {"a|b|c", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line) + " field " + std::to_string(c.n));
    std::string out = "stale";
    EXPECT_EQ(GetRecordField(c.line, c.n, out), !c.field.empty());
    EXPECT_EQ(out, c.field);
  }
  std::string out;
  EXPECT_TRUE(GetRecordField("a;b;c", 2, out, ';'));
  EXPECT_EQ(out, "c");
}

TEST(RecordFieldsTest, LongLinesAreReadWhole) {
  // Longer than any fixed buffer the line readers had: nothing is cut.
  const std::string comments(5000, 'w');
  std::string line = "<TAG>|-5|" + comments + "|x\r\n";
  EXPECT_EQ(RecordField(line, 2), comments);
  EXPECT_EQ(RecordField(CutAtControl(line), 3), "x");
}

TEST(RecordFieldsTest, CutAtControlEndsTheLineAtTheFirstControlByte) {
  EXPECT_EQ(CutAtControl("abc\r\n"), "abc");
  EXPECT_EQ(CutAtControl("abc\n"), "abc");
  EXPECT_EQ(CutAtControl("a\tb"), "a");
  EXPECT_EQ(CutAtControl("\x80\xFF ok"), "\x80\xFF ok");
  EXPECT_EQ(CutAtControl(""), "");
}

TEST(RecordFieldsTest, ListFileLinesWriteAndReadBack) {
  EXPECT_EQ(ListFileLine(CalculateNameCRC("abc"), "abc"), "18444|abc\r\n");
  struct Case {
    std::string line;
    ListEntry entry;
  };
  // clang-format off
  const Case cases[] = {
      {"18444|abc\r\n", {18444, "abc"}},
      {ListFileLine(65535, "Max"), {65535, "Max"}},
      {ListFileLine(0, "Zero"), {0, "Zero"}},
      {"12|G\xE9" "ant\r\r\n", {12, "G\xE9" "ant"}},  // text mode may add a second CR
      {"7|\r\n", {7, ""}},
      {"|name", {0, "name"}},
      {"x7|name", {0, "name"}},     // no leading digits
      {"42abc|name", {42, "name"}},
      {"5|a|b", {5, "a"}},
      {"4294967301|w", {5, "w"}},   // beyond 32 bits: wraps
      {"", {0, ""}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    EXPECT_EQ(ParseListFileLine(c.line), c.entry);
  }
}

TEST(RecordFieldsTest, ParseListFileKeepsTheFileOrder) {
  std::string contents = ListFileLine(30, "Zeta") + ListFileLine(10, "Alpha") + "\r\n" + "20|Mid";
  std::vector<ListEntry> expected = {{30, "Zeta"}, {10, "Alpha"}, {0, ""}, {20, "Mid"}};
  EXPECT_EQ(ParseListFile(contents), expected);
  EXPECT_TRUE(ParseListFile("").empty());
  EXPECT_EQ(ParseListFile("1|a\n").size(), 1u);
}

}  // namespace
}  // namespace corvane::records
