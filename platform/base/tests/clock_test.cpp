/*
 * Drives the virtual clock that ScopedVirtualClock installs. Scheduled events run at their own
 * virtual time whether time is advanced, idled or slept through. The 32-bit tick count, the 64-bit
 * time and the wall time move together. Further tests check the real clock's sleep and the
 * fixed-seed random sequence.
 */
#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/random.h"

namespace corvane::base {
namespace {

TEST(VirtualClock, AdvanceRunsEventsInOrderAtTheirOwnTime) {
  ScopedVirtualClock vc(5000);
  std::vector<std::pair<int, std::uint64_t>> ran;
  // Trace from 5000: the 10 ms event runs at 5010 and adds one due at 5015, before the 30 ms event
  // at 5030. The cancelled 20 ms event never runs, and time ends at 5100.
  SystemClock().ScheduleIn(30, [&] { ran.push_back({2, NowMs()}); });
  SystemClock().ScheduleIn(10, [&] {
    ran.push_back({1, NowMs()});
    // An event may schedule another that falls inside the same advance.
    SystemClock().ScheduleIn(5, [&] { ran.push_back({3, NowMs()}); });
  });
  auto cancelled = SystemClock().ScheduleIn(20, [&] { ran.push_back({9, NowMs()}); });
  SystemClock().Cancel(cancelled);
  vc->Advance(100);
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], (std::pair<int, std::uint64_t>{1, 5010}));
  EXPECT_EQ(ran[1], (std::pair<int, std::uint64_t>{3, 5015}));
  EXPECT_EQ(ran[2], (std::pair<int, std::uint64_t>{2, 5030}));
  EXPECT_EQ(NowMs(), 5100u);
}

TEST(VirtualClock, IdleJumpsToTheNextEventOrItsLimit) {
  ScopedVirtualClock vc(0);
  bool fired = false;
  SystemClock().ScheduleIn(300, [&] { fired = true; });
  // Idle stops at the event due at 300, not at its limit.
  SystemClock().Idle(1000);
  EXPECT_TRUE(fired);
  EXPECT_EQ(NowMs(), 300u);
  SystemClock().Idle(1000);  // nothing scheduled: the whole limit passes
  EXPECT_EQ(NowMs(), 1300u);
}

TEST(VirtualClock, SleepPassesExactlyAndRunsEvents) {
  ScopedVirtualClock vc(0);
  int fired = 0;
  SystemClock().ScheduleIn(50, [&] { ++fired; });
  SleepMs(120);
  EXPECT_EQ(NowMs(), 120u);
  EXPECT_EQ(fired, 1);
}

TEST(VirtualClock, TickCountWrapsButDeadlinesDoNot) {
  // 10 ms short of 2^32. After 50 ms the 32-bit count wraps to 39, while NowMs counts on past
  // 2^32. ProgramClockMs counts only the 50 ms since the clock started.
  const std::uint64_t near_wrap = 0xFFFFFFFFull - 10;
  ScopedVirtualClock vc(near_wrap, near_wrap);
  const std::uint64_t deadline = NowMs() + 100;
  vc->Advance(50);
  EXPECT_LT(TickCount32(), 100u);  // the 32-bit value has wrapped
  EXPECT_LT(NowMs(), deadline);    // the 64-bit deadline has not passed
  EXPECT_EQ(ProgramClockMs(), 50u);
  vc->Advance(50);
  EXPECT_EQ(NowMs(), deadline);
}

TEST(VirtualClock, CalendarTimeCountsOnFromItsWallTime) {
  ScopedVirtualClock vc(5000);
  const std::uint64_t wall_2026 = 1796601600000ull;  // 2026-12-06 00:00 UTC
  vc->SetWallTime(wall_2026);
  vc->Advance(90 * 1000);
  EXPECT_EQ(WallClockMs(), wall_2026 + 90 * 1000);
  ScopedVirtualClock fresh(0);
  EXPECT_GT(WallClockMs(), wall_2026 - 400ull * 86400 * 1000)
      << "starts at the machine's time of day, not 1970";
}

TEST(RealClock, SleepWaitsAtLeastItsTime) {
  RealClock c;
  auto t0 = c.Now();
  c.Sleep(15);
  EXPECT_GE(c.Now() - t0, 15u);
}

TEST(Random, SequenceRepeatsFromTheFixedSeed) {
  ResetRandomForTests();
  std::uint32_t a = NextRandom(), b = NextRandom();
  ResetRandomForTests();
  EXPECT_EQ(NextRandom(), a);
  EXPECT_EQ(NextRandom(), b);
  // The two draws differ, so the matches above are not one constant output.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace corvane::base
