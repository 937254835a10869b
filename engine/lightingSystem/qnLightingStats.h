// The lighting statistics of one scene-lighting run: eighteen counters,
// zeroed together at the start of a run and printed at its end. The time
// counters accumulate milliseconds through Timer.
#pragma once
#include "platform/types.h"

struct qnLightingStats
{
   U32 interiorLexelCount;
   U32 interiorLexelTime;
   U32 interiorLexelDiffuseCount;
   U32 interiorObjectCount;
   U32 interiorObjectIncludedCount;
   U32 interiorObjectIlluminationCount;
   U32 interiorSurfaceIncludedCount;
   U32 interiorSurfaceIlluminationCount;
   U32 interiorSurfaceIlluminatedCount;
   U32 interiorSurfaceSmoothedCount;
   U32 interiorSurfaceSmoothedLexelCount;
   U32 interiorSurfaceSetupCount;
   U32 interiorSurfaceSetupTime;
   U32 interiorSurfaceMergeCount;
   U32 interiorSurfaceMergeTime;
   U32 staticMeshSurfaceOccluderCount;
   U32 terrainLexelCount;
   U32 terrainLexelTime;

   /// All counters to 0.
   void reset();
   /// An empty line, the title and twenty lines on the console.
   void print() const;

   /// Adds the real milliseconds of its life to a time counter.
   class Timer
   {
   public:
      explicit Timer(U32 &counter);
      ~Timer();

   private:
      U32 &mCounter;
      U32 mStart;
   };
};

/// The statistics that scene lighting fills.
extern qnLightingStats gLightingStats;
