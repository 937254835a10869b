// Ray casts (100-unit segments) and box searches (20 units wide) per second
// through the container's bins over 1,000, 10,000 and 100,000 small objects
// spread over 4096 x 4096 units, beside a scan that tests every object, and
// how each grows per tenfold.
#include "collision/collision.h"
#include "math/mathRandom.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// A cube of side 2 centred on its position and never rotated. Its one type bit is matched by the
// ~0u masks used in main.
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
   // start and end are in the object's own space; the scan in main converts them before it calls
   // this.
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
   {
      return castRayVisual(start, end, hit);
   }
};

// Sets the density. A query box 20 wide meets cubes whose centres lie in a 22 x 22 area, so
// 100,000 objects give about 484 * 100,000 / 4096² = 2.9 finds per query, and 1,000 objects about
// 0.03.
const F32 WorldSize = 4096.0f;
const S32 QueryCount = 4096;

struct Query
{
   Point3F start, end;
   Box3F box;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// key is the address of the caller's U32 counter, passed through forEachObjectInBox.
void countHit(SceneObject *, void *key)
{
   (*static_cast<U32 *>(key))++;
}

// Queries per second of a pass over every query, repeated for at least
// a quarter of a second.
template <class Pass>
double rate(Pass pass)
{
   // The clock is checked only after a full pass, so even a very slow scan completes one. Three
   // passes in 0.3 s would give 3 * 4096 / 0.3 = 40,960 queries per second.
   S32 runs = 0;
   auto start = std::chrono::steady_clock::now();
   do
   {
      pass();
      runs++;
   } while (secondsSince(start) < 0.25);
   return runs * double(QueryCount) / secondsSince(start);
}

}

int main()
{
   const S32 counts[] = {1000, 10000, 100000};
   double lastRay = 0, lastBox = 0, lastRayScan = 0, lastBoxScan = 0;
   std::printf("%8s %14s %14s %8s %14s %14s %8s\n", "objects", "rays/s", "ray scan/s", "ratio", "boxes/s",
               "box scan/s", "ratio");
   for (S32 count : counts)
   {
      // Seeded afresh for each count, so the first 1,000 objects of a larger run stand where those
      // of the smallest run do.
      MRandomLCG random(3);
      Container container;
      std::vector<std::unique_ptr<BenchBox>> objects;
      for (S32 i = 0; i < count; i++)
      {
         objects.emplace_back(new BenchBox(Point3F(random.nextFloat() * WorldSize, random.nextFloat() * WorldSize,
                                                   random.nextFloatInRange(-2, 2))));
         container.addObject(objects.back().get());
      }
      std::vector<Query> queries(QueryCount);
      for (Query &q : queries)
      {
         // Rays are level, at heights from -1 to 1, while object centres lie between -2 and 2, so
         // some rays pass above or below a cube in their path.
         q.start.set(random.nextFloat() * WorldSize, random.nextFloat() * WorldSize, random.nextFloatInRange(-1, 1));
         F32 angle = random.nextFloat() * 6.2831853f;
         q.end = q.start.plus(Point3F(std::cos(angle) * 100, std::sin(angle) * 100, 0));
         q.box = Box3F(q.start.minus(Point3F(10, 10, 10)), q.start.plus(Point3F(10, 10, 10)));
      }

      // Being volatile, it forces each query's result to be used, so the compiler can't drop the
      // work.
      volatile U32 sink = 0;
      double ray = rate([&] {
         for (const Query &q : queries)
         {
            RayHit hit;
            sink = sink + container.castRay(q.start, q.end, ~0u, &hit);
         }
      });
      double rayScan = rate([&] {
         for (const Query &q : queries)
         {
            // hit.t is a fraction of the segment, at most 1, so 2 stands for no hit yet.
            F32 best = 2;
            for (auto &object : objects)
            {
               // Rejecting on the world box first spares most objects the two transforms and the
               // exact test, which keeps the comparison with the bins fair.
               if (!object->getWorldBox().intersectsSegment(q.start, q.end))
                  continue;
               RayHit hit;
               Point3F a, b;
               object->getWorldTransform().transformPointTo(q.start, a);
               object->getWorldTransform().transformPointTo(q.end, b);
               if (object->castRay(a, b, &hit) && hit.t < best)
                  best = hit.t;
            }
            sink = sink + (best < 2);
         }
      });
      double box = rate([&] {
         for (const Query &q : queries)
         {
            U32 found = 0;
            container.forEachObjectInBox(q.box, ~0u, countHit, &found);
            sink = sink + found;
         }
      });
      double boxScan = rate([&] {
         for (const Query &q : queries)
         {
            U32 found = 0;
            for (auto &object : objects)
               if (object->getWorldBox().overlaps(q.box))
                  found++;
            sink = sink + found;
         }
      });
      std::printf("%8d %14.0f %14.0f %7.1fx %14.0f %14.0f %7.1fx\n", count, ray, rayScan, ray / rayScan, box, boxScan,
                  box / boxScan);
      // Skipped for the first count, when there is no earlier rate. A scan does ten times the work
      // per step, so its figure should be near 0.10; one near 1.00 means that the extra objects
      // cost nothing.
      if (lastRay > 0)
         std::printf("%8s %14.2f %14.2f %8s %14.2f %14.2f   (rate change for ten times the objects)\n", "", ray / lastRay,
                     rayScan / lastRayScan, "", box / lastBox, boxScan / lastBoxScan);
      lastRay = ray;
      lastRayScan = rayScan;
      lastBox = box;
      lastBoxScan = boxScan;
      // The container was given raw pointers, so the objects are taken out before the vector
      // deletes them at the end of this pass.
      for (auto &object : objects)
         container.removeObject(object.get());
   }
   return 0;
}
