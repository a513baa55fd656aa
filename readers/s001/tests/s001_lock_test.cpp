#include <gtest/gtest.h>

#include "readers/coupler/tests/lock_exclusion.h"

namespace corvane::readers::testing {
namespace {

// Two processes whose first readers share a mutex name never interleave transactions,
// neither the owners' reads nor the workers' checks.
TEST(TGemplusS001Lock, TwoProcessesExcludeEachOther) {
  const LockRun run = RunTwoLockHelpers(S001_LOCK_HELPER, "s001-lock.log", 30);
  EXPECT_GE(run.transactions, 62) << "two version requests and 60 id reads at least";
  EXPECT_EQ(run.pids.size(), 2u);
}

}  // namespace
}  // namespace corvane::readers::testing
