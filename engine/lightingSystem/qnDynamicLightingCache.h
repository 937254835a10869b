// qnDTSDynamicLightingCache: how much of a static light reaches a shape,
// cached per (object, light) pair so that occlusion rays are cast only when
// one of the two has moved.
//
// An entry is keyed on the exact pair of addresses and lives until the
// object or the light record is destroyed; then every entry naming it goes,
// so an object or record later built at the same address never finds a
// stale visibility. A new entry is all zero (not valid).
#pragma once
#include "platform/types.h"

class SceneObject;
struct qnLightRecord;

class qnDTSDynamicLightingCache
{
public:
   struct Entry
   {
      bool valid;
      U32 objectChangeCount;
      U32 lightChangeCount;
      F32 visibility;
   };

   /// The entry of the pair, made (zeroed) when there is none.
   static Entry &getEntry(const SceneObject *object, const qnLightRecord *light);
   /// Drop every entry of the object / of the light.
   static void forgetObject(const SceneObject *object);
   static void forgetLight(const qnLightRecord *light);
   /// Entries held now.
   static U32 getEntryCount();
};
