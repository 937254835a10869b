// The object tables' recursive lock: nesting on one thread, exclusion
// between threads.
#include "console/simLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(SimLock, OwnerMayLockAgainAndKeepsItUntilTheLastUnlock)
{
   SimLock lock;
   std::atomic<bool> otherHasIt(false);
   lock.lock();
   lock.lock();
   std::thread other([&]() {
      SimLockHandle handle(lock);
      otherHasIt = true;
   });
   lock.unlock();
   // Still held once: the other thread must keep waiting.
   std::this_thread::sleep_for(std::chrono::milliseconds(20));
   EXPECT_FALSE(otherHasIt.load());
   lock.unlock();
   other.join();
   EXPECT_TRUE(otherHasIt.load());
}

TEST(SimLock, ThreadsNeverShareTheCriticalSection)
{
   SimLock lock;
   const int Rounds = 20000;
   long counter = 0;   // deliberately not atomic: only the lock guards it
   bool inside = false;
   std::atomic<bool> overlapped(false);
   auto work = [&]() {
      for (int i = 0; i < Rounds; i++)
      {
         SimLockHandle outer(lock);
         SimLockHandle nested(lock);
         if (inside)
            overlapped = true;
         inside = true;
         counter++;
         inside = false;
      }
   };
   std::thread a(work), b(work), c(work);
   a.join();
   b.join();
   c.join();
   EXPECT_FALSE(overlapped.load());
   EXPECT_EQ(counter, 3L * Rounds);
}
