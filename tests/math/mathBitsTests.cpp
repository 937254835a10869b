/*
 * Checks rounding up to a power of two and cutting floating point values down to 64-bit and 32-bit
 * integers, with tables that run through the edges of each range.
 */
#include "math/mathBits.h"

#include <gtest/gtest.h>

#include <limits>

TEST(MathBits, NextPowerOfTwoIsTheSmallestAtLeastTheValue)
{
   // Zero gives 1, and a value above 2^31 gives 0 because 2^32 does not fit in 32 bits.
   const U32 cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {60, 64}, {64, 64}, {100, 128}, {2049, 4096},
                           {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
   for (const auto &c : cases)
      EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
   EXPECT_TRUE(isPowerOfTwo(128));
   EXPECT_FALSE(isPowerOfTwo(0));
   EXPECT_FALSE(isPowerOfTwo(96));
}

TEST(MathBits, AFloatTruncatesToTheLanguagesIntegerForEveryValue)
{
   const F64 infinity = std::numeric_limits<F64>::infinity();
   const F64 nan = std::numeric_limits<F64>::quiet_NaN();
   struct Case
   {
      F64 value;
      S64 wide;
      S32 narrow;
   };
   // The narrow result is the low 32 bits of the wide one: 5000000000 - 4294967296 = 705032704. A
   // value outside the 64-bit range, or not a number, gives the pattern with just the top bit set,
   // whose low half is 0.
   const Case cases[] = {
      {-2.75, -2, -2},
      {0.999, 0, 0},
      {-0.0, 0, 0},
      {2147483647.5, 2147483647, 2147483647},
      {2147483648.0, 2147483648LL, S32(0x80000000u)},
      {5e9, 5000000000LL, 705032704},
      {-5e9, -5000000000LL, -705032704},
      {9223372036854774784.0, 9223372036854774784LL, -1024},   // the largest double below 2^63
      {9223372036854775808.0, S64(U64(1) << 63), 0},
      {-9223372036854775808.0, S64(U64(1) << 63), 0},
      {1e30, S64(U64(1) << 63), 0},
      {-1e30, S64(U64(1) << 63), 0},
      {infinity, S64(U64(1) << 63), 0},
      {-infinity, S64(U64(1) << 63), 0},
      {nan, S64(U64(1) << 63), 0},
   };
   for (const Case &c : cases)
   {
      // Once as a constant the compiler may fold, once as a value it cannot.
      volatile F64 opaque = c.value;
      EXPECT_EQ(truncateToS64(c.value), c.wide) << c.value;
      EXPECT_EQ(truncateToS64(opaque), c.wide) << c.value;
      EXPECT_EQ(truncateToS32(c.value), c.narrow) << c.value;
      EXPECT_EQ(truncateToS32(opaque), c.narrow) << c.value;
   }
   // A float argument follows the same rule as the doubles above.
   EXPECT_EQ(truncateToS32(F32(1e30f)), 0);
}
