// Blender: mixes the terrain's materials into one 128 x 128 RGB5551 block
// texture with eight mip levels: for every square of a block the materials
// present there (at most four, lowest first) weighted by their alphas
// interpolated across the square, multiplied by the terrain's light map.
//
// Invariants a caller must know:
// - Material textures are 256 x 256 RGB bitmaps with at least five mip
//   levels, handed over once each (addSourceTexture) before blending; the
//   blender keeps its own converted copy, so the bitmap may go afterwards.
// - Alpha maps and the level-0 grid records stay owned by the terrain file
//   and are read at every blend.
// - The arithmetic is the 16-bit integer arithmetic of the packed routines
//   it replaces, bit for bit: weights and light multipliers are signed
//   16-bit values, products keep their high 16 bits, channel sums wrap at
//   8 bits.
// - Main thread only.
//
// Converted texel: U32 red | green << 8 | blue << 16. Level i of a
// material is an 8 x 8 grid of tiles of (32 >> i) texels a side, one per
// square of the 8-square repeat, tile rows first; the tile of square
// (row, column) starts at texel ((row & 7) * 8 + (column & 7)) * (32 >> i)^2.
// Light map: 512 x 512 U16, red bits 1-5, green 6-10, blue 11-15.
// Block texture texel: red bits 11-15, green 6-10, blue 1-5, bit 0 alpha.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

struct GridSquare;

class Blender
{
public:
   enum
   {
      TextureSize = 128,
      MipLevels = 8,
      MaxBlendedMaterials = 4,
   };

   // squares: the terrain's level-0 grid records (material presence).
   Blender(S32 materialCount, S32 levelCount, U8 *const *alphaMaps, const GridSquare *squares);

   // levelBits: mip levels 0 to levelCount - 1 of a 256 x 256 RGB bitmap.
   void addSourceTexture(S32 material, const U8 *const *levelBits);
   // The block texture of the block of grid level 2-6 whose first square
   // is (x, y); coordinates wrap.
   void blend(S32 x, S32 y, S32 level, const U16 *lightmap, U16 *const *destination);

private:
   const U32 *tileOf(S32 material, S32 level, S32 row, S32 column) const;
   void blendTile(const S32 *materials, S32 count, S32 row, S32 column, S32 shift, const U32 *const *tiles);
   // The 2 x 2 tile of a coarse block (packed routines only).
   void blendCoarseTile(const S32 *materials, S32 count, const U32 *corners, const U32 *const *tiles);
   void lightSquare(const U32 *tile, S32 i, S32 j, S32 row, S32 column, S32 shift, const U16 *lightmap,
                    U16 *const *destination) const;

   S32 mMaterialCount;
   S32 mLevelCount;
   Vector<U32> mTexels;        // every material's levels, level-major
   Vector<U32> mLevelStart;    // offset of (level, material) in mTexels
   U8 *mAlphaMaps[8];
   const GridSquare *mSquares;
   U32 mScratch[32 * 32];
};
