#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using corvane::text::AppendUtf8;
using corvane::text::DecodeUtf8;

TEST(Utf8Test, EachStepGivesTheCodePointOrTheBrokenSequencesLength) {
  struct Case {
    std::string in;
    char32_t cp;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xA9", U'\u00E9', 2, true},
      {"\xE2\x82\xAC", U'\u20AC', 3, true},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
      {"\x80", 0, 1, false},              // stray continuation byte
      {"\xC0\xAF", 0, 1, false},          // overlong "/": its lead is never valid
      {"\xE0\x80\xAF", 0, 1, false},      // overlong three-byte form
      {"\xED\xA0\x80", 0, 1, false},      // encoded surrogate
      {"\xF4\x90\x80\x80", 0, 1, false},  // above U+10FFFF
      {"\xE2\x82", 0, 2, false},          // cut off at the end
      {"\xE2\x82"
       "A",
       0, 2, false},  // broken by its third byte, which starts the next step
      {"\xFF", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const auto step = DecodeUtf8(c.in, 0);
    EXPECT_EQ(step.valid, c.valid);
    EXPECT_EQ(step.length, c.length);
    if (c.valid) {
      EXPECT_EQ(step.cp, c.cp);
    }
  }
}

TEST(Utf8Test, AppendedCodePointsDecodeBackAtEveryLengthBoundary) {
  for (char32_t cp :
       {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string bytes;
    AppendUtf8(bytes, cp);
    const auto step = DecodeUtf8(bytes, 0);
    EXPECT_TRUE(step.valid) << static_cast<unsigned>(cp);
    EXPECT_EQ(step.cp, cp);
    EXPECT_EQ(step.length, bytes.size());
  }
}

}  // namespace
