/*
 * Holds one shared set of lighting counters and writes it to the console. Lighting code can add to
 * the public fields of gLightingStats, or keep a Timer alive for the span whose milliseconds it
 * wants added. A reset has to precede the measured work, since counts otherwise carry over from
 * the last run; print leaves them as they are.
 */
#include "lightingSystem/qnLightingStats.h"
#include "console/console.h"
#include "platform/platformTime.h"

qnLightingStats gLightingStats;

// The struct declares no constructor, so the empty parentheses zero its counters, including a
// plain one added later.
void qnLightingStats::reset()
{
   *this = qnLightingStats();
}

namespace
{
   // Milliseconds per lexel, a count below 1 taken as 1.
   F32 perLexel(U32 total, U32 count)
   {
      // Both operands become F32 first: 5 ms over 20 lexels gives 0.25, not an integer 0. With no
      // lexels, 5 ms prints as 5.
      return F32(total) / F32(count < 1 ? 1 : count);
   }
}

void qnLightingStats::print() const
{
   Con::printNormal("%s", "");
   Con::printNormal("  Lumagrid lighting system stats:");
   // The casts match %d; a counter above 2147483647 would show as negative.
   Con::printNormal("    Interior Lexel Count:                   %d", S32(interiorLexelCount));
   Con::printNormal("    Interior Lexel Time (ms):               %f", perLexel(interiorLexelTime, interiorLexelCount));
   Con::printNormal("    Interior Lexel Time Total (ms):         %d", S32(interiorLexelTime));
   Con::printNormal("    Interior Lexel Diffuse Count:           %d", S32(interiorLexelDiffuseCount));
   Con::printNormal("    Interior Object Count:                  %d", S32(interiorObjectCount));
   Con::printNormal("    Interior Object Included Count:         %d", S32(interiorObjectIncludedCount));
   Con::printNormal("    Interior Object Illumination Count:     %d", S32(interiorObjectIlluminationCount));
   Con::printNormal("    Interior Surface Included Count:        %d", S32(interiorSurfaceIncludedCount));
   Con::printNormal("    Interior Surface Illumination Count:    %d", S32(interiorSurfaceIlluminationCount));
   Con::printNormal("    Interior Surface Illuminated Count:     %d", S32(interiorSurfaceIlluminatedCount));
   Con::printNormal("    Interior Surface Smoothed Count:        %d", S32(interiorSurfaceSmoothedCount));
   Con::printNormal("    Interior Surface Smoothed Lexel Count:  %d", S32(interiorSurfaceSmoothedLexelCount));
   Con::printNormal("    Interior Surface Setup Count:           %d", S32(interiorSurfaceSetupCount));
   Con::printNormal("    Interior Surface Setup Time Total (ms): %d", S32(interiorSurfaceSetupTime));
   Con::printNormal("    Interior Surface Merge Count:           %d", S32(interiorSurfaceMergeCount));
   Con::printNormal("    Interior Surface Merge Time Total (ms): %d", S32(interiorSurfaceMergeTime));
   Con::printNormal("    Static Mesh Surface Occluder Count:     %d", S32(staticMeshSurfaceOccluderCount));
   Con::printNormal("    Terrain Lexel Count:                    %d", S32(terrainLexelCount));
   Con::printNormal("    Terrain Lexel Time (ms):                %f", perLexel(terrainLexelTime, terrainLexelCount));
   Con::printNormal("    Terrain Lexel Time Total (ms):          %d", S32(terrainLexelTime));
}

// The counter is held by reference, so it must outlive the timer.
qnLightingStats::Timer::Timer(U32 &counter) : mCounter(counter), mStart(Platform::getRealMilliseconds())
{
}

qnLightingStats::Timer::~Timer()
{
   // Unsigned subtraction survives a wrap of the clock: from 4294967290 to 10 gives 16.
   mCounter += Platform::getRealMilliseconds() - mStart;
}
