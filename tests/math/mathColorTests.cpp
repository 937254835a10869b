/*
 * Checks the conversions between float and byte colours and the clamping of float channels, which
 * is a separate step that the conversion to bytes does not do.
 */
#include "math/mathColor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColorF, ToColorIRoundsHalfUpAndKeepsTheLowByte)
{
   struct Case
   {
      F32 channel;
      U8 expected;
   };
   const Case cases[] = {
      { 0.0f, 0 },
      { 1.0f, 255 },
      { 0.5f, 128 },            // 127.5 + 0.5
      { 0.2f, 51 },
      { 1.2f, 50 },             // 306.5 -> 306, low byte 50: no clamping
      { -0.1f, 231 },           // -25.5 + 0.5 = -25, low byte 231
      { -1.0f, 2 },             // -254.5 -> -254, low byte 2
      { NAN, 0 },
      { 1.0e30f, 0 },           // beyond 32 bits: defined as 0
   };
   for (const Case &c : cases)
   {
      // Only red carries the case; alpha stays 1 and must come out as 255 whatever red does.
      ColorI color = ColorF(c.channel, 0.0f, 0.0f, 1.0f).toColorI();
      EXPECT_EQ(color.red, c.expected) << "channel " << c.channel;
      EXPECT_EQ(color.alpha, 255);
   }
}

TEST(ColorF, ClampKeepsEveryChannelInTheUnitRange)
{
   // One channel lies below the range, one inside and two above, so both limits and the untouched
   // case are covered.
   ColorF color(-0.5f, 0.25f, 7.0f, 1.5f);
   color.clamp();
   EXPECT_EQ(color.red, 0.0f);
   EXPECT_EQ(color.green, 0.25f);
   EXPECT_EQ(color.blue, 1.0f);
   EXPECT_EQ(color.alpha, 1.0f);
}

TEST(ColorI, ToColorFDividesBy255)
{
   ColorF color = ColorI(255, 0, 51, 128).toColorF();
   EXPECT_FLOAT_EQ(color.red, 1.0f);
   EXPECT_FLOAT_EQ(color.green, 0.0f);
   EXPECT_FLOAT_EQ(color.blue, 0.2f);
   EXPECT_FLOAT_EQ(color.alpha, 128.0f / 255.0f);
}
