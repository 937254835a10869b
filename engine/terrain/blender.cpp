#include "terrain/blender.h"

#include "platform/profiler.h"
#include "terrain/terrFile.h"

#include <initializer_list>

namespace
{
   // The packed routines' arithmetic on one lane.
   S16 lane(S32 value) { return S16(U16(U32(value) & 0xFFFF)); }
   S32 highProduct(S32 byte, S16 factor) { return (byte * S32(factor)) >> 16; }
   U8 clampByte(S32 value) { return U8(value < 0 ? 0 : (value > 255 ? 255 : value)); }

   U16 pack(U32 red, U32 green, U32 blue) { return U16((red >> 3) << 11 | (green >> 3) << 6 | (blue >> 3) << 1); }

   U8 channel(U32 texel, U32 c) { return U8(texel >> (8 * c)); }

   // The light multipliers of a light-map texel: red, green, blue.
   void multipliers(U16 texel, S16 out[3])
   {
      out[0] = S16(((texel >> 1) & 31) << 10);
      out[1] = S16(((texel >> 6) & 31) << 10);
      out[2] = S16(((texel >> 11) & 31) << 10);
   }
}

Blender::Blender(S32 materialCount, S32 levelCount, U8 *const *alphaMaps, const GridSquare *squares)
   : mMaterialCount(materialCount < 0 ? 0 : (materialCount > 8 ? 8 : materialCount)),
     mLevelCount(levelCount < 1 ? 1 : (levelCount > 5 ? 5 : levelCount)), mSquares(squares)
{
   for (S32 m = 0; m < 8; m++)
      mAlphaMaps[m] = m < mMaterialCount && alphaMaps ? alphaMaps[m] : nullptr;
   U32 offset = 0;
   mLevelStart.resize(U32(mLevelCount * mMaterialCount));
   for (S32 level = 0; level < mLevelCount; level++)
      for (S32 m = 0; m < mMaterialCount; m++)
      {
         mLevelStart[U32(level * mMaterialCount + m)] = offset;
         offset += U32(256 >> level) * U32(256 >> level);
      }
   mTexels.resize(offset);
   for (U32 &texel : mTexels)
      texel = 0;
}

void Blender::addSourceTexture(S32 material, const U8 *const *levelBits)
{
   if (material < 0 || material >= mMaterialCount)
      return;
   for (S32 level = 0; level < mLevelCount; level++)
   {
      const S32 n = 32 >> level, width = 256 >> level;
      const U8 *source = levelBits[level];
      U32 *out = mTexels.address() + mLevelStart[U32(level * mMaterialCount + material)];
      for (S32 tileRow = 0; tileRow < 8; tileRow++)
         for (S32 tileColumn = 0; tileColumn < 8; tileColumn++)
            for (S32 r = 0; r < n; r++)
               for (S32 c = 0; c < n; c++)
               {
                  const U8 *p = source + 3 * ((tileRow * n + r) * width + tileColumn * n + c);
                  *out++ = U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16;
               }
   }
}

const U32 *Blender::tileOf(S32 material, S32 level, S32 row, S32 column) const
{
   const U32 n = U32(32 >> level);
   return mTexels.address() + mLevelStart[U32(level * mMaterialCount + material)] +
          U32((row & 7) * 8 + (column & 7)) * n * n;
}

void Blender::blendTile(const S32 *materials, S32 count, S32 row, S32 column, S32 shift, const U32 *const *tiles)
{
   const S32 side = 1 << shift;
   const U32 corners[4] = {TerrainFile::indexOf(column, row), TerrainFile::indexOf(column + 1, row),
                           TerrainFile::indexOf(column, row + 1), TerrainFile::indexOf(column + 1, row + 1)};
   S16 left[4], right[4], leftStep[4], rightStep[4];
   for (S32 m = 0; m < count; m++)
   {
      const U8 *alpha = mAlphaMaps[materials[m]];
      const S32 a[4] = {alpha[corners[0]], alpha[corners[1]], alpha[corners[2]], alpha[corners[3]]};
      left[m] = lane(128 * a[0]);
      right[m] = lane(128 * a[1]);
      leftStep[m] = lane((128 * a[2] - 128 * a[0]) >> shift);
      rightStep[m] = lane((128 * a[3] - 128 * a[1]) >> shift);
   }
   for (S32 r = 0; r < side; r++)
   {
      S16 weight[4], step[4];
      for (S32 m = 0; m < count; m++)
      {
         step[m] = lane((S32(right[m]) - S32(left[m])) >> shift);
         weight[m] = left[m];
      }
      for (S32 c = 0; c < side; c++)
      {
         U8 sum[3] = {0, 0, 0};
         for (S32 m = 0; m < count; m++)
         {
            const U32 texel = tiles[m][r * side + c];
            for (U32 k = 0; k < 3; k++)
               sum[k] = U8(sum[k] + clampByte(highProduct(channel(texel, k), weight[m])));
            weight[m] = lane(S32(weight[m]) + step[m]);
         }
         mScratch[r * side + c] = U32(U8(sum[0] * 2)) | U32(U8(sum[1] * 2)) << 8 | U32(U8(sum[2] * 2)) << 16;
      }
      for (S32 m = 0; m < count; m++)
      {
         left[m] = lane(S32(left[m]) + leftStep[m]);
         right[m] = lane(S32(right[m]) + rightStep[m]);
      }
   }
}

void Blender::lightSquare(const U32 *tile, S32 i, S32 j, S32 row, S32 column, S32 shift, const U16 *lightmap,
                          U16 *const *destination) const
{
   const S32 side = 1 << shift, f = side >> 1;
   for (S32 qr = 0; qr < 2; qr++)
      for (S32 qc = 0; qc < 2; qc++)
      {
         PROFILE_SCOPE(BlenderInASM);
         const S32 r0 = (2 * row + qr) & 511, r1 = (r0 + 1) & 511;
         const S32 c0 = (2 * column + qc) & 511, c1 = (c0 + 1) & 511;
         S16 tl[3], tr[3], bl[3], br[3];
         multipliers(lightmap[r0 * 512 + c0], tl);
         multipliers(lightmap[r0 * 512 + c1], tr);
         multipliers(lightmap[r1 * 512 + c0], bl);
         multipliers(lightmap[r1 * 512 + c1], br);
         if (f == 1)
         {
            // One texel a quadrant, lit by its top-left light-map texel.
            const U32 texel = tile[qr * side + qc];
            U32 lit[3];
            for (U32 k = 0; k < 3; k++)
            {
               const S32 u = highProduct(channel(texel, k), tl[k]);
               lit[k] = U32(4 * u > 255 ? 255 : 4 * u);
            }
            destination[0][(i * side + qr) * TextureSize + j * side + qc] =
               U16(pack(lit[0], lit[1], lit[2]) | ((lit[2] >> 2) & 1));
            continue;
         }
         const S32 t = shift - 1;
         S16 dLeft[3], dRight[3];
         for (U32 k = 0; k < 3; k++)
         {
            dLeft[k] = lane((S32(bl[k]) - S32(tl[k])) >> t);
            dRight[k] = lane((S32(br[k]) - S32(tr[k])) >> t);
         }
         // Lit values of the quadrant, kept for level 1's 2 x 2 sums.
         S32 lit[16][16][3];
         for (S32 r = 0; r < f; r++)
         {
            S16 left[3], step[3];
            for (U32 k = 0; k < 3; k++)
            {
               left[k] = lane(S32(tl[k]) + r * S32(dLeft[k]));
               const S16 right = lane(S32(tr[k]) + r * S32(dRight[k]));
               step[k] = lane((S32(right) - S32(left[k])) >> t);
            }
            for (S32 c = 0; c < f; c++)
            {
               const U32 texel = tile[(qr * f + r) * side + qc * f + c];
               U32 out[3];
               for (U32 k = 0; k < 3; k++)
               {
                  const S16 m = lane(S32(left[k]) + c * S32(step[k]));
                  const S32 u = highProduct(channel(texel, k), m);
                  lit[r][c][k] = u;
                  out[k] = U32(4 * u > 255 ? 255 : 4 * u);
               }
               destination[0][(i * side + qr * f + r) * TextureSize + j * side + qc * f + c] =
                  U16(pack(out[0], out[1], out[2]) | 1);
            }
         }
         for (S32 p = 0; p < f / 2; p++)
            for (S32 q = 0; q < f / 2; q++)
            {
               U32 out[3];
               for (U32 k = 0; k < 3; k++)
               {
                  const S32 sum = lit[2 * p][2 * q][k] + lit[2 * p][2 * q + 1][k] + lit[2 * p + 1][2 * q][k] +
                                  lit[2 * p + 1][2 * q + 1][k];
                  const S32 value = 2 * (sum / 2);
                  out[k] = U32(value > 255 ? 255 : value);
               }
               const S32 level1Row = (i * side + qr * f) / 2 + p, level1Column = (j * side + qc * f) / 2 + q;
               destination[1][level1Row * (TextureSize / 2) + level1Column] = pack(out[0], out[1], out[2]);
            }
      }
}

void Blender::blend(S32 x, S32 y, S32 level, const U16 *lightmap, U16 *const *destination)
{
   if (level < 2 || level > 6 || level - 2 >= mLevelCount || mMaterialCount < 1)
      return;
   PROFILE_SCOPE(Blender);
   const S32 shift = 7 - level, squares = 1 << level;
   for (S32 i = 0; i < squares; i++)
      for (S32 j = 0; j < squares; j++)
      {
         const S32 row = (y + i) & 255, column = (x + j) & 255;
         const U16 flags = mSquares[TerrainFile::indexOf(column, row)].flags;
         S32 materials[MaxBlendedMaterials];
         const U32 *tiles[MaxBlendedMaterials];
         S32 count = 0;
         for (S32 m = 0; m < mMaterialCount && count < MaxBlendedMaterials; m++)
            if ((flags & (1 << (GridSquare::MaterialShift + m))) && mAlphaMaps[m])
            {
               materials[count] = m;
               tiles[count++] = tileOf(m, level - 2, row, column);
            }
         const U32 *tile;
         if (count == 0)
            tile = tileOf(0, level - 2, row, column);   // no material: the first one's texels
         else if (count == 1)
            tile = tiles[0];
         else
         {
            blendTile(materials, count, row, column, shift, tiles);
            tile = mScratch;
         }
         lightSquare(tile, i, j, row, column, shift, lightmap, destination);
      }

   if (level < 6)
   {
      // Point-sampled from level 1 down.
      for (S32 m = 2; m < MipLevels; m++)
      {
         const S32 width = TextureSize >> m;
         for (S32 r = 0; r < width; r++)
            for (S32 c = 0; c < width; c++)
               destination[m][r * width + c] = U16(destination[m - 1][(2 * r) * (width * 2) + 2 * c] & ~1u);
      }
   }
   else
   {
      for (S32 m = 1; m < MipLevels; m++)
      {
         const S32 width = TextureSize >> m;
         for (S32 r = 0; r < width; r++)
            for (S32 c = 0; c < width; c++)
            {
               const U16 *above = destination[m - 1] + (2 * r) * (width * 2) + 2 * c;
               const U16 texels[4] = {above[0], above[1], above[width * 2], above[width * 2 + 1]};
               U32 out = 0;
               for (U32 shiftBits : {11u, 6u, 1u})
               {
                  U32 sum = 0;
                  for (U16 texel : texels)
                     sum += (texel >> shiftBits) & 31;
                  out |= (sum / 4) << shiftBits;
               }
               destination[m][r * width + c] = U16(out);
            }
      }
   }
}
