// Cache chunks of any shape into the interior and terrain proxies' restore,
// as a damaged or foreign lighting cache would give them: wrong chunk kinds,
// count lists of any length and value, light-map indices past the lists,
// bitmaps of any size and format, colour lists that do not add up, terrain
// light maps of the wrong size, and a vertex-lighting preference that
// changed since the run began. A refused chunk must leave the object as it
// was; an accepted one must have matched it.
//
// Input: byte 0 bit 0 picks the terrain proxy, bit 1 the vertex-lighting
// snapshot, bit 2 the preference now, bits 3-4 the chunk kind (0 the
// proxy's own, 1 mission, 2 the other proxy's); byte 1 the interior's
// detail levels (1 or 2) and winding counts; then the chunk's fields,
// little-endian, read until the input ends (missing bytes are 0).
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "core/scratchArena.h"
#include "dgl/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "lightingSystem/interiorProxy.h"
#include "lightingSystem/terrainProxy.h"
#include "terrain/terrData.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

struct Reader
{
   const uint8_t *data;
   size_t size, at;

   U8 u8() { return at < size ? data[at++] : (at++, 0); }
   U32 u32()
   {
      U32 value = 0;
      for (U32 i = 0; i < 4; i++)
         value |= U32(u8()) << (8 * i);
      return value;
   }
   bool more() const { return at < size; }
};

PersistInfo::PersistChunk *makeChunk(U32 kind, bool terrainProxy)
{
   if (kind == 1)
      return new PersistInfo::MissionChunk;
   const bool terrain = kind == 2 ? !terrainProxy : terrainProxy;
   if (terrain)
      return new PersistInfo::TerrainChunk;
   return new PersistInfo::InteriorChunk;
}

void fillInterior(PersistInfo::InteriorChunk &chunk, Reader &in)
{
   for (U32 i = 0, n = in.u8() % 4; i < n; i++)
      chunk.lightmapCounts.push_back(in.u8() % 4);
   for (U32 i = 0, n = in.u8() % 6; i < n; i++)
      chunk.lightmapIndices.push_back(in.u8() % 4);
   for (U32 i = 0, n = in.u8() % 6; i < n; i++)
   {
      const U32 width = in.u8() % 6, height = in.u8() % 6;
      const U8 format = in.u8() % 3;
      GBitmap *bitmap = new GBitmap(width ? width : 1, height ? height : 1, false,
                                    format == 0 ? GBitmap::RGB : (format == 1 ? GBitmap::RGBA : GBitmap::Alpha));
      if (bitmap->getBits(0))
         std::memset(bitmap->getBits(0), in.u8(), bitmap->getByteSize());
      chunk.lightmaps.push_back(bitmap);
   }
   chunk.hasAlarmColors = in.u8() & 1;
   for (U32 i = 0, n = in.u8() % 4; i < n; i++)
      chunk.vertexColorCounts.push_back(in.u8() % 12);
   for (U32 i = 0, n = in.u8() % 24; i < n; i++)
      chunk.vertexColorsNormal.push_back(ColorI(in.u8(), in.u8(), in.u8(), 255));
   for (U32 i = 0, n = in.u8() % 24; i < n; i++)
      chunk.vertexColorsAlarm.push_back(ColorI(in.u8(), in.u8(), in.u8(), 255));
}

/// An interior of the given windings (no points: the restore needs none).
Interior *makeLevel(U32 windings)
{
   Interior *interior = new Interior;
   for (U32 i = 0; i < windings; i++)
      interior->windings.pushBack(0);
   return interior;
}

void fuzzInterior(Reader &in, U32 kind)
{
   const U8 shape = in.u8();
   InteriorInstance instance;
   const U32 levels = 1 + (shape & 1);
   for (U32 level = 0; level < levels; level++)
   {
      Vector<ColorI> *colours = new Vector<ColorI>;
      for (U32 i = 0; i < U32(shape >> (1 + 3 * level)) % 8; i++)
         colours->pushBack(ColorI(1, 2, 3, 4));
      instance.addDetailLevel(makeLevel(colours->size()), colours);
   }
   std::unique_ptr<PersistInfo::PersistChunk> chunk(makeChunk(kind, false));
   if (chunk->chunkType == PersistInfo::PersistChunk::InteriorChunkType)
      fillInterior(*static_cast<PersistInfo::InteriorChunk *>(chunk.get()), in);
   chunk->chunkCRC = in.u32();

   std::vector<std::vector<ColorI>> before;
   for (U32 level = 0; level < levels; level++)
   {
      const Vector<ColorI> *colours = instance.getDetailVertexColors(level);
      before.emplace_back(colours->begin(), colours->end());
   }
   SceneLighting::InteriorProxy proxy(&instance);
   const bool restored = proxy.setPersistInfo(chunk.get());
   if (!restored)
      for (U32 level = 0; level < levels; level++)
      {
         const Vector<ColorI> *colours = instance.getDetailVertexColors(level);
         check(colours->size() == before[level].size());
         for (U32 i = 0; i < colours->size(); i++)
            check((*colours)[i].red == before[level][i].red);
      }
   else
      check(chunk->chunkType == PersistInfo::PersistChunk::InteriorChunkType);
}

void fuzzTerrain(Reader &in, U32 kind)
{
   const U8 shape = in.u8();
   TerrainBlock block;
   if (!(shape & 1))
   {
      const bool right = !(shape & 2);
      block.setLightMap(new GBitmap(right ? 512 : 256, 512, false, right ? GBitmap::RGB5551 : GBitmap::RGB));
      std::memset(block.getLightMap()->getBits(0), 0x5A, block.getLightMap()->getByteSize());
   }
   std::unique_ptr<PersistInfo::PersistChunk> chunk(makeChunk(kind, true));
   if (chunk->chunkType == PersistInfo::PersistChunk::TerrainChunkType)
   {
      auto *terrain = static_cast<PersistInfo::TerrainChunk *>(chunk.get());
      const U32 sizes[4] = {0, PersistInfo::TerrainTexelCount, PersistInfo::TerrainTexelCount - 1, 7};
      terrain->lightmap.assign(sizes[(shape >> 2) & 3], U16(in.u32()));
   }
   SceneLighting::TerrainProxy proxy(&block);
   const bool restored = proxy.setPersistInfo(chunk.get());
   const GBitmap *bitmap = block.getLightMap();
   if (!restored)
   {
      if (bitmap)
         check(bitmap->getBits(0)[0] == 0x5A && bitmap->getBits(0)[bitmap->getByteSize() - 1] == 0x5A);
      return;
   }
   check(chunk->chunkType == PersistInfo::PersistChunk::TerrainChunkType && bitmap);
   check(static_cast<PersistInfo::TerrainChunk *>(chunk.get())->lightmap.size() == PersistInfo::TerrainTexelCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   if (size < 1)
      return 0;
   Reader in{data, size, 1};
   const U8 header = data[0];
   Con::setVariableBool("$pref::Interior::VertexLighting", (header & 2) != 0);
   {
      SceneLighting snapshot; // takes the preference as the run's snapshot
   }
   Con::setVariableBool("$pref::Interior::VertexLighting", (header & 4) != 0);
   const U32 kind = (header >> 3) % 3;
   if (header & 1)
      fuzzTerrain(in, kind);
   else
      fuzzInterior(in, kind);
   return 0;
}
