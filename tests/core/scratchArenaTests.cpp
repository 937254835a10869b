/*
 * Checks a fixed memory arena that hands out blocks in stack order. A ScratchBlock takes room when
 * constructed and gives it back when destroyed, so nested scopes release in reverse. The fixture
 * sets up 1024 bytes for each test.
 */
#include "core/scratchArena.h"
#include "testing/assertRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
   class ScratchArenaTest : public ::testing::Test
   {
   protected:
      void SetUp() override { ScratchArena::init(1024); }
      void TearDown() override { ScratchArena::destroy(); }
   };
}

TEST_F(ScratchArenaTest, NestedBlocksReleaseInReverseOrder)
{
   EXPECT_EQ(ScratchArena::getCapacity(), 1024u);
   EXPECT_EQ(ScratchArena::getFillLevel(), 0u);
   {
      ScratchBlock outer(100);
      EXPECT_EQ(ScratchArena::getFillLevel(), 100u);
      std::memset(outer.getAddress(), 1, 100);
      {
         ScratchBlock inner(50);
         EXPECT_EQ(reinterpret_cast<std::uintptr_t>(inner.getAddress()) % 8, 0u);
         EXPECT_GE(static_cast<U8 *>(inner.getAddress()), static_cast<U8 *>(outer.getAddress()) + 100);
         // The inner block starts at the next multiple of 8 after 100, which is 104, and 104 + 50
         // = 154. Releasing it also gives back the 4 bytes of padding.
         EXPECT_EQ(ScratchArena::getFillLevel(), 154u);
      }
      EXPECT_EQ(ScratchArena::getFillLevel(), 100u);
   }
   EXPECT_EQ(ScratchArena::getFillLevel(), 0u);
}

TEST_F(ScratchArenaTest, UsersCheckTheFreeRoomFirst)
{
   ScratchBlock most(1000);
   EXPECT_EQ(ScratchArena::getFreeBytes(), 24u);
   // Only 24 bytes are left, so take returns null and leaves the fill level alone.
   EXPECT_EQ(ScratchArena::take(100), nullptr);
   EXPECT_EQ(ScratchArena::getFillLevel(), 1000u);
}

TEST_F(ScratchArenaTest, BlockBeyondTheArenaAssertsAndComesFromTheHeap)
{
   AssertRecorder recorder;
   {
      ScratchBlock huge(5000);
      EXPECT_EQ(recorder.count, 1);
      ASSERT_NE(huge.getAddress(), nullptr);
      std::memset(huge.getAddress(), 2, 5000);
      EXPECT_EQ(ScratchArena::getFillLevel(), 0u);
   }
   // The heap block never counted towards the arena, so its release must not lower the level. A
   // block of exactly the full capacity then still fits without another assert.
   EXPECT_EQ(ScratchArena::getFillLevel(), 0u);
   ScratchBlock fits(1024);
   EXPECT_EQ(recorder.count, 1);
}
