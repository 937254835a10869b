#include "lightingSystem/qnDynamicLightingCache.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace
{
   template <class T>
   struct AddressHash
   {
      size_t operator()(const T *p) const
      {
         return size_t(uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull >> 7);
      }
   };

   struct Slot
   {
      const qnLightRecord *light;
      qnDTSDynamicLightingCache::Entry entry;
   };

   // Each object's entries in a short list of its own, and for each light
   // the objects that hold an entry of it, so that either side's entries go
   // at once. Scoring asks for one object's lights in a row: the last
   // object's list is kept at hand.
   struct Tables
   {
      std::unordered_map<const SceneObject *, std::vector<Slot>, AddressHash<SceneObject>> byObject;
      std::unordered_map<const qnLightRecord *, std::vector<const SceneObject *>, AddressHash<qnLightRecord>> objectsOf;
      const SceneObject *lastObject = nullptr;
      std::vector<Slot> *lastSlots = nullptr;
      // Where in the last object's list to look first: the lights come in
      // the same order for every object, so the next entry is the usual
      // answer.
      size_t nextSlot = 0;
      U32 entryCount = 0;
   };

   // Made on first use and kept to the end, so that records destroyed at
   // exit (static ones among them) still find it.
   Tables *tables = nullptr;

   template <class T, class Match>
   void removeFirst(std::vector<T> &list, Match match)
   {
      auto found = std::find_if(list.begin(), list.end(), match);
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
   if (object != tables->lastObject || !tables->lastSlots)
   {
      tables->lastSlots = &tables->byObject[object];
      tables->lastObject = object;
      tables->nextSlot = 0;
   }
   std::vector<Slot> &slots = *tables->lastSlots;
   const size_t count = slots.size();
   size_t i = tables->nextSlot < count ? tables->nextSlot : 0;
   for (size_t looked = 0; looked < count; looked++)
   {
      if (slots[i].light == light)
      {
         tables->nextSlot = i + 1;
         return slots[i].entry;
      }
      if (++i == count)
         i = 0;
   }
   tables->nextSlot = count + 1;
   slots.push_back(Slot{light, Entry{false, 0, 0, 0.0f}});
   tables->objectsOf[light].push_back(object);
   tables->entryCount++;
   return slots.back().entry;
}

void qnDTSDynamicLightingCache::forgetObject(const SceneObject *object)
{
   if (!tables)
      return;
   auto found = tables->byObject.find(object);
   if (found == tables->byObject.end())
      return;
   for (const Slot &slot : found->second)
   {
      auto objects = tables->objectsOf.find(slot.light);
      removeFirst(objects->second, [object](const SceneObject *o) { return o == object; });
      if (objects->second.empty())
         tables->objectsOf.erase(objects);
   }
   tables->entryCount -= U32(found->second.size());
   if (tables->lastObject == object)
   {
      tables->lastObject = nullptr;
      tables->lastSlots = nullptr;
   }
   tables->byObject.erase(found);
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
      auto slots = tables->byObject.find(object);
      removeFirst(slots->second, [light](const Slot &s) { return s.light == light; });
      tables->entryCount--;
      if (slots->second.empty())
      {
         if (tables->lastObject == object)
         {
            tables->lastObject = nullptr;
            tables->lastSlots = nullptr;
         }
         tables->byObject.erase(slots);
      }
   }
   tables->objectsOf.erase(found);
}

U32 qnDTSDynamicLightingCache::getEntryCount()
{
   return tables ? tables->entryCount : 0;
}
