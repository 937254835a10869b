// The zone walks: which zones of a building a camera sees through its
// portals (with screen rectangles and viewports), and which the scoping walk
// reaches. The building is a corridor of zones along +y; portal k is a
// rectangle in the plane y = at, leading from its back zone (y < at) to its
// front zone (y > at). The camera looks along +y through a 90 degree view.
#include "interior/interiorTestSupport.h"
#include "interior/zoneTraversal.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
   struct PortalSpec
   {
      F32 at;             // plane y = at
      F32 x0, x1, z0, z1; // the opening
      U16 back, front;
   };

   std::unique_ptr<Interior> corridor(U32 zoneCount, const std::vector<PortalSpec> &specs)
   {
      interiorTest::start();
      std::unique_ptr<Interior> interior(new Interior);
      Interior &in = *interior;
      for (const PortalSpec &s : specs)
      {
         in.planes.pushBack(Plane3F(0, 1, 0, -s.at));
         const U32 first = in.vertices.size();
         for (const Point3F &p : {Point3F(s.x0, s.at, s.z0), Point3F(s.x1, s.at, s.z0), Point3F(s.x1, s.at, s.z1),
                                  Point3F(s.x0, s.at, s.z1)})
            in.vertices.pushBack({p, 0.0f});
         Interior::WindingRun run = {in.windings.size(), 4};
         for (U32 i = 0; i < 4; i++)
            in.windings.pushBack(first + i);
         Interior::Portal portal = {};
         portal.planeRef = U16(in.planes.size() - 1);
         portal.shapeCount = 1;
         portal.shapeStart = in.windingRuns.size();
         portal.frontZone = s.front;
         portal.backZone = s.back;
         in.windingRuns.pushBack(run);
         in.portals.pushBack(portal);
      }
      for (U32 z = 0; z < zoneCount; z++)
      {
         Interior::Zone zone = {};
         zone.portalStart = U16(in.zonePortalRefs.size());
         for (U32 p = 0; p < specs.size(); p++)
            if (specs[p].back == z || specs[p].front == z)
               in.zonePortalRefs.pushBack(U16(p));
         zone.portalCount = U16(in.zonePortalRefs.size() - zone.portalStart);
         in.zones.pushBack(zone);
      }
      return interior;
   }

   // The camera at a point, looking along +y, 100 x 100 pixels.
   void view(const Point3F &camera, const MatrixF &orientation = MatrixF())
   {
      const F64 frustum[6] = {-1, 1, -1, 1, 1, 100};
      const S32 viewport[4] = {0, 0, 100, 100};
      MatrixF modelview = orientation;
      MatrixF translate;
      translate.setPosition(Point3F(-camera.x, -camera.y, -camera.z));
      modelview.postMultiply(translate);
      ZoneTraversal::setView(frustum, viewport, false, modelview, MatrixF(), Point3F(1, 1, 1));
   }

   const ZoneVisibility &zone(U32 z) { return gZoneTraversal.zones[z]; }

   std::vector<bool> scope(Interior &interior, S32 start, const Point3F &camera)
   {
      std::unique_ptr<bool[]> seen(new bool[interior.zones.size()]());
      interior.scopeVisibleZones(start, camera, seen.get());
      return std::vector<bool>(seen.get(), seen.get() + interior.zones.size());
   }

   // Zone 1 (the camera's) -> portal at y 5 -> zone 2 -> portal at y 10 ->
   // zone 3, and zone 1 -> a portal behind the camera at y -5 -> zone 0
   // (facing the camera's side, but out of the view; the scoping walk has
   // no view and reaches it). Openings end inside pixels, so no edge sits
   // on a pixel boundary.
   std::unique_ptr<Interior> rooms(F32 secondX0, F32 secondX1)
   {
      return corridor(4, {{5, -1.05f, 1.05f, -1, 1, 1, 2}, {10, secondX0, secondX1, -1, 1, 2, 3}, {-5, -1, 1, -1, 1, 0, 1}});
   }
}

TEST(InteriorZones, NoStartZoneSeesEveryZoneInBothWalks)
{
   std::unique_ptr<Interior> interior = rooms(-1.05f, 1.05f);
   view(Point3F(0, 0, 0));
   interior->traverseZones(-1, false);
   for (U32 z = 0; z < 4; z++)
   {
      EXPECT_TRUE(zone(z).visible) << z;
      EXPECT_EQ(zone(z).left, -1.0);
      EXPECT_EQ(zone(z).top, 1.0);
      EXPECT_EQ(zone(z).viewportWidth, 100);
      EXPECT_EQ(zone(z).viewportHeight, 100);
   }
   EXPECT_EQ(scope(*interior, -1, Point3F(0, 0, 0)), std::vector<bool>(4, true));
}

TEST(InteriorZones, PortalsAheadNarrowTheViewAndThoseBehindAreNotFollowed)
{
   std::unique_ptr<Interior> interior = rooms(-1.05f, 1.05f);
   view(Point3F(0, 0, 0));
   interior->traverseZones(1, false);
   EXPECT_FALSE(zone(0).visible); // its portal is behind the camera
   ASSERT_TRUE(zone(1).visible);
   EXPECT_EQ(zone(1).viewportWidth, 100);
   // The 2.1 wide opening 5 ahead spans pixels 39.5 to 60.5, snapped
   // outward; the frustum widens by the half pixel in units of the zone's
   // own width (0.42 / 100 a pixel).
   ASSERT_TRUE(zone(2).visible);
   EXPECT_NEAR(zone(2).left, -0.2121, 1e-5);
   EXPECT_NEAR(zone(2).right, 0.2121, 1e-5);
   EXPECT_EQ(zone(2).viewportX, 39);
   EXPECT_EQ(zone(2).viewportWidth, 22);
   // Vertically its edges meet pixels 40 and 60 exactly.
   EXPECT_EQ(zone(2).viewportY, 40);
   EXPECT_EQ(zone(2).viewportHeight, 20);
   // The one 10 ahead, seen through the first: pixels 44.75 to 55.25.
   ASSERT_TRUE(zone(3).visible);
   EXPECT_EQ(zone(3).viewportX, 44);
   EXPECT_EQ(zone(3).viewportWidth, 12);
   EXPECT_EQ(scope(*interior, 1, Point3F(0, 0, 0)), (std::vector<bool>{true, true, true, true}));
}

TEST(InteriorZones, APortalMissingEveryIncomingRectangleBlocksItsZone)
{
   // The second opening lies off to the right, outside what the first
   // lets through.
   std::unique_ptr<Interior> interior = rooms(4, 6);
   view(Point3F(0, 0, 0));
   interior->traverseZones(1, false);
   EXPECT_TRUE(zone(2).visible);
   EXPECT_FALSE(zone(3).visible);
   EXPECT_EQ(scope(*interior, 1, Point3F(0, 0, 0)), (std::vector<bool>{true, true, true, false}));
}

TEST(InteriorZones, ACameraInAPortalsPlanePassesEverything)
{
   // In the plane of the first portal, far to the side of its opening.
   std::unique_ptr<Interior> interior = rooms(-1.05f, 1.05f);
   view(Point3F(30, 5, 0));
   interior->traverseZones(1, false);
   ASSERT_TRUE(zone(2).visible);
   EXPECT_EQ(zone(2).viewportWidth, 100);
   EXPECT_EQ(zone(2).viewportHeight, 100);
   EXPECT_EQ(scope(*interior, 1, Point3F(30, 5, 0))[2], true);
}

TEST(InteriorZones, ASubPixelZoneStillGetsOnePixel)
{
   // Pixels 51.125 to 51.126.
   std::unique_ptr<Interior> interior = corridor(3, {{5, 0.1125f, 0.1126f, -1, 1, 1, 2}});
   view(Point3F(0, 0, 0));
   interior->traverseZones(1, false);
   ASSERT_TRUE(zone(2).visible);
   EXPECT_EQ(zone(2).viewportX, 51);
   EXPECT_EQ(zone(2).viewportWidth, 1);
}

TEST(InteriorZones, AMirroredViewKeepsItsPortalsOnlyWhenFlipped)
{
   std::unique_ptr<Interior> interior = rooms(-1.05f, 1.05f);
   MatrixF mirror;
   mirror(0, 0) = -1;
   view(Point3F(0, 0, 0), mirror);
   interior->traverseZones(1, false);
   EXPECT_FALSE(zone(2).visible);
   interior->traverseZones(1, true);
   EXPECT_TRUE(zone(2).visible);
   EXPECT_EQ(zone(2).viewportWidth, 22);
}

TEST(InteriorZones, PortalPolygonsBeyondTheOldLimitAreClippedWhole)
{
   // A 200-sided opening: more points than the old fixed buffers held.
   std::unique_ptr<Interior> interior = corridor(3, {{5, -1.05f, 1.05f, -1, 1, 1, 2}});
   Interior &in = *interior;
   const U32 first = in.vertices.size();
   for (U32 i = 0; i < 200; i++)
   {
      const F32 a = F32(i) * 6.2831853f / 200.0f;
      in.vertices.pushBack({Point3F(1.05f * std::cos(a), 5, 1.05f * std::sin(a)), 0.0f});
   }
   in.windingRuns[0] = {in.windings.size(), 200};
   for (U32 i = 0; i < 200; i++)
      in.windings.pushBack(first + i);
   view(Point3F(0, 0, 0));
   interior->traverseZones(1, false);
   ASSERT_TRUE(zone(2).visible);
   EXPECT_EQ(zone(2).viewportWidth, 22);
   EXPECT_EQ(scope(*interior, 1, Point3F(0, 0, 0))[2], true);
}

TEST(InteriorZones, ClippingKeepsOnlyWhatIsInFront)
{
   const Plane3F plane(0, 0, 1, 0); // keeps z >= 0
   struct Case
   {
      std::vector<Point3F> points;
      U32 expected;
   } cases[] = {
      {{{0, 0, -1}, {1, 0, -1}, {1, 1, -1}}, 0},             // all behind
      {{{0, 0, 0.004f}, {1, 0, -0.004f}, {1, 1, 0.001f}}, 0}, // all on the plane
      {{{0, 0, 1}, {1, 0, 1}, {1, 1, -1}, {0, 1, -1}}, 4},  // cut across: two crossings
      {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, 3},                // all in front
   };
   for (const Case &c : cases)
   {
      Vector<Point3F> points;
      for (const Point3F &p : c.points)
         points.pushBack(p);
      SGUtil::clipToPlane(points, plane);
      ASSERT_EQ(points.size(), c.expected);
      for (const Point3F &p : points)
         EXPECT_GE(p.z, -1e-5f);
   }
}

TEST(InteriorZones, PreparedViewsLandInTheStatesZoneRecords)
{
   std::unique_ptr<Interior> interior = rooms(-1.05f, 1.05f);
   MatrixF modelview;
   // Scene zones 5, 6 and 7 are this building's zones 1, 2 and 3.
   SceneState state(nullptr, 8, -1, 1, -1, 1, 1, 100, RectI(0, 0, 100, 100), Point3F(0, 0, 0), modelview, 0, 100,
                    ColorF(0, 0, 0, 1), 0, nullptr, TextureRef(), 1.0f);
   for (U32 z = 0; z < 8; z++)
      state.getZoneState(z).render = false;
   const bool outside =
      interior->prepareZoneViews(&state, 0, 1, 5, MatrixF(), Point3F(1, 1, 1), false, true, false);
   EXPECT_FALSE(outside);
   EXPECT_TRUE(state.getZoneState(5).render);
   EXPECT_TRUE(state.getZoneState(6).render);
   EXPECT_EQ(state.getZoneState(6).viewport.point.x, 39);
   EXPECT_EQ(state.getZoneState(6).viewport.extent.x, 22);
   EXPECT_TRUE(state.getZoneState(7).render);
   EXPECT_FALSE(state.getZoneState(4).render);
}
