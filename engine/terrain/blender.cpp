/*
 * Draws a block of terrain squares into one lit RGB5551 texture and its smaller levels. Source
 * textures are first cut into tiles by addSourceTexture. For each square, blend picks the tiles of
 * the materials its flags name, mixes several through blendTile into the shared mScratch, and has
 * lightSquare multiply the result by the light map into the destination. The remaining levels are
 * then derived from those already written. The SSE2 routines and the plain ones do the same 16-bit
 * arithmetic, wraparound included, so a change to one belongs in both.
 */
#include "terrain/blender.h"

#include "platform/profiler.h"
#include "terrain/terrFile.h"

#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
   // The packed routines' arithmetic on one lane.
   S16 lane(S32 value) { return S16(U16(U32(value) & 0xFFFF)); }

   // The light multipliers of a light-map texel: red, green, blue.
   void multipliers(U16 texel, S16 out[3])
   {
      // Five bits become a factor of at most 31 x 1024 = 31744, which stays positive in a signed
      // lane. The lit value is four times the high half of texel x factor: 255 under light 16
      // gives 255 x 16384 >> 16 = 63, then 252. Light 16 thus nearly keeps the texture, and more
      // light brightens it up to the cap at 255.
      out[0] = S16(((texel >> 1) & 31) << 10);
      out[1] = S16(((texel >> 6) & 31) << 10);
      out[2] = S16(((texel >> 11) & 31) << 10);
   }
}

namespace
{
   const S32 TextureSide = Blender::TextureSize;


   // The running values of one quadrant row of the light: left edge and
   // step per channel, the multiplier of texel k being left + k x step.
   void rowMultipliers(S32 r, S32 t, const S16 *tl, const S16 *tr, const S16 *dLeft, const S16 *dRight, S16 *left,
                       S16 *step)
   {
      for (U32 k = 0; k < 3; k++)
      {
         left[k] = lane(S32(tl[k]) + r * S32(dLeft[k]));
         const S16 right = lane(S32(tr[k]) + r * S32(dRight[k]));
         // The shifts lose nothing: factors are multiples of 1024 and t is at most 4, so row
         // values are multiples of 64 and steps multiples of 4. From 64 to 0 over 16 texels the
         // step is -4 and the last factor 4, so no factor falls below 0 and the lighting needs no
         // lower clamp, unlike the blend weights.
         step[k] = lane((S32(right) - S32(left[k])) >> t);
      }
   }

#if defined(__SSE2__)
   // Two texels a register, four 16-bit channels each (red, green, blue,
   // 0), as the packed routines hold them.
   __m128i widen(const U32 *texels)
   {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels)), _mm_setzero_si128());
   }

   // Lanes (a, b, c, 0) for both texels, the second advanced by one step.
   __m128i pairOf(const S16 *value, const S16 *step)
   {
      return _mm_setr_epi16(value[0], value[1], value[2], 0, lane(value[0] + step[0]), lane(value[1] + step[1]),
                            lane(value[2] + step[2]), 0);
   }

   // The RGB5551 words (alpha clear) of both texels' channels, in the
   // register's 32-bit lanes 0 and 2.
   __m128i fieldsOf(__m128i channels)
   {
      // The multiply-add joins red and green in one 32-bit lane and leaves blue in the next; the
      // shift by 32 then folds blue onto them. White gives 31 x 2048 + 31 x 64 + 31 x 2 = 65534.
      // Lanes 1 and 3 hold leftovers.
      const __m128i fields =
         _mm_madd_epi16(_mm_srli_epi16(channels, 3), _mm_setr_epi16(1 << 11, 1 << 6, 2, 0, 1 << 11, 1 << 6, 2, 0));
      return _mm_add_epi32(fields, _mm_srli_epi64(fields, 32));
   }

   // Four words, two from each register of fieldsOf, in the low 64 bits.
   __m128i packFour(__m128i first, __m128i second)
   {
      const __m128i four = _mm_castps_si128(
         _mm_shuffle_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
      // Words above 32767 survive the signed pack shifted down by 32768.
      const __m128i biased = _mm_sub_epi32(four, _mm_set1_epi32(32768));
      // Flipping the top bit adds the 32768 back: 65534 is packed as 32766 and comes out as 65534,
      // where a direct signed pack would give 32767.
      return _mm_xor_si128(_mm_packs_epi32(biased, biased), _mm_set1_epi16(S16(0x8000)));
   }

   // The RGB5551 fields of both texels' channels (alpha clear).
   void packPair(__m128i channels, U16 *first, U16 *second)
   {
      const __m128i fields = _mm_madd_epi16(_mm_srli_epi16(channels, 3), _mm_setr_epi16(1 << 11, 1 << 6, 2, 0, 1 << 11, 1 << 6, 2, 0));
      const __m128i texels = _mm_add_epi32(fields, _mm_srli_epi64(fields, 32));
      *first = U16(_mm_cvtsi128_si32(texels));
      *second = U16(_mm_cvtsi128_si32(_mm_srli_si128(texels, 8)));
   }

   // Two texels of a coarse block, each lit by a light-map texel of its
   // own; bit 0 holds bit 2 of the blue channel.
   void lightPair(const U32 *texels, const S16 *first, const S16 *second, U16 *out)
   {
      const __m128i multiplier = _mm_setr_epi16(first[0], first[1], first[2], 0, second[0], second[1], second[2], 0);
      // The high half is at most 123, and four times that is 492, which fits the lane before the
      // cut to 255.
      const __m128i lit = _mm_min_epi16(_mm_slli_epi16(_mm_mulhi_epi16(widen(texels), multiplier), 2),
                                        _mm_set1_epi16(255));
      packPair(lit, out, out + 1);
      out[0] = U16(out[0] | ((_mm_extract_epi16(lit, 2) >> 2) & 1));
      out[1] = U16(out[1] | ((_mm_extract_epi16(lit, 6) >> 2) & 1));
   }

   // Writes one row of side texels, each the weighted sum of count tiles. The local arrays limit
   // count to 4, and side must be even because texels are taken in pairs. A register holds the
   // weight of texel c in its low half and of c + 1 in its high half, so both advance by twice the
   // step.
   void blendRow(const U32 *const *tiles, S32 count, S32 offset, S32 side, const S16 *weight, const S16 *step,
                 U32 *out)
   {
      __m128i weights[4], steps[4];
      for (S32 m = 0; m < count; m++)
      {
         const S16 w = weight[m], s = step[m], next = lane(w + s), twice = lane(2 * s);
         weights[m] = _mm_setr_epi16(w, w, w, w, next, next, next, next);
         steps[m] = _mm_set1_epi16(twice);
      }
      const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi16(255);
      for (S32 c = 0; c < side; c += 2)
      {
         __m128i sum = zero;
         for (S32 m = 0; m < count; m++)
         {
            // A weight never passes 32767, so a term never passes 127:
            // only a weight the running step took below 0 needs clamping.
            const __m128i term = _mm_mulhi_epi16(widen(tiles[m] + offset + c), weights[m]);
            // A weight going from 4 to 0 over 32 texels has the step -4 >> 5, which rounds down to
            // -1, so the sixth texel's weight is -1. Its product would take 1 from the sum without
            // the clamp.
            sum = _mm_add_epi16(sum, _mm_max_epi16(term, zero));
            weights[m] = _mm_add_epi16(weights[m], steps[m]);
         }
         // Eight-bit sums, doubled in eight bits.
         sum = _mm_and_si128(_mm_slli_epi16(_mm_and_si128(sum, byte), 1), byte);
         // The masks above make 130 double to 4, as byte arithmetic does in the plain routine;
         // without them this saturating pack would give 255.
         _mm_storel_epi64(reinterpret_cast<__m128i *>(out + c), _mm_packus_epi16(sum, zero));
      }
   }

   // Lights a quadrant of f x f texels, its factors running linearly between four light-map
   // texels, and writes it to level 0 and, at half size, to level 1. Rows go in pairs because a
   // level 1 texel needs both rows of its 2 x 2 group. f must therefore be even; lightSquare sends
   // one-texel quadrants to lightPair.
   void lightQuadrant(const U32 *tile, S32 stride, S32 t, const S16 *tl, const S16 *tr, const S16 *dLeft,
                      const S16 *dRight, U16 *level0, U16 *level1)
   {
      const S32 f = 1 << t;
      const __m128i byte = _mm_set1_epi16(255), even = _mm_set1_epi16(S16(0xFFFE));
      for (S32 r = 0; r < f; r += 2)
      {
         S16 left[2][3], step[2][3], twice[2][3];
         __m128i multiplier[2], advance[2];
         for (S32 h = 0; h < 2; h++)
         {
            rowMultipliers(r + h, t, tl, tr, dLeft, dRight, left[h], step[h]);
            for (U32 k = 0; k < 3; k++)
               twice[h][k] = lane(2 * step[h][k]);
            multiplier[h] = pairOf(left[h], step[h]);
            advance[h] = _mm_setr_epi16(twice[h][0], twice[h][1], twice[h][2], 0, twice[h][0], twice[h][1],
                                        twice[h][2], 0);
         }
         S32 c = 0;
         for (; c + 4 <= f; c += 4)
         {
            __m128i lit[2][2];
            for (S32 h = 0; h < 2; h++)
            {
               __m128i fields[2];
               for (S32 half = 0; half < 2; half++)
               {
                  lit[h][half] = _mm_mulhi_epi16(widen(tile + (r + h) * stride + c + 2 * half), multiplier[h]);
                  multiplier[h] = _mm_add_epi16(multiplier[h], advance[h]);
                  fields[half] = fieldsOf(_mm_min_epi16(_mm_slli_epi16(lit[h][half], 2), byte));
               }
               // Bit 0, the alpha bit, is set in level 0 only; the level 1 words below keep it
               // clear.
               const __m128i words = _mm_or_si128(packFour(fields[0], fields[1]), _mm_set1_epi16(1));
               _mm_storel_epi64(reinterpret_cast<__m128i *>(level0 + (r + h) * TextureSide + c), words);
            }
            // Two 2 x 2 groups' sums, rounded down to even, saturated.
            __m128i groups[2];
            for (S32 half = 0; half < 2; half++)
            {
               // The products are summed before the multiplication by 4, so a sum of four is
               // already the mean of the four lit values before their cap. Products 50, 52, 54 and
               // 56 give 212, the mean of 200, 208, 216 and 224.
               const __m128i sum = _mm_add_epi16(lit[0][half], lit[1][half]);
               groups[half] = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
            }
            const __m128i sums = _mm_min_epi16(_mm_and_si128(_mm_unpacklo_epi64(groups[0], groups[1]), even), byte);
            const __m128i fields = fieldsOf(sums);
            const U32 words = U32(_mm_cvtsi128_si32(packFour(fields, fields)));
            // Copied as bytes because a U16 pointer promises no alignment for a 32-bit store.
            std::memcpy(level1 + (r / 2) * (TextureSide / 2) + c / 2, &words, sizeof(words));
         }
         // Runs only for f = 2; larger sizes are multiples of 4 and end in the loop above.
         for (; c < f; c += 2)
         {
            __m128i lit[2];
            for (S32 h = 0; h < 2; h++)
            {
               lit[h] = _mm_mulhi_epi16(widen(tile + (r + h) * stride + c), multiplier[h]);
               multiplier[h] = _mm_add_epi16(multiplier[h], advance[h]);
               const __m128i out = _mm_min_epi16(_mm_slli_epi16(lit[h], 2), byte);
               U16 *row = level0 + (r + h) * TextureSide + c;
               packPair(out, row, row + 1);
               row[0] |= 1;
               row[1] |= 1;
            }
            // The 2 x 2 group's sum, rounded down to even, saturated.
            __m128i sum = _mm_add_epi16(lit[0], lit[1]);
            sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
            sum = _mm_min_epi16(_mm_and_si128(sum, even), byte);
            U16 unused;
            packPair(sum, level1 + (r / 2) * (TextureSide / 2) + c / 2, &unused);
         }
      }
   }
#else
   // A negative weight must give a negative result here, as in the packed multiply, for clampByte
   // to turn it into 0.
   S32 highProduct(S32 byte, S16 factor) { return (byte * S32(factor)) >> 16; }
   U16 pack(U32 red, U32 green, U32 blue) { return U16((red >> 3) << 11 | (green >> 3) << 6 | (blue >> 3) << 1); }
   U8 channel(U32 texel, U32 c) { return U8(texel >> (8 * c)); }
   U8 clampByte(S32 value) { return U8(value < 0 ? 0 : (value > 255 ? 255 : value)); }

   void lightPair(const U32 *texels, const S16 *first, const S16 *second, U16 *out)
   {
      const S16 *light[2] = {first, second};
      for (U32 t = 0; t < 2; t++)
      {
         U32 lit[3];
         for (U32 k = 0; k < 3; k++)
         {
            const S32 u = highProduct(channel(texels[t], k), light[t][k]);
            lit[k] = U32(4 * u > 255 ? 255 : 4 * u);
         }
         out[t] = U16(pack(lit[0], lit[1], lit[2]) | ((lit[2] >> 2) & 1));
      }
   }

   void blendRow(const U32 *const *tiles, S32 count, S32 offset, S32 side, const S16 *weight, const S16 *step,
                 U32 *out)
   {
      S16 w[4];
      for (S32 m = 0; m < count; m++)
         w[m] = weight[m];
      for (S32 c = 0; c < side; c++)
      {
         U8 sum[3] = {0, 0, 0};
         for (S32 m = 0; m < count; m++)
         {
            const U32 texel = tiles[m][offset + c];
            for (U32 k = 0; k < 3; k++)
               sum[k] = U8(sum[k] + clampByte(highProduct(channel(texel, k), w[m])));
            w[m] = lane(S32(w[m]) + step[m]);
         }
         out[c] = U32(U8(sum[0] * 2)) | U32(U8(sum[1] * 2)) << 8 | U32(U8(sum[2] * 2)) << 16;
      }
   }

   void lightQuadrant(const U32 *tile, S32 stride, S32 t, const S16 *tl, const S16 *tr, const S16 *dLeft,
                      const S16 *dRight, U16 *level0, U16 *level1)
   {
      // t may be at most 4, since lit below holds 16 x 16 texels; lightSquare passes shift - 1,
      // and blend's largest shift is 5.
      const S32 f = 1 << t;
      // Lit values of the quadrant, kept for level 1's 2 x 2 sums.
      S32 lit[16][16][3];
      for (S32 r = 0; r < f; r++)
      {
         S16 left[3], step[3];
         rowMultipliers(r, t, tl, tr, dLeft, dRight, left, step);
         for (S32 c = 0; c < f; c++)
         {
            const U32 texel = tile[r * stride + c];
            U32 out[3];
            for (U32 k = 0; k < 3; k++)
            {
               // Multiplying by c equals the packed version's running sum, since both wrap to 16
               // bits.
               const S16 m = lane(S32(left[k]) + c * S32(step[k]));
               const S32 u = highProduct(channel(texel, k), m);
               lit[r][c][k] = u;
               out[k] = U32(4 * u > 255 ? 255 : 4 * u);
            }
            level0[r * TextureSide + c] = U16(pack(out[0], out[1], out[2]) | 1);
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
            level1[p * (TextureSide / 2) + q] = pack(out[0], out[1], out[2]);
         }
   }
#endif
}

namespace
{
   // One row of a 2 x 2 box-filtered level: each five-bit channel the
   // floor of the mean of four, bit 0 clear. above: the two rows above.
   void boxFilterRow(const U16 *above, S32 width, U16 *out)
   {
      const U16 *below = above + 2 * width;
      S32 c = 0;
#if defined(__SSE2__)
      const __m128i five = _mm_set1_epi16(31), ones = _mm_set1_epi16(1);
      for (; c + 8 <= width; c += 8)
      {
         const __m128i *a = reinterpret_cast<const __m128i *>(above + 2 * c);
         const __m128i *b = reinterpret_cast<const __m128i *>(below + 2 * c);
         const __m128i a0 = _mm_loadu_si128(a), a1 = _mm_loadu_si128(a + 1);
         const __m128i b0 = _mm_loadu_si128(b), b1 = _mm_loadu_si128(b + 1);
         __m128i texels = _mm_setzero_si128();
         // Channels are filtered one at a time so that no sum carries into its neighbour.
         for (int shift : {11, 6, 1})
         {
            const __m128i count = _mm_cvtsi32_si128(shift);
            auto field = [&](__m128i v) { return _mm_and_si128(_mm_srl_epi16(v, count), five); };
            // Adding the rows gives at most 62 and adding neighbours at most 124, so the signed
            // pack below cannot saturate. Fields 31, 31, 31 and 30 sum to 123 and give 30.
            const __m128i left = _mm_madd_epi16(_mm_add_epi16(field(a0), field(b0)), ones);
            const __m128i right = _mm_madd_epi16(_mm_add_epi16(field(a1), field(b1)), ones);
            const __m128i mean = _mm_srli_epi16(_mm_packs_epi32(left, right), 2);
            texels = _mm_or_si128(texels, _mm_sll_epi16(mean, count));
         }
         _mm_storeu_si128(reinterpret_cast<__m128i *>(out + c), texels);
      }
#endif
      // With SSE2 this is left with the levels narrower than 8 texels; without it, with whole
      // rows.
      for (; c < width; c++)
      {
         const U16 texels[4] = {above[2 * c], above[2 * c + 1], below[2 * c], below[2 * c + 1]};
         U32 value = 0;
         for (U32 shift : {11u, 6u, 1u})
         {
            U32 sum = 0;
            for (U16 texel : texels)
               sum += (texel >> shift) & 31;
            value |= (sum / 4) << shift;
         }
         out[c] = U16(value);
      }
   }
}

// The alpha maps are kept as the caller's pointers, so they must stay valid while blend is in use;
// a null one switches its material off there. Counts are forced to 0 to 8 materials and 1 to 5
// levels, whose textures measure 256 down to 16 texels a side.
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
         // Blocks run level by level, with the materials inside each level: with 2 materials,
         // level 1 of material 0 starts after two blocks of 65536 texels, at 131072.
         mLevelStart[U32(level * mMaterialCount + m)] = offset;
         offset += U32(256 >> level) * U32(256 >> level);
      }
   mTexels.resize(offset);
   // Zeroed so that a material whose texture was never added counts as black.
   for (U32 &texel : mTexels)
      texel = 0;
}

// Reorders each level from picture rows into 8 x 8 tiles whose texels lie one after another,
// turning three bytes into a word with red lowest and the top byte 0. levelBits needs a picture
// for each of the mLevelCount levels. A material out of range is ignored.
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

// The texture repeats every 8 squares. At level 0, row 9 and column 3 pick tile 1 x 8 + 3 = 11,
// which starts 11 x 1024 texels into the material's block.
const U32 *Blender::tileOf(S32 material, S32 level, S32 row, S32 column) const
{
   const U32 n = U32(32 >> level);
   return mTexels.address() + mLevelStart[U32(level * mMaterialCount + material)] +
          U32((row & 7) * 8 + (column & 7)) * n * n;
}

// Mixes the tiles into mScratch with weights taken from the alpha maps at the square's four
// corners, run down both side edges and then along each row. A weight is 128 x alpha, at most
// 32640, to fit a signed lane; the product's high half is texel x alpha / 512, which blendRow
// doubles. Two materials with alpha 128 and texel 200 give 50 + 50, doubled to 200. The result has
// a source tile's layout, so lightSquare reads either alike.
void Blender::blendTile(const S32 *materials, S32 count, S32 row, S32 column, S32 shift, const U32 *const *tiles)
{
   const S32 side = 1 << shift;
   const U32 corners[4] = {TerrainFile::indexOf(column, row), TerrainFile::indexOf(column + 1, row),
                           TerrainFile::indexOf(column, row + 1), TerrainFile::indexOf(column + 1, row + 1)};
#if defined(__SSE2__)
   if (side == 2)
   {
      blendCoarseTile(materials, count, corners, tiles);
      return;
   }
#endif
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
         // The row stops one step short of the right corner, where the next square starts: from 0
         // to 32640 over 4 texels the weights are 0, 8160, 16320 and 24480.
         step[m] = lane((S32(right[m]) - S32(left[m])) >> shift);
         weight[m] = left[m];
      }
      blendRow(tiles, count, r * side, side, weight, step, mScratch + r * side);
      for (S32 m = 0; m < count; m++)
      {
         left[m] = lane(S32(left[m]) + leftStep[m]);
         right[m] = lane(S32(right[m]) + rightStep[m]);
      }
   }
}

#if defined(__SSE2__)
void Blender::blendCoarseTile(const S32 *materials, S32 count, const U32 *corners, const U32 *const *tiles)
{
   // A tile of 2 x 2 texels: both rows at once, each texel's weight as the
   // running sums of the general case give it.
   const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi16(255);
   __m128i top = zero, bottom = zero;
   for (S32 m = 0; m < count; m++)
   {
      const U8 *alpha = mAlphaMaps[materials[m]];
      const S32 a0 = alpha[corners[0]], a1 = alpha[corners[1]], a2 = alpha[corners[2]], a3 = alpha[corners[3]];
      const S16 left = lane(128 * a0), right = lane(128 * a1);
      const S16 left1 = lane(left + lane((128 * a2 - 128 * a0) >> 1));
      const S16 right1 = lane(right + lane((128 * a3 - 128 * a1) >> 1));
      const S16 w00 = left, w01 = lane(left + lane((S32(right) - S32(left)) >> 1));
      const S16 w10 = left1, w11 = lane(left1 + lane((S32(right1) - S32(left1)) >> 1));
      // These 16 bytes are the whole tile: the low half is its first row, the high half its
      // second.
      const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tiles[m]));
      const __m128i upper = _mm_mulhi_epi16(_mm_unpacklo_epi8(texels, zero), _mm_setr_epi16(w00, w00, w00, w00, w01, w01, w01, w01));
      const __m128i lower = _mm_mulhi_epi16(_mm_unpackhi_epi8(texels, zero), _mm_setr_epi16(w10, w10, w10, w10, w11, w11, w11, w11));
      top = _mm_add_epi16(top, _mm_max_epi16(upper, zero));
      bottom = _mm_add_epi16(bottom, _mm_max_epi16(lower, zero));
   }
   top = _mm_and_si128(_mm_slli_epi16(_mm_and_si128(top, byte), 1), byte);
   bottom = _mm_and_si128(_mm_slli_epi16(_mm_and_si128(bottom, byte), 1), byte);
   _mm_storeu_si128(reinterpret_cast<__m128i *>(mScratch), _mm_packus_epi16(top, bottom));
}
#endif

// The light map is 512 x 512 texels, two for each of 256 squares a side, so a square has four
// quadrants, each lit between a light-map texel and its right, lower and diagonal neighbours. The
// index masks wrap the last row and column round to the first.
void Blender::lightSquare(const U32 *tile, S32 i, S32 j, S32 row, S32 column, S32 shift, const U16 *lightmap,
                          U16 *const *destination) const
{
   const S32 side = 1 << shift, f = side >> 1;
   if (f == 1)
   {
      // One texel a quadrant, lit by its top-left light-map texel.
      for (S32 qr = 0; qr < 2; qr++)
      {
         const S32 r0 = (2 * row + qr) & 511, c0 = (2 * column) & 511;
         S16 light[2][3];
         multipliers(lightmap[r0 * 512 + c0], light[0]);
         multipliers(lightmap[r0 * 512 + ((c0 + 1) & 511)], light[1]);
         // One call covers the left and right quadrants. Level 1 is not written here, so blend has
         // to filter it from level 0.
         lightPair(tile + qr * side, light[0], light[1], destination[0] + (i * side + qr) * TextureSize + j * side);
      }
      return;
   }
   for (S32 qr = 0; qr < 2; qr++)
      for (S32 qc = 0; qc < 2; qc++)
      {
         const S32 r0 = (2 * row + qr) & 511, r1 = (r0 + 1) & 511;
         const S32 c0 = (2 * column + qc) & 511, c1 = (c0 + 1) & 511;
         S16 tl[3], tr[3], bl[3], br[3];
         multipliers(lightmap[r0 * 512 + c0], tl);
         multipliers(lightmap[r0 * 512 + c1], tr);
         multipliers(lightmap[r1 * 512 + c0], bl);
         multipliers(lightmap[r1 * 512 + c1], br);
         const S32 t = shift - 1;
         S16 dLeft[3], dRight[3];
         for (U32 k = 0; k < 3; k++)
         {
            dLeft[k] = lane((S32(bl[k]) - S32(tl[k])) >> t);
            dRight[k] = lane((S32(br[k]) - S32(tr[k])) >> t);
         }
         // f is at least 2 here, so the level 1 offsets halve without a remainder.
         lightQuadrant(tile + qr * f * side + qc * f, side, t, tl, tr, dLeft, dRight,
                       destination[0] + (i * side + qr * f) * TextureSize + j * side + qc * f,
                       destination[1] + ((i * side + qr * f) / 2) * (TextureSize / 2) + (j * side + qc * f) / 2);
      }
}

// x and y are the column and row of the first square, wrapped at 256. level sets both the squares
// a side and their size: level 2 gives 4 squares of 32 texels, level 6 gives 64 of 2, always 128
// texels in all. A level out of range or without source tiles, or a blender without materials,
// leaves the destination untouched.
void Blender::blend(S32 x, S32 y, S32 level, const U16 *lightmap, U16 *const *destination)
{
   if (level < 2 || level > 6 || level - 2 >= mLevelCount || mMaterialCount < 1)
      return;
   PROFILE_SCOPE(Blender);
   const S32 shift = 7 - level, squares = 1 << level;
   for (S32 i = 0; i < squares; i++)
   {
      // The packed routines' block, once a row of squares: entered per
      // quadrant it would cost more than a coarse square's lighting.
      PROFILE_SCOPE(BlenderInASM);
      for (S32 j = 0; j < squares; j++)
      {
         const S32 row = (y + i) & 255, column = (x + j) & 255;
         const U16 flags = mSquares[TerrainFile::indexOf(column, row)].flags;
         S32 materials[MaxBlendedMaterials];
         const U32 *tiles[MaxBlendedMaterials];
         S32 count = 0;
         // Flagged materials are taken in index order up to MaxBlendedMaterials; later ones are
         // left out. The null test matters because blendTile reads the map directly.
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
         // Must come before the next square, whose blendTile overwrites mScratch.
         lightSquare(tile, i, j, row, column, shift, lightmap, destination);
      }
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
      // At level 6 a quadrant is one texel and only level 0 has been written, so filtering starts
      // at level 1, again in ascending order.
      for (S32 m = 1; m < MipLevels; m++)
      {
         const S32 width = TextureSize >> m;
         for (S32 r = 0; r < width; r++)
            boxFilterRow(destination[m - 1] + (2 * r) * (width * 2), width, destination[m] + r * width);
      }
   }
}
