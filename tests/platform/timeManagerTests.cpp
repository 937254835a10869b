/*
 * Elapsed time is turned into whole-millisecond events, checked mostly against a counter that
 * moves only when a test adds to it, so the expected events are exact. The tests cover the carried
 * fraction, the minimum interval and the tick fallback. The last test uses real time instead and
 * receives its events through a static sink.
 */
#include "platform/timeManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   // A counter in microseconds that the test moves by hand.
   U64 fakeCounter = 0;
   bool readFakeCounter(U64 *value)
   {
      *value = fakeCounter;
      return true;
   }
   const U64 MicrosecondFrequency = 1000000;

   // Each pass advances the counter by step microseconds and then asks for an event. A pass
   // without one is recorded as 0, so events shows on which pass each one fell; the return value
   // is the sum in milliseconds.
   U32 passesWithEvents(TimeManager &manager, U32 interval, U32 step, U32 passes, std::vector<U32> &events)
   {
      U32 total = 0;
      for (U32 i = 0; i < passes; i++)
      {
         fakeCounter += step;
         U32 elapsed = 0;
         if (manager.step(interval, &elapsed))
         {
            events.push_back(elapsed);
            total += elapsed;
         }
         else
            events.push_back(0);
      }
      return total;
   }
}

TEST(TimeManager, FractionsCarryIntoTheNextEvent)
{
   fakeCounter = 5000000;
   TimeManager manager(readFakeCounter, MicrosecondFrequency);
   EXPECT_TRUE(manager.usesCounter());
   std::vector<U32> events;
   // After 600 microseconds there is no whole millisecond yet; after 1200 there is one, and 200
   // microseconds carry over.
   passesWithEvents(manager, 0, 600, 2, events);
   EXPECT_EQ(events, std::vector<U32>({ 0, 1 }));
}

TEST(TimeManager, IntervalHoldsEventsBackUntilItIsExceeded)
{
   fakeCounter = 0;
   TimeManager manager(readFakeCounter, MicrosecondFrequency);
   std::vector<U32> events;
   // At 10 ms a pass, 30 ms equals the interval but does not exceed it. The fourth pass reaches
   // 40, which is delivered whole, and the count starts again.
   passesWithEvents(manager, 30, 10000, 8, events);
   EXPECT_EQ(events, std::vector<U32>({ 0, 0, 0, 40, 0, 0, 0, 40 }));
}

TEST(TimeManager, SumOfEventsFollowsRealTime)
{
   fakeCounter = 0;
   TimeManager manager(readFakeCounter, MicrosecondFrequency);
   std::vector<U32> events;
   // 1000 passes of 0.333 ms: 333 ms in all.
   U32 total = passesWithEvents(manager, 0, 333, 1000, events);
   // No single pass reaches a millisecond, so losing the fraction each time would give a total of
   // 0.
   EXPECT_EQ(total, 333u);
}

TEST(TimeManager, WithoutACounterItCountsTicks)
{
   TimeManager manager(nullptr, 0);
   EXPECT_FALSE(manager.usesCounter());
   EXPECT_LT(manager.getElapsed(), 1000u);
}

namespace
{
   std::vector<U32> posted;
   U32 intervalZero() { return 0; }
   void record(U32 elapsed) { posted.push_back(elapsed); }
   const TimeManager::EventSink testSink = { intervalZero, record };
}

TEST(TimeManager, ProcessPostsThroughTheSink)
{
   TimeManager::setEventSink(&testSink);
   TimeManager::process();
   U32 sum = 0;
   // The loop ends once 3 ms have been posted, or after 200 sleeps of at least 0.2 ms each, so it
   // cannot hang.
   for (int i = 0; i < 200 && sum < 3; i++)
   {
      struct timespec wait = { 0, 200000 };
      nanosleep(&wait, nullptr);
      TimeManager::process();
      sum = 0;
      for (U32 value : posted)
         sum += value;
   }
   // The sink pointer is static and would otherwise keep feeding record() during later tests.
   TimeManager::setEventSink(nullptr);
   EXPECT_GE(sum, 3u);
   for (U32 value : posted)
      EXPECT_GT(value, 0u);
}
