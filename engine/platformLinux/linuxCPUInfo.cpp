// The host side of processor identification: the identification instruction
// through the compiler's intrinsic, and the cycle counter timed against the
// monotonic clock.
//
// The clock is timed for a few milliseconds, not a second, so that every
// start of the engine stays quick; the figure is scaled to cycles per second.
#include "platform/platformCPU.h"
#include <cstring>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define CRELIX_HAS_CPUID 1
#endif

namespace
{

const U64 TimingNanoseconds = 4000000;

U64 monotonicNanoseconds()
{
   timespec now;
   clock_gettime(CLOCK_MONOTONIC, &now);
   return U64(now.tv_sec) * 1000000000ull + U64(now.tv_nsec);
}

} // namespace

void processorQueryCpuid(char vendor[13], U32 &signature, U32 &features)
{
#if CRELIX_HAS_CPUID
   unsigned int eax, ebx, ecx, edx;
   // __get_cpuid_max makes the flags-register test where the instruction
   // might be missing and returns 0 then.
   if (__get_cpuid_max(0, nullptr) == 0)
      return;
   __cpuid(0, eax, ebx, ecx, edx);
   std::memcpy(vendor, &ebx, 4);
   std::memcpy(vendor + 4, &edx, 4);
   std::memcpy(vendor + 8, &ecx, 4);
   vendor[12] = 0;

   if (eax >= 1)
   {
      __cpuid(1, eax, ebx, ecx, edx);
      signature = eax & 0xFF0;
      features = edx;
   }

   __cpuid(0x80000000, eax, ebx, ecx, edx);
   if (eax > 0x80000000)
   {
      __cpuid(0x80000001, eax, ebx, ecx, edx);
      features |= edx & 0x80000000u;
   }
#else
   (void)vendor;
   (void)signature;
   (void)features;
#endif
}

U32 processorMeasureSpeed()
{
#if CRELIX_HAS_CPUID
   const U64 t0 = monotonicNanoseconds();
   const U64 c0 = __rdtsc();
   U64 t1;
   do
      t1 = monotonicNanoseconds();
   while (t1 - t0 < TimingNanoseconds);
   const U64 c1 = __rdtsc();

   // Cycles per second, then the one-second figure's rounding to MHz.
   const F64 cyclesPerSecond = F64(c1 - c0) * 1e9 / F64(t1 - t0);
   return U16(U32(cyclesPerSecond * 1001.0 / 1000.0 / 1000000.0 + 0.5));
#else
   return 0;
#endif
}
