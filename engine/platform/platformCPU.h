// Processor identification: vendor, family and model, the instruction-set
// extensions the math routine table and the mip routines may use, and an
// estimate of the clock speed.
//
// processorInfo is filled once by processorInit at start-up, before the math
// library is installed, and only read afterwards. Its name is interned, so
// readers may keep the pointer.
#pragma once
#include "platform/types.h"

// The property bits are also the math installer's extension flags.
enum ProcessorProperty
{
   ProcessorPropertyC = 1,
   ProcessorPropertyFPU = 2,
   ProcessorPropertyMMX = 4,
   ProcessorProperty3DNow = 8,
   ProcessorPropertySSE = 16,
   ProcessorPropertyCycleCounter = 32,
};

enum ProcessorType
{
   ProcessorUnknown = 0,
   ProcessorIntelUnknown = 1,
   ProcessorIntel486 = 2,
   ProcessorIntelPentium = 3,
   ProcessorIntelPentiumMMX = 4,
   ProcessorIntelPentiumPro = 5,
   ProcessorIntelPentiumII = 6,
   ProcessorIntelCeleron = 7,
   ProcessorIntelPentiumIII = 8,
   ProcessorIntelPentium4 = 9,
   ProcessorAMDK6 = 10,
   ProcessorAMDK6_2 = 11,
   ProcessorAMDK6_3 = 12,
   ProcessorAMDK5 = 12,
   ProcessorAMDAthlon = 13,
   ProcessorAMDUnknown = 14,
   ProcessorCyrix6x86 = 15,
   ProcessorCyrixMediaGX = 16,
   ProcessorCyrix6x86MX = 17,
   ProcessorCyrixGXm = 18,
   ProcessorCyrixUnknown = 19,
};

struct ProcessorInfo
{
   S32 type;
   const char *name;
   U32 mhz;         // rounded; 200 when it cannot be measured
   U32 properties;  // ProcessorProperty bits
};

extern ProcessorInfo processorInfo;

// Identifies, measures, reports to the console and installs the mip routines.
void processorInit();

// The caller zeroes all three first; they stay zero when the processor has
// no identification instruction.
void processorQueryCpuid(char vendor[13], U32 &signature, U32 &features);

// Type, name and property flags from what processorQueryCpuid returned.
void processorIdentify(ProcessorInfo &info, const char *vendor, U32 signature, U32 features);

// The measured clock in MHz (the cycle counter's rate, taken over a few
// milliseconds), or 0 when there is no cycle counter to time.
U32 processorMeasureSpeed();

// Snaps a timed figure to the nearer of the 33 and 50 MHz grids (666 becomes 667).
U32 processorRoundSpeed(U32 timed);

// Stores the speed and prints its report lines for a timed figure (0: unknown).
void processorReportSpeed(ProcessorInfo &info, U32 timed);
