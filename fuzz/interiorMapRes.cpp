// Fuzzes the ".map" reader: a whole text held in memory parsed through the
// resource loader, every brush built from its planes. A resource that loads
// is walked: each brush's faces, texture planes and materials, and each
// entity's properties.
#include "fuzzConsole.h"

#include "collision/convexBrush.h"
#include "core/memStream.h"
#include "interior/interiorMapRes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   // Brushes build in cubic time of their planes: keep a case quick.
   if (size > 16384)
      return 0;
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   InteriorMapResource *map = static_cast<InteriorMapResource *>(constructInteriorMapResource(stream));
   if (!map)
      return 0;
   U32 sum = map->worldspawn ? 1 : 0;
   for (const InteriorMapResource::Entity *entity : map->entities)
   {
      sum += entity->classname[0];
      for (const InteriorMapResource::Property &property : entity->properties)
         sum += property.key[0] + property.value[0];
   }
   for (const ConvexBrush *brush : map->brushes)
   {
      sum += U32(brush->type + brush->status);
      for (U32 i = 0; i < brush->faceTextures.size(); i++)
         sum += std::isfinite(brush->faceTextures[i].planeS[0]) ? 1 : 0;
      for (const auto &polygon : brush->faces.polygons)
         if (polygon.material < map->materials.size())
            sum += map->materials[polygon.material][0];
   }
   volatile U32 keep = sum;
   (void)keep;
   delete map;
   return 0;
}
