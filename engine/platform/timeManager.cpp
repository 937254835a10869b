// The time manager's elapsed-time accounting.
#include "platform/timeManager.h"
#include "platform/platformTime.h"

#include <cmath>

namespace
{
   const TimeManager::EventSink *eventSink = nullptr;
}

TimeManager::TimeManager()
   : TimeManager(Platform::readPerformanceCounter, Platform::getPerformanceFrequency())
{
}

TimeManager::TimeManager(CounterRead counter, U64 frequency)
   : mCounter(counter), mFrequency(frequency), mUseCounter(false), mLastTick(0), mCurrentTick(0),
     mLastCount(0), mCurrentCount(0), mCommittedFraction(0), mPendingFraction(0)
{
   // The process is not bound to one processor here. Such a binding only
   // keeps readings of a counter that differs between processors comparable;
   // Platform::readPerformanceCounter reads CLOCK_MONOTONIC, which is the same
   // on every processor, and a binding would put every thread (and every test
   // run in parallel) on a single core.
   U64 reading = 0;
   if (mCounter && mFrequency && mCounter(&reading))
   {
      mUseCounter = true;
      mLastCount = reading;
      mCurrentCount = reading;
   }
   else
   {
      mLastTick = Platform::getRealMilliseconds();
      mCurrentTick = mLastTick;
   }
}

U32 TimeManager::getElapsed()
{
   if (mUseCounter)
   {
      U64 reading = mLastCount;
      mCounter(&reading);
      mCurrentCount = reading;
      F64 exact = F64(mCurrentCount - mLastCount) * 1000.0 / F64(mFrequency) + mCommittedFraction;
      U32 whole = U32(std::floor(F32(exact)));
      // Single precision may round up past the exact value; never go over it.
      if (F64(whole) > exact)
         whole--;
      mPendingFraction = exact - F64(whole);
      return whole;
   }
   mCurrentTick = Platform::getRealMilliseconds();
   return mCurrentTick - mLastTick;
}

void TimeManager::commit()
{
   mLastTick = mCurrentTick;
   mLastCount = mCurrentCount;
   mCommittedFraction = mPendingFraction;
}

bool TimeManager::step(U32 interval, U32 *elapsed)
{
   U32 passed = getElapsed();
   if (passed <= interval)
      return false;
   commit();
   if (elapsed)
      *elapsed = passed;
   return true;
}

void TimeManager::setEventSink(const EventSink *sink)
{
   eventSink = sink;
}

void TimeManager::process()
{
   static TimeManager manager;
   U32 interval = eventSink && eventSink->processInterval ? eventSink->processInterval() : 0;
   U32 elapsed = 0;
   if (manager.step(interval, &elapsed) && eventSink && eventSink->postTimeEvent)
      eventSink->postTimeEvent(elapsed);
}
