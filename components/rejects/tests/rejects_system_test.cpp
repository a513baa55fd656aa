/*
 * Tests TRejectsSystem against a real INI file kept in a folder of each test's own. The tests
 * cover creation of the file on the first increment, the top-five order the exchange sort gives,
 * keys outside 1..99, clearing, a missing file, a full counter, failures to open and to write, and
 * palette registration. The fixture's helpers write and read the file as raw text, so the
 * expectations compare exact contents with CRLF line ends.
 */
#include "components/rejects/rejects_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/testing/file_faults.h"
#include "platform/testmain/test_env.h"
#include "platform/vcl/inifile.h"

using corvane::components::ERejectsFileError;
using corvane::components::TRejectsSystem;

namespace {

// Each test keeps its counter file in a folder of its own.
class RejectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name ends with "/" because RejectsFolder is put in front of the file name as it
    // is.
    folder_ = corvane::testing::TestTempDir() + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    ASSERT_TRUE(corvane::base::MakeDirs(folder_));
    rejects_.RejectsFolder = folder_;
  }

  void WriteFile(const std::string& text) {
    ASSERT_TRUE(corvane::base::WriteFileAtomic(folder_ + "RejectsSystem.ini", text));
  }
  std::string FileText() {
    std::string text;
    EXPECT_TRUE(corvane::base::ReadFile(folder_ + "RejectsSystem.ini", &text));
    return text;
  }
  // The numbers of the top five, found through their descriptions "D<n>".
  std::vector<std::string> TopDescriptions() {
    // Index 0 is skipped; the five entries are the top ranks 1 to 5.
    return {rejects_.TopRejectDescriptions + 1, rejects_.TopRejectDescriptions + 6};
  }
  std::vector<int> TopCounts() { return {rejects_.TopRejectCounts + 1, rejects_.TopRejectCounts + 6}; }

  // Counts are written only for the numbers given, and descriptions "D1" to "D99" for every
  // number, so each top description reveals which reject was ranked.
  static std::string FileWith(const std::map<int, int>& counts) {
    std::string text = "[Reject Counts]\r\n";
    for (auto [n, c] : counts) text += corvane::components::RejectKey(n) + "=" + std::to_string(c) + "\r\n";
    text += "[Reject Descriptions]\r\n";
    for (int n = 1; n <= 99; ++n)
      text += corvane::components::RejectKey(n) + "=D" + std::to_string(n) + "\r\n";
    return text;
  }

  std::string folder_;
  TRejectsSystem rejects_;
};

// After one increment the file holds only the counts section. All five descriptions are therefore
// "Unknown", and ranks 2 to 5 have count 0.
TEST_F(RejectsTest, FirstIncrementCreatesTheFile) {
  rejects_.IncrementReject(7);
  EXPECT_EQ(FileText(), "[Reject Counts]\r\nReject07=1\r\n");
  EXPECT_EQ(rejects_.LastRejectCount, 1);
  EXPECT_EQ(rejects_.RejectsFile, folder_ + "RejectsSystem.ini");
  EXPECT_EQ(TopCounts(), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(TopDescriptions(), std::vector<std::string>(5, "Unknown"));
  EXPECT_EQ(rejects_.TopRejectCounts[0], 0);
  EXPECT_EQ(rejects_.TopRejectDescriptions[0], "");
  rejects_.IncrementReject(7);
  EXPECT_EQ(rejects_.GetRejectCount(7), 2);
}

// Each case gives the counts in the file, the expected numbers of the top five and their counts.
// The ties show the exchange order, a negative count falls below every absent key that reads as 0,
// and keys 0 and 150 are outside the table.
TEST_F(RejectsTest, TopFiveFollowsTheExchangeOrder) {
  struct Case {
    std::map<int, int> counts;
    std::vector<int> numbers;
    std::vector<int> top_counts;
  } cases[] = {
      {{}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}},
      {{{7, 1}}, {7, 2, 3, 4, 5}, {1, 0, 0, 0, 0}},
      {{{1, 3}, {2, 3}, {3, 3}}, {2, 3, 1, 4, 5}, {3, 3, 3, 0, 0}},
      {{{4, 9}, {9, 9}, {3, 1}}, {4, 9, 3, 2, 5}, {9, 9, 1, 0, 0}},  // fewer than five counted
      {{{99, 2}, {50, 2}, {10, 2}, {5, 2}, {7, 2}, {8, 2}, {1, 1}}, {5, 7, 8, 10, 50}, {2, 2, 2, 2, 2}},
      {{{1, -5}}, {2, 3, 4, 5, 6}, {0, 0, 0, 0, 0}},                       // negative below every 0
      {{{99, 1}, {0, 50}, {150, 60}}, {99, 2, 3, 4, 5}, {1, 0, 0, 0, 0}},  // 0 and 150 take no part
  };
  for (const Case& c : cases) {
    // Each case replaces the whole file, so no case sees the counts of an earlier one.
    WriteFile(FileWith(c.counts));
    rejects_.ComputeTop5Rejects();
    std::vector<std::string> want;
    for (int n : c.numbers) want.push_back("D" + std::to_string(n));
    EXPECT_EQ(TopDescriptions(), want) << c.numbers[0];
    EXPECT_EQ(TopCounts(), c.top_counts) << c.numbers[0];
  }
}

// Keys outside 1..99 are read and written through RejectKey. Clearing covers only 1..99, so
// Reject00 and Reject-3 keep 1, and the new keys are added at the end of their section.
TEST_F(RejectsTest, NumbersOutsideTheRangeUseTheirOwnKeys) {
  WriteFile("[Reject Counts]\r\nReject150=4\r\n[Reject Descriptions]\r\nReject150=Big\r\n");
  EXPECT_EQ(rejects_.GetRejectCount(150), 4);
  EXPECT_EQ(rejects_.LastRejectCount, 4);
  EXPECT_EQ(rejects_.GetRejectDescription(150), "Big");
  EXPECT_EQ(rejects_.GetRejectDescription(-1), "Unknown");
  EXPECT_EQ(rejects_.LastRejectDescription, "Unknown");
  rejects_.IncrementReject(0);
  rejects_.IncrementReject(-3);
  rejects_.ClearAllRejectTotals();
  EXPECT_EQ(FileText(),
            "[Reject Counts]\r\nReject150=4\r\nReject00=1\r\nReject-3=1\r\n"
            "[Reject Descriptions]\r\nReject150=Big\r\n");
}

// Only 5 and 1 become 0. There is no descriptions section, so the fifth rank falls back to
// "Unknown".
TEST_F(RejectsTest, ClearSetsOnlyPositiveCountsToZero) {
  WriteFile("[Reject Counts]\r\nReject01=5\r\nReject02=-2\r\nReject03=0\r\nReject99=1\r\n");
  rejects_.ClearAllRejectTotals();
  EXPECT_EQ(FileText(), "[Reject Counts]\r\nReject01=0\r\nReject02=-2\r\nReject03=0\r\nReject99=0\r\n");
  rejects_.ComputeTop5Rejects();
  EXPECT_EQ(TopCounts(), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(rejects_.TopRejectDescriptions[5], "Unknown");
}

// A missing file gives the defaults, and clearing writes nothing, so no file appears.
TEST_F(RejectsTest, MissingFileReadsAsEmpty) {
  EXPECT_EQ(rejects_.GetRejectCount(3), 0);
  EXPECT_EQ(rejects_.GetRejectDescription(3), "Unknown");
  rejects_.ClearAllRejectTotals();
  EXPECT_FALSE(corvane::base::FileExists(folder_ + "RejectsSystem.ini"));
}

// The stored count is already the int32 maximum, and both the last count and the top count stay at
// that maximum.
TEST_F(RejectsTest, FullCounterStaysFull) {
  WriteFile("[Reject Counts]\r\nReject05=2147483647\r\n");
  rejects_.IncrementReject(5);
  EXPECT_EQ(rejects_.LastRejectCount, 2147483647);
  EXPECT_EQ(rejects_.TopRejectCounts[1], 2147483647);
}

TEST_F(RejectsTest, FileThatCannotBeOpenedRaisesTheMessage) {
  // A regular file stands where the folder should be, so the INI path under it cannot be opened,
  // and each operation raises ERejectsFileError with that path in its message.
  ASSERT_TRUE(corvane::base::WriteFileAtomic(folder_ + "plain", "not a folder"));
  rejects_.RejectsFolder = folder_ + "plain/";
  const std::string path = folder_ + "plain/RejectsSystem.ini";
  try {
    rejects_.IncrementReject(1);
    FAIL() << "no error";
  } catch (const ERejectsFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Exception Error!!!\n\nThe file:\n\n" + path + "\n\ndoes not exist...");
  }
  EXPECT_THROW(rejects_.GetRejectCount(1), ERejectsFileError);
  EXPECT_THROW(rejects_.ComputeTop5Rejects(), ERejectsFileError);
}

TEST_F(RejectsTest, UnwritableFileIsAnErrorAndKeepsTheCounts) {
  WriteFile("[Reject Counts]\r\nReject01=5\r\n");
  {
    // Every rename step fails with EACCES while the hook lives. Both writing calls throw, and the
    // file keeps its earlier text.
    const corvane::testing::ScopedFileFaultHook faults([](corvane::base::FileStep step, const std::string&) {
      return step == corvane::base::FileStep::kRename ? EACCES : 0;
    });
    EXPECT_THROW(rejects_.IncrementReject(1), corvane::vcl::EIniFileException);
    EXPECT_THROW(rejects_.ClearAllRejectTotals(), corvane::vcl::EIniFileException);
  }
  EXPECT_EQ(FileText(), "[Reject Counts]\r\nReject01=5\r\n");
}

// Registration puts TRejectsSystem on the "Tessaly" palette page.
TEST(RejectsRegistration, IsOnTessaly) {
  corvane::components::RegisterRejectsSystem();
  EXPECT_EQ(corvane::vcl::RegisteredPage("TRejectsSystem"), "Tessaly");
}

}  // namespace
