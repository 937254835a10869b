// The texture blender: block textures compared texel by texel, every mip
// level, against a reference written straight from the formulas (weights
// and multipliers computed directly for each texel, no running sums), for
// grid levels 2-6, one to five materials, random alphas and light maps.
#include "terrain/blender.h"
#include "terrain/terrFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
   struct Scene
   {
      std::unique_ptr<TerrainFile> file{new TerrainFile};
      std::vector<std::vector<U8>> textures[8];   // per material, levels 0-4
      std::vector<U16> lightmap = std::vector<U16>(512 * 512);
      S32 materials = 0;
   };

   // Materials with random textures and alphas that add up to at most 255
   // at every vertex; material presence as the grid build gives it.
   void makeScene(Scene &scene, S32 materials, U32 seed)
   {
      // A fixed seed makes the scene the same on every run.
      std::mt19937 random(seed);
      scene.materials = materials;
      for (S32 m = 0; m < materials; m++)
      {
         for (S32 level = 0; level < 5; level++)
         {
            // Level widths are 256, 128, 64, 32 and 16, with three bytes per texel.
            const S32 width = 256 >> level;
            std::vector<U8> bits(size_t(width * width * 3));
            for (U8 &b : bits)
               b = U8(random());
            scene.textures[m].push_back(bits);
         }
         // The result is dropped; the call is made before the loop below writes through
         // materialAlphaMap[m].
         scene.file->getMaterialAlphaMap(U32(m));
      }
      for (U32 v = 0; v < TerrainFile::SquareCount; v++)
      {
         S32 left = 255;
         for (S32 m = 0; m < materials; m++)
         {
            // A third of the alphas are 0, so squares differ in which materials they contain. The
            // rest are drawn from what is left: after a first alpha of 200 the others share 55.
            const S32 a = (random() % 3 == 0) ? 0 : S32(random() % U32(left + 1));
            scene.file->materialAlphaMap[m][v] = U8(a);
            left -= a;
         }
      }
      for (U16 &t : scene.lightmap)
         t = U16(random());
      // Must follow the alpha writes, since the presence flags that the reference reads from
      // gridMap are built here.
      scene.file->buildGridLevels();
   }

   std::unique_ptr<Blender> makeBlender(Scene &scene)
   {
      // The blender is given pointers into the scene, and both tests declare the scene first so
      // that it is destroyed after the blender.
      std::unique_ptr<Blender> blender(
         new Blender(scene.materials, 5, scene.file->materialAlphaMap, scene.file->gridMap[0]));
      for (S32 m = 0; m < scene.materials; m++)
      {
         const U8 *levels[5];
         for (S32 l = 0; l < 5; l++)
            levels[l] = scene.textures[m][size_t(l)].data();
         blender->addSourceTexture(m, levels);
      }
      return blender;
   }

   // Output buffers for one block: eight mips from 128 by 128 down to a single texel. The pointers
   // refer to this object's own vectors, so a copy's pointers would still lead to the original.
   struct Texture
   {
      std::vector<U16> levels[8];
      U16 *pointers[8];
      Texture()
      {
         for (S32 l = 0; l < 8; l++)
         {
            // The filler makes a texel that blend() fails to write show up as a mismatch.
            levels[l].assign(size_t((128 >> l) * (128 >> l)), 0xDEAD);
            pointers[l] = levels[l].data();
         }
      }
   };

   // Divides by a power of two, rounding toward minus infinity without shifting a negative number.
   // For -5 and shift 2 it computes -((5 + 3) >> 2) = -2, where truncation would give -1.
   S32 floorShift(S32 value, S32 shift) { return value >= 0 ? value >> shift : -((-value + (1 << shift) - 1) >> shift); }
   // Puts the top five bits of each channel at bits 11, 6 and 1, and leaves bit 0 clear for the
   // caller.
   U16 pack(S32 r, S32 g, S32 b) { return U16((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1); }

   // The reference block texture.
   void reference(const Scene &scene, S32 x, S32 y, S32 level, Texture &out)
   {
      // A block has 128 texels a side whatever the level. Level 2 covers 4 squares of 32 texels (s
      // = 5, f = 16); level 6 covers 64 squares of 2 texels (s = 1, f = 1).
      const S32 s = 7 - level, side = 1 << s, f = side / 2, squares = 1 << level;
      const TerrainFile &file = *scene.file;
      // Holds the lit channels before scaling and packing, because below level 6 mip 1 is averaged
      // from these finer values.
      std::vector<S32> lit0(128 * 128 * 3);
      for (S32 i = 0; i < squares; i++)
         for (S32 j = 0; j < squares; j++)
         {
            // The terrain is 256 squares around and wraps, as do the vertex lookups below.
            const S32 row = (y + i) & 255, column = (x + j) & 255;
            const U16 flags = file.gridMap[0][row * 256 + column].flags;
            std::vector<S32> used;
            // At most four materials are blended, lowest index first; a fifth one present in the
            // square is left out.
            for (S32 m = 0; m < scene.materials && used.size() < 4; m++)
               if (flags & (8 << m))
                  used.push_back(m);
            // Colour of tile texel (r, c), per channel.
            auto source = [&](S32 m, S32 r, S32 c, S32 k) {
               // A source image spans 8 squares, so mip level - 2 matches the block's texel size:
               // 8 * 32 = 256 at level 2 and 8 * 2 = 16 at level 6. The low three bits of row and
               // column choose the square within the image.
               const S32 w = 256 >> (level - 2);
               const S32 image = ((row & 7) * side + r) * w + (column & 7) * side + c;
               return S32(scene.textures[m][size_t(level - 2)][size_t(image * 3 + k)]);
            };
            auto colour = [&](S32 r, S32 c, S32 k) {
               // A square with no flags shows material 0, and one with a single material shows it
               // unweighted, whatever its alpha.
               if (used.empty())
                  return source(0, r, c, k);
               if (used.size() == 1)
                  return source(used[0], r, c, k);
               S32 sum = 0;
               for (S32 m : used)
               {
                  const U8 *a = file.materialAlphaMap[m];
                  const S32 a0 = a[row * 256 + column], a1 = a[row * 256 + ((column + 1) & 255)];
                  const S32 a2 = a[((row + 1) & 255) * 256 + column], a3 = a[((row + 1) & 255) * 256 + ((column + 1) & 255)];
                  // Interpolates the corner alphas in 128ths, first down both edges and then
                  // across. Each step is floored before it is multiplied, and that rounding is
                  // part of the result to match.
                  const S32 left = 128 * a0 + r * floorShift(128 * a2 - 128 * a0, s);
                  const S32 right = 128 * a1 + r * floorShift(128 * a3 - 128 * a1, s);
                  const S32 w = left + c * floorShift(right - left, s);
                  S32 term = floorShift(source(m, r, c, k) * w, 16);
                  term = term < 0 ? 0 : (term > 255 ? 255 : term);
                  sum += term;
               }
               // Weights reach 128 * 255 = 32640, about half of 65536, so the sum is doubled. With
               // corner alphas adding up to at most 255 the sum stays within 127, and neither mask
               // cuts anything off.
               return (2 * (sum & 255)) & 255;
            };
            for (S32 qr = 0; qr < 2; qr++)
               for (S32 qc = 0; qc < 2; qc++)
               {
                  // The light map has two samples per square each way, so each quarter of a square
                  // is lit from its own sample and the next ones, wrapping at 512.
                  const S32 r0 = (2 * row + qr) & 511, r1 = (r0 + 1) & 511;
                  const S32 c0 = (2 * column + qc) & 511, c1 = (c0 + 1) & 511;
                  auto mult = [&](S32 lr, S32 lc, S32 k) {
                     const U16 v = scene.lightmap[size_t(lr * 512 + lc)];
                     // Channel 0 comes from the lowest five bits of the light value and channel 2
                     // from the highest, the reverse of pack().
                     return S32(((v >> (k == 0 ? 1 : k == 1 ? 6 : 11)) & 31) << 10);
                  };
                  for (S32 r = 0; r < (f > 1 ? f : 1); r++)
                     for (S32 c = 0; c < (f > 1 ? f : 1); c++)
                        for (S32 k = 0; k < 3; k++)
                        {
                           S32 m;
                           // At level 6 each quarter is a single texel, so there is nothing to
                           // interpolate and its own light sample is used.
                           if (f == 1)
                              m = mult(r0, c0, k);
                           else
                           {
                              const S32 t = s - 1;
                              const S32 left = mult(r0, c0, k) + r * floorShift(mult(r1, c0, k) - mult(r0, c0, k), t);
                              const S32 right = mult(r0, c1, k) + r * floorShift(mult(r1, c1, k) - mult(r0, c1, k), t);
                              m = left + c * floorShift(right - left, t);
                           }
                           // A light value of 16 becomes 16384, a quarter of 65536, so a colour of
                           // 200 is stored as 50 and the factor of 4 below restores it. Brighter
                           // light can pass 255, hence the clamp there.
                           const S32 u = floorShift(colour(qr * (f > 1 ? f : 1) + r, qc * (f > 1 ? f : 1) + c, k) * m, 16);
                           const S32 ty = i * side + qr * (f > 1 ? f : 1) + r, tx = j * side + qc * (f > 1 ? f : 1) + c;
                           lit0[size_t((ty * 128 + tx) * 3 + k)] = u;
                        }
               }
         }
      auto at = [&](S32 ty, S32 tx, S32 k) { return lit0[size_t((ty * 128 + tx) * 3 + k)]; };
      for (S32 ty = 0; ty < 128; ty++)
         for (S32 tx = 0; tx < 128; tx++)
         {
            S32 ch[3];
            for (S32 k = 0; k < 3; k++)
               ch[k] = 4 * at(ty, tx, k) > 255 ? 255 : 4 * at(ty, tx, k);
            // Below level 6 bit 0 is set throughout; at level 6 it carries the next lower bit of
            // channel 2 instead.
            out.levels[0][size_t(ty * 128 + tx)] = U16(pack(ch[0], ch[1], ch[2]) | (level < 6 ? 1 : ((ch[2] >> 2) & 1)));
         }
      if (level < 6)
      {
         for (S32 ty = 0; ty < 64; ty++)
            for (S32 tx = 0; tx < 64; tx++)
            {
               S32 ch[3];
               for (S32 k = 0; k < 3; k++)
               {
                  // Four texels at a quarter of full scale add up to the average at full scale, so
                  // the factor of 4 is not needed. Halving and doubling again just drops the
                  // lowest bit: 201 becomes 200.
                  const S32 sum = at(2 * ty, 2 * tx, k) + at(2 * ty, 2 * tx + 1, k) + at(2 * ty + 1, 2 * tx, k) +
                                  at(2 * ty + 1, 2 * tx + 1, k);
                  ch[k] = 2 * (sum / 2) > 255 ? 255 : 2 * (sum / 2);
               }
               out.levels[1][size_t(ty * 64 + tx)] = pack(ch[0], ch[1], ch[2]);
            }
         for (S32 l = 2; l < 8; l++)
         {
            // The smaller mips are not averaged: each takes every step-th texel of mip 1, so mip 2
            // uses every second one and mip 7 the first alone.
            const S32 w = 128 >> l, step = 1 << (l - 1);
            for (S32 ty = 0; ty < w; ty++)
               for (S32 tx = 0; tx < w; tx++)
                  out.levels[l][size_t(ty * w + tx)] = U16(out.levels[1][size_t(ty * step * 64 + tx * step)] & ~1u);
         }
      }
      else
         for (S32 l = 1; l < 8; l++)
         {
            const S32 w = 128 >> l;
            for (S32 ty = 0; ty < w; ty++)
               for (S32 tx = 0; tx < w; tx++)
               {
                  U32 value = 0;
                  // At level 6 each mip averages the packed five-bit channels of the mip before
                  // it, rounding down: 31, 31, 31 and 30 give 123 / 4 = 30. Bit 0 of mip 0 is not
                  // carried on.
                  for (U32 shift : {11u, 6u, 1u})
                  {
                     U32 sum = 0;
                     for (S32 dy = 0; dy < 2; dy++)
                        for (S32 dx = 0; dx < 2; dx++)
                           sum += (out.levels[l - 1][size_t((2 * ty + dy) * (2 * w) + 2 * tx + dx)] >> shift) & 31;
                     value |= (sum / 4) << shift;
                  }
                  out.levels[l][size_t(ty * w + tx)] = U16(value);
               }
         }
   }
}

TEST(Blender, BlockTexturesMatchTheReferenceAtEveryLevelAndMaterialCount)
{
   // Blocks at 248 and 252 touch the far edge, so their last vertices wrap to 0. The final case
   // starts at y = 248 with 16 squares, so half of its rows wrap.
   struct Case
   {
      S32 materials, level, x, y;
   } cases[] = {
      {1, 2, 0, 0}, {2, 2, 4, 8}, {3, 3, 248, 248}, {4, 4, 16, 240}, {5, 5, 32, 0}, {4, 6, 192, 64},
      {2, 6, 0, 0}, {5, 3, 8, 16}, {4, 2, 252, 128}, {1, 6, 64, 192}, {3, 5, 224, 96}, {4, 6, 192, 192},
      {3, 4, 240, 248},
   };
   for (const Case &c : cases)
   {
      Scene scene;
      // The seed depends on material count and level alone, so the two level 6 cases with four
      // materials use the same scene at different places.
      makeScene(scene, c.materials, U32(c.materials * 100 + c.level));
      std::unique_ptr<Blender> blender = makeBlender(scene);
      Texture made, expected;
      blender->blend(c.x, c.y, c.level, scene.lightmap.data(), made.pointers);
      reference(scene, c.x, c.y, c.level, expected);
      for (S32 l = 0; l < 8; l++)
         ASSERT_EQ(made.levels[l], expected.levels[l]) << c.materials << " materials, level " << c.level << ", mip " << l;
   }
}

TEST(Blender, HalfLightKeepsColoursAndAFullWeightLosesOneOrTwo)
{
   // Material 0 everywhere at 255 with a texture of red 200, green 255;
   // material 1 present (alpha 1 at one far corner) but weightless here.
   Scene scene;
   scene.materials = 2;
   for (S32 m = 0; m < 2; m++)
   {
      for (S32 level = 0; level < 5; level++)
      {
         const S32 width = 256 >> level;
         std::vector<U8> bits(size_t(width * width * 3), 0);
         for (size_t p = 0; p < bits.size(); p += 3)
         {
            bits[p] = 200;
            bits[p + 1] = 255;
         }
         scene.textures[m].push_back(bits);
      }
      scene.file->getMaterialAlphaMap(U32(m));
   }
   for (U32 v = 0; v < TerrainFile::SquareCount; v++)
      scene.file->materialAlphaMap[0][v] = 255;
   // One unit of alpha at this vertex is enough to flag material 1 in the squares around it, which
   // sends them through the weighted path even where its weight is 0.
   scene.file->materialAlphaMap[1][TerrainFile::indexOf(11, 11)] = 1;
   // Half light in each channel: 255 is lit to 63 and scaled back to 252, while 200 goes through
   // 50 unchanged.
   const U16 half = (16 << 1) | (16 << 6) | (16 << 11);
   for (U16 &t : scene.lightmap)
      t = half;
   scene.file->buildGridLevels();
   std::unique_ptr<Blender> blender = makeBlender(scene);
   Texture made;
   blender->blend(0, 0, 2, scene.lightmap.data(), made.pointers);
   // Square (0, 0) has one material: 200 stays 200 (25 in five bits), 255
   // becomes 252 (31). Square (10, 10) blends: 200 -> 198 -> 196 (24),
   // 255 -> 254 -> 252 (31); in the level-2 block at (8, 8) its texels
   // start at (64, 64).
   EXPECT_EQ(made.levels[0][0] >> 11, 25);
   EXPECT_EQ((made.levels[0][0] >> 6) & 31, 31);
   Texture blended;
   blender->blend(8, 8, 2, scene.lightmap.data(), blended.pointers);
   // Square (10, 10) is two squares in from (8, 8), each 32 texels wide. For red the weight gives
   // 200 * 32640 >> 16 = 99, doubled to 198; the light gives 49, scaled to 196, and 196 >> 3 = 24.
   const S32 texel = (2 * 32) * 128 + 2 * 32;   // square (10, 10), first texel
   EXPECT_EQ(blended.levels[0][size_t(texel)] >> 11, 24);
   EXPECT_EQ((blended.levels[0][size_t(texel)] >> 6) & 31, 31);
}
