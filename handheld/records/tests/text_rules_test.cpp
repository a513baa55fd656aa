/*
 * Tests the text rules. A table gives each input's expected result as a text, date and comment
 * field. UTF-16 edits must pass through the codec before the rules apply. A record line built from
 * prepared fields must read back with every field in its place.
 */
#include "handheld/records/text_rules.h"

#include <gtest/gtest.h>

#include "handheld/records/record_fields.h"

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
      {"line one\r\nline two", "line one\r\nline two", "line one\r\nline two",
       "line one line two"},
      {"\n\r\r\n", "\n\r\r\n", "\n\r\r\n", "  "},
      {"caf\xE9", "caf\xE9", "caf\xE9", "caf\xE9"},
      {"", "", "", ""},
  };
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
  // U+010A cannot be held by the codec and becomes '?', not a line feed. The CR LF then flattens
  // to one space.
  EXPECT_EQ(PrepareCommentField(u"a\u010Ab\r\nc"), "a?b c");
  EXPECT_EQ(PrepareDateField(u"01'02"), "01'02");
}

TEST(TextRulesTest, PreparedFieldsKeepARecordLineInShape) {
  std::string line = "<TAG>|1|" + PrepareTextField(u"Big|Wheel") + "|" +
                     PrepareCommentField(u"first\r\nsecond") + "|end\r\n";
  EXPECT_EQ(RecordField(line, 2), "Big/Wheel");
  EXPECT_EQ(RecordField(line, 3), "first second");
  // Field 4 reads as "end" only after CutAtControl, because the line's own CR LF follows it.
  EXPECT_EQ(RecordField(CutAtControl(line), 4), "end");
}

}  // namespace
}  // namespace corvane::records
