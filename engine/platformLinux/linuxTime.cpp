// Clocks over clock_gettime. CLOCK_MONOTONIC is the same on every processor,
// so the process needs no binding to one processor for its clocks to agree.
#include "platform/platformTime.h"

#include <cerrno>
#include <ctime>

namespace
{
   // Moves only through advanceTime, independent of the real clocks.
   U32 virtualMilliseconds = 0;

   U64 monotonicNanoseconds()
   {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      return U64(now.tv_sec) * 1000000000ull + U64(now.tv_nsec);
   }
}

void Platform::sleep(U32 milliseconds)
{
   struct timespec wait;
   // tv_nsec must stay below one second: 2500 ms becomes 2 s and 500000000 ns.
   wait.tv_sec = time_t(milliseconds / 1000);
   wait.tv_nsec = long(milliseconds % 1000) * 1000000L;
   // An interrupted nanosleep writes the time left back into wait, so the loop sleeps only the
   // rest, not the whole time again.
   while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
   {
   }
}

U32 Platform::getRealMilliseconds()
{
   // The cut to 32 bits wraps to 0 after about 49.7 days; unsigned differences of two readings
   // stay right across one wrap.
   return U32(monotonicNanoseconds() / 1000000ull);
}

U32 Platform::getVirtualMilliseconds()
{
   return virtualMilliseconds;
}

void Platform::advanceTime(U32 milliseconds)
{
   virtualMilliseconds += milliseconds;
}

U32 Platform::getTime()
{
   return U32(U64(std::time(nullptr)));
}

void Platform::getLocalTime(LocalTime &localTime)
{
   std::time_t now = std::time(nullptr);
   struct tm parts;
   localtime_r(&now, &parts);
   // The fields keep struct tm's counting: months from 0 and years from 1900, so January 2024 is
   // month 0, year 124.
   localTime.sec = U8(parts.tm_sec);
   localTime.min = U8(parts.tm_min);
   localTime.hour = U8(parts.tm_hour);
   localTime.month = U8(parts.tm_mon);
   localTime.monthday = U8(parts.tm_mday);
   localTime.weekday = U8(parts.tm_wday);
   localTime.year = U16(parts.tm_year);
   localTime.yearday = U16(parts.tm_yday);
   localTime.isdst = parts.tm_isdst > 0;
}

bool Platform::readPerformanceCounter(U64 *value)
{
   *value = monotonicNanoseconds();
   return true;
}

U64 Platform::getPerformanceFrequency()
{
   return 1000000000ull;
}
