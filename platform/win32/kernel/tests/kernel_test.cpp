/*
 * Tests the kernel layer only through its public calls: double closing of a handle, the named
 * mutex's re-entrancy and exclusion between threads, sharing a name within one process, a timed
 * wait on a virtual clock, and exclusion between two processes. Another thread probes a held mutex
 * with a zero timeout, so the probe returns WAIT_TIMEOUT at once. Each probe thread is joined
 * before its atomic result is checked.
 */
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/base/clock.h"

namespace {

TEST(Handles, CloseTwiceFailsWithInvalidHandle) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(CloseHandle(m));
  // After the first close the handle no longer resolves, so the second close fails, and so does a
  // later wait.
  EXPECT_FALSE(CloseHandle(m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
}

TEST(NamedMutex, ReentrantForItsOwnerAndExclusiveForOthers) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "kernel-test-1");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  // The owner has now taken it twice, so it must release twice before another thread can get it.
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);  // same thread again
  std::atomic<int> other{-1};
  std::thread t([&] { other = static_cast<int>(WaitForSingleObject(m, 0)); });
  t.join();
  EXPECT_EQ(other, static_cast<int>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread t2([&] { other = static_cast<int>(WaitForSingleObject(m, 0)); });
  t2.join();
  EXPECT_EQ(other, static_cast<int>(WAIT_TIMEOUT)) << "still held once";
  EXPECT_TRUE(ReleaseMutex(m));
  // After both releases nobody owns the mutex, so a third release fails.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  std::thread t3([&] {
    other = static_cast<int>(WaitForSingleObject(m, 0));
    // Released on the thread that took it, since ownership belongs to a thread.
    ReleaseMutex(m);
  });
  t3.join();
  EXPECT_EQ(other, static_cast<int>(WAIT_OBJECT_0));
  CloseHandle(m);
}

TEST(NamedMutex, SameNameSharedInProcessWithAlreadyExists) {
  HANDLE a = CreateMutexA(nullptr, FALSE, "kernel-test-2");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateMutexA(nullptr, FALSE, "kernel-test-2");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE c = CreateMutexA(nullptr, FALSE, "kernel-test-3");
  ASSERT_EQ(WaitForSingleObject(a, INFINITE), WAIT_OBJECT_0);
  std::atomic<DWORD> rb{0}, rc{0};
  std::thread t([&] {
    // b shares a's name and a is held by the main thread, so this times out; c has its own name.
    rb = WaitForSingleObject(b, 0);
    rc = WaitForSingleObject(c, 0);
    if (rc == WAIT_OBJECT_0) ReleaseMutex(c);
  });
  t.join();
  EXPECT_EQ(rb.load(), WAIT_TIMEOUT);
  EXPECT_EQ(rc.load(), WAIT_OBJECT_0) << "another name does not exclude";
  ReleaseMutex(a);
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
}

TEST(NamedMutex, TimedWaitEndsAtItsVirtualDeadline) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "kernel-test-4");
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    WaitForSingleObject(m, INFINITE);
    held = true;
    while (!done) std::this_thread::yield();
    ReleaseMutex(m);
  });
  while (!held) std::this_thread::yield();
  {
    // The clock starts at 10000 ms, and the 1500 ms wait ends at 10000 + 1500 = 11500. The check
    // below shows the wait advanced the virtual clock.
    corvane::base::ScopedVirtualClock vc(10000);
    EXPECT_EQ(WaitForSingleObject(m, 1500), WAIT_TIMEOUT);
    EXPECT_EQ(corvane::base::NowMs(), 11500u);
  }
  done = true;
  holder.join();
  CloseHandle(m);
}

// Two real processes: while the child holds the name, the parent cannot take it.
TEST(NamedMutex, TwoProcessesExcludeEachOther) {
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HANDLE m = CreateMutexA(nullptr, FALSE, "kernel-test-proc");
    WaitForSingleObject(m, INFINITE);
    char c = 'h';
    (void)!write(to_parent[1], &c, 1);
    (void)!read(to_child[0], &c, 1);  // hold until told
    ReleaseMutex(m);
    (void)!write(to_parent[1], &c, 1);
    (void)!read(to_child[0], &c, 1);
    // _exit ends the forked child without running atexit handlers.
    _exit(0);
  }
  char c;
  // The child's first byte means it holds the mutex, so the 50 ms wait must time out.
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  HANDLE m = CreateMutexA(nullptr, FALSE, "kernel-test-proc");
  EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
  c = 'r';
  ASSERT_EQ(write(to_child[1], &c, 1), 1);
  // The second byte arrives after the child's release, so the parent can now take the mutex.
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
  ReleaseMutex(m);
  // The last byte lets the child exit, and waitpid reaps it.
  ASSERT_EQ(write(to_child[1], &c, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  CloseHandle(m);
}

}  // namespace
