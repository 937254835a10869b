/*
 * Tests threads, semaphores, thread storage and clocks through the platform interface. The tests
 * hold threads at a semaphore or poll isAlive() to know what has run before they compare results,
 * and the clock tests set the virtual clock, moved by advanceTime(), against the real one.
 */
#include "platform/platformTime.h"
#include "platform/semaphore.h"
#include "platform/thread.h"
#include "platform/threadStorage.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
   void *gate = nullptr;
   std::atomic<int> runs{ 0 };

   // Holds the thread until the test releases the gate, so the test decides how long it stays
   // alive. The argument is added once for each run.
   void waitAtGate(void *argument)
   {
      Semaphore::acquire(gate, true);
      runs += *static_cast<int *>(argument);
   }
}

TEST(Thread, IsAliveOnlyWhileRunning)
{
   // Starts empty so the thread blocks. It has to outlive the thread, so it is destroyed after the
   // inner block, whose end waits for the thread.
   gate = Semaphore::create(0);
   runs = 0;
   int amount = 3;
   {
      Thread thread(waitAtGate, &amount, false);
      EXPECT_FALSE(thread.isAlive());
      thread.start();
      EXPECT_TRUE(thread.isAlive());
      // Starting a running thread adds no second run: runs is 3 afterwards, not 6.
      thread.start();
      Semaphore::release(gate);
      // Polls for at least two seconds at most, so a thread that never ends fails the check below
      // and does not hang here.
      for (int i = 0; i < 2000 && thread.isAlive(); i++)
         Platform::sleep(1);
      EXPECT_FALSE(thread.isAlive());
      EXPECT_EQ(runs, 3);

      // A finished thread may be started again.
      thread.start();
      Semaphore::release(gate);
   }
   // The destructor waited for the second run.
   EXPECT_EQ(runs, 6);
   Semaphore::destroy(gate);
}

namespace
{
   class CountingThread : public Thread
   {
   public:
      void run(void *) override { count++; }
      std::atomic<int> count{ 0 };
   };
}

TEST(Thread, RunCanBeOverridden)
{
   CountingThread thread;
   thread.start();
   while (thread.isAlive())
      Platform::sleep(1);
   EXPECT_EQ(thread.count, 1);
}

TEST(Semaphore, NonBlockingAcquireOfAnEmptySemaphoreFails)
{
   void *semaphore = Semaphore::create(0);
   EXPECT_FALSE(Semaphore::acquire(semaphore, false));
   // Releases add up: two of them allow two acquires, and the third fails.
   Semaphore::release(semaphore);
   Semaphore::release(semaphore);
   EXPECT_TRUE(Semaphore::acquire(semaphore, false));
   EXPECT_TRUE(Semaphore::acquire(semaphore, true));
   EXPECT_FALSE(Semaphore::acquire(semaphore, false));
   Semaphore::destroy(semaphore);
}

TEST(ThreadStorage, EachThreadSeesItsOwnValue)
{
   ThreadStorage storage;
   int mine = 1, theirs = 2;
   storage.set(&mine);
   // Set to a non-null pointer first, so the null found later proves that the other thread ran and
   // saw no value.
   void *seenByOther = &mine;
   struct Args
   {
      ThreadStorage *storage;
      int *value;
      void **seen;
   } args = { &storage, &theirs, &seenByOther };
   Thread thread(
      [](void *data) {
         Args *a = static_cast<Args *>(data);
         *a->seen = a->storage->get();
         a->storage->set(a->value);
      },
      &args, true);
   while (thread.isAlive())
      Platform::sleep(1);
   EXPECT_EQ(seenByOther, nullptr);
   EXPECT_EQ(storage.get(), &mine);
}

TEST(Clocks, VirtualClockMovesOnlyWhenAdvanced)
{
   U32 start = Platform::getVirtualMilliseconds();
   Platform::sleep(2);
   EXPECT_EQ(Platform::getVirtualMilliseconds(), start);
   Platform::advanceTime(32);
   EXPECT_EQ(Platform::getVirtualMilliseconds(), start + 32);
}

TEST(Clocks, RealClockAdvancesAcrossASleep)
{
   U32 before = Platform::getRealMilliseconds();
   Platform::sleep(5);
   U32 after = Platform::getRealMilliseconds();
   // Unsigned subtraction gives the right difference even when the counter wraps between the
   // readings.
   EXPECT_GE(after - before, 5u);
   EXPECT_LT(after - before, 5000u);
}

TEST(Clocks, CalendarTime)
{
   EXPECT_GT(Platform::getTime(), 1600000000u);
   LocalTime now;
   Platform::getLocalTime(now);
   EXPECT_GE(now.year, 120);
   // Months, weekdays and days of the year are counted from 0, but days of the month from 1. Day
   // 365 occurs in leap years.
   EXPECT_LT(now.month, 12);
   EXPECT_GE(now.monthday, 1);
   EXPECT_LE(now.monthday, 31);
   EXPECT_LT(now.weekday, 7);
   EXPECT_LE(now.yearday, 365);
}
