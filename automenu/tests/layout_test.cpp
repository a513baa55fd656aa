#include "automenu/layout.h"

#include <gtest/gtest.h>

#include "automenu/reminder.h"

namespace corvane::automenu {
namespace {

TEST(MenuLayout, WorkedExample) {
  MenuLayout l = LayOutMenu(kPictureLeft, kPictureTop, 200, 60, {30, 30, 40}, 5);
  EXPECT_EQ(l.button_tops, (std::vector<int>{66, 101, 136}));
  EXPECT_EQ(l.button_left, 3);
  EXPECT_EQ(l.button_width, 200);
  EXPECT_EQ(l.client_width, 204);
  EXPECT_EQ(l.client_height, 180);
  // No buttons: the picture alone, with the same margin below it.
  l = LayOutMenu(kPictureLeft, kPictureTop, 32, 32, {}, 5);
  EXPECT_EQ(l.client_height, 38);
  EXPECT_EQ(CentredOrigin(1280, 210), 535);
  // Huge buttons: the client area stops at the largest window coordinate.
  l = LayOutMenu(kPictureLeft, kPictureTop, 60, 20, std::vector<int>(20, 32767), 32767);
  EXPECT_EQ(l.client_height, 32767);
  EXPECT_EQ(l.button_tops.back(), 2 + 20 + 4 + 19 * (32767 + 32767));
}

// Hostile numbers of a menu file: the client area never shrinks below the picture and its
// margin, and the window never grows beyond the screen, so its caption stays on it.
TEST(MenuLayout, HostileNumbersKeepThePictureAndTheCaptionOnTheScreen) {
  struct Case {
    std::vector<int> heights;
    int gap;
    int client_height;
  } cases[] = {
      {{25, 25, 25}, -10000, 2 + 60 + 4},  // the last bottom far above the picture
      {{25, 25, 25}, -32768, 2 + 60 + 4},
      {{25, 25, 25}, -25, 2 + 60 + 4 + 25 + 4},  // each button on the one before it
      {{25, 25}, -60, 2 + 60 + 4},               // the last bottom 6 px above the picture's
      {{0, 0, 0}, 0, 2 + 60 + 4 + 4},
      {{0}, -1, 2 + 60 + 4 + 4},
      {{}, -32768, 2 + 60 + 4},
      {{32767, 32767}, 32767, kMaxClientSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    EXPECT_EQ(LayOutMenu(kPictureLeft, kPictureTop, 200, 60, c.heights, c.gap).client_height,
              c.client_height);
  }
  struct Place {
    int width, height;
    WindowPlace want;
  } places[] = {
      {210, 180, {535, 422, 210, 180}},    // fits: centred
      {210, 32767, {535, 0, 210, 1024}},   // taller than the screen: its top on the screen
      {32767, 32767, {0, 0, 1280, 1024}},  // larger both ways
      {1280, 1024, {0, 0, 1280, 1024}},   {0, 0, {640, 512, 0, 0}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.height);
    const WindowPlace got = PlaceOnScreen(1280, 1024, p.width, p.height);
    EXPECT_EQ((std::vector<int>{got.left, got.top, got.width, got.height}),
              (std::vector<int>{p.want.left, p.want.top, p.want.width, p.want.height}));
  }
}

TEST(Reminder, DayRollsOverAndShowsFromThatDayOn) {
  // clang-format off
  struct Day {
    int year, month, day;
    int want_year, want_month, want_day;
  } days[] = {
      {2024, 6, 15, 2024, 6, 15},  {2024, 13, 1, 2025, 1, 1}, {2024, 0, 0, 2023, 11, 30},
      {2024, 2, 30, 2024, 3, 1},   {24, 6, 15, 2024, 6, 15},  {99, 1, 1, 1999, 1, 1},
      {2024, -11, 1, 2023, 1, 1},
  };
  // clang-format on
  for (const Day& d : days) {
    std::int64_t want = ReminderDay(d.want_year, d.want_month, d.want_day);
    EXPECT_EQ(ReminderDay(d.year, d.month, d.day), want) << d.year << "-" << d.month << "-" << d.day;
  }
  // Tests run in UTC. 2024-06-15 12:00:00 UTC.
  const std::uint64_t noon = 1718452800000ull;
  EXPECT_TRUE(ReminderDue(2024, 6, 15, noon));      // that day
  EXPECT_TRUE(ReminderDue(2024, 6, 14, noon));      // a day after it
  EXPECT_FALSE(ReminderDue(2024, 6, 16, noon));     // the day before it
  const std::uint64_t midnight = 1718409600000ull;  // 2024-06-15 00:00:00.000
  EXPECT_FALSE(ReminderDue(2024, 6, 15, midnight));
  EXPECT_TRUE(ReminderDue(2024, 6, 15, midnight + 1));
}

}  // namespace
}  // namespace corvane::automenu
