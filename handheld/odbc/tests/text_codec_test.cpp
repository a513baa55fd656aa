/*
 * Checks the Windows-1252/UTF-8 converters both ways on fixed pairs and on every byte value, and
 * that unencodable or malformed UTF-8 collapses to one '?' per decoded character.
 */
#include "handheld/odbc/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::handheld {
namespace {

TEST(TextCodecTest, Windows1252RoundTripsThroughUtf8) {
  struct Case {
    std::string cp1252, utf8;
  } cases[] = {
      {"Carousel", "Carousel"},
      {"M\xFCller", "M\xC3\xBCller"},                 // Latin-1 range
      {"\x80 \x96 \x99 \x9F", "\xE2\x82\xAC \xE2\x80\x93 \xE2\x84\xA2 \xC5\xB8"},  // 0x80..0x9F
      {"\x81\x8D", "\xC2\x81\xC2\x8D"},               // unassigned bytes keep their code point
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8), c.cp1252);
  }
  // All 256 byte values in one string, the embedded NUL and the five unassigned bytes included,
  // must come back unchanged after a trip through UTF-8.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
}

TEST(TextCodecTest, WhatWindows1252CannotHoldBecomesAQuestionMark) {
  // The trailing "|x" shows that decoding goes on normally after the replaced character.
  EXPECT_EQ(FromUtf8("\xE4\xB8\xAD|x"), "?|x");        // CJK
  EXPECT_EQ(FromUtf8("\xF0\x9F\x8E\xA1"), "?");         // outside the BMP
  EXPECT_EQ(FromUtf8("\xC3"), "?");                     // cut sequence
  EXPECT_EQ(FromUtf8("\xC0\xAF"), "?");                 // overlong form
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), "?");             // surrogate
  EXPECT_EQ(Widen("\x80\xE9"), L"\u20AC\u00E9");
}

}  // namespace
}  // namespace corvane::handheld
