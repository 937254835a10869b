/*
 * Checks that a Mutex is recursive on one thread, excludes other threads, and protects shared data
 * through MutexHandle. The second argument of lock chooses between waiting (true) and returning at
 * once (false).
 */
#include "platform/mutex.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Mutex, LocksAreRecursiveOnOneThread)
{
   void *mutex = Mutex::create();
   ASSERT_NE(mutex, nullptr);
   EXPECT_TRUE(Mutex::lock(mutex, true));
   EXPECT_TRUE(Mutex::lock(mutex, false));
   Mutex::unlock(mutex);
   Mutex::unlock(mutex);
   Mutex::destroy(mutex);
}

TEST(Mutex, TryLockFailsWhileAnotherThreadHoldsIt)
{
   void *mutex = Mutex::create();
   Mutex::lock(mutex, true);
   bool gotIt = true;
   // The attempt needs a second thread, because the owner would succeed by recursion.
   std::thread other([&] { gotIt = Mutex::lock(mutex, false); });
   other.join();
   EXPECT_FALSE(gotIt);
   Mutex::unlock(mutex);

   std::thread after([&] {
      gotIt = Mutex::lock(mutex, false);
      if (gotIt)
         Mutex::unlock(mutex);
   });
   after.join();
   EXPECT_TRUE(gotIt);
   Mutex::destroy(mutex);
}

TEST(Mutex, GuardsACounterAcrossThreads)
{
   void *mutex = Mutex::create();
   int counter = 0;
   auto work = [&] {
      for (int i = 0; i < 10000; i++)
      {
         // The handle unlocks at the end of each pass; without it, increments from the two threads
         // could be lost.
         MutexHandle hold(mutex);
         counter++;
      }
   };
   std::thread a(work), b(work);
   a.join();
   b.join();
   EXPECT_EQ(counter, 20000);
   Mutex::destroy(mutex);
}
