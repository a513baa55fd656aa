#include "platform/vcl/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane::vcl {
namespace {

class TimerTest : public ::testing::Test {
 protected:
  std::uint64_t Now() { return vc->Now(); }
  base::ScopedVirtualClock vc{5000};
  std::vector<std::uint64_t> fired;
};

TEST_F(TimerTest, FiresEveryIntervalWhileEnabledAndRestartsOnEnable) {
  TTimer timer;
  timer.SetEnabled(false);
  timer.SetInterval(100);
  timer.SetOnTimer([&](TComponent* sender) {
    EXPECT_EQ(sender, &timer);
    fired.push_back(Now());
  });
  vc->Advance(500);
  EXPECT_TRUE(fired.empty()) << "disabled";

  timer.SetEnabled(true);  // at 5500
  vc->Advance(350);
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{5600, 5700, 5800}));

  timer.SetEnabled(false);  // at 5850
  vc->Advance(300);
  EXPECT_EQ(fired.size(), 3u);
  timer.SetEnabled(true);  // at 6150: a fresh interval
  timer.SetInterval(40);   // while enabled: starts again from now
  vc->Advance(100);
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{5600, 5700, 5800, 6190, 6230}));
}

TEST_F(TimerTest, HandlerThatStopsOrRestartsOrFreesItsTimer) {
  // The handler disables the timer, lets 30 ms pass and enables it again: the next
  // interval counts from the re-enabling.
  TTimer timer;
  timer.SetInterval(100);
  timer.SetOnTimer([&](TComponent*) {
    fired.push_back(Now());
    timer.SetEnabled(false);
    vc->Advance(30);
    timer.SetEnabled(true);
  });
  vc->Advance(300);
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{5100, 5230}));

  auto* owned = new TTimer(&timer);  // owned: freed with its owner, or by its handler
  owned->SetInterval(10);
  owned->SetOnTimer([&](TComponent* sender) {
    fired.push_back(0);
    delete sender;
  });
  fired.clear();
  timer.SetEnabled(false);
  vc->Advance(100);
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(timer.ComponentCount(), 0);
  EXPECT_FALSE(vc->NextDue().has_value()) << "nothing left on the clock";
}

TEST_F(TimerTest, FreedTimerLeavesNoEvent) {
  {
    TTimer timer;
    timer.SetInterval(50);
    timer.SetOnTimer([&](TComponent*) { fired.push_back(Now()); });
  }
  vc->Advance(200);
  EXPECT_TRUE(fired.empty());
  EXPECT_FALSE(vc->NextDue().has_value());
}

}  // namespace
}  // namespace corvane::vcl
