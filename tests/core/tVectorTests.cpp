/*
 * Checks the growable array and the reallocation function beneath it. Capacity moves in steps of
 * 16 elements, and most operations change only the count while the storage stays. Bad indexes are
 * reported through asserts, which a recorder counts so that the tests can go on.
 */
#include "core/tVector.h"
#include "testing/assertRecorder.h"

#include <gtest/gtest.h>

TEST(VectorReallocate, CapacityIsCountRoundedUpToSixteen)
{
   struct Case
   {
      U32 count;
      U32 capacity;
   };
   const Case cases[] = { { 1, 16 }, { 16, 16 }, { 17, 32 }, { 33, 48 } };
   for (const Case &c : cases)
   {
      U32 capacity = 0, count = 0;
      void *storage = nullptr;
      EXPECT_TRUE(vectorReallocate(&capacity, &count, &storage, c.count, 4));
      EXPECT_EQ(capacity, c.capacity) << c.count;
      EXPECT_EQ(count, c.count);
      EXPECT_NE(storage, nullptr);
      // The function works on bare pointers with no owner, so the test has to free the block
      // itself.
      memoryFree(storage);
   }
}

TEST(VectorReallocate, ZeroFreesTheStorage)
{
   U32 capacity = 0, count = 0;
   void *storage = nullptr;
   vectorReallocate(&capacity, &count, &storage, 20, 8);
   EXPECT_TRUE(vectorReallocate(&capacity, &count, &storage, 0, 8));
   EXPECT_EQ(storage, nullptr);
   EXPECT_EQ(capacity, 0u);
   EXPECT_EQ(count, 0u);
}

TEST(VectorReallocate, RefusesASizeBeyondThirtyTwoBits)
{
   AssertRecorder recorder;
   U32 capacity = 0, count = 0;
   void *storage = nullptr;
   // 0x40000000 elements of 16 bytes make 2^34 bytes, which does not fit in 32 bits. A wrapped
   // product would give a far too small block, so the call fails and leaves storage and capacity
   // untouched.
   EXPECT_FALSE(vectorReallocate(&capacity, &count, &storage, 0x40000000u, 16));
   EXPECT_EQ(recorder.count, 1);
   EXPECT_EQ(storage, nullptr);
   EXPECT_EQ(capacity, 0u);
}

TEST(Vector, PushBackGrowsInBlocksOfSixteen)
{
   Vector<U32> v;
   EXPECT_EQ(v.capacity(), 0u);
   EXPECT_EQ(v.address(), nullptr);
   for (U32 i = 0; i < 17; i++)
   {
      v.pushBack(i * 3);
      // The first 16 elements share one block, and the 17th forces the step to 32.
      EXPECT_EQ(v.capacity(), i < 16 ? 16u : 32u);
   }
   ASSERT_EQ(v.size(), 17u);
   for (U32 i = 0; i < 17; i++)
      EXPECT_EQ(v[i], i * 3);
   EXPECT_EQ(v.first(), 0u);
   EXPECT_EQ(v.last(), 48u);
}

TEST(Vector, EraseOfTheOnlyElementKeepsTheStorage)
{
   Vector<int> v;
   v.pushBack(5);
   int *storage = v.address();
   v.erase(0);
   EXPECT_EQ(v.size(), 0u);
   EXPECT_EQ(v.address(), storage);
   EXPECT_EQ(v.capacity(), 16u);
}

TEST(Vector, EraseAndInsertMoveTheLaterElements)
{
   Vector<int> v;
   for (int i = 0; i < 5; i++)
      v.pushBack(i);
   v.erase(1);
   EXPECT_EQ(v.size(), 4u);
   EXPECT_EQ(v[0], 0);
   EXPECT_EQ(v[1], 2);
   EXPECT_EQ(v[3], 4);
   v.insertPtr(0, 9);
   // An index equal to the size is allowed and appends.
   v.insertPtr(5, 7);
   const int expected[] = { 9, 0, 2, 3, 4, 7 };
   ASSERT_EQ(v.size(), 6u);
   for (U32 i = 0; i < 6; i++)
      EXPECT_EQ(v[i], expected[i]);
   // The last element, 7, fills the gap without shifting the others, so the order is not kept.
   v.eraseFast(0);
   EXPECT_EQ(v[0], 7);
   EXPECT_EQ(v.size(), 5u);
}

TEST(Vector, ResizeNeverShrinksAndCompactDoes)
{
   Vector<double> v;
   v.resize(40);
   EXPECT_EQ(v.capacity(), 48u);
   v.resize(3);
   EXPECT_EQ(v.size(), 3u);
   EXPECT_EQ(v.capacity(), 48u);
   // Three elements need one step of 16. With none left, compacting frees the block altogether.
   v.compact();
   EXPECT_EQ(v.capacity(), 16u);
   v.clear();
   v.compact();
   EXPECT_EQ(v.capacity(), 0u);
   EXPECT_EQ(v.address(), nullptr);
}

TEST(Vector, ReserveKeepsTheCount)
{
   Vector<int> v;
   v.pushBack(1);
   v.reserve(100);
   EXPECT_EQ(v.size(), 1u);
   // 100 is rounded up to 7 * 16 = 112, and a smaller request later changes nothing.
   EXPECT_EQ(v.capacity(), 112u);
   v.reserve(10);
   EXPECT_EQ(v.capacity(), 112u);
   v.growBy(3);
   EXPECT_EQ(v.size(), 4u);
}

TEST(Vector, PushBackOfItsOwnElementSurvivesGrowth)
{
   Vector<int> v;
   for (int i = 0; i < 16; i++)
      v.pushBack(i + 100);
   // The vector is full, so this call reallocates while its argument refers into the old block.
   // The value must be 103, not whatever the old memory holds afterwards.
   v.pushBack(v[3]);
   EXPECT_EQ(v.last(), 103);
}

TEST(Vector, CopiesAreIndependent)
{
   Vector<int> a;
   a.pushBack(1);
   a.pushBack(2);
   Vector<int> b(a);
   // Writing through the copy must not reach a, so each vector needs storage of its own.
   b[0] = 10;
   EXPECT_EQ(a[0], 1);
   Vector<int> c;
   c = b;
   EXPECT_EQ(c.size(), 2u);
   EXPECT_EQ(c[0], 10);
   int sum = 0;
   for (int value : c)
      sum += value;
   EXPECT_EQ(sum, 12);
   EXPECT_EQ(c.indexOf(2), 1);
   EXPECT_FALSE(c.contains(3));
}

TEST(Vector, OutOfBoundsAccessAssertsAndErasesNothing)
{
   AssertRecorder recorder;
   Vector<int> v;
   v.pushBack(1);
   v.erase(4);
   EXPECT_EQ(recorder.count, 1);
   EXPECT_EQ(v.size(), 1u);
   v.popBack();
   // The first popBack removed the only element, so this one finds the vector empty: it asserts,
   // and the count must not wrap below zero.
   v.popBack();
   EXPECT_EQ(recorder.count, 2);
   EXPECT_EQ(v.size(), 0u);
}
