// TimeManager: turns the passing of real time into time events, once per
// main-loop pass.
//
// Elapsed time is measured with a high-resolution counter; the fraction of a
// millisecond left over by each event is carried into the next, so the sum of
// all elapsed values follows real time exactly. While the elapsed time is not
// more than the process interval nothing is posted and the time accumulates.
//
// process() uses the process-wide manager and reaches the game through the
// sink that the game interface installs (the interval from
// "pref::timeManagerProcessInterval" and the poster of TimeEvents).
#pragma once
#include "platform/types.h"

class TimeManager
{
public:
   // A counter reading and its frequency in counts per second; false when
   // the counter cannot be read (the manager then counts whole milliseconds
   // of Platform::getRealMilliseconds).
   typedef bool (*CounterRead)(U64 *value);

   struct EventSink
   {
      U32  (*processInterval)();
      void (*postTimeEvent)(U32 elapsedMilliseconds);
   };

   TimeManager();
   TimeManager(CounterRead counter, U64 frequency);

   // Whole milliseconds since the last committed pass.
   U32 getElapsed();
   // One pass: true, with the elapsed milliseconds, when an event is due;
   // the pass is then committed.
   bool step(U32 interval, U32 *elapsed);

   bool usesCounter() const { return mUseCounter; }

   static void setEventSink(const EventSink *sink);
   static void process();

private:
   void commit();

   CounterRead mCounter;
   U64 mFrequency;
   bool mUseCounter;
   U32 mLastTick;
   U32 mCurrentTick;
   U64 mLastCount;
   U64 mCurrentCount;
   F64 mCommittedFraction;
   F64 mPendingFraction;
};
