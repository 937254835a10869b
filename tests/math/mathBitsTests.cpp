#include "math/mathBits.h"

#include <gtest/gtest.h>

TEST(MathBits, NextPowerOfTwoIsTheSmallestAtLeastTheValue)
{
   const U32 cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {60, 64}, {64, 64}, {100, 128}, {2049, 4096},
                           {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
   for (const auto &c : cases)
      EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
   EXPECT_TRUE(isPowerOfTwo(128));
   EXPECT_FALSE(isPowerOfTwo(0));
   EXPECT_FALSE(isPowerOfTwo(96));
}
