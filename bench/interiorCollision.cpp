// Interior collision per second in a 5,046-surface building (29 x 29 solid
// pillars, 6 surfaces each): rays of 20 units between the pillars and into
// them, and polygon lists of a player-sized box (1 x 1 x 2.3), beside the
// anchor: the terrain's short ray (10 units near a hilly ground, as the
// terrain benchmark casts it). The goal is a ray no dearer than 2 anchors.
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "console/console.h"
#include "core/resManager.h"
#include "interior/interior.h"
#include "interior/solidInterior.h"
#include "math/mathRandom.h"
#include "terrain/terrData.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
   // Each pass given to rate must make exactly this many queries, because rate multiplies by it
   // without counting.
   const S32 QueryCount = 4096;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Repeats whole passes until a quarter of a second has gone by, and runs at least one. With
   // passes of 0.1 s it stops after three: 3 x 4096 queries in 0.3 s give 40,960 per second.
   template <class Pass>
   double rate(Pass pass)
   {
      S32 runs = 0;
      auto start = std::chrono::steady_clock::now();
      do
      {
         pass();
         runs++;
      } while (secondsSince(start) < 0.25);
      return runs * double(QueryCount) / secondsSince(start);
   }

   struct Ray
   {
      Point3F start, end;
   };
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   ResourceManager::createGlobal();

   Interior building;
   solidInterior::Builder builder(building);
   // Pillars are 2 wide and start every 4 units, which leaves lanes 2 wide between them. The last
   // one spans 112 to 114. All boxes must be added before finish.
   for (S32 x = 0; x < 29; x++)
      for (S32 y = 0; y < 29; y++)
         builder.addBox(Box3F(x * 4.0f, y * 4.0f, 0, x * 4.0f + 2, y * 4.0f + 2, 3));
   builder.finish();

   // The fixed seed gives the same queries on every run. The terrain rays draw from the same
   // sequence later, so changing the draws here changes those too.
   MRandomLCG random(11);
   const F32 size = 29 * 4;
   std::vector<Ray> rays(QueryCount);
   std::vector<Box3F> boxes(QueryCount);
   for (S32 i = 0; i < QueryCount; i++)
   {
      // Starts spread over the whole plan, and a pillar fills a quarter of each 4 x 4 cell, so
      // about one ray in four starts inside one. The end lies 20 units away in plan and half a
      // unit lower.
      const Point3F p(random.nextFloat() * size, random.nextFloat() * size, random.nextFloat() * 2.5f);
      const F32 angle = random.nextFloat() * 6.2831853f;
      rays[i] = {p, p.plus(Point3F(std::cos(angle) * 20, std::sin(angle) * 20, -0.5f))};
      // The box stands on the floor whatever the height drawn for the ray.
      boxes[i] = Box3F(p.x - 0.5f, p.y - 0.5f, 0, p.x + 0.5f, p.y + 0.5f, 2.3f);
   }
   // Writes to a volatile can't be dropped, so the results stay in use and the compiler has to
   // keep the queries.
   volatile U32 sink = 0;
   const double rayRate = rate([&] {
      for (const Ray &ray : rays)
      {
         RayHit hit;
         sink = sink + building.castRay(ray.start, ray.end, &hit);
      }
   });
   ConcretePolyList list;
   const MatrixF identity;
   const double polyRate = rate([&] {
      for (const Box3F &box : boxes)
      {
         // Without this the polygons of earlier boxes would pile up in the shared list.
         list.clear();
         sink = sink + building.buildPolyList(&list, box, identity, Point3F(1, 1, 1));
      }
   });

   // The anchor: the terrain benchmark's short rays on its hills.
   TerrainFile *file = new TerrainFile;
   // The waves keep h between 2 and 78, so h * 32 stays positive and at most 2496, well within a
   // U16.
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
      {
         const F64 h = 40 + 30 * std::sin(x * 0.09) * std::cos(y * 0.07) + 8 * std::sin((x + y) * 0.31);
         file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
      }
   // Comes after the loop because the levels are built from the finished heights.
   file->buildGridLevels();
   ResourceManager->addInstance("terrains/bench.ter", file, true);
   ResourceHandle<TerrainFile> handle;
   handle.assign(ResourceManager->find("terrains/bench.ter"));
   std::unique_ptr<TerrainBlock> terrain(new TerrainBlock);
   terrain->setFile(handle);
   std::vector<Ray> terrainRays(QueryCount);
   for (Ray &ray : terrainRays)
   {
      const Point3F p(random.nextFloat() * 2048, random.nextFloat() * 2048, 0);
      const F32 angle = random.nextFloat() * 6.2831853f;
      // Rays start at 75 and climb to 80, close to the highest possible ground of 78.
      ray = {p.plus(Point3F(0, 0, 75)), p.plus(Point3F(std::cos(angle) * 10, std::sin(angle) * 10, 5))};
   }
   const double anchorRate = rate([&] {
      for (const Ray &ray : terrainRays)
      {
         RayHit hit;
         sink = sink + terrain->castRay(ray.start, ray.end, &hit);
      }
   });

   std::printf("%-40s %14s %12s %12s\n", "query", "per second", "us each", "x anchor");
   // Cost is the inverse of rate, hence the anchor's rate on top: 1,000,000 queries per second
   // against an anchor of 2,000,000 print as 1.000 us and 2.00.
   auto row = [&](const char *name, double perSecond) {
      std::printf("%-40s %14.0f %12.3f %12.2f\n", name, perSecond, 1e6 / perSecond, anchorRate / perSecond);
   };
   row("interior ray (20 units, 5,046 surfaces)", rayRate);
   row("buildPolyList, player-sized box", polyRate);
   row("anchor: terrain short ray (10 units)", anchorRate);
   std::printf("(x anchor: the query's cost in terrain rays; the goal for the interior ray is at most 2)\n");

   // The terrain goes before the handle to its file, and the handle before the manager that holds
   // the file.
   terrain.reset();
   handle.unlock();
   ResourceManager::destroyGlobal();
   return 0;
}
