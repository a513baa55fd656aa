/*
 * Checks the status-text lookups: each known code gives a fixed text, and a code with no text
 * gives an "Unknown ... Error Code: N" line that carries the code itself.
 */
#include <gtest/gtest.h>

#include "readers/coupler/status_texts.h"

namespace corvane::readers {
namespace {

TEST(CouplerTexts, StatusAndCommunicationTexts) {
  EXPECT_EQ(GemErrorName(193), "No Tag Detected");
  EXPECT_EQ(GemErrorName(196), "Neither A Short Nor A Long Listening Window Found");
  EXPECT_EQ(GemErrorName(160),
            "Unknown or Incorrect Command - Serial Port Cannot Be Opened - Incorrect Frame Length");
  EXPECT_EQ(GemErrorName(132), "Unknown GemplusS011 Error Code: 132");
  // 55 has no text here, though GemErrorNameCE gives it one below, so the two lookups keep
  // separate tables.
  EXPECT_EQ(GemErrorName(55), "Unknown GemplusS011 Error Code: 55");
  EXPECT_EQ(GemErrorName(251), "Clear Access Rights Failed!");
  EXPECT_EQ(GemErrorNameCE(55), L"COM Port Already Is In Use. Stop Active Sync.");
  EXPECT_EQ(GemErrorNameCE(200), L"Not Written Properly!");
  EXPECT_EQ(GemErrorNameCE(1460), L"Unknown GemplusS011 Error Code: 1460");
  // clang-format off
  EXPECT_EQ(ComErrorNameCE(-8),
            L"The Communications Port Is Not Unable To Communicate With The Tag Reader.  Check The Power Supply As "
            L"Well As All Cables.");
  // clang-format on
  EXPECT_EQ(ComErrorNameCE(0), L"Unknown Communications Port Error Code: 0");
  // Zero and a negative code with no entry fall back alike, so the fallback is not limited to
  // positive codes.
  EXPECT_EQ(ComErrorNameCE(-4), L"Unknown Communications Port Error Code: -4");
  EXPECT_EQ(HandheldResultText(-2), "The Communications Port Is Invalid Or Not Open.");
}

}  // namespace
}  // namespace corvane::readers
