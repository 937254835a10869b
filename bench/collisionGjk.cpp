// GJK distance queries per second between a box and convex hulls of 8 to 64
// vertices, and the rebuild of a working list that holds 1,000 convexes.
#include "collision/boxConvex.h"
#include "collision/gjkCollisionState.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "../tests/collision/collisionStandIns.h"
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

// A hull given by its vertices: the support point is the farthest vertex.
class HullConvex : public Convex
{
public:
   std::vector<Point3F> points;

   Point3F getSupportPoint(const VectorF &d) override
   {
      const Point3F *best = &points[0];
      F32 bestDot = mathDot(*best, d);
      for (const Point3F &p : points)
      {
         F32 dot = mathDot(p, d);
         if (dot > bestDot)
         {
            bestDot = dot;
            best = &p;
         }
      }
      return *best;
   }
};

const S32 PlacementCount = 64;

void GjkBoxToHull(benchmark::State &state)
{
   MRandomLCG random(7);
   HullConvex hull;
   for (S64 i = 0; i < state.range(0); i++)
   {
      Point3F p(random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1));
      mathNormalize3F(p);
      hull.points.push_back(p);
   }
   BoxConvex box;
   box.halfSize.set(1, 1, 1);

   // Hull placements around the box, 2.5 to 4 units away, turned at random.
   MatrixF placements[PlacementCount], inverses[PlacementCount];
   for (S32 i = 0; i < PlacementCount; i++)
   {
      Point3F axis(random.nextFloat() + 0.1f, random.nextFloat(), random.nextFloat());
      mathNormalize3F(axis);
      mathEulerToMatrix(Point3F(random.nextFloat() * 6, random.nextFloat() * 6, random.nextFloat() * 6), placements[i]);
      Point3F where(random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1));
      mathNormalize3F(where);
      placements[i].setPosition(where.times(random.nextFloatInRange(2.5f, 4)));
      inverses[i] = placements[i];
      mathMatrixAffineInverse(inverses[i]);
   }
   MatrixF boxMatrix, boxInverse;

   GjkCollisionState gjk;
   gjk.set(&box, &hull, boxMatrix, placements[0]);
   S32 i = 0;
   for (auto _ : state)
   {
      F32 d = gjk.distance(boxMatrix, placements[i], 100, &boxInverse, &inverses[i]);
      benchmark::DoNotOptimize(d);
      i = (i + 1) & (PlacementCount - 1);
   }
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GjkBoxToHull)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

// 1,000 box owners on a 10 x 10 x 10 lattice, all inside the mover's query
// box; each iteration rebuilds the mover's working list (the pieces exist
// after the first pass, so this is the steady per-tick cost).
void WorkingListRebuild(benchmark::State &state)
{
   StandInContainer container;
   std::vector<std::unique_ptr<StandInBoxOwner>> owners;
   for (S32 x = 0; x < 10; x++)
      for (S32 y = 0; y < 10; y++)
         for (S32 z = 0; z < 10; z++)
            owners.emplace_back(new StandInBoxOwner(&container, Point3F(x * 2.0f, y * 2.0f, z * 2.0f),
                                                    Point3F(0.5f, 0.5f, 0.5f)));
   // The mover's owner is of another type, so it never lists itself.
   StandInBoxOwner moverOwner(&container, Point3F(9, 9, 9), Point3F(0.5f, 0.5f, 0.5f), 2);
   OrthoBoxConvex mover;
   mover.object = &moverOwner;
   mover.halfSize.set(0.5f, 0.5f, 0.5f);
   Box3F everything(-1, -1, -1, 20, 20, 20);

   mover.rebuildWorkingList(everything, 1);
   U32 listed = 0;
   for (ConvexWorkingLink *link = mover.workingList.workNext; link != &mover.workingList; link = link->workNext)
      listed++;
   for (auto _ : state)
      mover.rebuildWorkingList(everything, 1);
   state.counters["convexes"] = listed;
   state.SetItemsProcessed(state.iterations());
   mover.clearWorkingList();
}
BENCHMARK(WorkingListRebuild);

}

BENCHMARK_MAIN();
