// Object shadows: the cache of shadow textures of moving objects. Its upkeep
// runs once per time event and, at most every 2000 ms of real time, frees the
// shadows that were not used for 6000 ms.
#pragma once
#include "platform/types.h"

class ObjectShadows
{
public:
   static const U32 UpkeepIntervalMs = 2000;
   static const U32 UnusedLifetimeMs = 6000;

   /// Once per time event, with the current real time.
   static void upkeep(U32 realMs);
   /// The real time of the last pass that freed shadows.
   static U32 getLastPurgeTime();
};
