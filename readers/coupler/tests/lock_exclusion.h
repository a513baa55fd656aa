// The check that a reader mutex shuts out a second process: two copies of a lock helper
// (arguments: log file, number of transactions) print their first mutex name and write
// "B <pid>" and "E <pid>" around every transaction they make to one log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "platform/testmain/test_env.h"
#include "readers/coupler/tests/subprocess.h"

namespace corvane::readers::testing {

struct LockRun {
  int transactions = 0;        // whole B ... E pairs
  std::set<std::string> pids;  // processes that made one
};

// Runs the two helpers to their end and checks that both used the same name and that no
// transaction began inside another one; the pairs are counted for the caller's checks.
inline LockRun RunTwoLockHelpers(const std::string& helper, const std::string& log_name, int transactions) {
  LockRun run;
  const std::string log = corvane::testing::TestTempDir() + "/" + log_name;
  std::remove(log.c_str());
  const std::string count = std::to_string(transactions);
  Child a = Spawn({helper, log, count});
  Child b = Spawn({helper, log, count});
  EXPECT_GT(a.pid, 0);
  EXPECT_GT(b.pid, 0);
  if (a.pid <= 0 || b.pid <= 0) return run;
  const std::string name_a = ReadLine(a.out, 10000), name_b = ReadLine(b.out, 10000);
  EXPECT_EQ(Finish(a), 0);
  EXPECT_EQ(Finish(b), 0);
  EXPECT_FALSE(name_a.empty());
  EXPECT_EQ(name_a, name_b);

  std::ifstream in(log);
  std::string what, pid, open_pid;
  while (in >> what >> pid) {
    if (what == "B") {
      if (!open_pid.empty()) {
        ADD_FAILURE() << "a transaction of " << pid << " began inside one of " << open_pid;
        return run;
      }
      open_pid = pid;
      run.pids.insert(pid);
    } else {
      if (pid != open_pid) {
        ADD_FAILURE() << "the end of a transaction of " << pid << " inside one of " << open_pid;
        return run;
      }
      open_pid.clear();
      ++run.transactions;
    }
  }
  return run;
}

}  // namespace corvane::readers::testing
