#include "records/text_rules.h"

#include <gtest/gtest.h>

#include "records/record_fields.h"

namespace corvane::records {
namespace {

TEST(TextRulesTest, RulesPerKindOfField) {
  struct Case {
    std::string in, text, date, comment;
  };
  const Case cases[] = {
      {"O'Neil", "O`Neil", "O'Neil", "O`Neil"},
      {"a|b", "a/b", "a/b", "a/b"},
      {"12/31|2026", "12/31/2026", "12/31/2026", "12/31/2026"},
      // A line break ends a line for every reader of it: a space in every kind of field,
      // one space for a comment's CR LF.
      // clang-format off
      {"line one\r\nline two", "line one  line two", "line one  line two",
       "line one line two"},
      {"\n\r\r\n", "    ", "    ", "  "},
      // Every other control character and DEL become spaces; 0x80 and up are letters.
      {"12\tRPM", "12 RPM", "12 RPM", "12 RPM"},
      {std::string("a\0b", 3), "a b", "a b", "a b"},
      {"x\x01\x1F\x7Fy", "x   y", "x   y", "x   y"},
      {"caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF"},
      {"", "", "", ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(PrepareTextField(c.in), c.text);
    EXPECT_EQ(PrepareDateField(c.in), c.date);
    EXPECT_EQ(PrepareCommentField(c.in), c.comment);
  }
}

TEST(TextRulesTest, EditedTextsAreNarrowedThroughTheCodec) {
  // U+017C and U+010A used to keep only their low byte: a "|" and a line feed.
  EXPECT_EQ(PrepareTextField(u"\u017Cona|\u20AC'"), "?ona/\x80`");
  EXPECT_EQ(PrepareCommentField(u"a\u010Ab\r\nc"), "a?b c");
  EXPECT_EQ(PrepareDateField(u"01'02"), "01'02");
}

TEST(TextRulesTest, PreparedFieldsKeepARecordLineInShape) {
  std::string line = "<TAG>|1|" + PrepareTextField(u"Big|Wheel") + "|" +
                     PrepareCommentField(u"first\r\nsecond") + "|" + PrepareDateField(u"01\t02") + "|end\r\n";
  EXPECT_EQ(RecordField(line, 2), "Big/Wheel");
  EXPECT_EQ(RecordField(line, 3), "first second");
  EXPECT_EQ(RecordField(line, 4), "01 02");
  EXPECT_EQ(RecordField(CutAtControl(line), 5), "end");
  EXPECT_EQ(CutAtControl(line).size(), line.size() - 2);  // only the CR LF ends it
}

}  // namespace
}  // namespace corvane::records
