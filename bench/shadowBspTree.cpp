// The shadow volume tree: 1,000 and 10,000 random quads, each given its
// volume and pushed from the root, half of them with surface records, per
// whole tree; the growth per tenfold shows in the two figures.
#include "lightingSystem/qnLightRecord.h"
#include "math/mathRandom.h"
#include "sceneGraph/shadowBspTree.h"
#include <benchmark/benchmark.h>

namespace
{

void buildTree(benchmark::State &state)
{
   const int count = (int)state.range(0);
   qnLightRecord sun;
   sun.type = qnLightRecord::Directional;
   sun.direction = Point3F(0.2f, 0.1f, -1.0f);
   sun.direction.normalizeIfNonZero();
   for (auto _ : state)
   {
      MRandomLCG random(5);
      ShadowBspTree tree;
      for (int i = 0; i < count; i++)
      {
         F32 x = random.nextFloatInRange(-100, 100), y = random.nextFloatInRange(-100, 100);
         F32 z = random.nextFloatInRange(0, 50), s = random.nextFloatInRange(0.5f, 4);
         ShadowBspTree::ShadowPoly *poly = tree.allocPoly();
         poly->numPoints = 4;
         poly->points[0].set(x, y, z);
         poly->points[1].set(x, y + s, z);
         poly->points[2].set(x + s, y + s, z);
         poly->points[3].set(x + s, y, z);
         poly->plane = Plane3F(0, 0, -1, z);
         if (i & 1)
            poly->surface = tree.allocSurface();
         tree.addShadowVolume(poly, sun);
         tree.pushPoly(tree.rootSlot(), poly);
      }
      benchmark::DoNotOptimize(tree.getRoot());
   }
}
BENCHMARK(buildTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
