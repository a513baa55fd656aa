#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::text {
namespace {

struct Mapping {
  uint8_t byte;
  char32_t cp;
};

// One row per kind of byte: ASCII and control bytes, the 0x80-0x9F specials, the five
// undefined bytes, the Latin-1 range.
// clang-format off
constexpr Mapping kMappings[] = {
    {0x00, 0x0000}, {0x0A, 0x000A}, {0x0D, 0x000D}, {'A', U'A'},    {'|', U'|'},
    {0x7F, 0x007F}, {0x80, 0x20AC}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8E, 0x017D},
    {0x92, 0x2019}, {0x99, 0x2122}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0x81, 0x0081},
    {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}, {0xA0, 0x00A0},
    {0xC4, 0x00C4}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
};
// clang-format on

TEST(Cp1252Test, MapsBytesBothWays) {
  for (const auto& m : kMappings) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(m.byte));
    EXPECT_EQ(ByteToCodePoint(m.byte), m.cp);
    ASSERT_TRUE(CodePointToByte(m.cp).has_value());
    EXPECT_EQ(*CodePointToByte(m.cp), m.byte);
  }
}

TEST(Cp1252Test, CharactersOutsideTheCodecBecomeQuestionMarks) {
  // U+017C and U+010A kept only their low byte before: "|" and a line feed.
  for (char32_t cp : {char32_t(0x017C), char32_t(0x010A), char32_t(0x0080), char32_t(0x0085),
                      char32_t(0x009F), char32_t(0x0100), char32_t(0x4E2D), char32_t(0xFFFD)}) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t(cp));
    EXPECT_FALSE(CodePointToByte(cp).has_value());
    EXPECT_EQ(NarrowCodePoint(cp), '?');
  }
  EXPECT_EQ(FromUtf16(u"a\u017Cb\u010Ac"), "a?b?c");
  EXPECT_EQ(FromWide(L"a\u017Cb\u010Ac"), "a?b?c");
  EXPECT_EQ(FromUtf8("a\xC5\xBC"
                     "b\xC4\x8A"
                     "c"),
            "a?b?c");
}

TEST(Cp1252Test, EveryByteRoundTripsThroughEveryForm) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(FromUtf16(ToUtf16(all)), all);
  EXPECT_EQ(FromWide(ToWide(all)), all);
  EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
  // The mapping is one to one: 256 different code points.
  std::u16string wide = ToUtf16(all);
  std::sort(wide.begin(), wide.end());
  EXPECT_EQ(std::unique(wide.begin(), wide.end()), wide.end());
}

TEST(Cp1252Test, WidensToTheExpectedUnicodeForms) {
  const std::string text = "\x80 caf\xE9 \x93ok\x94";
  EXPECT_EQ(ToUtf16(text), u"\u20AC caf\u00E9 \u201Cok\u201D");
  EXPECT_EQ(ToWide(text), L"\u20AC caf\u00E9 \u201Cok\u201D");
  EXPECT_EQ(ToUtf8(text), "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D");
}

TEST(Cp1252Test, SurrogatesNarrowToOneQuestionMarkPerCharacter) {
  EXPECT_EQ(FromUtf16(u"a\U0001F600b"), "a?b");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(FromUtf16(lone), "a?b?");
  EXPECT_EQ(FromWide(std::wstring(L"a") + wchar_t(0x1F600) + wchar_t(0x110000)), "a??");
}

TEST(Cp1252Test, MalformedUtf8BecomesQuestionMarks) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\xC3", "?"},  // cut short at the end
      {"\xC3"
       "A",
       "?A"},                        // cut short before ASCII
      {"\x80\xBF", "??"},            // stray continuation bytes
      {"\xC0\xAF", "??"},            // overlong "/"
      {"\xE0\x80\xAF", "???"},       // overlong three-byte form
      {"\xED\xA0\x80", "???"},       // encoded surrogate
      {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", "?"},     // valid, but outside the codec
      {"\xE2\x82\xAC", "\x80"},      // euro sign
      {"\xE2\x82", "?"},             // euro sign cut short
      {"\xFF"
       "a",
       "?a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(FromUtf8(c.in), c.out);
  }
}

}  // namespace
}  // namespace corvane::text
