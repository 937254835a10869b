// Light maps and hit points into the terrain's ambient sampler, as a
// damaged mission or a far-off ray would give them.
//
// Input: square size (S32), light map width and height (one byte each,
// 0 for none, at most 255), hit x and y (F32, nan and inf included), all
// little-endian, then the map's RGB pixels (missing ones stay 0).
#include "fuzzConsole.h"
#include "collision/collision.h"
#include "dgl/gBitmap.h"
#include "terrain/terrData.h"

#include <cstring>

namespace
{

U32 readU32(const uint8_t *data)
{
   return U32(data[0]) | U32(data[1]) << 8 | U32(data[2]) << 16 | U32(data[3]) << 24;
}

F32 readF32(const uint8_t *data)
{
   U32 bits = readU32(data);
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (size < 14)
      return 0;
   TerrainBlock terrain;
   terrain.setSquareSize((S32)readU32(data));
   const U32 width = data[4];
   const U32 height = data[5];
   if (width && height)
   {
      GBitmap *map = new GBitmap(width, height);
      size_t at = 14;
      for (U32 y = 0; y < height && at + 3 <= size; y++)
         for (U32 x = 0; x < width && at + 3 <= size; x++, at += 3)
            map->setColor(x, y, ColorI(data[at], data[at + 1], data[at + 2]));
      terrain.setLightMap(map);
   }
   RayHit hit;
   hit.point.set(readF32(data + 6), readF32(data + 10), 0.0f);
   ColorF colour(0.5f, 0.5f, 0.5f, 1.0f);
   (void)terrain.sampleAmbientLight(hit, colour);
   return 0;
}
