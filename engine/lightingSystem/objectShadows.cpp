#include "lightingSystem/objectShadows.h"

namespace
{
   U32 lastPurge = 0;
}

void ObjectShadows::upkeep(U32 realMs)
{
   if (realMs - lastPurge < UpkeepIntervalMs)
      return;
   lastPurge = realMs;
   // No shadow is cached yet; cached shadows older than UnusedLifetimeMs
   // would be freed here.
}

U32 ObjectShadows::getLastPurgeTime()
{
   return lastPurge;
}
