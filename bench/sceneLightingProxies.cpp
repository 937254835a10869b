// Milliseconds of scene lighting's two proxies: the terrain sweep of one
// sun on a hilly terrain at generate levels 0 and 2 (the goal: level 2 at
// most 16 times level 0, the ratio of their samples), and an interior of
// 1,000 surfaces (8 x 8 lexels each) lit by 4 lights, set up, lit and
// filtered surface by surface.
#include "console/console.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "lightingSystem/interiorProxy.h"
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/terrainProxy.h"
#include "terrain/terrData.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace
{
   // Builds a hilly terrain and a tiled floor in memory, runs the lighting proxies over them and
   // prints the mean time of a run. The string table, console and resource manager come up first,
   // because the terrain file reaches its block through the resource manager. Both halves share
   // one sun record: the terrain sweep takes it directly, the interior takes a copy as its first
   // light. The timer divides by its repeat count, so that count must be at least 1.
   template <class Run>
   double milliseconds(Run run, int repeats)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < repeats; i++)
         run();
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
   }

   /// 1,000 floor tiles of 2 x 2 units in a 40 x 25 grid, each a strip of
   /// four points facing up with an 8 x 8 light map of its own.
   Interior *tiles()
   {
      Interior *interior = new Interior;
      interior->fileVersion = 13;
      // The tiles all lie at z = 0, so one upward plane serves the whole floor.
      interior->planes.pushBack(Plane3F(0, 0, 1, 0));
      for (U32 i = 0; i < 1000; i++)
      {
         const F32 x = F32(i % 40) * 2, y = F32(i / 40) * 2;
         const U32 first = interior->vertices.size();
         // Bit 1 of c picks the x side and bit 0 the y side, giving (0,0), (0,2), (2,0), (2,2)
         // from the tile's corner: the zigzag order a strip needs.
         for (U32 c = 0; c < 4; c++)
            interior->vertices.pushBack({Point3F(x + ((c & 2) ? 2.0f : 0.0f), y + ((c & 1) ? 2.0f : 0.0f), 0), 0});
         Interior::Surface surface = {};
         surface.windingStart = interior->windings.size();
         surface.windingCount = 4;
         for (U32 c = 0; c < 4; c++)
            interior->windings.pushBack(first + c);
         surface.flags = Interior::SurfaceOutside;
         surface.lightmapWidth = surface.lightmapHeight = 8;
         interior->surfaces.pushBack(surface);
         Interior::TexGenPair planes;
         // Four lexels per unit, offset so each tile starts at 0. Tile 41 has x = 2, so S = 4 * 2
         // - 8 = 0 at its left edge and 4 * 4 - 8 = 8 at its right.
         planes.planeS = Plane3F(4, 0, 0, -4 * x);
         planes.planeT = Plane3F(0, 4, 0, -4 * y);
         interior->lightmapTexGens.pushBack(planes);
         interior->normalLightmapOf.pushBack(0);
      }
      interior->boundingBox = Box3F(0, 0, -1, 80, 50, 1);
      return interior;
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
         // The waves add at most 38 either way, so heights stay within 2 to 78. Scaled by 32 that
         // is 64 to 2496, which is positive and fits a U16.
         const double h = 40 + 30 * std::sin(x * 0.09) * std::cos(y * 0.07) + 8 * std::sin((x + y) * 0.31);
         file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
      }
   file->buildGridLevels();
   ResourceManager->addInstance("terrains/bench.ter", file, true);
   ResourceHandle<TerrainFile> handle;
   handle.assign(ResourceManager->find("terrains/bench.ter"));
   std::unique_ptr<TerrainBlock> terrain(new TerrainBlock);
   terrain->setFile(handle);
   terrain->setLightMap(new GBitmap(512, 512, false, GBitmap::RGB5551));

   qnLightRecord sun;
   sun.type = qnLightRecord::Directional;
   sun.direction = Point3F(0.5f, 0.3f, -0.5f);
   sun.colour = ColorF(0.8f, 0.8f, 0.8f, 1);
   sun.ambient = ColorF(0.35f, 0.35f, 0.35f, 1);
   sun.castsShadows = false;

   std::printf("%-44s %10s\n", "operation", "ms");
   double levels[2] = {0, 0};
   for (S32 level : {0, 2})
   {
      // Set before the proxy is made, so that the proxy is constructed and started under the level
      // being measured.
      Con::setVariableInt("$pref::sceneLighting::terrainGenerateLevel", level);
      SceneLighting::TerrainProxy proxy(terrain.get());
      proxy.processLightingStart();
      // Only the sweep is timed, not the start-up above. Level 2 has 2048 samples a side against
      // 512, hence the single repeat; level / 2 turns levels 0 and 2 into slots 0 and 1.
      levels[level / 2] = milliseconds([&] { proxy.sweep(sun, nullptr); }, level == 0 ? 5 : 1);
      std::printf("terrain sweep, level %d (%4d samples a side)  %10.1f\n", level, 512 << level, levels[level / 2]);
   }
   std::printf("%-44s %10.1f (goal: at most 16)\n", "level 2 / level 0", levels[1] / levels[0]);

   InteriorInstance instance;
   instance.addDetailLevel(tiles(), new Vector<ColorI>);
   qnLightRecord lights[4];
   for (U32 i = 0; i < 4; i++)
   {
      // Light 0 stays the sun; the others become point lights at x = 20, 40 and 60 along the
      // floor's middle line.
      lights[i] = sun;
      if (i > 0)
      {
         lights[i].type = qnLightRecord::StaticPoint;
         lights[i].position = Point3F(20.0f * F32(i), 25, 6);
         lights[i].radius = 30;
      }
   }
   // A new proxy for each repeat keeps the set-up inside the measured time. All lights are added
   // before the first one is lit.
   const double interiorMs = milliseconds(
      [&] {
         SceneLighting::InteriorProxy proxy(&instance);
         for (qnLightRecord &light : lights)
            proxy.qnAddLight(&light);
         for (qnLightRecord &light : lights)
            proxy.light(&light);
      },
      3);
   std::printf("%-44s %10.1f\n", "interior, 1,000 surfaces and 4 lights", interiorMs);

   // The terrain and the handle let go of the file before the resource manager is destroyed.
   terrain.reset();
   handle.unlock();
   ResourceManager::destroyGlobal();
   return 0;
}
