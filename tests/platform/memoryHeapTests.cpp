/*
 * Exercises MemoryHeap through its public calls and compares the results with exact sizes worked
 * out from the pool and header constants. A request is rounded up and served from the cache of
 * freed blocks or from the best-fitting free block, and a new pool is taken when neither can hold
 * it. A small freed block waits in the cache and merges with its neighbours later, so tests that
 * depend on the free blocks flush the cache or list the blocks first. Each test builds its own
 * heap, so no pool or cached block carries over.
 */
#include "platform/memoryHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
   std::vector<U32> freeSizes(MemoryHeap &heap)
   {
      std::vector<U32> sizes;
      // The callback captures nothing, so that it converts to a plain function pointer; the vector
      // travels through the user pointer instead. Listing the blocks also empties the cache into
      // the tree, so calling this helper changes what the next allocation finds.
      heap.visitFreeBlocks([](U32 size, void *user) { static_cast<std::vector<U32> *>(user)->push_back(size); },
                           &sizes);
      return sizes;
   }

   bool hasFreeBlock(MemoryHeap &heap, U32 size)
   {
      for (U32 s : freeSizes(heap))
         if (s == size)
            return true;
      return false;
   }

   const U32 Pool = MemoryHeap::MinPoolBytes;
   const U32 Header = MemoryHeap::HeaderBytes;
}

TEST(MemoryHeap, PayloadsAreRoundedUpToSixteenBytesAndAligned)
{
   struct Case
   {
      U32 request;
      U32 payload;
   };
   // The rows sit on both sides of a multiple of 16: 16 stays 16, 17 becomes 32, and 100 becomes 7
   // * 16 = 112.
   const Case cases[] = {{1, 16}, {15, 16}, {16, 16}, {17, 32}, {100, 112}, {4096, 4096}};
   MemoryHeap heap;
   for (const Case &c : cases)
   {
      void *p = heap.alloc(c.request, false);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(MemoryHeap::payloadSize(p), c.payload) << "request " << c.request;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
   }
   EXPECT_EQ(heap.alloc(0, false), nullptr);
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, FirstSmallAllocationLeavesOneFreeRemainderOfAnEightMegabytePool)
{
   MemoryHeap heap;
   void *p = heap.alloc(10, false);
   ASSERT_NE(p, nullptr);
   std::vector<U32> sizes = freeSizes(heap);
   ASSERT_EQ(sizes.size(), 1u);
   // The 10 bytes round up to 16. The pool then holds one header, those 16 bytes, a second header
   // for the remainder, and the remainder itself.
   EXPECT_EQ(sizes[0], Pool - Header - 16 - Header);
}

TEST(MemoryHeap, LargeFirstAllocationGetsAPoolOfItsOwnSize)
{
   MemoryHeap heap;
   const U32 nine = 9 * 1024 * 1024;
   void *p = heap.alloc(nine, false);
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(MemoryHeap::payloadSize(p), nine);
   // The pool was sized for this one payload, so nothing is left over to list. Once freed, the
   // block shows up with exactly the nine megabytes asked for.
   EXPECT_TRUE(freeSizes(heap).empty());
   memset(p, 0xAB, nine);
   heap.free(p);
   EXPECT_EQ(freeSizes(heap), std::vector<U32>{nine});
}

TEST(MemoryHeap, AdjacentFreedBlocksMergeWithTheirHeaders)
{
   MemoryHeap heap;
   void *a = heap.alloc(32, false);
   void *b = heap.alloc(32, false);
   void *c = heap.alloc(48, false);
   // d keeps c from merging with the pool's free remainder, and a bounds b on the other side, so
   // the merged size depends on b and c alone.
   void *d = heap.alloc(32, false);
   heap.free(b);
   heap.free(c);
   // The header of c becomes part of the merged payload, which is why one Header is added: b's 32
   // bytes, c's header and c's 48 bytes.
   EXPECT_TRUE(hasFreeBlock(heap, 32 + 48 + Header));
   EXPECT_FALSE(hasFreeBlock(heap, 32));
   EXPECT_FALSE(hasFreeBlock(heap, 48));
   EXPECT_TRUE(heap.validate());

   // Freeing the neighbours folds everything back into the pool's one block.
   heap.free(a);
   heap.free(d);
   EXPECT_EQ(freeSizes(heap), std::vector<U32>{Pool - Header});
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, BlockWithLessThanThirtyTwoSpareBytesIsHandedOutWhole)
{
   MemoryHeap heap;
   // a and b stay allocated on both sides of the gap, so the 48-byte hole cannot merge and keeps
   // its size through the test.
   void *a = heap.alloc(16, false);
   void *gap = heap.alloc(48, false);
   void *b = heap.alloc(16, false);
   heap.free(gap);
   heap.flushCache();   // into the tree, where best fit looks
   void *p = heap.alloc(32, false);   // best fit is the 48-byte hole: 16 spare
   EXPECT_EQ(p, gap);
   EXPECT_EQ(MemoryHeap::payloadSize(p), 48u);
   heap.free(p);
   heap.flushCache();
   void *q = heap.alloc(16, false);   // 32 spare: split
   EXPECT_EQ(q, gap);
   EXPECT_EQ(MemoryHeap::payloadSize(q), 16u);
   // The split uses 16 of the 48 bytes for the payload and one header for the new free block; what
   // is left must be listed on its own.
   EXPECT_TRUE(hasFreeBlock(heap, 48 - 16 - Header));
   heap.free(a);
   heap.free(b);
   heap.free(q);
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, BestFitTakesTheSmallestBlockThatIsLargeEnough)
{
   MemoryHeap heap;
   void *keep[4];
   void *holes[3];
   // The sizes are out of order on purpose of the check: a search that took the first hole by
   // address would return the 256-byte one for the request of 100. The 16-byte blocks between the
   // holes stop them from merging.
   const U32 sizes[3] = {256, 64, 128};
   for (U32 i = 0; i < 3; i++)
   {
      keep[i] = heap.alloc(16, false);
      holes[i] = heap.alloc(sizes[i], false);
   }
   keep[3] = heap.alloc(16, false);
   EXPECT_NE(keep[3], nullptr);
   for (void *h : holes)
      heap.free(h);
   heap.flushCache();
   // 100 rounds up to 112, so the 128-byte hole has only 16 bytes to spare and is handed out
   // whole.
   EXPECT_EQ(heap.alloc(100, false), holes[2]);   // 128 beats 256
   EXPECT_EQ(heap.alloc(64, false), holes[1]);    // an exact fit
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, ArrayAllocationsAreFlagged)
{
   MemoryHeap heap;
   // The low bit marks a block in use and the next bit an array allocation, so an array block
   // reads 1 + 2 = 3.
   EXPECT_EQ(MemoryHeap::blockFlags(heap.alloc(8, false)), 1u);
   EXPECT_EQ(MemoryHeap::blockFlags(heap.alloc(8, true)), 3u);
}

TEST(MemoryHeap, ResizeStaysInPlaceWhereItCan)
{
   MemoryHeap heap;
   void *p = heap.alloc(100, false);   // 112
   memset(p, 0x5A, 100);
   EXPECT_EQ(heap.realloc(110, p), p);   // rounds to the same payload

   // Shrinking keeps the pointer and hands the tail back, merged with the
   // free remainder of the pool after it.
   void *q = heap.realloc(32, p);
   EXPECT_EQ(q, p);
   EXPECT_EQ(MemoryHeap::payloadSize(q), 32u);
   EXPECT_EQ(freeSizes(heap), std::vector<U32>{Pool - Header - 32 - Header});

   // Growing into the free successor keeps the pointer and the contents.
   void *r = heap.realloc(4000, q);
   EXPECT_EQ(r, p);
   EXPECT_EQ(MemoryHeap::payloadSize(r), 4000u);
   // Byte 31 is the last one that the shrink to 32 bytes had to preserve.
   EXPECT_EQ(static_cast<U8 *>(r)[31], 0x5A);
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, ResizeMovesWhenTheSuccessorIsTakenAndKeepsTheContents)
{
   MemoryHeap heap;
   U8 *p = static_cast<U8 *>(heap.alloc(64, false));
   // The blocker takes the space right after p, so growing p to 200 bytes cannot be done in place.
   void *blocker = heap.alloc(16, false);
   for (U32 i = 0; i < 64; i++)
      p[i] = U8(i);
   U8 *q = static_cast<U8 *>(heap.realloc(200, p));
   EXPECT_NE(q, p);
   for (U32 i = 0; i < 64; i++)
      ASSERT_EQ(q[i], U8(i));
   EXPECT_TRUE(hasFreeBlock(heap, 64));   // the old block, between allocated ones
   // A resize to 0 frees the block and returns null. Together with the free of the blocker this
   // leaves the pool as one block again.
   EXPECT_EQ(heap.realloc(0, q), nullptr);
   heap.free(blocker);
   EXPECT_EQ(freeSizes(heap), std::vector<U32>{Pool - Header});
   // A null pointer makes the resize act as a plain allocation.
   EXPECT_NE(heap.realloc(10, nullptr), nullptr);
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, FreeStatisticsCountBlocksByClassBound)
{
   MemoryHeap heap;
   void *a = heap.alloc(16, false);
   void *b64 = heap.alloc(64, false);
   void *c = heap.alloc(16, false);
   void *b80 = heap.alloc(80, false);
   void *d = heap.alloc(16, false);
   heap.free(b64);
   heap.free(b80);

   MemoryHeap::FreeClassStats classes[MemoryHeap::FreeClassCount];
   MemoryHeap::FreeClassStats total;
   heap.getFreeStats(classes, total);
   // A bound is the largest size its class counts: the 64-byte block falls in the class bounded by
   // 64, while 80 is too big for it and goes to the one bounded by 128.
   EXPECT_EQ(classes[2].bound, 64u);
   EXPECT_EQ(classes[2].count, 1u);
   EXPECT_EQ(classes[3].bound, 128u);
   EXPECT_EQ(classes[3].count, 1u);
   // The pool's remainder is just under 8 MB and counts in the last class.
   EXPECT_EQ(classes[19].count, 1u);
   EXPECT_EQ(total.count, 3u);
   EXPECT_GE(total.minDepth, 1u);
   (void)a;
   (void)c;
   (void)d;

   MemoryHeap big;
   big.free(big.alloc(9 * 1024 * 1024, false));   // one free block above 8 MB
   big.getFreeStats(classes, total);
   // A block above the last class bound is left out of the total as well, so a count of zero does
   // not mean that the heap has no free memory.
   EXPECT_EQ(total.count, 0u);
}

TEST(MemoryHeap, RandomWorkloadKeepsTheTreeAndTheBlocksConsistent)
{
   MemoryHeap heap;
   std::vector<std::pair<U8 *, U32>> live;
   U32 seed = 12345;
   // A fixed seed keeps the workload repeatable. The low 8 bits are dropped because the low bits
   // of such a generator repeat after short periods.
   auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
   };
   for (U32 step = 0; step < 20000; step++)
   {
      U32 choice = next() % 10;
      // Half of the choices allocate, three in ten free and two in ten resize. An empty list
      // forces an allocation, since the other branches take a remainder by live.size().
      if (choice < 5 || live.empty())
      {
         U32 size = 1 + next() % (next() % 8 == 0 ? 70000 : 600);
         U8 *p = static_cast<U8 *>(heap.alloc(size, false));
         // The block is filled with the low byte of its own size, so a neighbour that overlaps it
         // is likely to leave a different value for the later checks to find.
         memset(p, U8(size), size);
         live.push_back({p, size});
      }
      else if (choice < 8)
      {
         U32 i = next() % live.size();
         for (U32 k = 0; k < live[i].second; k += 97)
            ASSERT_EQ(live[i].first[k], U8(live[i].second));
         heap.free(live[i].first);
         // Order in the list does not matter, so the last entry fills the gap and nothing has to
         // shift.
         live[i] = live.back();
         live.pop_back();
      }
      else
      {
         U32 i = next() % live.size();
         U32 size = 1 + next() % 2000;
         // A resize promises only the bytes that fit both sizes; going from 600 to 200 leaves 200
         // to compare.
         U32 kept = size < live[i].second ? size : live[i].second;
         U8 *p = static_cast<U8 *>(heap.realloc(size, live[i].first));
         for (U32 k = 0; k < kept; k += 31)
            ASSERT_EQ(p[k], U8(live[i].second));
         memset(p, U8(size), size);
         live[i] = {p, size};
      }
      if (step % 500 == 0)
      {
         ASSERT_TRUE(heap.validate()) << "step " << step;
      }
   }
   for (auto &block : live)
      heap.free(block.first);
   EXPECT_TRUE(heap.validate());
   for (U32 s : freeSizes(heap))
   {
      EXPECT_GE(s, Pool - Header);
   }   // everything merged back into whole pools
}

TEST(MemoryHeapDeathTest, ExhaustionCallsTheOutOfMemoryHandlerInsteadOfReturningNull)
{
   // The threadsafe style starts the test program again for the child process, so the child does
   // not inherit locks or threads in an unknown state.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // Exit code 7 can only come from the handler, so seeing it proves that the handler ran before
   // alloc could return.
   EXPECT_EXIT(
      {
         MemoryHeap heap;
         heap.setOutOfMemoryHandler([] { _exit(7); });
         heap.alloc(0xFFFFFFF0u, false);   // no pool of that size fits the heap's 32-bit sizes
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(MemoryHeapDeathTest, TheOutOfMemoryHandlerRunsWhileEveryPoolIsStillInPlace)
{
   // The handler reports through the console, whose buffers live in the
   // heap: what was allocated before must still be there when it runs.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The heap and the pointer are static so that a handler without captures can reach them. The
   // exit code carries the stored byte out of the child: 42 means the block was still readable.
   EXPECT_EXIT(
      {
         static MemoryHeap heap;
         static U8 *kept = static_cast<U8 *>(heap.alloc(64, false));
         kept[0] = 42;
         heap.setOutOfMemoryHandler([] { _exit(kept[0]); });
         heap.alloc(0xFFFFFFF0u, false);
      },
      ::testing::ExitedWithCode(42), "");
}

TEST(MemoryHeap, ABlockGrowingPastThePoolSizeLeavesNoOutgrownPoolsBehind)
{
   // A vector past 8 MB grows a few bytes at a time; each step used to take
   // a new pool and leave the outgrown one free for good.
   MemoryHeap heap;
   const U32 start = 9 * 1024 * 1024;
   U8 *p = static_cast<U8 *>(heap.alloc(start, false));
   memset(p, 0x5A, start);
   U32 size = start;
   for (U32 step = 0; step < 64; step++)
   {
      // The 64 steps add 64 KB each, 4 MB in total, so the block ends at 13 MB.
      size += 64 * 1024;
      p = static_cast<U8 *>(heap.realloc(size, p));
      p[size - 1] = 0x5A;
   }
   // Only the first nine megabytes were filled. The steps after that wrote just the last byte of
   // each new size, so the rest has no known contents.
   for (U32 k = 0; k < start; k += 4093)
      ASSERT_EQ(p[k], 0x5A);
   ASSERT_TRUE(heap.validate());
   U64 freeBytes = 0;
   for (U32 s : freeSizes(heap))
      freeBytes += s;
   // At most the unused rest of the one grown pool.
   EXPECT_LE(freeBytes, U64(size));
   EXPECT_LE(freeSizes(heap).size(), 1u);
   heap.free(p);
   EXPECT_TRUE(heap.validate());
}

#include "testing/assertRecorder.h"

TEST(MemoryHeap, FreeingABlockTwiceOrForeignMemoryIsCaughtAndChangesNothing)
{
   // While the recorder is in place, a raised assertion is counted and the program goes on, so the
   // state after the failed call can be examined.
   AssertRecorder recorder;
   MemoryHeap heap;
   void *keep = heap.alloc(32, false);
   void *p = heap.alloc(32, false);
   void *after = heap.alloc(32, false);
   heap.free(p);
   // Taken after the valid free, so it is the state that the three rejected calls must leave
   // untouched.
   std::vector<U32> before = freeSizes(heap);
   heap.free(p);
   EXPECT_EQ(recorder.count, 1);
   EXPECT_EQ(heap.realloc(64, p), nullptr);
   EXPECT_EQ(recorder.count, 2);

   alignas(16) U8 foreign[64] = {};
   // The offset of 16 keeps the bytes just before the pointer, where a block's header would be,
   // inside the array.
   heap.free(foreign + 16);
   EXPECT_EQ(recorder.count, 3);
   EXPECT_EQ(freeSizes(heap), before);
   EXPECT_TRUE(heap.validate());
   heap.free(keep);
   heap.free(after);
}

TEST(MemoryHeap, AFreedSmallBlockServesTheNextAllocationOfItsSize)
{
   MemoryHeap heap;
   void *keep = heap.alloc(16, false);
   void *p = heap.alloc(200, false);
   heap.free(p);
   EXPECT_EQ(heap.getCachedBlockCount(), 1u);
   void *q = heap.alloc(200, true);
   EXPECT_EQ(q, p);
   // The block was first allocated as a non-array, so reuse from the cache has to write the flags
   // anew.
   EXPECT_EQ(MemoryHeap::blockFlags(q), 3u);
   // This counts allocations made and not blocks in use: keep, p and q make 3, although q occupies
   // the block p had.
   EXPECT_EQ(heap.getAllocationCount(), 3u);
   heap.free(q);
   heap.free(keep);
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, FreeReportsAndValidationSeeCachedBlocksMergedIntoTheTree)
{
   MemoryHeap heap;
   void *a = heap.alloc(16, false);
   void *b = heap.alloc(48, false);
   void *c = heap.alloc(16, false);
   const std::vector<U32> oneRemainder = freeSizes(heap);
   ASSERT_EQ(oneRemainder.size(), 1u);
   heap.free(b);
   heap.free(c);
   // b and c merge with each other and with the pool's free remainder.
   EXPECT_EQ(freeSizes(heap), std::vector<U32>{oneRemainder[0] + 48 + 16 + 2 * Header});
   EXPECT_EQ(heap.getCachedBlockCount(), 0u);

   MemoryHeap::FreeClassStats classes[MemoryHeap::FreeClassCount];
   MemoryHeap::FreeClassStats total;
   heap.free(a);
   heap.getFreeStats(classes, total);
   EXPECT_EQ(total.count, 1u);
   EXPECT_TRUE(heap.validate());
}

TEST(MemoryHeap, CachedBlocksMergeToServeABiggerRequestBeforeANewPoolIsTaken)
{
   MemoryHeap heap;
   const U32 Count = 64;
   void *small[Count];
   for (void *&p : small)
      p = heap.alloc(16, false);
   // Take the pool's whole remainder, so that the tree is empty.
   void *rest = heap.alloc(freeSizes(heap).at(0), false);
   EXPECT_TRUE(freeSizes(heap).empty());
   for (void *p : small)
      heap.free(p);
   EXPECT_EQ(heap.getCachedBlockCount(), Count);
   // Only the 64 neighbours merged can hold it.
   void *big = heap.alloc(Count * (16 + Header) - Header, false);
   // The 64 blocks span 64 * (16 + Header) bytes. One header stays in use for the merged block, so
   // the request fits exactly and has to start where the first small block did.
   EXPECT_EQ(big, small[0]);
   EXPECT_TRUE(heap.validate());
   heap.free(big);
   heap.free(rest);
}

TEST(MemoryHeap, FreeingACachedBlockAgainIsCaughtAndItIsHandedOutOnce)
{
   AssertRecorder recorder;
   MemoryHeap heap;
   void *keep = heap.alloc(16, false);
   void *p = heap.alloc(32, false);
   heap.free(p);
   ASSERT_EQ(heap.getCachedBlockCount(), 1u);
   heap.free(p);
   EXPECT_EQ(recorder.count, 1);
   EXPECT_EQ(heap.realloc(64, p), nullptr);
   EXPECT_EQ(recorder.count, 2);
   EXPECT_EQ(heap.getCachedBlockCount(), 1u);
   void *first = heap.alloc(32, false);
   void *second = heap.alloc(32, false);
   EXPECT_EQ(first, p);
   // The second free must not have put p in the cache twice, or both allocations would get the
   // same memory.
   EXPECT_NE(second, p);
   EXPECT_TRUE(heap.validate());
   heap.free(first);
   heap.free(second);
   heap.free(keep);
}
