// Clocks: real time, the game's virtual clock and calendar time.
//
// getRealMilliseconds is a monotonic millisecond count (it wraps after about
// 49 days; differences of U32 values stay right across the wrap). The virtual
// clock starts at 0 and moves only through advanceTime, which the game's
// time processing calls.
#pragma once
#include "platform/types.h"

struct LocalTime
{
   U8   sec;
   U8   min;
   U8   hour;
   U8   month;      // 0-11
   U8   monthday;   // 1-31
   U8   weekday;    // 0 = Sunday
   U16  year;       // years since 1900
   U16  yearday;    // 0-365
   bool isdst;
};

namespace Platform
{
   void sleep(U32 milliseconds);
   U32  getRealMilliseconds();
   U32  getVirtualMilliseconds();
   void advanceTime(U32 milliseconds);
   // Seconds since 1970 (low 32 bits).
   U32  getTime();
   void getLocalTime(LocalTime &localTime);

   // The high-resolution counter behind the time manager.
   bool readPerformanceCounter(U64 *value);
   U64  getPerformanceFrequency();
}
