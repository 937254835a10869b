// GJK distance queries per second between a box and the collision hulls of
// shapes with 8 to 64 vertices (points on a sphere), the support vertex found
// as the shapes' convexes find it (climbing the hull from the last answer)
// and, as the anchor, by scanning every vertex; and the rebuild of a working
// list that holds 1,000 convexes.
#include "collision/boxConvex.h"
#include "collision/gjkCollisionState.h"
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "game/shapeBaseConvex.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "ts/sampleShapes.h"
#include "ts/tsShape.h"
#include "../tests/collision/collisionStandIns.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// A shape's collision hull as its convex sees it.
class HullConvex : public Convex
{
public:
   TSShape::DetailHull hull;
   S32 hint = 0;

   Point3F getSupportPoint(const VectorF &d) override
   {
      hint = hullSupportVertex(hull, d, hint);
      return hull.vertices[U32(hint)];
   }
};

// The hull of a shape whose collision mesh has count points on a sphere.
TSShape::DetailHull sphereHull(S64 count)
{
   MRandomLCG random(7);
   std::vector<shapeWriter::Point> points;
   while (S64(points.size()) < count)
   {
      Point3F p(random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1));
      if (p.lengthSquared() < 0.01f)
         continue;
      mathNormalize3F(p);
      points.push_back({p.x, p.y, p.z});
   }
   shapeWriter::Shape description = sampleShapes::sampleShape(25);
   sampleShapes::addMaterials(description, 1);
   description.objects[0].meshCount = 1;
   description.meshes = {sampleShapes::convexHullMesh(points)};
   std::vector<uint8_t> bytes = shapeWriter::write(description);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   std::unique_ptr<TSShape> shape(static_cast<TSShape *>(TSShape::createFromStream(stream)));
   const TSShape::DetailHull *hull = shape ? shape->getDetailHull(0) : nullptr;
   if (!hull || hull->vertexCount != count || !hull->convex)
   {
      std::fprintf(stderr, "the %d-point hull did not build\n", int(count));
      std::exit(1);
   }
   return *hull;
}

const S32 PlacementCount = 64;

void gjkBoxToHull(benchmark::State &state, bool climb)
{
   MRandomLCG random(7);
   HullConvex hull;
   hull.hull = sphereHull(state.range(0));
   hull.hull.convex = climb;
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

void GjkBoxToHull(benchmark::State &state)
{
   gjkBoxToHull(state, true);
}
BENCHMARK(GjkBoxToHull)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

// The anchor: the same hulls scanned vertex by vertex.
void GjkBoxToHullScanned(benchmark::State &state)
{
   gjkBoxToHull(state, false);
}
BENCHMARK(GjkBoxToHullScanned)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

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

int main(int argc, char **argv)
{
   StringTable::createGlobal();
   Con::init();
   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   return 0;
}
