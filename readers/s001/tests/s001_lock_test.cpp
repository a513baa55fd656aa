#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "readers/coupler/tests/subprocess.h"

namespace corvane::readers::testing {
namespace {

// Two processes whose first readers share a mutex name never interleave transactions,
// neither the owners' reads nor the workers' checks.
TEST(TGemplusS001Lock, TwoProcessesExcludeEachOther) {
  const std::string log = std::string(std::getenv("CORVANE_TEST_TMP")) + "/s001-lock.log";
  std::remove(log.c_str());
  Child a = Spawn({S001_LOCK_HELPER, log, "30"});
  Child b = Spawn({S001_LOCK_HELPER, log, "30"});
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  const std::string name_a = ReadLine(a.out, 10000), name_b = ReadLine(b.out, 10000);
  EXPECT_EQ(Finish(a), 0);
  EXPECT_EQ(Finish(b), 0);
  ASSERT_FALSE(name_a.empty());
  EXPECT_EQ(name_a, name_b);

  std::ifstream in(log);
  std::string what, pid, open_pid;
  int pairs = 0;
  std::set<std::string> pids;
  while (in >> what >> pid) {
    if (what == "B") {
      ASSERT_TRUE(open_pid.empty()) << "a transaction of " << pid << " began inside one of " << open_pid;
      open_pid = pid;
      pids.insert(pid);
    } else {
      ASSERT_EQ(pid, open_pid);
      open_pid.clear();
      ++pairs;
    }
  }
  EXPECT_GE(pairs, 62) << "two version requests and 60 id reads at least";
  EXPECT_EQ(pids.size(), 2u);
}

}  // namespace
}  // namespace corvane::readers::testing
