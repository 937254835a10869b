// PersistInfo: the lighting cache file (".ml") that keeps the result of a
// scene-lighting run, so that the next load of the same mission with the
// same objects reads its lighting instead of computing it.
//
// The file is a version word and a list of chunks: one mission chunk first,
// then one interior or terrain chunk per lit object in the run's order. The
// layout is written out beside the reader in persistInfo.cpp.
//
// Invariants a caller must know:
// - read refuses a damaged or foreign file as a whole (false); chunks read
//   before the failure stay in the list and are deleted with it, and
//   nothing is applied to any object by reading.
// - Every count in the file is checked against the bytes left in its block
//   before anything is reserved for it.
// - How interior chunks read depends on two settings of the run (Options):
//   with vertex lighting the light maps are skipped; with a non-zero
//   profile quality light maps are stored as ".dbm" bitmaps, else as PNG.
#pragma once
#include "math/mathColor.h"
#include "platform/types.h"

#include <vector>

class GBitmap;
class Stream;

class PersistInfo
{
public:
   enum
   {
      Version = 17,
      TerrainSide = 512,
      TerrainTexelCount = TerrainSide * TerrainSide,
   };

   /// The run's settings that change how interior chunks are stored.
   struct Options
   {
      /// The run's vertex-lighting snapshot: light maps are not read.
      bool vertexLighting = false;
      /// Light maps as the engine's own bitmap files rather than PNG.
      bool bitmapFiles = false;
   };

   struct PersistChunk
   {
      enum Type
      {
         MissionChunkType = 0,
         InteriorChunkType = 1,
         TerrainChunkType = 2,
      };

      explicit PersistChunk(U32 type) : chunkType(type), chunkCRC(0) {}
      virtual ~PersistChunk() = default;
      /// The body after the type word.
      virtual bool read(Stream &stream, const Options &options);
      virtual bool write(Stream &stream, const Options &options) const;

      U32 chunkType;
      U32 chunkCRC;
   };

   struct MissionChunk : PersistChunk
   {
      MissionChunk() : PersistChunk(MissionChunkType) {}
   };

   struct InteriorChunk : PersistChunk
   {
      InteriorChunk() : PersistChunk(InteriorChunkType), hasAlarmColors(false) {}
      ~InteriorChunk() override;
      bool read(Stream &stream, const Options &options) override;
      bool write(Stream &stream, const Options &options) const override;

      /// Per detail level: how many light maps of that level are stored.
      std::vector<U32> lightmapCounts;
      /// Per stored light map: its index in its level's light-map list.
      std::vector<U32> lightmapIndices;
      /// Per stored light map, owned: instance minus own light map, modulo
      /// 256, byte by byte (RGB).
      std::vector<GBitmap *> lightmaps;
      bool hasAlarmColors;
      std::vector<U32> vertexColorCounts;
      std::vector<ColorI> vertexColorsNormal;
      /// As long as vertexColorsNormal when hasAlarmColors, else empty.
      std::vector<ColorI> vertexColorsAlarm;

   private:
      bool readLightmaps(Stream &stream, const Options &options);
      bool readVertexColors(const std::vector<U8> &bytes);
      bool writeVertexColors(Stream &stream) const;
   };

   struct TerrainChunk : PersistChunk
   {
      TerrainChunk() : PersistChunk(TerrainChunkType) {}
      bool read(Stream &stream, const Options &options) override;
      /// Fails (after the CRC) without texels.
      bool write(Stream &stream, const Options &options) const override;

      /// TerrainTexelCount 16-bit texels (blue 11-15, green 6-10, red 1-5,
      /// bit 0 set), or empty for none.
      std::vector<U16> lightmap;
   };

   PersistInfo() = default;
   ~PersistInfo();

   bool read(Stream &stream);
   bool write(Stream &stream) const;
   /// Deletes every chunk.
   void clear();

   U32 version = Version;
   Options options;
   /// Owned.
   std::vector<PersistChunk *> chunks;

private:
   PersistInfo(const PersistInfo &) = delete;
   PersistInfo &operator=(const PersistInfo &) = delete;
};
