#include "components/casetimer/case_timer.h"

#include <gtest/gtest.h>

#include "platform/base/clock.h"

namespace corvane::components {
namespace {

TEST(TCaseTimer, NewTimerIsExpiredFromTheFirstMillisecond) {
  // The program clock reads 0 at the given start, so a fresh timer with deadline 0 is not yet
  // strictly past it.
  base::ScopedVirtualClock vc(50000);  // program starts at 50000
  TCaseTimer t;
  EXPECT_FALSE(t.Expired()) << "program clock still 0";
  vc->Advance(1);
  EXPECT_TRUE(t.Expired());
}

TEST(TCaseTimer, ExpiresOneMillisecondAfterTheDeadline) {
  base::ScopedVirtualClock vc(0);
  vc->Advance(5);
  TCaseTimer t;
  struct Case {
    std::uint32_t set;
    std::uint32_t still_running_at;
  } cases[] = {{0, 0}, {1, 1}, {10000, 10000}};
  for (const Case& c : cases) {
    t.Set(c.set);
    // Advancing by exactly the set time puts the clock on the deadline, which does not count as
    // expired; one millisecond more does.
    vc->Advance(c.still_running_at);
    EXPECT_FALSE(t.HasTimeExpired()) << c.set;
    vc->Advance(1);
    EXPECT_TRUE(t.HasTimeExpired()) << c.set;
  }
}

TEST(TCaseTimer, DeadlinesAcrossThe32BitWrap) {
  const std::uint64_t origin = 1000;
  // The program clock starts 100 ms before the 32-bit wrap, so Set(10000) puts the deadline 9900
  // ms past it; after 5000 ms the 32-bit clock reads 4899 while the 64-bit deadline is still
  // ahead.
  base::ScopedVirtualClock vc(origin + 0xFFFFFFFFull - 100, origin);  // program clock near the wrap
  TCaseTimer t;
  t.Set(10000);
  EXPECT_FALSE(t.Expired()) << "a deadline past the wrap does not expire at once";
  vc->Advance(5000);
  EXPECT_LT(base::ProgramClockMs(), 10000u) << "the 32-bit clock has wrapped";
  EXPECT_FALSE(t.Expired());
  vc->Advance(5001);
  EXPECT_TRUE(t.Expired());
  TCaseTimer old;
  // Set(0) puts this deadline at the current clock, which lies before the wrap; after the wrap it
  // must still read as expired.
  old.Set(0);
  vc->Advance(200);
  EXPECT_TRUE(old.Expired()) << "an old deadline does not come back after the wrap";
}

TEST(TCaseTimer, OwnedAndRegistered) {
  vcl::TComponent form;
  auto* t = new TCaseTimer(&form);
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(t->Owner(), &form);
  RegisterCaseTimer();
  EXPECT_EQ(vcl::RegisteredPage("TCaseTimer"), "Tessaly");
}

}  // namespace
}  // namespace corvane::components
