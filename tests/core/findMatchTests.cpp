/*
 * Checks wildcard matching from a table of patterns, then pattern lists, then the object that
 * collects matching names. The table fixes the meaning of '*', which depends on its place: before
 * further pattern text it may stand for nothing, but at the end it needs at least one character.
 */
#include "core/findMatch.h"

#include <gtest/gtest.h>

namespace
{
   // One row: the pattern, the text, whether case counts, and the expected result.
   struct PatternCase
   {
      const char *pattern;
      const char *text;
      bool caseSensitive;
      bool matches;
   };

   const PatternCase PatternCases[] = {
      {"*.PNG", "UI/A.PNG", true, true},
      {"X?Z", "XYZ", true, true},
      {"X?Z", "XZ", true, false},
      {"ABC*", "ABC", true, false},
      {"ABC*", "ABCD", true, true},
      {"*B*", "XBYB", true, true},
      {"*", "", true, false},
      {"", "", true, true},
      {"A", "", true, false},
      {"", "A", true, false},
      {"A*B", "AB", true, true},
      {"A*B", "AXXB", true, true},
      {"A*B", "AXXBC", true, false},
      {"*.cs", "scripts/main.cs", true, true},
      {"*.cs", "scripts/main.cs.dso", true, false},
      {"abc", "ABC", true, false},
      {"abc", "ABC", false, true},
      // The character after a '*' is found without regard to case too.
      {"*.png", "ui/A.PNG", false, true},
      // '?' and '*' after a '*' still stand for any character.
      {"*?", "AB", true, true},
      {"A*?C", "ABC", true, true},
      {"A**C", "ABXC", true, true},
      {"*/*/*.gui", "game/ui/main.gui", true, true},
      {"*/*/*.gui", "game/main.gui", true, false},
      {"A**", "AB", true, true},
      {"A**", "A", true, false},
      {"*A*", "A", true, false},
      {"*A*", "AB", true, true},
      {"**", "X", true, true},
      {"?*", "X", true, false},
      {"*X", "X", true, true},
      {"A*B*C", "AXBYBZC", true, true},
      {"A*B*C", "AXBYBZCD", true, false},
   };
}

TEST(FindMatch, PatternCases)
{
   for (const PatternCase &test : PatternCases)
      EXPECT_EQ(FindMatch::matchesPattern(test.pattern, test.text, test.caseSensitive), test.matches)
         << "pattern '" << test.pattern << "' text '" << test.text << "'";
}

TEST(FindMatch, AnyPatternOfTabOrSpaceSeparatedList)
{
   EXPECT_TRUE(FindMatch::matchesAnyPattern("*.CS\t*.GUI", "UI/MAIN.GUI", true));
   // Two spaces in a row must not produce an entry that disturbs the match.
   EXPECT_TRUE(FindMatch::matchesAnyPattern("*.cs  *.gui", "ui/main.cs", true));
   EXPECT_FALSE(FindMatch::matchesAnyPattern("*.CS\t*.GUI", "UI/MAIN.PNG", true));
   EXPECT_FALSE(FindMatch::matchesAnyPattern("", "X", true));
   // A null list matches nothing, just like an empty one.
   EXPECT_FALSE(FindMatch::matchesAnyPattern(nullptr, "X", true));
}

TEST(FindMatch, KeepsFirstMatchesUpToItsMaximum)
{
   const char *names[] = {"a.png", "b.txt", "c.PNG", "d.png"};
   FindMatch match("*.png", 2);
   EXPECT_TRUE(match.offerName(names[0], false));
   EXPECT_FALSE(match.offerName(names[1], false));
   EXPECT_TRUE(match.offerName(names[2], false));
   // Only matching names count towards the maximum: "b.txt" is refused without using a place, so
   // "c.PNG" fills the second. After that "d.png" is refused although it fits the pattern.
   EXPECT_TRUE(match.isFull());
   EXPECT_FALSE(match.offerName(names[3], false));
   ASSERT_EQ(match.numMatches(), 2u);
   // The offered pointers themselves are kept, not copies.
   EXPECT_EQ(match.match(0), names[0]);
   EXPECT_EQ(match.match(1), names[2]);
}

TEST(FindMatch, SetPatternReplacesThePattern)
{
   FindMatch match("*.png", 4);
   match.setPattern("*.cs");
   // The new pattern takes the place of the old one and is not added to it.
   EXPECT_FALSE(match.offerName("a.png", false));
   EXPECT_TRUE(match.offerName("main.cs", false));
}

TEST(FindMatch, NameLongerThanWorkingBufferNeverMatches)
{
   // The name needs one more byte for its terminator, so a length equal to the buffer size is too
   // long even for "*", and one character less just fits.
   std::string name(FindMatch::NameBufferSize, 'a');
   FindMatch match("*", 4);
   EXPECT_FALSE(match.offerName(name.c_str(), false));
   name.resize(FindMatch::NameBufferSize - 1);
   EXPECT_TRUE(match.offerName(name.c_str(), false));
}

TEST(FindMatch, ManyStarsStayQuick)
{
   // Backtracking over every '*' would take far too long here.
   const std::string text(4000, 'a');
   // The text has no 'b', so the matcher must give up only after trying, which is the costly case.
   // In the next check the final '*' takes the closing "c".
   EXPECT_FALSE(FindMatch::matchesPattern("*a*a*a*a*a*a*a*a*a*a*a*a*b", text.c_str(), true));
   EXPECT_TRUE(FindMatch::matchesPattern("*a*a*a*a*a*a*a*a*a*a*a*a*", (text + "c").c_str(), true));
}
