/*
 * Checks how texts are cut into units at separator characters. Each separator ends a unit, so
 * neighbouring ones enclose an empty unit, and positions are offsets into the whole text. A range
 * that is refused is reported by the return value.
 */
#include <gtest/gtest.h>

#include "console/stringUnit.h"

using namespace StringUnit;

TEST(StringUnit, EverySeparatorEndsAUnit)
{
   struct Case { const char* text; U32 index; U32 start, length, missing; };
   const Case cases[] = {
      { "a b c", 0, 0, 1, 0 },
      { "a b c", 2, 4, 1, 0 },
      { "a  b", 1, 2, 0, 0 },       // two separators enclose an empty unit
      { "a  b", 2, 3, 1, 0 },
      { "a", 3, 1, 0, 3 },          // three separators short of unit 3
      { "", 0, 0, 0, 0 },
      { "", 2, 0, 0, 2 },
      { "a ", 1, 2, 0, 0 },
      { "a\tb\nc", 2, 4, 1, 0 },
   };
   for (const Case& c : cases)
   {
      const Position at = locate(c.text, c.index, WordSeparators);
      EXPECT_EQ(c.start, at.start) << c.text << " @" << c.index;
      EXPECT_EQ(c.length, at.length) << c.text << " @" << c.index;
      EXPECT_EQ(c.missing, at.missing) << c.text << " @" << c.index;
   }
}

TEST(StringUnit, RangesKeepTheSeparatorsBetweenUnits)
{
   U32 start = 99, length = 99;
   // The end index is cut to the last unit: "b c" starts at 2 and has 3 characters, its separator
   // included.
   ASSERT_TRUE(locateRange("a b c", 1, 1000000, WordSeparators, start, length));
   EXPECT_EQ(2u, start);
   EXPECT_EQ(3u, length);

   ASSERT_TRUE(locateRange("a b c d", 1, 2, WordSeparators, start, length));
   EXPECT_EQ(2u, start);
   EXPECT_EQ(3u, length);

   // The end lies before the start here; below, the start lies past the last unit.
   EXPECT_FALSE(locateRange("a b c", 2, 1, WordSeparators, start, length));
   EXPECT_FALSE(locateRange("a b c", 3, 4, WordSeparators, start, length));
}

TEST(StringUnit, CountsSeparatorsPlusAnUnfinishedLastUnit)
{
   EXPECT_EQ(0u, count("", WordSeparators));
   EXPECT_EQ(3u, count("a b c", WordSeparators));
   EXPECT_EQ(3u, count("a  b", WordSeparators));
   // Two separators and nothing after them: 2 units, not 3.
   EXPECT_EQ(2u, count("a b ", WordSeparators));
   EXPECT_EQ(1u, count("a b", FieldSeparators));
   EXPECT_EQ(2u, count("a b\tc", FieldSeparators));
   EXPECT_EQ(2u, count("a\tb\nc", RecordSeparators));
}
