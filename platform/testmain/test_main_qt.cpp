#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/testmain/test_env.h"

int main(int argc, char** argv) {
  corvane::testing::PrepareTestEnvironment();
  // Test discovery runs the binary without the test's environment: default to offscreen.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
