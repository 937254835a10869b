// The kernel's word on the processor's clock, so that start-up need not
// time the cycle counter.
#pragma once
#include "platform/types.h"

namespace LinuxCPUInfo
{
   /// The first "cpu MHz" figure of /proc/cpuinfo text; 0 when there is
   /// none or it is no positive number.
   F64 cpuinfoMegahertz(const char *text);
   /// The clock in MHz from the kernel: the cpufreq base or highest
   /// frequency of processor 0, else /proc/cpuinfo; 0 when neither says.
   F64 kernelMegahertz();
}
