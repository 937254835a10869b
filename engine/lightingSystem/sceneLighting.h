// Scene lighting: the run that computes the light maps of interiors and
// terrain. So far the light-map computation and its cache do not exist: a
// run finds nothing to light and ends as soon as it starts, calling its
// completion callback. Views read the in-progress state to draw nothing
// while a run is active.
//
// Invariants a caller must know:
// - A run needs the client's game connection to its server; without one
//   startLighting prints "SceneLighting:: no GameConnection" and fails.
// - A run that ends at once (nothing to light, or the cache loaded)
//   returns false from startLighting after its callback ran.
#pragma once
#include "platform/types.h"

class SceneLighting
{
public:
   /// Mode bits of startLighting.
   enum
   {
      ForceAlways = 1,     ///< compute without the cache, writable or not
      ForceWritable = 2,   ///< compute without the cache; the cache must be writable
      LoadOnly = 4,        ///< only load the cache
   };

   /// Starts lighting the mission; callback names a script function run
   /// (without arguments) when the run ends, or is null. True while the
   /// run goes on in the background.
   static bool startLighting(const char *callback, U32 mode);

   static bool isLighting() { return smLighting; }
   /// True from the start of a lighting run to its end.
   static bool smLighting;

private:
   /// The end of a run: the callback, when one is named.
   static void completed(const char *callback);
};
