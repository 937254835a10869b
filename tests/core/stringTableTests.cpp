/*
 * Checks the table that keeps one copy of each text, so that equal texts can be compared by
 * address. Inserting returns the stored copy, and lookups ignore ASCII case unless told otherwise.
 * Most tests use a local table, and the last one covers the global pointer. Growth, hashing and
 * prefix handling are checked through exact numbers.
 */
#include "core/stringTable.h"
#include "testing/assertRecorder.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringTable, EqualTextsShareOneAddress)
{
   // The word class is needed because a global variable of the same name hides the type.
   class StringTable table;
   const char *a = table.insert("Player");
   std::string copy = "Player";
   EXPECT_EQ(table.insert(copy.c_str()), a);
   EXPECT_NE(a, copy.c_str());
   EXPECT_STREQ(a, "Player");
   EXPECT_EQ(table.getEntryCount(), 1u);
}

TEST(StringTable, FirstFormWinsCaseInsensitively)
{
   class StringTable table;
   const char *mixed = table.insert("MixedCase");
   EXPECT_EQ(table.lookup("MIXEDCASE"), mixed);
   EXPECT_EQ(table.insert("mixedcase"), mixed);
   EXPECT_EQ(table.lookup("MIXEDCASE", true), nullptr);
   // A case-sensitive insert does not accept the mixed form as equal, so a second entry is added.
   // Lookups that ignore case still return the older one.
   const char *upper = table.insert("MIXEDCASE", true);
   EXPECT_NE(upper, mixed);
   EXPECT_STREQ(upper, "MIXEDCASE");
   EXPECT_EQ(table.lookup("MIXEDCASE", true), upper);
   EXPECT_EQ(table.lookup("mixedCASE"), mixed);
   EXPECT_EQ(table.lookup("absent"), nullptr);
}

// The table grows once it holds more than two entries per bucket, to four times the buckets less
// one: the 59th entry takes 29 to 115, and the 231st takes 115 to 459.
TEST(StringTable, GrowsAtTwiceTheBucketCount)
{
   class StringTable table;
   EXPECT_EQ(table.getBucketCount(), 29u);
   for (int i = 1; i <= 231; i++)
   {
      table.insert(("name" + std::to_string(i)).c_str());
      if (i == 58)
      {
         EXPECT_EQ(table.getBucketCount(), 29u);
      }
      if (i == 59)
      {
         EXPECT_EQ(table.getBucketCount(), 115u);
      }
      if (i == 230)
      {
         EXPECT_EQ(table.getBucketCount(), 115u);
      }
   }
   EXPECT_EQ(table.getBucketCount(), 459u);
   EXPECT_EQ(table.getEntryCount(), 231u);
   // Entries from before both resizes must still be reachable, here through another case.
   for (int i = 1; i <= 231; i++)
      EXPECT_NE(table.lookup(("NAME" + std::to_string(i)).c_str()), nullptr) << i;
}

TEST(StringTable, HashFoldsCaseAndUsesUnsignedBytes)
{
   EXPECT_EQ(StringTable::hashText("ABC"), StringTable::hashText("abc"));
   // fold['a'] = 97 * 97 & 0xFF = 0xC1; h = ((0xC1 << 1) ^ fold['b']).
   EXPECT_EQ(StringTable::hashText("a"), 0xC1u);
   // With 98 * 98 & 0xFF = 0x84, this is 0x182 ^ 0x84 = 0x106.
   EXPECT_EQ(StringTable::hashText("ab"), (0xC1u << 1) ^ U32((98 * 98) & 0xFF));
   // Byte 0xE4 is squared as 228, not as a negative char.
   EXPECT_EQ(StringTable::hashText("\xE4"), U32((228 * 228) & 0xFF));
   EXPECT_EQ(StringTable::hashPrefix("abc", 2), StringTable::hashText("ab"));
   // A length past the end stops at the terminating zero.
   EXPECT_EQ(StringTable::hashPrefix("ab", 10), StringTable::hashText("ab"));
}

TEST(StringTable, HighBytesAreFoundAfterAResize)
{
   class StringTable table;
   const char *high = table.insert("\xC3\xA9t\xC3\xA9");
   // With 101 entries in all, the table passes the limit of 58 and redistributes the first text.
   for (int i = 0; i < 100; i++)
      table.insert(("filler" + std::to_string(i)).c_str());
   EXPECT_GT(table.getBucketCount(), 29u);
   EXPECT_EQ(table.lookup("\xC3\xA9t\xC3\xA9"), high);
   // Only ASCII letters fold: the upper-case form of a high byte is another text.
   EXPECT_EQ(table.lookup("\xC3\x89T\xC3\x89"), nullptr);
}

TEST(StringTable, PrefixLookupMatchesTheWholeEntry)
{
   class StringTable table;
   const char *one = table.insert("a");
   const char *two = table.insert("ab");
   // The entry must end where the prefix ends: one character of "ab" finds "a", never the longer
   // "ab".
   EXPECT_EQ(table.lookupPrefix("ab", 1), one);
   EXPECT_EQ(table.lookupPrefix("ab", 2), two);
   EXPECT_EQ(table.lookupPrefix("abc", 3), nullptr);
   EXPECT_EQ(table.insertPrefix("abcdef", 2), two);
   const char *three = table.insertPrefix("abcdef", 3);
   EXPECT_STREQ(three, "abc");
   EXPECT_EQ(table.lookup("abc"), three);
}

TEST(StringTable, OverLongPrefixAssertsAndIsCut)
{
   AssertRecorder recorder;
   class StringTable table;
   std::string text(300, 'q');
   // At most 255 characters of a prefix are kept; the rest is dropped after the assert.
   const char *interned = table.insertPrefix(text.c_str(), 300);
   EXPECT_EQ(recorder.count, 1);
   EXPECT_EQ(std::string(interned), std::string(255, 'q'));
}

TEST(StringTable, TextLongerThanAChunkerBlockIsKept)
{
   class StringTable table;
   std::string text(40000, 'z');
   // A different last character shows that the text was stored to its very end.
   text[39999] = 'y';
   const char *interned = table.insert(text.c_str());
   EXPECT_EQ(std::string(interned), text);
   EXPECT_EQ(table.lookup(text.c_str()), interned);
}

TEST(StringTable, GlobalInstance)
{
   // Other tests may hold addresses from the global table, so it is set aside and restored, not
   // destroyed.
   class StringTable *saved = StringTable;
   StringTable = nullptr;
   StringTable::createGlobal();
   ASSERT_NE(StringTable, nullptr);
   const char *x = StringTable->insert("x");
   EXPECT_EQ(StringTable->lookup("X"), x);
   StringTable::destroyGlobal();
   EXPECT_EQ(StringTable, nullptr);
   StringTable = saved;
}
