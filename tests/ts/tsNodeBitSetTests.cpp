/*
 * Checks a bit set of 192 members held as 32-bit words, both in memory and as read from a stream.
 * The iteration tests walk from start() through next() until the index reaches 192, which doubles
 * as the "no more members" value. The stream tests build their input with setBytes and check the
 * read position as well as the resulting members.
 */
#include "ts/tsNodeBitSet.h"

#include "core/memStream.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TSNodeBitSet, EmptySetStartsAtTheEndAndIteratesNothing)
{
   TSNodeBitSet set;
   EXPECT_EQ(set.start(), 192);
   EXPECT_EQ(set.end(), 0);
   int visited = 0;
   for (S32 i = set.start(); i < 192; set.next(i))
      visited++;
   EXPECT_EQ(visited, 0);
   EXPECT_FALSE(set.testAll());
}

TEST(TSNodeBitSet, SetAllCoversExactlyTheCount)
{
   TSNodeBitSet set;
   set.setAll(40);
   EXPECT_TRUE(set.test(39));
   EXPECT_FALSE(set.test(40));
   EXPECT_TRUE(set.testAll(40));
   // A count of zero looks at no bits and gives false, even with 40 members set.
   EXPECT_FALSE(set.testAll(0));
   EXPECT_EQ(set.count(), 40);
   EXPECT_EQ(set.start(), 0);
   EXPECT_EQ(set.end(), 40);
   // Drops members 0 to 31 and leaves 32 to 39, so the first member is now 32.
   set.clearAll(32);
   EXPECT_EQ(set.start(), 32);
   set.setAll(192);
   EXPECT_EQ(set.count(), 192);
   EXPECT_EQ(set.end(), 192);
}

TEST(TSNodeBitSet, NextSkipsWholeWords)
{
   TSNodeBitSet set;
   set.set(64);
   // Bit 31 ends word 0 and word 1 is empty, so the search must cross to bit 0 of word 2, which is
   // 64.
   S32 i = 31;
   set.next(i);
   EXPECT_EQ(i, 64);
   set.next(i);
   EXPECT_EQ(i, 192);

   set.set(3);
   set.set(191);
   std::vector<S32> members;
   for (S32 bit = set.start(); bit < 192; set.next(bit))
      members.push_back(bit);
   EXPECT_EQ(members, (std::vector<S32>{3, 64, 191}));
   EXPECT_EQ(set.end(), 192);
}

TEST(TSNodeBitSet, OverlapAndDifference)
{
   TSNodeBitSet a, empty;
   a.set(5);
   a.set(100);
   TSNodeBitSet copy = a;
   copy.overlap(empty);
   EXPECT_EQ(copy.count(), 2);
   EXPECT_TRUE(copy.test(100));
   copy.difference(a);
   EXPECT_FALSE(copy.testAll());

   TSNodeBitSet b;
   b.set(7);
   b.set(100);
   // overlap merges: {5, 100} with {7, 100} gives {5, 7, 100}, the shared 100 counting once.
   a.overlap(b);
   EXPECT_EQ(a.count(), 3);
   a.difference(b);
   EXPECT_EQ(a.count(), 1);
   EXPECT_TRUE(a.test(5));
}

namespace
{
   std::vector<U8> setBytes(std::vector<U32> words)
   {
      std::vector<U8> bytes;
      // Low byte first whatever the host's order: 0x2 becomes 02 00 00 00.
      for (U32 word : words)
         for (int i = 0; i < 4; i++)
            bytes.push_back(U8(word >> (8 * i)));
      return bytes;
   }
}

TEST(TSNodeBitSet, ReadsTheFileForm)
{
   // An unused word, a count of two, then bit 1 of word 0 and bit 0 of word 1.
   std::vector<U8> bytes = setBytes({77, 2, 0x2, 0x1});
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   TSNodeBitSet set;
   set.set(150); // cleared by the read
   ASSERT_TRUE(set.read(stream));
   EXPECT_EQ(set.count(), 2);
   EXPECT_TRUE(set.test(1));
   EXPECT_TRUE(set.test(32));

   // A set of no words is empty and costs two words.
   std::vector<U8> empty = setBytes({0, 0, 0xAB});
   MemStream emptyStream(U32(empty.size()), empty.data(), true, false);
   ASSERT_TRUE(set.read(emptyStream));
   EXPECT_FALSE(set.testAll());
   EXPECT_EQ(emptyStream.getPosition(), 8u);
}

TEST(TSNodeBitSet, RefusesMoreThanSixWords)
{
   std::vector<U8> bytes = setBytes({0, 7, 1, 1, 1, 1, 1, 1, 1});
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   TSNodeBitSet set;
   EXPECT_FALSE(set.read(stream));
   EXPECT_FALSE(set.testAll());
   // Seven words would be 224 bits, so reading stops after the two header words.
   EXPECT_EQ(stream.getPosition(), 8u);
}
