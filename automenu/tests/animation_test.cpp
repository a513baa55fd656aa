/*
 * Checks the frame order that NextAnimationStep gives for each mode, and the frame file names.
 * Shown drives one AnimationState over a number of ticks. It answers each step's frame test from a
 * given set and writes the results as text, which the table of cases compares.
 */
#include "automenu/animation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvane::automenu {
namespace {

// The frames shown tick by tick ("1 2 3 stop", "1 - 2": "-" a tick with nothing new).
std::string Shown(int mode, std::set<int> frames, int ticks) {
  // A fresh state for each call, so cases share no progress.
  AnimationState state;
  std::string out;
  for (int i = 0; i < ticks; ++i) {
    int tests = 0;
    // The lambda tells the step whether frame f exists; tests counts its calls within this one
    // tick.
    AnimationStep s = NextAnimationStep(state, mode, [&](int f) {
      // A step that tests frames without end would hang: stop it by "finding" one.
      if (++tests > 1000) {
        ADD_FAILURE() << "mode " << mode << ": the step does not end";
        return true;
      }
      return frames.count(f) > 0;
    });
    if (!out.empty()) out += ' ';
    // A stop ends the text at once, so any ticks after it are not run.
    if (s.what == AnimationStep::What::kStop) return out + "stop";
    out += s.what == AnimationStep::What::kShow ? std::to_string(s.frame) : "-";
  }
  return out;
}

TEST(Animation, OrdersOfTheModes) {
  struct Case {
    const char* what;
    int mode;
    std::set<int> frames;
    int ticks;
    std::string shown;
  } cases[] = {
      {"once", 0, {0, 1, 2, 3}, 8, "1 2 3 stop"},
      {"once, frame 1 only", 0, {1}, 8, "1 stop"},
      {"loop", 1, {0, 1, 2, 3}, 8, "1 2 3 0 1 2 3 0"},
      {"loop, no frame 0", 1, {1, 2, 3}, 8, "1 2 3 - 1 2 3 -"},
      {"forward and back", 2, {0, 1, 2, 3}, 9, "1 2 3 2 1 0 stop"},
      {"forward and back, two frames", 2, {0, 1, 2}, 9, "1 2 1 0 stop"},
      {"forward and back, no frame 0", 2, {1, 2, 3}, 9, "1 2 3 2 1 stop"},
      {"forward and back, frame -1", 2, {-1, 0, 1, 2}, 9, "1 2 1 0 -1 stop"},
      {"back and forth", 3, {0, 1, 2, 3}, 12, "1 2 3 2 1 0 1 2 3 2 1 0"},
      {"back and forth, no frame 0", 3, {1, 2, 3}, 8, "1 2 3 2 1 1 2 3"},
      {"back and forth, frame -1", 3, {-1, 0, 1, 2}, 7, "1 2 1 0 -1 1 2"},
      {"back and forth, frame 1 gone", 3, {0, 2, 3}, 4, "- 2 3 2"},
      {"back and forth, nothing left", 3, {}, 3, "- - -"},
      {"mode 7 runs once", 7, {0, 1, 2}, 5, "1 2 stop"},
      {"mode -1 runs once", -1, {1}, 5, "1 stop"},
  };
  // Modes 7 and -1 behave like mode 0, each running once.
  for (const Case& c : cases) EXPECT_EQ(Shown(c.mode, c.frames, c.ticks), c.shown) << c.what;
}

TEST(Animation, FrameFiles) {
  // Frame 0 adds no number to the base name; any other frame, -1 included, is appended just before
  // ".bmp".
  EXPECT_EQ(FrameFile(L"E:\\cd\\logo", 0), L"E:\\cd\\logo.bmp");
  EXPECT_EQ(FrameFile(L"E:\\cd\\logo", 3), L"E:\\cd\\logo3.bmp");
  EXPECT_EQ(FrameFile(L"E:\\cd\\logo", -1), L"E:\\cd\\logo-1.bmp");
}

}  // namespace
}  // namespace corvane::automenu
