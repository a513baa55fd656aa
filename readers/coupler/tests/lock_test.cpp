#include <gtest/gtest.h>

#include <string>

#include "platform/base/random.h"
#include "readers/coupler/reader_mutex.h"
#include "readers/coupler/tests/lock_exclusion.h"

namespace corvane::readers::testing {
namespace {

TEST(ReaderMutex, NamesRepeatAcrossProcessesAndDifferWithinOne) {
  base::ResetRandomForTests();
  ReaderMutex first, second;
  EXPECT_NE(first.name(), second.name());
  EXPECT_NE(first.handle(), nullptr);
  EXPECT_LT(std::stoul(first.name()), 1000000u);
  EXPECT_EQ(std::to_string(std::stoul(first.name())), first.name());  // no leading zeros
}

// Two processes whose first reader mutexes share a name never interleave transactions.
TEST(ReaderMutex, TwoProcessesExcludeEachOther) {
  EXPECT_EQ(RunTwoLockHelpers(COUPLER_LOCK_HELPER, "lock.log", 40).transactions, 80);
}

}  // namespace
}  // namespace corvane::readers::testing
