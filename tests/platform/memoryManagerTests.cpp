/*
 * Tests the global allocation functions, operator new and delete, and the console report on free
 * memory, which share one process-wide heap. Because other code allocates from that heap too,
 * sizes are checked as ranges and not as exact layouts. Builds with CRELIX_SYSTEM_ALLOCATOR have
 * no engine heap, so the checks that read block headers are compiled out there.
 */
#include "platform/memoryManager.h"
#include "platform/platformMemory.h"
#include "console/consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(MemoryManager, AllocationsAreAlignedAndNeverNullForNonZeroSizes)
{
   EXPECT_EQ(memoryAlloc(0, false), nullptr);
   for (U32 size : {1u, 7u, 16u, 33u, 1000u, 100000u})
   {
      void *p = memoryAlloc(size, false);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      memSet(p, 0, size);
      p = memoryRealloc(size * 2, p);
      ASSERT_NE(p, nullptr);
      memoryFree(p);
   }
   // The inner allocation is released by the resize to 0, so nothing is left to free.
   EXPECT_EQ(memoryRealloc(0, memoryAlloc(8, false)), nullptr);
   memoryFree(nullptr);
}

TEST(MemoryManager, NewAndDeleteGoThroughTheEngineHeapUnlessTheSystemAllocatorIsChosen)
{
   MemoryHeap *heap = MemoryManager::getHeap();
#if CRELIX_SYSTEM_ALLOCATOR
   EXPECT_EQ(heap, nullptr);
#else
   ASSERT_NE(heap, nullptr);
   // Best fit may hand out a block up to 16 bytes larger than the request.
   int *value = new int(5);
   EXPECT_GE(MemoryHeap::payloadSize(value), 16u);
   EXPECT_LE(MemoryHeap::payloadSize(value), 32u);
   EXPECT_EQ(MemoryHeap::blockFlags(value), 1u);
   delete value;
   char *array = new char[40];
   // 40 bytes round up to 48, and a block with up to 16 spare bytes may be handed out whole, which
   // gives the limit of 64.
   EXPECT_GE(MemoryHeap::payloadSize(array), 48u);
   EXPECT_LE(MemoryHeap::payloadSize(array), 64u);
   EXPECT_EQ(MemoryHeap::blockFlags(array), 3u);
   delete[] array;
   char *empty = new char[0];
   // C++ requires a non-null pointer for an empty array, although memoryAlloc(0) returns null.
   EXPECT_NE(empty, nullptr);
   delete[] empty;
#endif
}

TEST(MemoryManager, ThreadsAllocatingTogetherLeaveTheHeapConsistent)
{
   std::vector<std::thread> threads;
   for (U32 t = 0; t < 4; t++)
      threads.emplace_back([t] {
         std::vector<U8 *> blocks;
         for (U32 i = 0; i < 3000; i++)
         {
            U32 size = 1 + (i * 37 + t * 11) % 500;
            U8 *p = static_cast<U8 *>(memoryAlloc(size, false));
            p[0] = U8(t);
            p[size - 1] = U8(t);
            blocks.push_back(p);
            // Every third step frees the oldest block, so each thread releases 1000 of its 3000
            // blocks while the others are still allocating, and the remaining 2000 at the end.
            if (i % 3 == 2)
            {
               EXPECT_EQ(blocks.front()[0], U8(t));
               memoryFree(blocks.front());
               blocks.erase(blocks.begin());
            }
         }
         for (U8 *p : blocks)
            memoryFree(p);
      });
   for (std::thread &thread : threads)
      thread.join();

   bool valid = true;
   // The heap is validated under its lock, after the threads have been joined.
   MemoryManager::withHeapLocked([](MemoryHeap &heap, void *user) { *static_cast<bool *>(user) = heap.validate(); },
                                 &valid);
   EXPECT_TRUE(valid);
}

TEST(MemoryManager, FreeMemoryDumpPrintsTheFreeBlockTotals)
{
   consoleTest::start();
   consoleTest::Capture capture;
   const char *argv[] = {"FreeMemoryDump"};
   Con::executeCommand(1, argv);
   ASSERT_FALSE(capture.printed().empty());
   // rfind with position 0 can match only at the start, so this tests for a prefix. The totals
   // must be the last line printed.
   EXPECT_EQ(capture.printed().back().text.rfind("Total free blocks: ", 0), 0u);
#if !CRELIX_SYSTEM_ALLOCATOR
   EXPECT_GT(capture.printed().size(), 1u);   // at least one size class has free blocks
#endif
}

#if !CRELIX_SYSTEM_ALLOCATOR
TEST(MemoryManagerDeathTest, ExhaustionStopsTheProgramWithTheMemoryErrorBox)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(memoryAlloc(0xFFFFFFF0u, false), ::testing::ExitedWithCode(255),
               "Crelix Memory Error: Error allocating memory. Shutting down.");
}
#endif
