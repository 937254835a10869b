/*
 * Short literal inputs are run through the string helpers and the allocation entry points, and
 * results are checked at the edges: full buffers, empty strings, null pointers and bytes above
 * 0x7F. Bounded writers must cut the text and still terminate it. Comparisons and character
 * classes must treat bytes as unsigned, and case changes must leave non-ASCII bytes alone.
 */
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <gtest/gtest.h>

TEST(PlatformString, StrToBoolReadsTrueAndNonZeroNumbers)
{
   struct Case
   {
      const char *text;
      bool expected;
   };
   const Case cases[] = {
      { "TRUE", true }, { "true", true }, { "1", true }, { "2.5", true }, { "-3", true },
      { "false", false }, { "0", false }, { "abc", false }, { "", false }, { "0.0", false },
   };
   for (const Case &c : cases)
      EXPECT_EQ(strToBool(c.text), c.expected) << c.text;
}

TEST(PlatformString, StrCatListStopsAtBufferSizeAndTerminates)
{
   char buffer[8];
   // Eight bytes hold seven characters and the terminator, so "ghi" contributes just its "g". The
   // null pointer ends the argument list and must be there.
   strCatList(buffer, sizeof(buffer), "abc", "def", "ghi", nullptr);
   EXPECT_STREQ(buffer, "abcdefg");

   char roomy[32];
   // An empty string in the middle adds nothing but does not end the list.
   strCatList(roomy, sizeof(roomy), "a", "", "bc", nullptr);
   EXPECT_STREQ(roomy, "abc");
}

TEST(PlatformString, FormatTempStringReusesOneBuffer)
{
   const char *first = formatTempString("%d-%s", 7, "x");
   EXPECT_STREQ(first, "7-x");
   // The second call overwrites the text that first points to, so a caller must copy a result it
   // wants to keep past the next call.
   const char *second = formatTempString("%s", "other");
   EXPECT_EQ(first, second);
   EXPECT_STREQ(first, "other");
}

TEST(PlatformString, FormatTempStringCutsAt4095Characters)
{
   std::string longText(5000, 'x');
   const char *result = formatTempString("%s", longText.c_str());
   EXPECT_EQ(strLength(result), 4095u);
}

TEST(PlatformString, StrFormatIsBoundedByTheBufferSize)
{
   char buffer[6];
   strFormat(buffer, sizeof(buffer), "%s", "abcdefgh");
   EXPECT_STREQ(buffer, "abcde");
}

TEST(PlatformString, CaseInsensitiveComparisonFoldsOnlyAsciiLetters)
{
   EXPECT_EQ(strCompareNoCase("Hello", "hELLO"), 0);
   EXPECT_LT(strCompareNoCase("abc", "abd"), 0);
   EXPECT_GT(strCompareNoCase("abc", "AB"), 0);
   EXPECT_EQ(strCompareNNoCase("abcX", "ABCy", 3), 0);
   // These two bytes differ by 0x20, just as 'A' and 'a' do, so a fold applied to all bytes would
   // wrongly make them equal.
   EXPECT_NE(strCompareNoCase("\xC4", "\xE4"), 0);
   // Bytes compare as unsigned.
   EXPECT_GT(strCompare("\xFF", "a"), 0);
   // As a signed char 0xFF would be -1 and sort before 'a'.
   EXPECT_GT(strCompareNoCase("\xFF", "a"), 0);
}

TEST(PlatformString, UpperAndLowerChangeInPlace)
{
   char text[] = "MiXed 1\xE4";
   strUpper(text);
   EXPECT_STREQ(text, "MIXED 1\xE4");
   strLower(text);
   EXPECT_STREQ(text, "mixed 1\xE4");
}

TEST(PlatformString, WideComparison)
{
   const UTF16 a[] = { 'a', 'b', 0 };
   const UTF16 b[] = { 'a', 'c', 0 };
   // Read as a signed 16-bit value this unit would be -1 and sort first; it has to sort last.
   const UTF16 high[] = { 0xFFFF, 0 };
   EXPECT_LT(strCompareWide(a, b), 0);
   EXPECT_EQ(strCompareWide(a, a), 0);
   EXPECT_GT(strCompareWide(high, a), 0);
}

TEST(PlatformString, StrScanScansUpToTwentyConversions)
{
   int a = 0, b = 0;
   float f = 0;
   EXPECT_EQ(strScan("12 34 5.5", "%d %d %f", &a, &b, &f), 3);
   EXPECT_EQ(a, 12);
   EXPECT_EQ(b, 34);
   EXPECT_FLOAT_EQ(f, 5.5f);

   int skipped = 0;
   // The %% matches a literal percent sign, stores nothing and is not counted, so two conversions
   // are reported.
   EXPECT_EQ(strScan("100% 7", "%d%% %d", &a, &skipped), 2);
   EXPECT_EQ(skipped, 7);

   int v[21] = {};
   std::string format;
   for (int i = 0; i < 21; i++)
      format += "%d ";
   // One conversion over the limit of twenty makes the whole call return 0. The zero-filled array
   // shows that the first value was not stored either.
   EXPECT_EQ(strScan("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21", format.c_str(),
                     &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                     &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20]),
             0);
   EXPECT_EQ(v[0], 0);
}

TEST(PlatformString, StrDuplicateMakesAHeapCopy)
{
   const char text[] = "copy me";
   // The copy belongs to the caller, who releases it with memoryFree.
   char *copy = strDuplicate(text, __FILE__, __LINE__);
   EXPECT_NE(copy, text);
   EXPECT_STREQ(copy, text);
   memoryFree(copy);
}

TEST(PlatformString, CharacterClassesUseUnsignedBytes)
{
   EXPECT_TRUE(charIsDigit('7'));
   EXPECT_FALSE(charIsDigit('a'));
   EXPECT_TRUE(charIsSpace('\t'));
   EXPECT_TRUE(charIsAlpha('Q'));
   EXPECT_TRUE(charIsAlnum('3'));
   // A negative char (byte 0xE4) must not index outside the class table.
   EXPECT_FALSE(charIsDigit(S32(char('\xE4'))));
}

TEST(PlatformMemory, AllocationEntryPoints)
{
   EXPECT_EQ(memoryAlloc(0, false), nullptr);
   char *block = static_cast<char *>(memoryAlloc(10, false));
   ASSERT_NE(block, nullptr);
   memSet(block, 'a', 10);
   // The size comes before the block. The block may move, so the returned pointer replaces the old
   // one; the first ten bytes must survive.
   block = static_cast<char *>(memoryRealloc(100, block));
   EXPECT_EQ(block[9], 'a');
   // A new size of zero returns null, and block is not touched again after this.
   EXPECT_EQ(memoryRealloc(0, block), nullptr);
   // With no old block, reallocation acts as a plain allocation.
   void *fresh = memoryRealloc(8, nullptr);
   EXPECT_NE(fresh, nullptr);
   memoryFree(fresh);
   memoryFree(nullptr);
}
