// The swept box against 1,000 polygons: one query (extrude, emit every
// polygon, clamp) per iteration, reported as polygons and contacts per
// second.
#include "collision/extrudedPolyList.h"
#include "math/mathRandom.h"
#include <benchmark/benchmark.h>

#include <vector>

namespace
{

struct Quad
{
   Point3F corners[4];
   Plane3F plane;
};

void SweptBoxAgainstPolygons(benchmark::State &state)
{
   // Walls facing the box at random distances ahead, half within reach of
   // the move, some of them off to the side of its path.
   MRandomLCG random(11);
   std::vector<Quad> quads(1000);
   for (Quad &q : quads)
   {
      F32 x = random.nextFloatInRange(1.1f, 3.0f);
      F32 y = random.nextFloatInRange(-2, 2), z = random.nextFloatInRange(-2, 2);
      F32 size = random.nextFloatInRange(0.2f, 2);
      q.corners[0].set(x, y, z);
      q.corners[1].set(x, y, z + size);
      q.corners[2].set(x, y + size, z + size);
      q.corners[3].set(x, y + size, z);
      q.plane = Plane3F(-1, 0, 0, x);
   }
   ConvexPolyhedron box;
   box.setFromBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   ExtrudedPolyList list;
   CollisionContactList contacts;
   VectorF move(1, 0.1f, 0);
   U64 contactCount = 0;
   for (auto _ : state)
   {
      list.extrude(box, move);
      list.setVelocity(move);
      list.setContactList(&contacts);
      for (const Quad &q : quads)
      {
         U32 base = list.addPoint(q.corners[0]);
         for (U32 i = 1; i < 4; i++)
            list.addPoint(q.corners[i]);
         list.beginPoly(0, 0);
         for (U32 i = 0; i < 4; i++)
            list.addPolyVertex(base + i);
         list.setPolyPlane(q.plane);
         list.endPoly();
      }
      list.clampContactTime();
      contactCount += contacts.count;
      benchmark::DoNotOptimize(contacts.t);
   }
   state.SetItemsProcessed(state.iterations() * quads.size());
   state.counters["contacts/s"] = benchmark::Counter(double(contactCount), benchmark::Counter::kIsRate);
   state.counters["polygons"] = double(quads.size());
}
BENCHMARK(SweptBoxAgainstPolygons);

}

BENCHMARK_MAIN();
