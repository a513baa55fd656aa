/*
 * Checks TBit against a table of operations, values and bit numbers, including the sign bit and
 * out-of-range bit numbers, then checks its palette registration.
 */
#include "components/bit/bit.h"

#include <gtest/gtest.h>

#include <climits>

namespace corvane::components {
namespace {

// INT_MIN is the value with only bit 31 set, so setting bit 31 of 0, or bit -1 or -33, must give
// it.
TEST(TBit, OperationsOnATableOfCases) {
  TBit b;
  enum Op { kTest, kSet, kFlip, kReset };
  // clang-format off
  struct Case {
    Op op;
    std::int32_t value, bit, expected;
  } cases[] = {
      {kTest, 5, 0, 1},          {kTest, 5, 1, 0},        {kTest, -1, 31, 1},
      {kTest, INT_MIN, 31, 1},   {kSet, 0, 31, INT_MIN},  {kFlip, 1, 0, 0},
      {kFlip, INT_MIN, 31, 0},   {kReset, 6, 1, 4},       {kReset, 4, 1, 4},
      {kSet, 0, 32, 1},          {kSet, 0, 40, 1},        {kSet, 0, -1, INT_MIN},
      {kTest, 1, 32, 1},         {kReset, INT_MIN, -1, 0}, {kSet, 0, -33, INT_MIN},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Picks the method from the row's op, so one loop covers all four operations.
    std::int32_t got = c.op == kTest   ? b.BITTest(c.value, c.bit)
                       : c.op == kSet  ? b.BITSet(c.value, c.bit)
                       : c.op == kFlip ? b.BITFlip(c.value, c.bit)
                                       : b.BITReset(c.value, c.bit);
    EXPECT_EQ(got, c.expected) << "op " << c.op << " value " << c.value << " bit " << c.bit;
  }
  RegisterBit();
  // RegisterBit must run first, or the page lookup has nothing to find.
  EXPECT_EQ(vcl::RegisteredPage("TBit"), "Tessaly");
}

}  // namespace
}  // namespace corvane::components
