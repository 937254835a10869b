/*
 * Checks how the chunker places requests within blocks, when it opens a new block, and that it can
 * be used again after a release.
 */
#include "core/dataChunker.h"
#include "testing/assertRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(DataChunker, ResultsAreAlignedAndPacked)
{
   DataChunker chunker(DataChunker::ChunkSize);
   char *a = static_cast<char *>(chunker.alloc(5));
   char *b = static_cast<char *>(chunker.alloc(3));
   char *c = static_cast<char *>(chunker.alloc(1));
   // Five bytes are rounded up to 8, so the next result starts 8 bytes later.
   EXPECT_EQ(b - a, 8);
   EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 4, 0u);
   EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % alignof(void *), 0u);
}

TEST(DataChunker, ExactFitStaysInTheBlockAndOverflowStartsANewOne)
{
   DataChunker chunker(64);
   char *first = static_cast<char *>(chunker.alloc(32));
   char *second = static_cast<char *>(chunker.alloc(32));
   EXPECT_EQ(second - first, 32);
   // Fills both halves of the full block, so that a third result overlapping its last byte would
   // show when written to.
   std::memset(first, 1, 64);
   char *third = static_cast<char *>(chunker.alloc(1));
   EXPECT_TRUE(third < first || third >= first + 64);
   *third = 2;
   EXPECT_EQ(first[63], 1);
}

TEST(DataChunker, RequestLargerThanABlockAssertsAndIsStillServed)
{
   AssertRecorder recorder;
   DataChunker chunker(64);
   char *small = static_cast<char *>(chunker.alloc(8));
   char *large = static_cast<char *>(chunker.alloc(1000));
   // The oversized request raises one assert, recorded here, and still returns usable memory.
   EXPECT_EQ(recorder.count, 1);
   ASSERT_NE(large, nullptr);
   std::memset(large, 7, 1000);
   // The current block goes on filling after the oversized one.
   char *next = static_cast<char *>(chunker.alloc(8));
   EXPECT_EQ(next - small, 8);
}

TEST(DataChunker, ReleaseAllThenAllocStartsAgain)
{
   DataChunker chunker(128);
   // A 128-byte block has no room for a second 100-byte request, so this builds up many blocks to
   // release.
   for (int i = 0; i < 20; i++)
      std::memset(chunker.alloc(100), i, 100);
   chunker.releaseAll();
   void *again = chunker.alloc(16);
   ASSERT_NE(again, nullptr);
   std::memset(again, 0, 16);
}
