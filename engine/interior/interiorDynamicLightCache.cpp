/*
 * Holds one process-wide ordered map from (instance, light) address pairs to lists of lit
 * surfaces, and decides when a list has gone stale. lookup returns the pair's entry by reference
 * and empties it when the interior pointer or the CRC of the light's contents differs; filling the
 * list and setting valid is left to the caller. The forget functions erase entries, and the one
 * for lights also runs from a destroy listener that the first lookup registers.
 */
#include "interior/interiorDynamicLightCache.h"

#include "core/crc.h"
#include "lightingSystem/qnLightRecord.h"

#include <cstring>
#include <map>
#include <utility>

namespace
{
   typedef std::pair<const InteriorInstance *, const qnLightRecord *> Key;
   typedef std::map<Key, qnInteriorDynamicLightingCache> Cache;

   Cache &cache()
   {
      // Never destroyed: light records held in statics outlive any static
      // map and still tell it when they go.
      static Cache *entries = new Cache;
      return *entries;
   }

   bool registered = false;

   void forgetDestroyedLight(const qnLightRecord *light) { InteriorDynamicLightCache::forgetLight(light); }

   template <typename T> void append(U8 *&out, const T &value)
   {
      std::memcpy(out, &value, sizeof(value));
      out += sizeof(value);
   }
}

U32 InteriorDynamicLightCache::lightContentsCrc(const qnLightRecord &light)
{
   // The eleven floats take 44 of the 64 bytes, and type, zones and flags share the other 20.
   // append does not check the room, so a new field must still fit.
   U8 buffer[64];
   U8 *out = buffer;
   append(out, light.type);
   for (F32 v : {light.position.x, light.position.y, light.position.z, light.direction.x, light.direction.y,
                 light.direction.z, light.colour.red, light.colour.green, light.colour.blue, light.colour.alpha,
                 light.radius})
      append(out, v);
   append(out, light.zone);
   append(out, light.secondZone);
   const U8 flags = U8((light.diffuseRestrictZone ? 1 : 0) | (light.lightsBackFaces ? 2 : 0));
   append(out, flags);
   return crc32OfBuffer(buffer, U32(out - buffer));
}

qnInteriorDynamicLightingCache &InteriorDynamicLightCache::lookup(const InteriorInstance *instance,
                                                                 const Interior *interior,
                                                                 const qnLightRecord *light)
{
   if (!registered)
   {
      registered = true;
      qnLightRecord::addDestroyListener(forgetDestroyedLight);
   }
   qnInteriorDynamicLightingCache &entry = cache()[Key(instance, light)];
   const U32 crc = lightContentsCrc(*light);
   if (entry.interior != interior || entry.lightCrc != crc)
   {
      entry.valid = false;
      entry.interior = interior;
      entry.lightCrc = crc;
      entry.surfaces.clear();
   }
   return entry;
}

void InteriorDynamicLightCache::forgetInstance(const InteriorInstance *instance)
{
   Cache &entries = cache();
   // Keys sort by instance first, so one instance's entries lie side by side.
   auto it = entries.lower_bound(Key(instance, nullptr));
   while (it != entries.end() && it->first.first == instance)
      it = entries.erase(it);
}

void InteriorDynamicLightCache::forgetLight(const qnLightRecord *light)
{
   // The light is the second half of the key, so its entries are scattered and the whole map is
   // walked.
   Cache &entries = cache();
   for (auto it = entries.begin(); it != entries.end();)
      it = it->first.second == light ? entries.erase(it) : std::next(it);
}

U32 InteriorDynamicLightCache::getEntryCount()
{
   return U32(cache().size());
}
