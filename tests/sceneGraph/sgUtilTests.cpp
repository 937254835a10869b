// Polygon clipping and portal frusta. The frustum through windings reads GL
// matrices, so those cases run on a private Xvfb with Mesa.
#include "console/simTestFixture.h"
#include "sceneGraph/sgUtil.h"
#include "sceneGraph/windingClipper.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "testing/printCapture.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
   // Shared by the clipping cases and the oversized portal case, so the clippers and
   // computeFrustumFromWindings must report the same text.
   const char *const TooManyPoints = "MaxWindingPoints exceeded in scenegraph.  Fatal error.";

   // Clips the first n points of a winding with room for the limit.
   std::vector<Point3F> clipWinding(const std::vector<Point3F> &winding, const Plane3F &plane, bool sky = false)
   {
      Point3F points[SGUtil::MaxWindingPoints + 1];
      // The count keeps the winding's real size while the copy below stops at the array's
      // MaxWindingPoints + 1 slots. The clipper is therefore told of too many points without the
      // array being overrun.
      U32 count = U32(winding.size());
      for (U32 i = 0; i < count && i <= SGUtil::MaxWindingPoints; i++)
         points[i] = winding[i];
      // Both clippers rewrite points and count in place, so one table of cases can serve for
      // either. The flag only picks which of them runs.
      if (sky)
         clipWindingToPlane(points, count, plane);
      else
         SGUtil::clipToPlane(points, count, plane);
      return std::vector<Point3F>(points, points + count);
   }

   // Compares point by point in order, so a winding that is right but starts at another corner
   // fails. The ASSERT leaves this helper when the sizes differ, which keeps the loop from
   // indexing past the end of expected.
   void expectPoints(const std::vector<Point3F> &actual, const std::vector<Point3F> &expected)
   {
      ASSERT_EQ(actual.size(), expected.size());
      for (size_t i = 0; i < actual.size(); i++)
      {
         EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << i;
         EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << i;
         EXPECT_NEAR(actual[i].z, expected[i].z, 1e-5f) << i;
      }
   }

   // Goes counter-clockwise in the plane z = 0 and starts at (radius, 0, 0). Planes facing along
   // -x therefore cut point 0 first, then its neighbours in pairs.
   std::vector<Point3F> regularPolygon(U32 n, F32 radius)
   {
      std::vector<Point3F> points;
      for (U32 i = 0; i < n; i++)
      {
         // 2 * M_PI is multiplied first, so the division by n is done in floating point. With n =
         // 128, i = 32 gives a quarter turn.
         F64 angle = 2 * M_PI * i / n;
         points.push_back(Point3F(F32(radius * std::cos(angle)), F32(radius * std::sin(angle)), 0));
      }
      return points;
   }
}

TEST(SGUtilClip, WindingsKeepTheirFrontPart)
{
   const Plane3F up(0, 0, 1, 0);   // front is z > 0
   const Plane3F right(1, 0, 0, 0);
   std::vector<Point3F> triangle = {Point3F(0, 0, 1), Point3F(1, 0, 2), Point3F(0, 1, 3)};
   // Clipped at x = 0, this square starts with a point behind the plane. The result begins at (1,
   // -1), the first point in front, and the crossing (0, -1) on the edge leading to it comes last.
   std::vector<Point3F> square = {Point3F(-1, -1, 0), Point3F(1, -1, 0), Point3F(1, 1, 0), Point3F(-1, 1, 0)};
   struct Case
   {
      const char *name;
      std::vector<Point3F> winding;
      Plane3F plane;
      // For the cut corner the distance is 0.707 * (1 - x - y): (1, 1) lies 0.707 behind, (1, -1)
      // and (-1, 1) lie 0.707 in front. One point goes and the crossings (1, 0) and (0, 1) come
      // in, so four points become five.
      std::vector<Point3F> expected;
   } cases[] = {
      {"in front: unchanged", triangle, up, triangle},
      {"within 0.005: vanishes", {Point3F(0, 0, 0.004f), Point3F(1, 0, -0.004f), Point3F(0, 1, 0)}, up, {}},
      {"behind: vanishes", {Point3F(0, 0, -1), Point3F(1, 0, -1), Point3F(0, 1, -2)}, up, {}},
      {"half of a square, from the first front point",
       square,
       right,
       {Point3F(1, -1, 0), Point3F(1, 1, 0), Point3F(0, 1, 0), Point3F(0, -1, 0)}},
      {"one corner cut adds a point",
       square,
       Plane3F(-0.70710678f, -0.70710678f, 0, 0.70710678f),
       {Point3F(-1, -1, 0), Point3F(1, -1, 0), Point3F(1, 0, 0), Point3F(0, 1, 0), Point3F(-1, 1, 0)}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      expectPoints(clipWinding(c.winding, c.plane), c.expected);
      expectPoints(clipWinding(c.winding, c.plane, true), c.expected);
   }
}

TEST(SGUtilClip, WindingsPastTheLimitAreRefusedAndClipToNothing)
{
   PrintCapture capture;
   // 129 points handed in.
   std::vector<Point3F> tooMany = regularPolygon(129, 10);
   // With d = 100 all points lie 100 units in front and nothing would be cut. The count alone
   // causes the refusal.
   EXPECT_TRUE(clipWinding(tooMany, Plane3F(0, 0, 1, 100)).empty());
   EXPECT_TRUE(capture.hasError(TooManyPoints));

   // 128 points with one corner cut would give 129.
   PrintCapture second;
   std::vector<Point3F> full = regularPolygon(128, 100);
   // The front is x < 99.95. Point 0 at x = 100 is behind, while its neighbours at about 99.88 are
   // in front, so 128 - 1 + 2 crossings would make 129.
   EXPECT_TRUE(clipWinding(full, Plane3F(-1, 0, 0, 99.95f)).empty());
   EXPECT_TRUE(second.hasError(TooManyPoints));

   // Cutting five corners leaves 125.
   PrintCapture third;
   // The points two steps from point 0 have x of about 99.518, still more than 0.005 behind the
   // plane at 99.5; the third ones are at about 98.92. That puts five behind: 128 - 5 + 2 = 125.
   // The fresh capture keeps the earlier errors out of this check.
   EXPECT_EQ(clipWinding(full, Plane3F(-1, 0, 0, 99.5f)).size(), 125u);
   EXPECT_FALSE(third.hasError(TooManyPoints));
}

TEST(SGUtilFrustum, PlanesFaceInward)
{
   // Left, right, bottom, top, near and far, with the sides measured at the near distance. At near
   // 1, the half width at distance y is y and the half height is 0.75 * y.
   const F64 frustum[6] = {-1, 1, -0.75, 0.75, 1, 100};
   MatrixF camToWorld;
   camToWorld.setPosition(Point3F(10, 0, 5));
   Plane3F farPlane, left, right, top, bottom;
   SGUtil::buildFrustumPlanes(frustum, camToWorld, Point3F(10, 0, 5), farPlane, left, right, top, bottom);
   // Fifty units ahead of the camera the view spans x from -40 to 60 and z from -32.5 to 42.5. The
   // points tested below at x = -100 and z = 100 are thus outside one side each, and y = 101 is
   // just past the far distance of 100.
   const Point3F inside(10, 50, 5);
   for (const Plane3F *plane : {&farPlane, &left, &right, &top, &bottom})
      EXPECT_GT(plane->distanceTo(inside), 0.0f);
   EXPECT_LT(farPlane.distanceTo(Point3F(10, 101, 5)), 0.0f);
   EXPECT_LT(left.distanceTo(Point3F(-100, 50, 5)), 0.0f);
   EXPECT_LT(top.distanceTo(Point3F(10, 50, 100)), 0.0f);

   // From corners: the inside is in front, whichever side the apex is on.
   Plane3F planes[5];
   // The corners form a rectangle at y = 10, and the point tested, (0, 5, 0), lies halfway between
   // it and the apex. It must be in front of the four sides and of the plane through the corners.
   Point3F apex(0, 0, 0);
   SGUtil::buildPlanesFromCorners(planes, apex, Point3F(-1, 10, 1), Point3F(-1, 10, -1), Point3F(1, 10, 1),
                                  Point3F(1, 10, -1));
   for (const Plane3F &plane : planes)
      EXPECT_GT(plane.distanceTo(Point3F(0, 5, 0)), 0.0f);
}

TEST(SGUtilFrustum, SnappingGrowsASubFrustumToWholePixels)
{
   // Two units over 100 pixels make 0.02 units a pixel, the grid to which the edges of sub are
   // moved outward.
   const F64 oldFrustum[4] = {-1, 1, -1, 1};
   F64 sub[4] = {-0.501, 0.499, -0.249, 0.751};
   RectI viewport;
   SGUtil::snapFrustumToViewport(oldFrustum, RectI(10, 20, 100, 100), sub, viewport);
   // Left: (-0.501 + 1) / 0.02 = 24.95, rounded down to 24, plus the viewport's own 10. Right:
   // 74.95 is rounded up to 75, so the width is 75 - 24 = 51.
   EXPECT_EQ(viewport.point.x, 34);
   // Rows count from the top: (1 - 0.751) / 0.02 = 12.45 becomes 12, plus 20. The bottom edge at
   // 62.45 becomes 63, again 51 pixels.
   EXPECT_EQ(viewport.point.y, 32);
   EXPECT_EQ(viewport.extent.x, 51);
   EXPECT_EQ(viewport.extent.y, 51);
   // sub is rewritten to match the whole pixels: -1 + 24 * 0.02 = -0.52 on the left and 1 - 12 *
   // 0.02 = 0.76 at the top.
   EXPECT_NEAR(sub[0], -0.52, 1e-9);
   EXPECT_NEAR(sub[1], 0.5, 1e-9);
   EXPECT_NEAR(sub[3], 0.76, 1e-9);
   EXPECT_NEAR(sub[2], -0.26, 1e-9);
}

class PortalFrustumTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      // The display has to be running before the platform layer starts and opens a window on it. A
      // failed ASSERT here skips the rest of the setup.
      ASSERT_TRUE(mXvfb.start());
      Platform::init();
      openGLTestWindow("Portal Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
   }

   void TearDown() override
   {
      // The platform goes down before the base fixture, the reverse of SetUp. mXvfb is a member,
      // so the display object outlives both calls.
      Platform::shutdown();
      SimTest::TearDown();
   }

   static SGUtil::Winding winding(std::initializer_list<Point3F> points)
   {
      // Zeroing sets numPoints to 0, which the loop then uses as its write index.
      SGUtil::Winding w = {};
      for (const Point3F &p : points)
         w.points[w.numPoints++] = p;
      return w;
   }

   XvfbDisplay mXvfb;
   // A camera at the origin looking along +y: world-to-camera is identity.
   const F64 oldFrustum[4] = {-1, 1, -1, 1};
   const RectI oldViewport = RectI(0, 0, 200, 200);
   MatrixF modelview;
};

TEST_F(PortalFrustumTest, AWindowInViewNarrowsTheFrustumAndViewport)
{
   // A square portal 10 units ahead covering the middle quarter of the view
   // (the view is 20 units wide there).
   SGUtil::Winding portal = winding({Point3F(-2.5f, 10, -2.5f), Point3F(2.5f, 10, -2.5f), Point3F(2.5f, 10, 2.5f),
                                     Point3F(-2.5f, 10, 2.5f)});
   F64 frustum[4] = {};
   RectI viewport;
   ASSERT_TRUE(SGUtil::computeFrustumFromWindings(oldFrustum, 1, 100, oldViewport, &portal, 1, modelview, frustum,
                                                  viewport, false));
   // Portal edges are scaled back to the near distance 1: 2.5 / 10 = 0.25. In pixels the left edge
   // is (1 - 0.25) / 2 * 200 = 75.
   EXPECT_NEAR(frustum[0], -0.25, 1e-4);
   EXPECT_NEAR(frustum[1], 0.25, 1e-4);
   EXPECT_NEAR(frustum[2], -0.25, 1e-4);
   EXPECT_NEAR(frustum[3], 0.25, 1e-4);
   EXPECT_EQ(viewport.point.x, 75);
   EXPECT_EQ(viewport.point.y, 75);
   EXPECT_EQ(viewport.extent.x, 50);
   EXPECT_EQ(viewport.extent.y, 50);

   // Raised, the portal is seen in the upper part: rows run downward.
   SGUtil::Winding raised = winding({Point3F(-2.5f, 10, 5), Point3F(2.5f, 10, 5), Point3F(2.5f, 10, 7.5f),
                                     Point3F(-2.5f, 10, 7.5f)});
   ASSERT_TRUE(SGUtil::computeFrustumFromWindings(oldFrustum, 1, 100, oldViewport, &raised, 1, modelview, frustum,
                                                  viewport, false));
   EXPECT_NEAR(frustum[2], 0.5, 1e-4);
   EXPECT_NEAR(frustum[3], 0.75, 1e-4);
   // The top edge 7.5 / 10 = 0.75 lies (1 - 0.75) / 2 * 200 = 25 rows below the top of the
   // viewport.
   EXPECT_EQ(viewport.point.y, 25);
   EXPECT_EQ(viewport.extent.y, 25);
}

TEST_F(PortalFrustumTest, BoundsBeyondTheScreenClampToTheOldFrustum)
{
   SGUtil::Winding huge = winding({Point3F(-500, 10, -500), Point3F(500, 10, -500), Point3F(500, 10, 500),
                                   Point3F(-500, 10, 500)});
   F64 frustum[4] = {};
   RectI viewport;
   ASSERT_TRUE(SGUtil::computeFrustumFromWindings(oldFrustum, 5, 100, oldViewport, &huge, 1, modelview, frustum,
                                                  viewport, false));
   for (U32 i = 0; i < 4; i++)
      EXPECT_NEAR(frustum[i], oldFrustum[i], 1e-6) << i;
   EXPECT_EQ(viewport.extent.x, 200);
   EXPECT_EQ(viewport.extent.y, 200);
}

TEST_F(PortalFrustumTest, UnseenWindingsEmptyViewportsAndOversizedPortalsGiveFalse)
{
   SGUtil::Winding behind = winding({Point3F(-1, -10, -1), Point3F(1, -10, -1), Point3F(1, -10, 1)});
   SGUtil::Winding beside = winding({Point3F(50, 10, -1), Point3F(60, 10, -1), Point3F(60, 10, 1)});
   SGUtil::Winding windings[] = {behind, beside};
   // Marker values: a call that returns false must leave frustum and viewport as they were, which
   // is checked once after the five failing calls below.
   F64 frustum[4] = {7, 7, 7, 7};
   RectI viewport(1, 2, 3, 4);
   EXPECT_FALSE(SGUtil::computeFrustumFromWindings(oldFrustum, 5, 100, oldViewport, windings, 2, modelview, frustum,
                                                   viewport, false));
   EXPECT_FALSE(SGUtil::computeFrustumFromWindings(oldFrustum, 5, 100, oldViewport, windings, 0, modelview, frustum,
                                                   viewport, false));
   // At near 5 the view reaches 2 units to each side at y = 10, so this portal is in view. The
   // false results that follow come from the empty viewport, the empty frustum or the point count.
   SGUtil::Winding portal = winding({Point3F(-1, 10, -1), Point3F(1, 10, -1), Point3F(1, 10, 1)});
   EXPECT_FALSE(SGUtil::computeFrustumFromWindings(oldFrustum, 5, 100, RectI(0, 0, 0, 200), &portal, 1, modelview,
                                                   frustum, viewport, false));
   const F64 empty[4] = {1, 1, -1, 1};
   EXPECT_FALSE(SGUtil::computeFrustumFromWindings(empty, 5, 100, oldViewport, &portal, 1, modelview, frustum,
                                                   viewport, false));
   PrintCapture capture;
   SGUtil::Winding oversized = portal;
   // Only the count changes. A winding is refused here at 33 points, far below the 128 that the
   // clippers accept.
   oversized.numPoints = 33;
   EXPECT_FALSE(SGUtil::computeFrustumFromWindings(oldFrustum, 5, 100, oldViewport, &oversized, 1, modelview,
                                                   frustum, viewport, false));
   EXPECT_TRUE(capture.hasError(TooManyPoints));
   for (F64 value : frustum)
      EXPECT_EQ(value, 7);
   EXPECT_EQ(viewport.point.x, 1);
   EXPECT_EQ(viewport.extent.y, 4);

   // Mirrored, the side planes turn around: the portal ahead is not seen.
   EXPECT_FALSE(SGUtil::computeFrustumFromWindings(oldFrustum, 5, 100, oldViewport, &portal, 1, modelview, frustum,
                                                   viewport, true));
}
