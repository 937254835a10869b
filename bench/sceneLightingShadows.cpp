// Shadow rays of scene lighting against a static mesh: a synthetic scene of
// 200 surfaces of 16 lexels each, 8 lights and 2,000 occluder triangles;
// every lexel casts a ray to every light. The kd-tree figure stands beside
// its anchor, the same rays tested against every triangle in turn (the
// goal is a tenth of the anchor's time or less).
#include "lightingSystem/qnLightingStats.h"
#include "lightingSystem/qnShadowObjects.h"
#include "math/mathRandom.h"
#include <benchmark/benchmark.h>

#include <vector>

namespace
{

struct Scene
{
   std::vector<Point3F> lexels;
   std::vector<Point3F> lights;
   qnObjectInfo *mesh = nullptr;
};

Scene &scene()
{
   static Scene s;
   if (s.mesh)
      return s;
   MRandomLCG random(11);
   std::vector<qnObjectInfo::Triangle> triangles;
   for (int i = 0; i < 2000; i++)
   {
      const Point3F centre(random.nextFloatInRange(-50, 50), random.nextFloatInRange(-50, 50),
                           random.nextFloatInRange(2, 40));
      qnObjectInfo::Triangle t;
      for (int c = 0; c < 3; c++)
         t.corners[c] = centre.plus(Point3F(random.nextFloatInRange(-2, 2), random.nextFloatInRange(-2, 2),
                                            random.nextFloatInRange(-0.5f, 0.5f)));
      t.plane.setFromPoints(t.corners[0], t.corners[1], t.corners[2]);
      triangles.push_back(t);
   }
   MatrixF identity;
   s.mesh = new qnObjectInfo(triangles, Box3F(-52, -52, 0, 52, 52, 42), identity);
   // 200 floor surfaces of 4 x 4 lexels.
   for (int surface = 0; surface < 200; surface++)
   {
      const F32 x = random.nextFloatInRange(-50, 46), y = random.nextFloatInRange(-50, 46);
      for (int i = 0; i < 16; i++)
         s.lexels.push_back(Point3F(x + (i % 4) + 0.5f, y + (i / 4) + 0.5f, 0));
   }
   for (int i = 0; i < 8; i++)
      s.lights.push_back(Point3F(random.nextFloatInRange(-40, 40), random.nextFloatInRange(-40, 40),
                                 random.nextFloatInRange(45, 60)));
   return s;
}

template <bool UseTree>
void shadowRays(benchmark::State &state)
{
   Scene &s = scene();
   gLightingStats.reset();
   for (auto _ : state)
   {
      int shadowed = 0;
      for (const Point3F &light : s.lights)
         for (const Point3F &lexel : s.lexels)
            shadowed += UseTree ? s.mesh->castRay(light, lexel) : s.mesh->castRayAll(light, lexel);
      benchmark::DoNotOptimize(shadowed);
   }
   const double rays = double(s.lights.size() * s.lexels.size());
   state.counters["rays"] = rays;
   // Triangles facing a ray that were tested, per ray.
   state.counters["tests"] = gLightingStats.staticMeshSurfaceOccluderCount / (rays * state.iterations());
}

void shadowRaysThroughTheKdTree(benchmark::State &state)
{
   shadowRays<true>(state);
}
BENCHMARK(shadowRaysThroughTheKdTree)->Unit(benchmark::kMillisecond);

// The anchor.
void shadowRaysOverEveryTriangle(benchmark::State &state)
{
   shadowRays<false>(state);
}
BENCHMARK(shadowRaysOverEveryTriangle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
