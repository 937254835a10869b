// Fuzzes the lighting cache reader over whole files: the first byte picks
// the run's settings (bit 0 vertex lighting, bit 1 light maps as ".dbm"),
// the rest is the file. Whatever the bytes, a file that reads holds only
// chunks of the three kinds, mission first, and an interior chunk's alarm
// colours are as many as its normal colours.
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "lightingSystem/persistInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   if (size < 1)
      return 0;
   PersistInfo info;
   info.options.vertexLighting = (data[0] & 1) != 0;
   info.options.bitmapFiles = (data[0] & 2) != 0;
   MemStream stream(U32(size - 1), const_cast<uint8_t *>(data + 1), true, false);
   if (!info.read(stream))
      return 0;
   check(!info.chunks.empty() && info.chunks[0]->chunkType == PersistInfo::PersistChunk::MissionChunkType);
   for (size_t i = 1; i < info.chunks.size(); i++)
   {
      const PersistInfo::PersistChunk *chunk = info.chunks[i];
      if (chunk->chunkType == PersistInfo::PersistChunk::TerrainChunkType)
      {
         check(static_cast<const PersistInfo::TerrainChunk *>(chunk)->lightmap.size() ==
               PersistInfo::TerrainTexelCount);
         continue;
      }
      check(chunk->chunkType == PersistInfo::PersistChunk::InteriorChunkType);
      const auto *interior = static_cast<const PersistInfo::InteriorChunk *>(chunk);
      size_t total = 0;
      for (U32 count : interior->vertexColorCounts)
         total += count;
      check(interior->vertexColorsNormal.size() == total);
      check(!interior->hasAlarmColors || interior->vertexColorsAlarm.size() == total);
      check(interior->lightmaps.size() <= size);
   }
   return 0;
}
