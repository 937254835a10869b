// Milliseconds of one terrain relight (the shadowed light-map sweep) on a
// hilly terrain at generate levels 0 and 2 (512 and 2048 samples a side),
// beside the anchor: one full grid build of the same terrain.
#include "console/console.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "terrain/terrData.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace
{
   // Times whole operations by running them a set number of times and taking the mean. The terrain
   // is built once; the relights work through a block that uses the file, and the anchor then
   // rebuilds the grid of that same file. The level reaches the relight through a console
   // variable, not an argument, so it must be set before the timed call.
   template <class Run>
   double milliseconds(Run run, int repeats)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < repeats; i++)
         run();
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   ResourceManager::createGlobal();
   TerrainFile *file = new TerrainFile;
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
      {
         // Stays between 2 and 78, so the stored value is at most 2,496 and never negative.
         const double h = 40 + 30 * std::sin(x * 0.09) * std::cos(y * 0.07) + 8 * std::sin((x + y) * 0.31);
         file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
      }
   file->buildGridLevels();
   ResourceManager->addInstance("terrains/bench.ter", file, true);
   ResourceHandle<TerrainFile> handle;
   handle.assign(ResourceManager->find("terrains/bench.ter"));
   std::unique_ptr<TerrainBlock> terrain(new TerrainBlock);
   terrain->setFile(handle);
   GBitmap *map = new GBitmap(512, 512, false, GBitmap::RGB5551);
   std::memset(map->getBits(), 0, 512 * 512 * 2);
   terrain->setLightMap(map);

   const ColorF light(0.8f, 0.8f, 0.8f, 1), ambient(0.35f, 0.35f, 0.35f, 1);
   // The negative z makes the light shine downwards, at a slant.
   const Point3F direction(0.5f, 0.3f, -0.5f);
   std::printf("%-40s %10s\n", "operation", "ms");
   for (S32 level : {0, 2})
   {
      Con::setVariableInt("$pref::sceneLighting::terrainGenerateLevel", level);
      // Level 2 has 4 x 4 = 16 times the samples of level 0, so one run is long enough to time.
      const double ms = milliseconds([&] { terrain->relight(light, ambient, direction); }, level == 0 ? 5 : 1);
      std::printf("relight, level %d (%4d samples a side)   %10.1f\n", level, 512 << level, ms);
   }
   std::printf("%-40s %10.1f\n", "anchor: grid build", milliseconds([&] { file->buildGridLevels(); }, 5));

   // Block, handle, manager: each is released before what it depends on.
   terrain.reset();
   handle.unlock();
   ResourceManager::destroyGlobal();
   return 0;
}
