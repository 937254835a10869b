/*
 * Checks how polygons are cut to a region bounded by planes, where a point is inside a plane if
 * its distance to it is not positive. The helpers send corners through the calls a collision
 * source makes: points first, then beginPoly, the corner indices, the plane and endPoly, which
 * does the clipping. Tests then read the resulting polygons, indices and vertices directly. The
 * early-out list is driven the same way, but it only answers whether something reaches the region.
 * Clip planes and the facing normal are set before polygons are added, because they apply as the
 * geometry comes in.
 */
#include "collision/clippedPolyList.h"
#include "collision/earlyOutPolyList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   // Adds a polygon facing up (clockwise seen from above) through the list.
   void addPolygon(AbstractPolyList &list, const std::vector<Point3F> &corners)
   {
      // Corners are referred to by the indices addPoint returns, which need not count from 0 when
      // the list already holds points.
      std::vector<U32> index;
      for (const Point3F &p : corners)
         index.push_back(list.addPoint(p));
      // 7 is the material and 3 the surface key; a test reads both back to see that they survive
      // clipping.
      list.beginPoly(7, 3);
      for (U32 i : index)
         list.addPolyVertex(i);
      // The plane comes from the first three corners, so there must be at least three and they
      // must not lie on one line. It has to be set before endPoly.
      list.setPolyPlaneFromPoints(index[0], index[1], index[2]);
      list.endPoly();
   }

   // A square at z = 0 with y from 0 to 1, clockwise seen from above, so that its plane faces up.
   std::vector<Point3F> square(F32 x0, F32 x1)
   {
      return {Point3F(x0, 0, 0), Point3F(x0, 1, 0), Point3F(x1, 1, 0), Point3F(x1, 0, 0)};
   }

   // A polygon's corners are a run of indices starting at vertexStart, and each index leads to a
   // vertex. Cut polygons mix original and new vertices, so reading the vertices in order would
   // not give the ring.
   std::vector<Point3F> polygonCorners(const ClippedPolyList &list, U32 polygon)
   {
      std::vector<Point3F> corners;
      const ClippedPolyList::Poly &poly = list.polygons[polygon];
      for (U32 i = 0; i < poly.vertexCount; i++)
         corners.push_back(list.vertices[list.indices[poly.vertexStart + i]].point);
      return corners;
   }
}

TEST(ClippedPolyList, SquaresAgainstThePlaneXAtOne)
{
   struct Case
   {
      F32 x0, x1;
      U32 polygons;
      U32 newVertices;
      F32 maxX;
   };
   const Case cases[] = {
      {0, 2, 1, 2, 1},    // cut: two new corners on x = 1
      {1.5f, 2, 0, 0, 0}, // outside: dropped
      {0, 0.5f, 1, 0, 0.5f},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.x1);
      ClippedPolyList list;
      // The distance to this plane is x - 1, which keeps x <= 1.
      list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));
      addPolygon(list, square(c.x0, c.x1));
      ASSERT_EQ(list.polygons.size(), c.polygons);
      // The four points given stay in the list even if the polygon is dropped; corners made by
      // cutting are added behind them.
      EXPECT_EQ(list.vertices.size(), 4u + c.newVertices);
      if (!c.polygons)
      {
         EXPECT_TRUE(list.isEmpty());
         EXPECT_EQ(list.indices.size(), 0u);
         continue;
      }
      EXPECT_EQ(list.polygons[0].material, 7u);
      EXPECT_EQ(list.polygons[0].surfaceKey, 3u);
      std::vector<Point3F> corners = polygonCorners(list, 0);
      // Cutting 0..2 at x = 1 removes two corners and adds two, so it has four again, like the
      // untouched square.
      ASSERT_EQ(corners.size(), 4u);
      F32 maxX = -1;
      for (const Point3F &p : corners)
         maxX = std::max(maxX, p.x);
      EXPECT_NEAR(maxX, c.maxX, 1e-6f);
      EXPECT_EQ(list.indices.size(), 4u);
   }
}

TEST(ClippedPolyList, UntouchedPolygonKeepsItsOwnIndices)
{
   ClippedPolyList list;
   list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));
   addPolygon(list, square(0, 0.5f));
   const ClippedPolyList::Poly &poly = list.polygons[0];
   for (U32 i = 0; i < 4; i++)
      EXPECT_EQ(list.indices[poly.vertexStart + i], i);
}

TEST(ClippedPolyList, TriangleCutBelowThreeCornersIsDropped)
{
   // Each corner lies inside one of x <= 1 and y <= -0.5, but the triangle
   // misses their common region: x <= 1 leaves a piece above y = 0 that
   // y <= -0.5 then cuts to nothing.
   ClippedPolyList list;
   list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));
   list.clipPlanes.pushBack(Plane3F(0, 1, 0, 0.5f));
   // No plane has all three corners outside, so the triangle cannot be rejected at the start.
   // Cutting at x = 1 leaves (0, 2), (1, 2) and (1, 0), all of them outside y <= -0.5.
   addPolygon(list, {Point3F(0, 2, 0), Point3F(2, 2, 0), Point3F(2, -2, 0)});
   EXPECT_TRUE(list.polygons.empty());
   EXPECT_TRUE(list.indices.empty());
}

TEST(ClippedPolyList, ClippedVertexCarriesOnlyTheNextOutsidePlanesBit)
{
   ClippedPolyList list;
   list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));   // 0: x <= 1
   list.clipPlanes.pushBack(Plane3F(0, 0, 1, -5));   // 1: z <= 5
   list.clipPlanes.pushBack(Plane3F(0, 1, 0, -1));   // 2: y <= 1
   list.clipPlanes.pushBack(Plane3F(0, 1, 0, -2));   // 3: y <= 2
   // The edge from (0, 3) to (2, 3) crosses x = 1 at (1, 3), outside 2 and 3.
   addPolygon(list, {Point3F(0, 0, 0), Point3F(0, 3, 0), Point3F(2, 3, 0), Point3F(2, 0, 0)});
   bool found = false;
   // The first four vertices are the corners passed in, so new ones start at 4.
   for (U32 i = 4; i < list.vertices.size(); i++)
   {
      const ClippedPolyList::Vertex &made = list.vertices[i];
      if (made.point.equals(Point3F(1, 3, 0)))
      {
         found = true;
         // After plane 0 the next plane that (1, 3, 0) lies outside is 2, since z = 0 satisfies
         // plane 1. Plane 3 is outside as well, but its bit is not recorded.
         EXPECT_EQ(made.mask, 1u << 2);
      }
   }
   EXPECT_TRUE(found);
   // And the final ring lies inside every plane.
   ASSERT_EQ(list.polygons.size(), 1u);
   for (const Point3F &p : polygonCorners(list, 0))
      for (const Plane3F &plane : list.clipPlanes)
         EXPECT_LE(plane.distanceTo(p), 1e-5f);
}

TEST(ClippedPolyList, FacingFilterDropsPolygonsFacingAlongTheNormal)
{
   ClippedPolyList list;
   list.normal.set(0, 0, 1);
   // Clockwise seen from above: the plane faces up.
   addPolygon(list, {Point3F(0, 0, 0), Point3F(0, 1, 0), Point3F(1, 1, 0)});
   EXPECT_TRUE(list.polygons.empty());
   // A vertical polygon (normal . (0, 0, 1) = 0) stays.
   addPolygon(list, {Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(1, 0, 1)});
   EXPECT_EQ(list.polygons.size(), 1u);
}

TEST(ClippedPolyList, ClearKeepsTheRegion)
{
   ClippedPolyList list;
   list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));
   list.normal.set(0, 0, 1);
   // The polygon stands upright so that the facing filter keeps it, and it reaches x = 2 so that
   // clipping makes extra vertices for clear() to remove.
   addPolygon(list, {Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(2, 0, 1)});
   list.clear();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_TRUE(list.vertices.empty());
   EXPECT_EQ(list.clipPlanes.size(), 1u);
   EXPECT_EQ(list.normal.z, 1.0f);
}

TEST(ClippedPolyList, NewPolygonsTakeTheOccludeSetting)
{
   ClippedPolyList list;
   // The setting is static and is read as a polygon is added: changing it later leaves the first
   // polygon at 0. Being shared by every list, it is left at true when the test ends.
   ClippedPolyList::newPolysOcclude = false;
   addPolygon(list, square(0, 1));
   ClippedPolyList::newPolysOcclude = true;
   addPolygon(list, square(0, 1));
   EXPECT_EQ(list.polygons[0].occludes, 0u);
   EXPECT_EQ(list.polygons[1].occludes, 1u);
}

TEST(EarlyOutPolyList, APointInsideEndsTheWorkAtOnce)
{
   EarlyOutPolyList list;
   list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));
   EXPECT_TRUE(list.isEmpty());
   // One point within the planes settles the answer, before any polygon is begun.
   list.addPoint(Point3F(0, 0, 0));
   EXPECT_FALSE(list.isEmpty());
   addPolygon(list, square(0, 0.5f));
   EXPECT_TRUE(list.polygons.empty());
   EXPECT_EQ(list.vertices.size(), 1u);
   // Once the answer is known, points are no longer stored and the index returned is just 0; the
   // vertex count above stayed at 1 for the same reason.
   EXPECT_EQ(list.addPoint(Point3F(5, 5, 5)), 0u);
   list.clear();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(list.clipPlanes.size(), 1u);
}

TEST(EarlyOutPolyList, AnswersWhetherAnyPolygonReachesTheRegion)
{
   struct Case
   {
      F32 x0, x1;
      bool empty;
   };
   // The region is 0.4 <= x <= 1: the square from 0 to 2 has no corner
   // inside but crosses it.
   const Case cases[] = {{0, 2, false}, {1.5f, 2, true}, {-2, 0, true}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.x0);
      EarlyOutPolyList list;
      list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));
      // The distance is 0.4 - x, which keeps x >= 0.4.
      list.clipPlanes.pushBack(Plane3F(-1, 0, 0, 0.4f));
      addPolygon(list, square(c.x0, c.x1));
      EXPECT_EQ(list.isEmpty(), c.empty);
   }
}

// With no corners, none is outside a plane, which a test for "nothing outside" could mistake for a
// polygon wholly inside. The list must stay empty.
TEST(EarlyOutPolyList, APolygonWithoutCornersPutsNothingInside)
{
   EarlyOutPolyList list;
   list.beginPoly(0, 0);
   list.endPoly();
   EXPECT_TRUE(list.isEmpty());
}
