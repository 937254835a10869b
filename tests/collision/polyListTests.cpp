/*
 * Covers the polygon collectors that share the AbstractPolyList interface: one that stores
 * polygons with their planes, one that gathers planes into an outside array, and one that welds
 * points and shares planes. Input passes through addPoint, beginPoly, addPolyVertex, a plane
 * setter and endPoly, with the list's transform and scale applied on the way in. The tests then
 * look at the stored points, planes and polygons, including what remains after unusable indices.
 */
#include "collision/concretePolyList.h"
#include "collision/optimizedPolyList.h"
#include "collision/planeExtractorPolyList.h"
#include "math/mathMatrix.h"

#include <gtest/gtest.h>

namespace
{
   void expectPoint(const Point3F &p, F32 x, F32 y, F32 z)
   {
      EXPECT_NEAR(p.x, x, 1e-5f);
      EXPECT_NEAR(p.y, y, 1e-5f);
      EXPECT_NEAR(p.z, z, 1e-5f);
   }

   // One polygon on the plane z = height, facing up.
   void addSquareAt(AbstractPolyList &list, F32 height)
   {
      // The returned indices are used instead of 0 to 3, because a welding list may hand back a
      // point stored earlier and a second square starts at a later index.
      U32 a = list.addPoint(Point3F(0, 0, height));
      U32 b = list.addPoint(Point3F(0, 1, height));
      U32 c = list.addPoint(Point3F(1, 1, height));
      U32 d = list.addPoint(Point3F(1, 0, height));
      list.beginPoly(0, 0);
      list.addPolyVertex(a);
      list.addPolyVertex(b);
      list.addPolyVertex(c);
      list.addPolyVertex(d);
      list.setPolyPlaneFromPoints(a, b, c);
      list.endPoly();
   }
}

TEST(PolyList, AddBoxGivesEightCornersAndSixKeyedFaces)
{
   ConcretePolyList list;
   list.addBox(Box3F(0, 0, 0, 1, 2, 3));
   ASSERT_EQ(list.points.size(), 8u);
   expectPoint(list.points[7], 1, 2, 3);
   expectPoint(list.points[0], 0, 0, 0);
   ASSERT_EQ(list.polygons.size(), 6u);

   struct Face
   {
      U32 corners[4];
      Point3F normal;
   };
   // Corners 0 to 3 form the bottom and 4 to 7 the top, but the rings do not line up by adding 4:
   // corner 5 is above 0 and corner 4 above 3.
   const Face faces[6] = {
      {{3, 2, 1, 0}, Point3F(0, 0, -1)}, {{7, 4, 5, 6}, Point3F(0, 0, 1)}, {{0, 5, 4, 3}, Point3F(0, -1, 0)},
      {{6, 5, 0, 1}, Point3F(-1, 0, 0)}, {{7, 6, 1, 2}, Point3F(0, 1, 0)}, {{4, 7, 2, 3}, Point3F(1, 0, 0)},
   };
   for (U32 f = 0; f < 6; f++)
   {
      SCOPED_TRACE(f);
      const ConcretePolyList::Poly &poly = list.polygons[f];
      // The key is the face's position in the order -z, +z, -y, -x, +y, +x.
      EXPECT_EQ(poly.surfaceKey, f);
      ASSERT_EQ(poly.vertexCount, 4u);
      for (U32 i = 0; i < 4; i++)
         EXPECT_EQ(list.indices[poly.vertexStart + i], faces[f].corners[i]);
      // Clockwise corners seen from outside give the outward normal.
      expectPoint(poly.plane.getNormal(), faces[f].normal.x, faces[f].normal.y, faces[f].normal.z);
   }
}

TEST(PolyList, PointsAndPlanesAreScaledThenCarriedIntoListSpace)
{
   ConcretePolyList list;
   MatrixF m;
   m.setPosition(Point3F(10, 0, 0));
   list.setTransform(&m, Point3F(2, 1, 1));
   // Scale comes first: x becomes 1 * 2 + 10 = 12. Moving first would give (1 + 10) * 2 = 22.
   U32 i = list.addPoint(Point3F(1, 1, 1));
   expectPoint(list.points[i], 12, 1, 1);

   // The plane x = 1 holds (1, 1, 1) before the mapping; its image holds
   // the mapped point.
   U32 p = list.addPlane(Plane3F(1, 0, 0, -1));
   EXPECT_NEAR(list.planes[p].distanceTo(list.points[i]), 0.0f, 1e-5f);
}

TEST(PolyList, FacingNormalRefusesPlanesThatDoNotFaceAgainstIt)
{
   struct Case
   {
      Plane3F plane;
      bool accepted;
   };
   // The dot products with (0, 0, 1) are 1, 0 and -1. The perpendicular plane is the boundary case
   // and is refused as well.
   const Case cases[] = {
      {Plane3F(0, 0, 1, 0), false},
      {Plane3F(1, 0, 0, 0), false},
      {Plane3F(0, 0, -1, 0), true},
   };
   ConcretePolyList list;
   EXPECT_TRUE(list.acceptsPlane(Plane3F(0, 0, 1, 0)));   // no facing normal yet
   list.setFacingNormal(Point3F(0, 0, 1));
   for (const Case &c : cases)
   {
      EXPECT_EQ(list.acceptsPlane(c.plane), c.accepted);
      // addPlane returns an index even for a refused plane, so the check by index can be compared
      // with the check by value.
      U32 index = list.addPlane(c.plane);
      EXPECT_EQ(list.acceptsPlaneIndex(index), c.accepted);
   }
}

TEST(PolyList, EmptinessFollowsThePolygonsHeld)
{
   ConcretePolyList concrete;
   EXPECT_TRUE(concrete.isEmpty());
   addSquareAt(concrete, 0);
   EXPECT_FALSE(concrete.isEmpty());

   PlaneExtractorPolyList extractor;
   Vector<Plane3F> planes;
   // The array belongs to the caller and must be set before polygons arrive; emptiness here
   // follows the planes gathered in it.
   extractor.planeList = &planes;
   EXPECT_TRUE(extractor.isEmpty());
   addSquareAt(extractor, 0);
   EXPECT_FALSE(extractor.isEmpty());
}

TEST(PlaneExtractorPolyList, PlanesWithinOneHundredUnitsMerge)
{
   struct Case
   {
      F32 offset;
      U32 planes;
   };
   // The squares have the same normal, so the distance between their planes alone decides: 50
   // merges and 150 stays separate.
   const Case cases[] = {{50, 1}, {150, 2}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.offset);
      PlaneExtractorPolyList list;
      Vector<Plane3F> planes;
      list.planeList = &planes;
      addSquareAt(list, 0);
      addSquareAt(list, c.offset);
      EXPECT_EQ(planes.size(), c.planes);
   }
}

TEST(PlaneExtractorPolyList, WithoutAPlaneArrayPolygonsAreIgnored)
{
   PlaneExtractorPolyList list;
   addSquareAt(list, 0);
   EXPECT_TRUE(list.isEmpty());
}

TEST(OptimizedPolyList, PointsCloserThanOneHundredthWeld)
{
   OptimizedPolyList list;
   EXPECT_EQ(list.addPoint(Point3F(0, 0, 0)), 0u);
   EXPECT_EQ(list.addPoint(Point3F(0.009f, 0, 0)), 0u);
   // Exactly 0.01 is no longer close enough, so the limit itself is excluded and a second point is
   // stored.
   EXPECT_EQ(list.addPoint(Point3F(0.01f, 0, 0)), 1u);
   // Within reach of both stored points: the lower index wins.
   EXPECT_EQ(list.addPoint(Point3F(0.005f, 0, 0)), 0u);
   EXPECT_EQ(list.points.size(), 2u);
}

TEST(OptimizedPolyList, PolygonsOnOnePlaneShareItsEntry)
{
   OptimizedPolyList list;
   EXPECT_TRUE(list.isEmpty());
   addSquareAt(list, 0);
   // Corners 0.005 above the first square weld to its points, so this plane is computed from the
   // same three points. The square at height 1 is too far away to weld and needs its own plane.
   addSquareAt(list, 0.005f);
   addSquareAt(list, 1);
   ASSERT_EQ(list.polygons.size(), 3u);
   EXPECT_FALSE(list.isEmpty());
   EXPECT_EQ(list.polygons[0].planeIndex, list.polygons[1].planeIndex);
   EXPECT_NE(list.polygons[0].planeIndex, list.polygons[2].planeIndex);
   EXPECT_EQ(list.planes.size(), 2u);
   EXPECT_EQ(list.polygons[2].vertexCount, 4u);
}

TEST(PolyList, DegenerateAndOutOfRangeInputIsHarmless)
{
   ConcretePolyList list;
   U32 a = list.addPoint(Point3F(1, 1, 1));
   list.beginPoly(0, 0);
   list.addPolyVertex(a);
   list.addPolyVertex(a);
   list.addPolyVertex(99);   // no such point
   // Three equal corners give a zero cross product, so the normal has no length to divide by and
   // must still come out finite.
   list.setPolyPlaneFromPoints(a, a, a);
   // One point exists, so 7 and 8 refer to nothing, and no plane was added for index 5 below.
   list.setPolyPlaneFromPoints(a, 7, 8);
   list.setPolyPlaneByIndex(5);
   list.endPoly();
   ASSERT_EQ(list.polygons.size(), 1u);
   // The repeated vertex is kept and the unknown index 99 dropped, leaving two. endPoly still
   // stores a polygon with fewer than three vertices.
   EXPECT_EQ(list.polygons[0].vertexCount, 2u);
   Point3F n = list.polygons[0].plane.getNormal();
   EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
   // An index with no plane behind it yields a plane with z = 1 instead of a read past the array.
   EXPECT_EQ(list.getPlaneByIndex(3).z, 1.0f);
}
