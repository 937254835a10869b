// Test helper: a small lighting cache in memory (a mission chunk, an
// interior chunk of three detail levels and a terrain chunk) and the
// streams that write and read one, shared by the cache tests.
#pragma once
#include "console/console.h"
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "lightingSystem/persistInfo.h"

#include <vector>

namespace persistSamples
{
   inline void start()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      if (!StringTable)
         StringTable::createGlobal();
      Con::init();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
   }

   inline GBitmap *patternBitmap(U32 width, U32 height, U8 seed)
   {
      GBitmap *bitmap = new GBitmap(width, height, false, GBitmap::RGB);
      for (U32 i = 0; i < width * height * 3; i++)
         bitmap->getBits(0)[i] = U8(seed + i * 37);
      return bitmap;
   }

   inline std::vector<U16> patternTexels()
   {
      std::vector<U16> texels(PersistInfo::TerrainTexelCount);
      for (U32 i = 0; i < texels.size(); i++)
         texels[i] = U16(((i / 512 % 32) << 11) | ((i % 512 / 16) << 6) | ((i % 7) << 1) | 1);
      return texels;
   }

   /// Mission CRC 17 ^ 0x1234; interior CRC 0xCAFE with levels of 1, 0 and 1
   /// stored light maps (indices 4 and 0), alarm colours (level 0 the same
   /// as its normal colours, level 1 empty, level 2 its own); terrain CRC
   /// 0xBEEF.
   inline void fillSample(PersistInfo &info)
   {
      auto *mission = new PersistInfo::MissionChunk;
      mission->chunkCRC = 17 ^ 0x1234;
      info.chunks.push_back(mission);

      auto *interior = new PersistInfo::InteriorChunk;
      interior->chunkCRC = 0xCAFE;
      interior->lightmapCounts = {1, 0, 1};
      interior->lightmapIndices = {4, 0};
      interior->lightmaps = {patternBitmap(4, 2, 1), patternBitmap(3, 3, 100)};
      interior->hasAlarmColors = true;
      interior->vertexColorCounts = {2, 0, 1};
      interior->vertexColorsNormal = {ColorI(1, 2, 3, 4), ColorI(5, 6, 7, 8), ColorI(200, 201, 202, 203)};
      interior->vertexColorsAlarm = {ColorI(1, 2, 3, 4), ColorI(5, 6, 7, 8), ColorI(9, 10, 11, 12)};
      info.chunks.push_back(interior);

      auto *terrain = new PersistInfo::TerrainChunk;
      terrain->chunkCRC = 0xBEEF;
      terrain->lightmap = patternTexels();
      info.chunks.push_back(terrain);
   }

   inline std::vector<U8> writeToBytes(const PersistInfo &info)
   {
      std::vector<U8> bytes(4 << 20);
      MemStream stream(U32(bytes.size()), bytes.data());
      if (!info.write(stream))
         return {};
      bytes.resize(stream.getPosition());
      return bytes;
   }

   inline bool readFromBytes(PersistInfo &info, std::vector<U8> bytes)
   {
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return info.read(stream);
   }
}
