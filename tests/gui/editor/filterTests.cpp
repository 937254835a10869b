// The response curve: parsing script arguments and evaluating the spline.
#include "gui/editor/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Feeds a response curve its values the way script passes them and reads it back at points in and
// beyond 0 to 1. set() turns the texts into numbers and getValue() runs a spline through them, so
// the evaluation tests rest on the parsing checked first.
TEST(Filter, OneTextSplitsAtRunsOfBlanksAndSeveralTextsAreOneNumberEach)
{
   Filter one, three;
   const char *text[] = {"  0   0.5 1  "};
   one.set(1, text);
   const char *args[] = {"0", "0.5", "1"};
   three.set(3, args);
   ASSERT_EQ(one.size(), 3u);
   ASSERT_EQ(three.size(), 3u);
   for (U32 i = 0; i < 3; i++)
      EXPECT_EQ(one[i], three[i]);
   EXPECT_EQ(one[1], 0.5f);

   // A word that is no number reads as 0 and keeps its place, so the count stays 3.
   const char *word[] = {"0.25 up 1"};
   one.set(1, word);
   ASSERT_EQ(one.size(), 3u);
   EXPECT_EQ(one[1], 0.0f);
}

TEST(Filter, ALongTextHasNoLengthLimit)
{
   std::string text;
   for (S32 i = 0; i < 3000; i++)
      text += "0.5 ";
   const char *args[] = {text.c_str()};
   Filter filter;
   filter.set(1, args);
   EXPECT_EQ(filter.size(), 3000u);
}

TEST(Filter, EvaluatesThroughTheValuesClampedAndZeroWithFewerThanTwo)
{
   Filter ramp;
   const char *values[] = {"0 0.25 0.5 0.75 1"};
   ramp.set(1, values);
   // The five values lie 0.25 apart in t, so 0.625 falls halfway between the third and the fourth.
   struct Case
   {
      F32 t, expected;
   } cases[] = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.625f, 0.625f}, {1.0f, 1.0f},
                {-3.0f, 0.0f}, {7.0f, 1.0f}, {NAN, 0.0f}};
   for (const Case &c : cases)
      EXPECT_NEAR(ramp.getValue(c.t), c.expected, 1e-5f) << c.t;

   // An overshooting spline is clamped; the last value is read exactly.
   Filter steep;
   const char *spike[] = {"0 1 0 2"};
   steep.set(1, spike);
   for (F32 t = 0.0f; t <= 1.0f; t += 0.01f)
   {
      EXPECT_GE(steep.getValue(t), 0.0f);
      EXPECT_LE(steep.getValue(t), 1.0f);
   }
   // The loop may stop just short of 1 through rounding, so the end is checked apart.
   EXPECT_EQ(steep.getValue(1.0f), 1.0f);

   Filter single;
   const char *five[] = {"0.7"};
   single.set(1, five);
   EXPECT_EQ(single.getValue(0.5f), 0.0f);
   EXPECT_EQ(Filter().getValue(0.5f), 0.0f);
}
