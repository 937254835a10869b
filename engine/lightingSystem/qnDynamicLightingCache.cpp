#include "lightingSystem/qnDynamicLightingCache.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace
{
   struct PairKey
   {
      const SceneObject *object;
      const qnLightRecord *light;
      bool operator==(const PairKey &other) const { return object == other.object && light == other.light; }
   };

   struct PairHash
   {
      size_t operator()(const PairKey &key) const
      {
         // Both addresses whole, mixed so that neighbours spread.
         const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(key.object));
         const uint64_t b = uint64_t(reinterpret_cast<uintptr_t>(key.light));
         uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
         h ^= h >> 29;
         return size_t(h * 0xBF58476D1CE4E5B9ull);
      }
   };

   template <class T>
   struct AddressHash
   {
      size_t operator()(const T *p) const { return size_t(uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull >> 7); }
   };

   // The entries by pair, and for each object and each light the other
   // halves of its pairs, so that either side's entries go at once.
   struct Tables
   {
      std::unordered_map<PairKey, qnDTSDynamicLightingCache::Entry, PairHash> entries;
      std::unordered_map<const SceneObject *, std::vector<const qnLightRecord *>, AddressHash<SceneObject>> lightsOf;
      std::unordered_map<const qnLightRecord *, std::vector<const SceneObject *>, AddressHash<qnLightRecord>> objectsOf;
   };

   // Made on first use and kept to the end, so that records destroyed at
   // exit (static ones among them) still find it.
   Tables *tables = nullptr;

   template <class T>
   void removeFrom(std::vector<T> &list, T value)
   {
      auto found = std::find(list.begin(), list.end(), value);
      if (found != list.end())
      {
         *found = list.back();
         list.pop_back();
      }
   }

   void objectDestroyed(SceneObject *object)
   {
      qnDTSDynamicLightingCache::forgetObject(object);
   }

   struct Registration
   {
      Registration() { SceneObject::addDestroyListener(objectDestroyed); }
   } registration;
}

qnDTSDynamicLightingCache::Entry &qnDTSDynamicLightingCache::getEntry(const SceneObject *object,
                                                                      const qnLightRecord *light)
{
   if (!tables)
      tables = new Tables;
   const PairKey key{object, light};
   auto found = tables->entries.find(key);
   if (found != tables->entries.end())
      return found->second;
   tables->lightsOf[object].push_back(light);
   tables->objectsOf[light].push_back(object);
   return tables->entries.emplace(key, Entry{false, 0, 0, 0.0f}).first->second;
}

void qnDTSDynamicLightingCache::forgetObject(const SceneObject *object)
{
   if (!tables)
      return;
   auto found = tables->lightsOf.find(object);
   if (found == tables->lightsOf.end())
      return;
   for (const qnLightRecord *light : found->second)
   {
      tables->entries.erase(PairKey{object, light});
      auto objects = tables->objectsOf.find(light);
      removeFrom(objects->second, object);
      if (objects->second.empty())
         tables->objectsOf.erase(objects);
   }
   tables->lightsOf.erase(found);
}

void qnDTSDynamicLightingCache::forgetLight(const qnLightRecord *light)
{
   if (!tables)
      return;
   auto found = tables->objectsOf.find(light);
   if (found == tables->objectsOf.end())
      return;
   for (const SceneObject *object : found->second)
   {
      tables->entries.erase(PairKey{object, light});
      auto lights = tables->lightsOf.find(object);
      removeFrom(lights->second, light);
      if (lights->second.empty())
         tables->lightsOf.erase(lights);
   }
   tables->objectsOf.erase(found);
}

U32 qnDTSDynamicLightingCache::getEntryCount()
{
   return tables ? U32(tables->entries.size()) : 0;
}
