/*
 * Test entry point: it prepares the private environment and then runs every test.
 */
#include <gtest/gtest.h>

#include "platform/testmain/test_env.h"

int main(int argc, char** argv) {
  corvane::testing::PrepareTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
