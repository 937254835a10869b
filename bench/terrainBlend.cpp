// Terrain block textures (128 x 128 RGB5551, eight mip levels) built per
// second by the blender at grid levels 2 and 6 with one and four materials,
// beside the anchor: the mip build of a 256 x 256 RGB bitmap. The goal is
// a block texture in less time than that mip build.
#include "dgl/gBitmap.h"
#include "terrain/blender.h"
#include "terrain/terrFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
   template <class Run>
   double perSecond(Run run)
   {
      S32 runs = 0;
      const auto start = std::chrono::steady_clock::now();
      double seconds = 0;
      do
      {
         run();
         runs++;
         seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      } while (seconds < 0.3);
      return runs / seconds;
   }
}

int main()
{
   std::mt19937 random(5);
   std::unique_ptr<TerrainFile> file(new TerrainFile);
   std::vector<std::vector<U8>> textures[4];
   for (U32 m = 0; m < 4; m++)
   {
      for (S32 level = 0; level < 5; level++)
      {
         std::vector<U8> bits(size_t((256 >> level) * (256 >> level) * 3));
         for (U8 &b : bits)
            b = U8(random());
         textures[m].push_back(bits);
      }
      U8 *alpha = file->getMaterialAlphaMap(m);
      for (U32 v = 0; v < TerrainFile::SquareCount; v++)
         alpha[v] = U8(60 + random() % 3);
   }
   std::vector<U16> lightmap(512 * 512);
   for (U16 &t : lightmap)
      t = U16(random());
   std::vector<U16> levels[8];
   U16 *pointers[8];
   for (S32 l = 0; l < 8; l++)
   {
      levels[l].resize(size_t((128 >> l) * (128 >> l)));
      pointers[l] = levels[l].data();
   }

   std::printf("%-44s %12s %10s\n", "build", "per second", "x anchor");
   GBitmap bitmap(256, 256, true, GBitmap::RGB);
   std::memset(bitmap.getBits(), 90, 256 * 256 * 3);
   const double anchor = perSecond([&] { bitmap.buildMips(); });
   for (S32 materials : {1, 4})
   {
      // One material: only slot 0 has alpha, so every square skips blending.
      std::unique_ptr<TerrainFile> scene(new TerrainFile);
      for (S32 m = 0; m < materials; m++)
         std::memcpy(scene->getMaterialAlphaMap(U32(m)), file->materialAlphaMap[m], TerrainFile::SquareCount);
      scene->buildGridLevels();
      Blender blender(materials, 5, scene->materialAlphaMap, scene->gridMap[0]);
      for (S32 m = 0; m < materials; m++)
      {
         const U8 *bits[5];
         for (S32 l = 0; l < 5; l++)
            bits[l] = textures[m][size_t(l)].data();
         blender.addSourceTexture(m, bits);
      }
      for (S32 level : {2, 6})
      {
         S32 x = 0;
         const double rate = perSecond([&] {
            blender.blend(x, 0, level, lightmap.data(), pointers);
            x = (x + (1 << level)) & 255;
         });
         char name[64];
         std::snprintf(name, sizeof(name), "level-%d block, %d material%s", level, materials, materials > 1 ? "s" : "");
         std::printf("%-44s %12.0f %10.2f\n", name, rate, anchor / rate);
      }
   }
   std::printf("%-44s %12.0f %10.2f\n", "anchor: 256 x 256 RGB mip build", anchor, 1.0);
   std::printf("(x anchor: a block texture's cost in mip builds; the goal is below 1)\n");
   return 0;
}
