// Terrain collision per second on a hilly terrain of square size 8: long
// rays (about 1,400 units, falling onto the ground from high up), short
// rays (10 units, near the ground), vertical rays, and polygon feeds of a
// 16 x 16-square box, beside the anchor: a container box search (20 units
// wide) over 1,000 small objects. The goal is a ray no dearer than that
// search.
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "console/console.h"
#include "core/resManager.h"
#include "math/mathRandom.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
   // Prepares its queries before any clock starts, then times passes over the ready lists, so
   // random number generation stays out of the figures. The terrain queries run first; the
   // container is filled with small boxes afterwards and searched the same way. The timed results
   // go into one volatile sum, which keeps the compiler from dropping the calls. The printed rows
   // divide the search rate by the query rate.
   class BenchBox : public SceneObject
   {
   public:
      explicit BenchBox(const Point3F &position)
      {
         mTypeMask = 1;
         mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
         MatrixF transform;
         transform.setPosition(position);
         setTransform(transform);
      }
   };

   // Every list passed through rate must hold exactly this many entries, because rate multiplies
   // its passes by this count.
   const S32 QueryCount = 4096;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Runs whole passes until 0.25 seconds have gone by, so a slower pass still runs once. Three
   // passes in 0.3 seconds give 3 * 4096 / 0.3 = 40,960 queries per second.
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

   void countHit(SceneObject *, void *key)
   {
      (*static_cast<U32 *>(key))++;
   }

   TerrainFile *hills()
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
         {
            // The height stays within 40 - 38 = 2 and 40 + 38 = 78, so the stored value is at most
            // 2,496 and fits a U16 without going negative.
            const F64 h = 40 + 30 * std::sin(x * 0.09) * std::cos(y * 0.07) + 8 * std::sin((x + y) * 0.31);
            file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
         }
      file->buildGridLevels();
      return file;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   ResourceManager::createGlobal();
   ResourceManager->addInstance("terrains/bench.ter", hills(), true);
   ResourceHandle<TerrainFile> handle;
   handle.assign(ResourceManager->find("terrains/bench.ter"));
   std::unique_ptr<TerrainBlock> terrain(new TerrainBlock);
   terrain->setFile(handle);
   // The block's square size is not set here, so this 8 has to agree with the block's default.
   const F32 size = 256 * 8;

   MRandomLCG random(7);
   struct Ray
   {
      Point3F start, end;
   };
   std::vector<Ray> longRays(QueryCount), shortRays(QueryCount), verticalRays(QueryCount);
   std::vector<Box3F> boxes(QueryCount);
   for (S32 i = 0; i < QueryCount; i++)
   {
      const Point3F p(random.nextFloat() * size, random.nextFloat() * size, 0);
      const F32 angle = random.nextFloat() * 6.2831853f;
      const Point3F along(std::cos(angle), std::sin(angle), 0);
      // The ray drops 170 units over 1,400, from above the highest possible hill (78) to below the
      // lowest ground (2). Its end may lie outside the 2,048-unit square that the starts are drawn
      // from.
      longRays[i] = {p.plus(Point3F(0, 0, 150)), p.plus(along.times(1400)).plus(Point3F(0, 0, -20))};
      shortRays[i] = {p.plus(Point3F(0, 0, 75)), p.plus(along.times(10)).plus(Point3F(0, 0, 5))};
      verticalRays[i] = {p.plus(Point3F(0, 0, 200)), p.plus(Point3F(0, 0, -10))};
      // A width of 127.5 keeps a box that starts on a square's edge within 16 squares; one that
      // starts further in can reach a 17th.
      boxes[i] = Box3F(p.x, p.y, 0, p.x + 16 * 8 - 0.5f, p.y + 16 * 8 - 0.5f, 120);
   }

   volatile U32 sink = 0;
   auto rays = [&](const std::vector<Ray> &list) {
      return rate([&] {
         for (const Ray &ray : list)
         {
            RayHit hit;
            sink = sink + terrain->castRay(ray.start, ray.end, &hit);
         }
      });
   };
   const double longRate = rays(longRays), shortRate = rays(shortRays), verticalRate = rays(verticalRays);
   ConcretePolyList list;
   const double polyRate = rate([&] {
      for (const Box3F &box : boxes)
      {
         // Without this, polygons of earlier boxes would pile up in the shared list.
         list.clear();
         sink = sink + terrain->collectPolys(&list, box, SphereF());
      }
   });

   // The anchor: box searches through the container's bins.
   Container container;
   std::vector<std::unique_ptr<BenchBox>> objects;
   for (S32 i = 0; i < 1000; i++)
   {
      objects.emplace_back(new BenchBox(Point3F(random.nextFloat() * 4096, random.nextFloat() * 4096,
                                                random.nextFloatInRange(-2, 2))));
      container.addObject(objects.back().get());
   }
   std::vector<Box3F> searches(QueryCount);
   for (Box3F &box : searches)
   {
      const Point3F p(random.nextFloat() * 4096, random.nextFloat() * 4096, 0);
      // The boxes' heights lie within -3 and 3, so this -10 to 10 span never rules one out; only x
      // and y decide.
      box = Box3F(p.minus(Point3F(10, 10, 10)), p.plus(Point3F(10, 10, 10)));
   }
   const double searchRate = rate([&] {
      for (const Box3F &box : searches)
      {
         U32 found = 0;
         container.forEachObjectInBox(box, ~0u, countHit, &found);
         sink = sink + found;
      }
   });
   // The container holds plain pointers, so the boxes leave it before the vector frees them.
   for (auto &object : objects)
      container.removeObject(object.get());

   std::printf("%-36s %14s %12s %12s\n", "query", "per second", "us each", "x anchor");
   auto row = [&](const char *name, double perSecond) {
      std::printf("%-36s %14.0f %12.3f %12.2f\n", name, perSecond, 1e6 / perSecond, searchRate / perSecond);
   };
   row("long ray (1,400 units)", longRate);
   row("short ray (10 units)", shortRate);
   row("vertical ray", verticalRate);
   row("collectPolys, 16 x 16 squares", polyRate);
   row("anchor: box search, 1,000 objects", searchRate);
   std::printf("(x anchor: the query's cost in container box searches; the goal for rays is at most 1)\n");

   // The block goes first, then the handle, then the manager; left to the end of main, the first
   // two would outlive the manager.
   terrain.reset();
   handle.unlock();
   ResourceManager::destroyGlobal();
   return 0;
}
