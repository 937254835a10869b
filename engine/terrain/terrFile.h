// TerrainFile: one loaded ".ter" terrain, a 256 x 256 heightfield that
// repeats without a seam in both directions, with what the file stores
// (heights, a material byte per square, up to eight material names with an
// alpha map each, a texture and a heightfield script) and the grid derived
// from it: nine levels of square blocks with height bounds, error, split
// and flags, and one detail record for every 4 x 4 squares.
//
// Invariants a caller must know:
// - Every square or vertex coordinate wraps modulo 256; element (x, y) of a
//   256 x 256 array is at y * 256 + x.
// - The grid matches the heights, Empty bits and alpha maps only after
//   buildGridLevels (or rebuildEmptyFlags / buildGridChunk for the parts
//   they cover) ran since the last edit.
// - The file is shared: every terrain block that names it reads and edits
//   the same arrays. Position, square size and empty squares belong to the
//   block; the file keeps no Empty bit of its own.
//
// File layout (little-endian, no magic), versions 0 to 3, written as 3:
//   U8              version
//   65536 x U16     heights, vertex order (world height = value / 32)
//   65536 x U8      square bytes: bits 0-2 base material, bit 7 Modified
//   8 x (U8 n, n bytes)  material names, empty for an unused slot
//   65536 x U8      one alpha map per non-empty name, in slot order
//                   (versions 0, 2, 3; version 1 stores none)
//   U32 n, n bytes  texture script (version 3 only; no terminator)
//   U32 n, n bytes  heightfield script (version 3 only)
#pragma once
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/types.h"

class Stream;

// One block of the grid tree.
struct GridSquare
{
   enum Flags
   {
      Split = 0x1,        ///< triangles meet on (x, y)-(x+n, y+n)
      AllEmpty = 0x2,
      SomeEmpty = 0x4,    ///< set by the full grid build only
      MaterialShift = 3,  ///< material m present: 0x8 << m (levels 0 and 1)
   };
   U16 minHeight;
   U16 maxHeight;
   U16 heightDeviance;
   U16 flags;
};

// The detail record of 4 x 4 squares.
struct GridChunk
{
   U16 heightDeviance[3];
   U16 emptyFlags;   ///< bit row * 4 + column: that square is empty
};

// The per-square material record.
struct TerrainMaterial
{
   enum Flags
   {
      Empty = 0x08,
      Modified = 0x80,
   };
   U8 flags;
   U8 index;
};

class TerrainFile : public ResourceInstance
{
public:
   enum
   {
      BlockSize = 256,
      BlockMask = 255,
      BlockShift = 8,
      SquareCount = BlockSize * BlockSize,
      GridLevels = 9,
      GridRecordCount = 87381,
      ChunkSquares = 4,
      ChunksPerSide = BlockSize / ChunkSquares,
      FlagMapSide = BlockSize / 2,
      MaterialSlots = 8,
      FileVersion = 3,
      MaxNameLength = 255,
   };

   TerrainFile();
   ~TerrainFile() override;

   // The ".ter" create function: a new file, or null when the version is
   // above 3 or the bytes end before what they announce.
   static ResourceInstance *create(Stream &stream);
   // Reads the format above into this (empty) file; false on a bad version
   // or a short file.
   bool read(Stream &stream);
   // Writes version 3 through the resource manager; false when the file
   // cannot be opened or the stream fails. A named material whose alpha map
   // is missing or all zero is written as an empty name with no map; the
   // name stays in memory.
   bool save(const char *fileName);
   // The same into any stream.
   bool write(Stream &stream) const;

   void buildGridLevels();
   void buildGridChunk(S32 cx, S32 cy);
   // Recomputes the chunks' emptyFlags and every block's AllEmpty bit.
   void rebuildEmptyFlags();

   void setTextureScript(const char *text);
   void setHeightfieldScript(const char *text);
   const char *getTextureScript() const { return mTextureScript ? mTextureScript : ""; }
   const char *getHeightfieldScript() const { return mHeightfieldScript ? mHeightfieldScript : ""; }

   // The alpha map of a slot, made zero-filled on first use; null for a
   // slot out of range.
   U8 *getMaterialAlphaMap(U32 slot);

   static U32 indexOf(S32 x, S32 y) { return (U32(y & BlockMask) << BlockShift) | U32(x & BlockMask); }
   U16 getHeight(S32 x, S32 y) const { return heightMap[indexOf(x, y)]; }
   // The block of a level that holds square (x, y), both wrapped.
   GridSquare *findSquare(U32 level, S32 x, S32 y) const
   {
      const U32 shift = BlockShift - level;
      return gridMap[level] + ((U32(y & BlockMask) >> level) << shift) + (U32(x & BlockMask) >> level);
   }
   GridChunk &chunkAt(S32 cx, S32 cy) { return gridChunks[(cy & (ChunksPerSide - 1)) * ChunksPerSide + (cx & (ChunksPerSide - 1))]; }

   U16 heightMap[SquareCount];
   U8 baseMaterialMap[SquareCount];
   GridSquare gridSquares[GridRecordCount];
   GridSquare *gridMap[GridLevels];
   GridChunk gridChunks[ChunksPerSide * ChunksPerSide];
   U16 flagMap[FlagMapSide * FlagMapSide];
   TerrainMaterial materialMap[SquareCount];
   InternedString materialFileName[MaterialSlots];
   U8 *materialAlphaMap[MaterialSlots];

private:
   void buildLevel(U32 level);
   static char *copyText(const char *text);

   char *mTextureScript;
   char *mHeightfieldScript;

   TerrainFile(const TerrainFile &) = delete;
   TerrainFile &operator=(const TerrainFile &) = delete;
};
