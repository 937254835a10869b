/*
 * Drives a TSShapeAlloc through reading 32-, 16- and 8-bit streams laid in one buffer, and through
 * building write arrays of the same widths. The reading tests point an allocator into local words,
 * which must outlive the reads. A first pass with clear set measures the bytes needed;
 * allocateDestination then gives a block, and a pass without clear fills it. The guard test joins
 * both halves: what one allocator writes is packed into words and checked by another.
 */
#include "ts/tsShapeAlloc.h"

#include "platform/platformMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   // Three streams over one word buffer: 32-bit words, then 16-bit, then 8-bit.
   struct Streams
   {
      std::vector<U32> words;
      // Both are indices in whole 32-bit words, hence the factor 4 in point.
      U32 start16, start8;

      void point(TSShapeAlloc &alloc, bool clear)
      {
         const U8 *base = reinterpret_cast<const U8 *>(words.data());
         // One stream's end is the next one's start: with starts 1 and 2 in two words, the streams
         // take bytes 0 to 3, 4 to 7 and none.
         alloc.setRead(base, base + 4 * start16, base + 4 * start16, base + 4 * start8, base + 4 * start8,
                       base + 4 * words.size(), clear);
      }
   };
}

TEST(TSShapeAlloc, CopyOfNothingReturnsTheDestination)
{
   Streams s{{1, 2, 3, 4}, 4, 4};
   TSShapeAlloc alloc;
   s.point(alloc, true);
   EXPECT_EQ(alloc.copyToBlock32(0), nullptr);
   // With true the source position comes back while there is no destination.
   EXPECT_EQ(alloc.copyToBlock32(0, true), static_cast<const void *>(s.words.data()));
   alloc.copyToBlock32(2);
   ASSERT_EQ(alloc.getByteCount(), 8u);

   U8 *block = alloc.allocateDestination();
   // Without clear the cursors rewind but the block stays as the destination.
   s.point(alloc, false);
   EXPECT_EQ(alloc.copyToBlock32(0), block);
   EXPECT_EQ(alloc.copyToBlock32(2), block);
   EXPECT_EQ(alloc.getByteCount(), 8u);
   EXPECT_EQ(reinterpret_cast<U32 *>(block)[1], 2u);
   EXPECT_EQ(alloc.readU32(), 3u);
   memoryFree(block);
}

TEST(TSShapeAlloc, AlignmentRoundsTheCountUp)
{
   Streams s{{0, 0}, 2, 2};
   TSShapeAlloc alloc;
   s.point(alloc, true);
   alloc.reserveBlock16(3);
   EXPECT_EQ(alloc.getByteCount(), 6u);
   alloc.alignBlock32();
   EXPECT_EQ(alloc.getByteCount(), 8u);
   alloc.alignBlock32();
   EXPECT_EQ(alloc.getByteCount(), 8u);
   alloc.reserveBlock32(1);
   // 8 bytes and one more word make 12, which rounds up to 16.
   alloc.alignBlock(8);
   EXPECT_EQ(alloc.getByteCount(), 16u);
}

TEST(TSShapeAlloc, MultiplierZeroOnlyMovesTheCursors)
{
   Streams s{{5, 6, 7, 0x00090008}, 3, 4};
   TSShapeAlloc alloc;
   s.point(alloc, true);
   // Copies still consume input at multiplier 0, but neither they nor reserves add to the byte
   // count.
   alloc.setMultiplier(0);
   alloc.copyToBlock32(2);
   alloc.copyToBlock16(1);
   alloc.reserveBlock32(10);
   EXPECT_EQ(alloc.getByteCount(), 0u);
   EXPECT_EQ(alloc.readU32(), 7u);
   EXPECT_EQ(alloc.readU16(), 9u);
   alloc.setMultiplier(1);
   alloc.reserveBlock8(3);
   EXPECT_EQ(alloc.getByteCount(), 3u);
}

TEST(TSShapeAlloc, ReadsPastAStreamEndFailWithoutMoving)
{
   Streams s{{1, 0x00030002}, 1, 2};
   TSShapeAlloc alloc;
   s.point(alloc, true);
   // Two words are asked for and one is left: nothing is consumed, so the next read still gives 1.
   EXPECT_EQ(alloc.copyToBlock32(2, true), nullptr);
   EXPECT_TRUE(alloc.failed());
   EXPECT_EQ(alloc.readU32(), 1u);
   EXPECT_EQ(alloc.readU32(), 0u);
   EXPECT_EQ(alloc.readU16(), 2u);
   EXPECT_EQ(alloc.readU16(), 3u);
   EXPECT_EQ(alloc.readU16(), 0u);
   EXPECT_EQ(alloc.readU8(), 0u);
   EXPECT_EQ(alloc.skip32(-1), nullptr);
   // 2^40 cut to 32 bits would be 0, which would fit.
   EXPECT_FALSE(alloc.fits32(S64(1) << 40));

   s.point(alloc, true);
   EXPECT_FALSE(alloc.failed());
}

TEST(TSShapeAlloc, WriteArraysGrowByWholeThousands)
{
   TSShapeAlloc alloc;
   alloc.setWrite();
   EXPECT_EQ(alloc.getMode(), TSShapeAlloc::WriteMode);
   alloc.write32(7);
   EXPECT_EQ(alloc.getCapacity32(), 1024u);
   // 1 + 1023 fills the 1024 exactly; only word 1025 makes the array grow.
   alloc.append32(1023);
   EXPECT_EQ(alloc.getCapacity32(), 1024u);
   alloc.write32(8);
   EXPECT_EQ(alloc.getCapacity32(), 2048u);
   EXPECT_EQ(alloc.getCount32(), 1025u);
   EXPECT_EQ(alloc.getWords32()[0], 7u);
   EXPECT_EQ(alloc.getWords32()[1024], 8u);

   const U16 halves[3] = {1, 2, 3};
   alloc.copyFrom16(halves, 3);
   EXPECT_EQ(alloc.getCount16(), 3u);
   EXPECT_EQ(alloc.getWords16()[2], 3u);
   EXPECT_EQ(alloc.getCapacity16(), 1024u);
}

TEST(TSShapeAlloc, GuardsCountInEveryWidth)
{
   TSShapeAlloc alloc;
   alloc.setWrite();
   // Guards count from 0, so the 257th is 256, which wraps to 0 in 8 bits.
   for (int i = 0; i < 257; i++)
      alloc.writeGuards();
   EXPECT_EQ(alloc.getWords32()[256], 256u);
   EXPECT_EQ(alloc.getWords16()[256], 256u);
   EXPECT_EQ(alloc.getWords8()[256], 0u);

   // The same guards read back match; one out of step does not.
   std::vector<U32> words(alloc.getWords32(), alloc.getWords32() + 257);
   const U32 start16 = U32(words.size());
   // Packs two halves a word, low half first; the odd 257th leaves its upper half zero.
   for (int i = 0; i < 257; i += 2)
      words.push_back(U32(alloc.getWords16()[i]) | (i + 1 < 257 ? U32(alloc.getWords16()[i + 1]) << 16 : 0));
   const U32 start8 = U32(words.size());
   for (int i = 0; i < 257; i += 4)
   {
      U32 word = 0;
      for (int j = 0; j < 4 && i + j < 257; j++)
         word |= U32(alloc.getWords8()[i + j]) << (8 * j);
      words.push_back(word);
   }
   Streams s{words, start16, start8};
   TSShapeAlloc reader;
   s.point(reader, true);
   for (int i = 0; i < 257; i++)
      ASSERT_TRUE(reader.checkGuards()) << i;
   EXPECT_EQ(reader.getLastGuard8(), 0u);
   EXPECT_EQ(reader.getLastGuard16(), 256u);

   s.words[3] = 99;
   // Clear also restarts the guard count at 0, so the changed word 3 fails the fourth check.
   s.point(reader, true);
   EXPECT_TRUE(reader.checkGuards());
   EXPECT_TRUE(reader.checkGuards());
   EXPECT_TRUE(reader.checkGuards());
   EXPECT_FALSE(reader.checkGuards());
}
