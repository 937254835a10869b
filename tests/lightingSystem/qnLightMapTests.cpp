// Light maps: the filter's weights, the merge into light-map bytes, a
// surface's lexels and normals, tiny surfaces, zone restrictions and the
// shadows of occluders on inner and border lexels.
#include "lightingTestSupport.h"

#include "dgl/gBitmap.h"
#include "lightingSystem/qnLightingStats.h"
#include "lightingSystem/qnPlanarLightMap.h"

#include <cmath>

namespace
{
   class Grid : public qnLightMap
   {
   public:
      Grid(U32 w, U32 h) : qnLightMap(w, h) {}
      void light(qnLightRecord *) override {}
   };

   typedef qnPlanarLightMap::SurfacePoint SurfacePoint;

   /// The square 0..size in z = 0 facing up, as a strip of two triangles.
   std::vector<SurfacePoint> square(F32 size, bool curved = false)
   {
      std::vector<SurfacePoint> points(4);
      const Point3F corners[4] = {Point3F(0, 0, 0), Point3F(0, size, 0), Point3F(size, 0, 0), Point3F(size, size, 0)};
      for (U32 i = 0; i < 4; i++)
      {
         points[i].position = corners[i];
         points[i].normal = Point3F(0, 0, 1);
      }
      if (curved)
      {
         // Normals leaning out along x, as on a barrel.
         for (U32 i = 0; i < 4; i++)
         {
            points[i].normal = Point3F(corners[i].x == 0 ? -0.6f : 0.6f, 0, 0.8f);
         }
      }
      return points;
   }

   qnPlanarLightMap *squareMap(F32 size, U32 lexels, bool curved = false)
   {
      qnPlanarLightMap *map = new qnPlanarLightMap(lexels, lexels, nullptr, 0, 0, nullptr,
                                                   Plane3F(0, 0, 1, 0), square(size, curved));
      const F64 step = F64(size) / lexels;
      map->setPlacement(Point3D(step / 2, step / 2, 0), Point3D(step, 0, 0), Point3D(0, step, 0));
      map->setup();
      return map;
   }

   /// A sun straight down with the colour and ambient given.
   qnLightRecord sun(F32 colour, F32 ambient)
   {
      qnLightRecord light;
      light.type = qnLightRecord::Directional;
      light.direction = Point3F(0, 0, -1);
      light.colour = ColorF(colour, colour, colour, 1);
      light.ambient = ColorF(ambient, ambient, ambient, 1);
      light.useNormals = true;
      return light;
   }

   /// A static occluder whose ray test hits only for rays that start at x
   /// of at least minimumX (in its space, which is the world's).
   class PickyOccluder : public SceneObject
   {
   public:
      explicit PickyOccluder(F32 minimumX) : mMinimumX(minimumX)
      {
         mTypeMask = LightManager::StaticOccluderMask;
         mObjBox = Box3F(-100, -100, -100, 100, 100, 100);
         MatrixF identity;
         setTransform(identity);
         gClientContainer.addObject(this);
      }
      ~PickyOccluder() override { gClientContainer.removeObject(this); }

      bool castRay(const Point3F &start, const Point3F &, RayHit *hit) override
      {
         rays++;
         if (start.x < mMinimumX)
            return false;
         hit->t = 0.5f;
         hit->face = 7;
         return true;
      }

      U32 rays = 0;

   private:
      F32 mMinimumX;
   };
}

class qnLightMapTest : public LightingTest
{
};

TEST_F(qnLightMapTest, TheFilterWeighsNeighboursAndKeepsTheBorder)
{
   // An impulse at each place of a 3 x 3 grid reaches the centre with its
   // weight; the weights add up to 1.
   const F32 expected[9] = {0.1f, 0.125f, 0.1f, 0.125f, 0.1f, 0.125f, 0.1f, 0.125f, 0.1f};
   F32 total = 0;
   for (U32 i = 0; i < 9; i++)
   {
      Grid grid(3, 3);
      grid.lexel(i % 3, i / 3) = ColorF(1, 2, 4, 8);
      grid.filter();
      EXPECT_FLOAT_EQ(grid.lexel(1, 1).red, expected[i]) << i;
      EXPECT_FLOAT_EQ(grid.lexel(1, 1).alpha, 8 * expected[i]) << i;
      for (U32 j = 0; j < 9; j++)
      {
         if (j != 4)
         {
            EXPECT_FLOAT_EQ(grid.lexel(j % 3, j / 3).green, j == i ? 2.0f : 0.0f) << "border " << j;
         }
      }
      total += grid.lexel(1, 1).red;
   }
   EXPECT_FLOAT_EQ(total, 1.0f);
   // A grid too small for an inside lexel is left as it is.
   Grid thin(2, 5);
   thin.lexel(1, 2) = ColorF(1, 1, 1, 1);
   thin.filter();
   EXPECT_EQ(thin.lexel(1, 2).red, 1.0f);
}

TEST_F(qnLightMapTest, MergedSumsAreCutTowardZeroAndClamped)
{
   qnPlanarLightMap map(2, 2, nullptr, 0, 0, nullptr, Plane3F(0, 0, 1, 0), {});
   GBitmap bitmap(4, 3, false, GBitmap::RGB);
   memset(bitmap.getBits(0), 100, 4 * 3 * 3);
   bitmap.getPixelAddress(2, 1)[0] = 200;
   bitmap.getPixelAddress(3, 1)[1] = 10;
   map.lexel(0, 0) = ColorF(0.5f, 0.1f, 0.2f, 9);   // onto (2, 1)
   map.lexel(1, 0) = ColorF(0, -0.5f, NAN, 0);      // onto (3, 1)
   map.lexel(0, 1) = ColorF(1, 1, 1, 1);             // onto (2, 2)
   map.lexel(1, 1) = ColorF(1, 1, 1, 1);             // onto (3, 2)
   map.mergeIntoBitmap(&bitmap, 2, 1);
   const U8 *a = bitmap.getPixelAddress(2, 1);
   EXPECT_EQ(a[0], 255) << "200 + 127.5 saturates";
   EXPECT_EQ(a[1], 125) << "100 + 25.5 is cut to 125";
   EXPECT_EQ(a[2], 151);
   const U8 *b = bitmap.getPixelAddress(3, 1);
   EXPECT_EQ(b[0], 100);
   EXPECT_EQ(b[1], 0) << "10 - 127.5 ends at 0";
   EXPECT_EQ(b[2], 0) << "not a number adds nothing readable: 0";
   EXPECT_EQ(bitmap.getPixelAddress(1, 1)[0], 100) << "left of the offset";
   EXPECT_EQ(bitmap.getPixelAddress(2, 0)[0], 100) << "above the offset";
   EXPECT_EQ(bitmap.getPixelAddress(3, 2)[2], 255);

   // A grid hanging over the bitmap's edge writes only what is inside.
   qnPlanarLightMap over(3, 3, nullptr, 0, 0, nullptr, Plane3F(0, 0, 1, 0), {});
   over.mergeIntoBitmap(&bitmap, 3, 2);
   over.mergeIntoBitmap(&bitmap, 0xFFFFFFFF, 0xFFFFFFFF);
}

TEST_F(qnLightMapTest, AFlatSurfaceIsNotSmoothedAndACurvedOneIs)
{
   gLightingStats.reset();
   std::unique_ptr<qnPlanarLightMap> flat(squareMap(4, 4));
   EXPECT_FALSE(flat->isSmoothed());
   // The lexels on the strip's diagonal lie on no triangle's inside.
   EXPECT_EQ(flat->getInnerLexels().size(), 12u);
   EXPECT_EQ(flat->getBorderLexels().size(), 4u);
   for (const auto &lexel : flat->getInnerLexels())
      EXPECT_EQ(lexel.normal.z, 1.0f);
   EXPECT_EQ(flat->getColumnAxis(), 0u);
   EXPECT_EQ(flat->getRowAxis(), 1u);

   std::unique_ptr<qnPlanarLightMap> curved(squareMap(4, 4, true));
   EXPECT_TRUE(curved->isSmoothed());
   for (const auto &lexel : curved->getInnerLexels())
   {
      // The normal leans from -0.6 at x = 0 to 0.6 at x = 4.
      const F32 lean = -0.6f + 0.3f * lexel.position.x;
      const Point3F expected = Point3F(lean, 0, 0.8f).dividedBy(Point3F(lean, 0, 0.8f).length());
      EXPECT_NEAR(lexel.normal.x, expected.x, 1e-4f) << lexel.position.x;
      EXPECT_NEAR(lexel.normal.length(), 1.0f, 1e-4f);
   }
   EXPECT_EQ(gLightingStats.interiorSurfaceSmoothedCount, 1u);
   EXPECT_EQ(gLightingStats.interiorSurfaceSmoothedLexelCount, 16u);
   EXPECT_EQ(gLightingStats.interiorSurfaceIncludedCount, 2u);

   // A strip whose corners collapse onto a line has no gradient, not a
   // division by zero.
   std::vector<SurfacePoint> line = square(4, true);
   for (SurfacePoint &point : line)
      point.position.y = 0;
   qnPlanarLightMap collapsed(2, 2, nullptr, 0, 0, nullptr, Plane3F(0, 0, 1, 0), line);
   collapsed.setPlacement(Point3D(1, 1, 0), Point3D(2, 0, 0), Point3D(0, 2, 0));
   collapsed.setup();
   for (const auto *list : {&collapsed.getInnerLexels(), &collapsed.getBorderLexels()})
      for (const auto &lexel : *list)
         EXPECT_TRUE(std::isfinite(lexel.normal.x) && std::isfinite(lexel.normal.z));
}

TEST_F(qnLightMapTest, ASurfaceSmallerThanALexelIsLitThroughItsSamples)
{
   // A square of 0.1 under a grid of lexels 4 apart.
   qnPlanarLightMap map(2, 2, nullptr, 0, 0, nullptr, Plane3F(0, 0, 1, 0), square(0.1f));
   map.setPlacement(Point3D(2, 2, 0), Point3D(4, 0, 0), Point3D(0, 4, 0));
   map.setup();
   // Two triangles: a centroid and a corner each, and the last one's other
   // two corners.
   ASSERT_EQ(map.getInnerLexels().size(), 6u);
   for (const auto &lexel : map.getInnerLexels())
   {
      EXPECT_EQ(lexel.x, 0.0);
      EXPECT_EQ(lexel.y, 0.0);
   }
   EXPECT_NEAR(map.getInnerLexels()[0].position.x, 0.0333f, 1e-3f);
   qnLightRecord light = sun(0.5f, 0);
   map.light(&light);
   EXPECT_TRUE(map.isLit());
   // Every sample adds to lexel (0, 0), on top of its own place in the
   // border list which every lexel of the grid has.
   EXPECT_EQ(map.getBorderLexels().size(), 4u);
   EXPECT_NEAR(map.lexel(0, 0).red, 6 * 0.5f + 0.5f, 1e-4f);
   EXPECT_NEAR(map.lexel(1, 1).red, 0.5f, 1e-4f);
}

TEST_F(qnLightMapTest, AZoneRestrictionStopsDiffuseLightButMayLeaveAmbient)
{
   struct Case
   {
      const char *what;
      bool diffuseRestricted, ambientRestricted;
      F32 red;
   } cases[] = {
      {"unrestricted", false, false, 0.75f},
      {"diffuse restricted", true, false, 0.25f},
      {"ambient restricted", false, true, 0.5f},
      {"both restricted", true, true, 0.0f},
   };
   for (const Case &c : cases)
   {
      // The surface belongs to no instance, so it is in none of the light's
      // zones.
      std::unique_ptr<qnPlanarLightMap> map(squareMap(4, 4));
      qnLightRecord light = sun(0.5f, 0.25f);
      light.diffuseRestrictZone = c.diffuseRestricted;
      light.ambientRestrictZone = c.ambientRestricted;
      map->light(&light);
      EXPECT_NEAR(map->lexel(0, 0).red, c.red, 1e-5f) << c.what;
      EXPECT_EQ(map->isLit(), c.red > 0) << c.what;
   }
}

TEST_F(qnLightMapTest, InnerLexelsFindOccludersAndBorderLexelsOnlyReuseThem)
{
   // An occluder that stops only the rays of lexels at x >= 3 (the right
   // column): its inner lexels there are shadowed; the border lexel (3.5,
   // 0.5) on the strip's diagonal is lit, since that occluder's hits came
   // from inner lexels... of this light only when they exist first.
   PickyOccluder *occluder = new PickyOccluder(3.0f);
   std::unique_ptr<qnPlanarLightMap> map(squareMap(4, 4));
   qnPlanarLightMap::rebuildOccluders(occluder);
   qnLightRecord light = sun(0.5f, 0);
   light.castsShadows = true;
   map->light(&light);
   EXPECT_GT(occluder->rays, 0u);
   EXPECT_EQ(map->lexel(0, 0).red, 0.5f) << "lit";
   EXPECT_EQ(map->lexel(3, 1).red, 0.0f) << "an inner lexel behind the occluder";
   EXPECT_EQ(map->lexel(3, 0).red, 0.0f) << "a border lexel behind an occluder that shadowed an inner lexel";

   // An occluder that only border rays meet never shadowed an inner lexel:
   // the border stays lit.
   qnPlanarLightMap::clearOccluders();
   delete occluder;
   std::vector<SurfacePoint> points = square(4);
   qnPlanarLightMap wide(6, 6, nullptr, 0, 0, nullptr, Plane3F(0, 0, 1, 0), points);
   wide.setPlacement(Point3D(-0.5, -0.5, 0), Point3D(1, 0, 0), Point3D(0, 1, 0));
   wide.setup();
   PickyOccluder *edge = new PickyOccluder(4.5f);
   qnPlanarLightMap::rebuildOccluders(edge);
   wide.light(&light);
   EXPECT_EQ(wide.lexel(5, 2).red, 0.5f) << "outside the square, beyond x = 4.5";
   EXPECT_EQ(wide.lexel(2, 2).red, 0.5f);

   // Without shadows allowed the occluders are not asked.
   edge->rays = 0;
   Con::setVariableBool("$pref::LightManager::qnLightingProfileAllowShadows", false);
   wide.light(&light);
   EXPECT_EQ(edge->rays, 0u);
   Con::setVariableBool("$pref::LightManager::qnLightingProfileAllowShadows", true);
   qnPlanarLightMap::clearOccluders();
   delete edge;
}
