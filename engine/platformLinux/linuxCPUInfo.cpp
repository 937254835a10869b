// The host side of processor identification: the identification instruction
// through the compiler's intrinsic, and the clock's speed as the kernel gives
// it, or else the cycle counter timed against the monotonic clock.
//
// The counter is timed for a few milliseconds, not a second, so that a start
// of the engine on a kernel that says nothing stays quick; the figure is
// scaled to cycles per second.
#include "platform/platformCPU.h"
#include "platformLinux/linuxCPUInfo.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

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

/// The first number of a small text file, or 0.
F64 fileNumber(const char *path)
{
   FILE *file = std::fopen(path, "r");
   if (!file)
      return 0;
   char text[64] = {};
   const size_t got = std::fread(text, 1, sizeof(text) - 1, file);
   std::fclose(file);
   text[got] = 0;
   const F64 value = std::strtod(text, nullptr);
   return value > 0 ? value : 0;
}

/// The one-second figure's rounding to MHz, of cycles per second.
U32 roundedMegahertz(F64 cyclesPerSecond)
{
   return U16(U32(cyclesPerSecond * 1001.0 / 1000.0 / 1000000.0 + 0.5));
}

} // namespace

F64 LinuxCPUInfo::cpuinfoMegahertz(const char *text)
{
   for (const char *line = text; line && *line;)
   {
      const char *end = std::strchr(line, '\n');
      if (std::strncmp(line, "cpu MHz", 7) == 0)
      {
         const char *colon = std::strchr(line, ':');
         if (!colon || (end && colon > end))
            return 0;
         char *after = nullptr;
         const F64 value = std::strtod(colon + 1, &after);
         return after != colon + 1 && value > 0 && value < 1e6 ? value : 0;
      }
      line = end ? end + 1 : nullptr;
   }
   return 0;
}

F64 LinuxCPUInfo::kernelMegahertz()
{
   // cpufreq gives kHz; the base frequency is the cycle counter's rate.
   for (const char *path : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                            "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"})
      if (const F64 kilohertz = fileNumber(path))
         return kilohertz / 1000.0;
   FILE *file = std::fopen("/proc/cpuinfo", "r");
   if (!file)
      return 0;
   // The first processor's lines come first; its "cpu MHz" lies well within
   // the first few kilobytes.
   static char text[16384];
   const size_t got = std::fread(text, 1, sizeof(text) - 1, file);
   std::fclose(file);
   text[got] = 0;
   return cpuinfoMegahertz(text);
}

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
   if (const F64 megahertz = LinuxCPUInfo::kernelMegahertz())
      return roundedMegahertz(megahertz * 1000000.0);
#if CRELIX_HAS_CPUID
   const U64 t0 = monotonicNanoseconds();
   const U64 c0 = __rdtsc();
   U64 t1;
   do
      t1 = monotonicNanoseconds();
   while (t1 - t0 < TimingNanoseconds);
   const U64 c1 = __rdtsc();

   return roundedMegahertz(F64(c1 - c0) * 1e9 / F64(t1 - t0));
#else
   return 0;
#endif
}
