// The depth-sorted list with 1,000 receivers: gathering them into the view
// volume, and cutting one shadow outline into the pieces that fall on them
// (sorting as it goes), per second.
#include "collision/depthSortList.h"
#include "math/mathRandom.h"
#include <benchmark/benchmark.h>

#include <vector>

namespace
{

struct Receiver
{
   Point3F corners[4];
};

std::vector<Receiver> receivers()
{
   // Small squares facing the viewer at random depths over a 40 x 40 area,
   // some of them tilted.
   MRandomLCG random(9);
   // The fixed seed gives the same squares to both benchmarks. Being 2 units wide, they stay
   // within -20 to 20 in x and z, and the tilt keeps y between 0.5 and 39.5.
   std::vector<Receiver> out(1000);
   for (Receiver &r : out)
   {
      F32 x = random.nextFloatInRange(-20, 18), z = random.nextFloatInRange(-20, 18);
      F32 y = random.nextFloatInRange(1, 39), tilt = random.nextFloatInRange(-0.5f, 0.5f);
      r.corners[0].set(x, y, z);
      r.corners[1].set(x, y, z + 2);
      r.corners[2].set(x + 2, y + tilt, z + 2);
      r.corners[3].set(x + 2, y + tilt, z);
   }
   return out;
}

// Refills the list from nothing: the view volume and transform are set before the first polygon is
// fed in.
void gather(DepthSortList &list, const std::vector<Receiver> &all)
{
   list.clear();
   list.setViewVolume(MatrixF(), Point3F(40, 40, 40));
   MatrixF identity;
   list.setTransform(&identity, Point3F(1, 1, 1));
   for (const Receiver &r : all)
   {
      // Only the first index is kept; the other corners are taken to follow it as base + 1 to base
      // + 3.
      U32 base = list.addPoint(r.corners[0]);
      for (U32 i = 1; i < 4; i++)
         list.addPoint(r.corners[i]);
      list.beginPoly(0, 0);
      for (U32 i = 0; i < 4; i++)
         list.addPolyVertex(base + i);
      list.setPolyPlaneFromPoints(base, base + 1, base + 2);
      list.endPoly();
   }
}

void DepthSortGather(benchmark::State &state)
{
   std::vector<Receiver> all = receivers();
   DepthSortList list;
   for (auto _ : state)
   {
      gather(list, all);
      benchmark::DoNotOptimize(list.polygons.size());
   }
   // Counted per receiver, so the rate is polygons gathered per second.
   state.SetItemsProcessed(state.iterations() * all.size());
}
BENCHMARK(DepthSortGather);

// Cuts a 12 x 12 outline lying at y = 0, in front of all the receivers. The gathering is repeated
// and timed in each iteration, because partitioning sorts the list; take off the time of one
// DepthSortGather iteration to see the cutting alone.
void DepthSortPartition(benchmark::State &state)
{
   std::vector<Receiver> all = receivers();
   DepthSortList list;
   const Point3F shadow[] = {Point3F(-6, 0, -6), Point3F(-6, 0, 6), Point3F(6, 0, 6), Point3F(6, 0, -6)};
   Vector<ClippedPolyList::Poly> covered;
   Vector<Point3F> points;
   U64 pieces = 0;
   for (auto _ : state)
   {
      gather(list, all);
      covered.clear();
      points.clear();
      list.partitionPolygon(shadow, 4, covered, points);
      pieces += covered.size();
   }
   state.counters["receivers"] = double(all.size());
   state.counters["covered pieces"] = double(pieces) / double(state.iterations());
   // One item is one outline here, not one receiver.
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DepthSortPartition);

}

BENCHMARK_MAIN();
