// The surfaces a dynamic light touches in one placed building, cached per
// (instance, light) pair so that the box search runs only when the light
// changed.
//
// An entry is keyed on the exact pair of addresses and lives until the
// instance or the light record goes (or the instance moves); then every
// entry naming it is dropped, so an object later built at the same address
// never finds a stale list. An entry found for another interior, or for a
// light whose contents changed, starts again empty and not valid.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class Interior;
class InteriorInstance;
struct qnLightRecord;

struct qnInteriorDynamicLightingCache
{
   bool valid = false;
   U32 changeStamp = 0;            // the light's change count when computed
   const Interior *interior = nullptr;
   U32 lightCrc = 0;               // lightContentsCrc when computed
   Vector<U16> surfaces;           // lit surface indices
};

namespace InteriorDynamicLightCache
{
   // The pair's entry, made (not valid) when there is none and reset when
   // the interior or the light's contents differ from what it was made for.
   qnInteriorDynamicLightingCache &lookup(const InteriorInstance *instance, const Interior *interior,
                                          const qnLightRecord *light);
   // Drop every entry of the instance / of the light.
   void forgetInstance(const InteriorInstance *instance);
   void forgetLight(const qnLightRecord *light);
   U32 getEntryCount();
   // CRC-32 of what places a light: kind, position, direction, colour,
   // radius, zone restriction and zones, back-face flag.
   U32 lightContentsCrc(const qnLightRecord &light);
}
