#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/random.h"
#include "readers/coupler/reader_mutex.h"
#include "readers/coupler/tests/subprocess.h"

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
  const std::string log = std::string(std::getenv("CORVANE_TEST_TMP")) + "/lock.log";
  std::remove(log.c_str());
  Child a = Spawn({COUPLER_LOCK_HELPER, log, "40"});
  Child b = Spawn({COUPLER_LOCK_HELPER, log, "40"});
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  const std::string name_a = ReadLine(a.out, 10000), name_b = ReadLine(b.out, 10000);
  EXPECT_EQ(Finish(a), 0);
  EXPECT_EQ(Finish(b), 0);
  EXPECT_EQ(name_a, name_b);
  ASSERT_FALSE(name_a.empty());

  std::ifstream in(log);
  std::string what, pid, open_pid;
  int pairs = 0;
  while (in >> what >> pid) {
    if (what == "B") {
      ASSERT_TRUE(open_pid.empty()) << "transaction of " << pid << " began inside one of " << open_pid;
      open_pid = pid;
    } else {
      ASSERT_EQ(pid, open_pid);
      open_pid.clear();
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, 80);
}

}  // namespace
}  // namespace corvane::readers::testing
