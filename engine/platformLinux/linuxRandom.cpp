// The platform's random number: a generator of its own, apart from the
// script's shared one, seeded from the clock and the process id at its first
// use, and again in a child process after fork, so no two runs (nor a
// parent and its child) draw the same numbers.
#include "math/mathRandom.h"
#include "platform/platformProcess.h"

#include <cmath>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace
{
   MRandomLCG generator(1);
   bool seeded = false;

   void seedFromClockAndProcess()
   {
      timespec now = {};
      clock_gettime(CLOCK_REALTIME, &now);
      const unsigned long long mixed = (unsigned long long)now.tv_sec * 1000003ull ^
                                       (unsigned long long)now.tv_nsec * 2654435761ull ^
                                       (unsigned long long)getpid() * 40503ull;
      // The generator's seeds run from 1 to 2^31 - 2.
      generator.reseed(S32(1 + mixed % 0x7FFFFFFEull));
      seeded = true;
   }
}

namespace Platform
{

F32 getRandom()
{
   if (!seeded)
   {
      static const bool forkHandled = pthread_atfork(nullptr, nullptr, [] { seeded = false; }) == 0;
      (void)forkHandled;
      seedFromClockAndProcess();
   }
   // The top values times 2^-31 round to 1 as F32: they give the largest
   // F32 below it, so the range stays [0, 1).
   const F32 value = F32(F64(generator.nextInt()) * (1.0 / 2147483648.0));
   return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

}
