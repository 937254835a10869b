/*
 * Exercises DepthSortList, which clips polygons to a view box as they are added, orders them front
 * to back along y, and cuts a polygon projected along y against them. A fixture resets one list
 * before each test and feeds it points, vertices and a plane between beginPoly and endPoly. Tests
 * then call sortAll and read sortOrder, or call partitionPolygon and read the covered pieces with
 * their points. The static ClippedPolyList::newPolysOcclude is shared between tests and decides
 * whether polygons added afterwards block what lies behind them.
 */
#include "collision/depthSortList.h"
#include "console/consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
   class DepthSortListTest : public ::testing::Test
   {
   protected:
      DepthSortList list;

      // The view volume and transform must be in place before the first polygon, because clipping
      // happens while polygons are added. Extents of 20 under an identity matrix give x and z in
      // -10..10 and depths up to 20.
      void SetUp() override
      {
         consoleTest::start();
         list.clear();
         list.setViewVolume(MatrixF(), Point3F(20, 20, 20));
         MatrixF identity;
         list.setTransform(&identity, Point3F(1, 1, 1));
      }

      // The flag is static, so a false value left by one test would carry over into the next one
      // in the same process.
      void TearDown() override { ClippedPolyList::newPolysOcclude = true; }

      // A polygon through corners given as (x, y, z), wound clockwise seen
      // from the viewer when they run (0,0) (0,1) (1,1) (1,0) in (x, z).
      void emit(const std::vector<Point3F> &corners, U32 material = 0, U32 key = 0)
      {
         std::vector<U32> index;
         for (const Point3F &p : corners)
            index.push_back(list.addPoint(p));
         list.beginPoly(material, key);
         for (U32 i : index)
            list.addPolyVertex(i);
         // The plane comes from the first three corners, so those must not lie on one line. For a
         // square at depth 5 the winding gives normal (0, -1, 0) and d = 5, so distanceTo is
         // positive on the viewer's side.
         list.setPolyPlaneFromPoints(index[0], index[1], index[2]);
         list.endPoly();
      }

      // A square facing the viewer at depth y over x0..x1, z0..z1.
      void square(F32 y, F32 x0 = -1, F32 x1 = 1, F32 z0 = -1, F32 z1 = 1, U32 material = 0)
      {
         emit({Point3F(x0, y, z0), Point3F(x0, y, z1), Point3F(x1, y, z1), Point3F(x1, y, z0)}, material);
      }

      // sortOrder holds polygon indices and extents runs parallel to polygons, so a place in the
      // sorted order needs two lookups to reach its depth.
      F32 depthAt(U32 position) const { return list.extents[list.sortOrder[position]].yMin; }
   };
}

TEST_F(DepthSortListTest, NearlyEdgeOnPolygonsAreDroppedAndOthersClipped)
{
   // Normal (0, -0.04, 0.999): almost edge-on to the view.
   emit({Point3F(-1, 3, -0.08f), Point3F(-1, 7, 0.08f), Point3F(1, 7, 0.08f), Point3F(1, 3, -0.08f)});
   // Nothing has called sortAll yet, so the polygon must be refused while it is added, and no
   // stale index may remain in sortOrder.
   EXPECT_TRUE(list.polygons.empty());
   EXPECT_TRUE(list.sortOrder.empty());
   // Facing the viewer and wider than the view box: clipped to x, z in -10..10.
   square(5, -50, 50, -50, 50);
   ASSERT_EQ(list.polygons.size(), 1u);
   EXPECT_EQ(list.sortOrder.size(), 1u);
   EXPECT_FLOAT_EQ(list.extents[0].xMin, -10);
   EXPECT_FLOAT_EQ(list.extents[0].zMax, 10);
   MatrixF mapping;
   Box3F box;
   // The box reaches half the extents to either side in x and z but the full 20 in depth, hence
   // (10, 20, 10).
   EXPECT_TRUE(list.getVolumeMapping(mapping, box));
   EXPECT_TRUE(box.max.equals(Point3F(10, 20, 10)));
}

TEST_F(DepthSortListTest, ParallelPolygonsKeepTheirOrder)
{
   // The far square goes in first, so plain insertion order would give 5 before 2 and fail the
   // depth checks.
   square(5);
   square(2);
   list.sortAll();
   ASSERT_EQ(list.sortOrder.size(), 2u);
   EXPECT_EQ(list.polygons.size(), 2u);   // no split
   EXPECT_FLOAT_EQ(depthAt(0), 2);
   EXPECT_FLOAT_EQ(depthAt(1), 5);
}

TEST_F(DepthSortListTest, AnOccludingReceiverStopsTheShadow)
{
   square(5);
   square(2);
   const Point3F shadow[] = {Point3F(-0.5f, 0, -0.5f), Point3F(-0.5f, 0, 0.5f), Point3F(0.5f, 0, 0.5f),
                             Point3F(0.5f, 0, -0.5f)};
   Vector<ClippedPolyList::Poly> covered;
   Vector<Point3F> points;
   // The shadow starts at y = 0 and travels towards +y. The square at 2 takes all of it, leaving
   // nothing for the one at 5. There is no sortAll before this call, so partitionPolygon has to
   // cope with squares added back to front.
   list.partitionPolygon(shadow, 4, covered, points);
   ASSERT_EQ(covered.size(), 1u);
   ASSERT_EQ(covered[0].vertexCount, 4u);
   // A piece's vertexStart indexes points directly, whereas a polygon in the list reaches its
   // vertices through indices.
   for (U32 i = 0; i < 4; i++)
      EXPECT_FLOAT_EQ(points[covered[0].vertexStart + i].y, 2.0f);
}

TEST_F(DepthSortListTest, AReceiverThatLetsTheShadowThroughShowsItOnBoth)
{
   square(5);
   // The flag is recorded with each polygon as it is added, so it is switched just around this
   // square: the one at 2 lets the shadow through and the one at 5 was added before the change.
   ClippedPolyList::newPolysOcclude = false;
   square(2);
   ClippedPolyList::newPolysOcclude = true;
   const Point3F shadow[] = {Point3F(-0.5f, 0, -0.5f), Point3F(-0.5f, 0, 0.5f), Point3F(0.5f, 0, 0.5f),
                             Point3F(0.5f, 0, -0.5f)};
   Vector<ClippedPolyList::Poly> covered;
   Vector<Point3F> points;
   list.partitionPolygon(shadow, 4, covered, points);
   ASSERT_EQ(covered.size(), 2u);
   // A set keeps the check independent of the order of the pieces. One vertex per piece is enough,
   // since each receiver has a constant depth.
   std::set<F32> depths;
   for (const ClippedPolyList::Poly &piece : covered)
      depths.insert(points[piece.vertexStart].y);
   EXPECT_EQ(depths, (std::set<F32>{2.0f, 5.0f}));
}

TEST_F(DepthSortListTest, AShadowThatMissesEveryReceiverCoversNothing)
{
   square(5);
   // The receiver covers -1..1 in x and z and the shadow 4..5, so they do not meet when seen along
   // y.
   const Point3F shadow[] = {Point3F(4, 0, 4), Point3F(4, 0, 5), Point3F(5, 0, 5), Point3F(5, 0, 4)};
   Vector<ClippedPolyList::Poly> covered;
   Vector<Point3F> points;
   list.partitionPolygon(shadow, 4, covered, points);
   EXPECT_TRUE(covered.empty());
}

TEST_F(DepthSortListTest, CoveredPointsLieOnATiltedReceiver)
{
   // Tilted: deeper towards +x.
   emit({Point3F(-2, 3, -2), Point3F(-2, 3, 2), Point3F(2, 7, 2), Point3F(2, 7, -2)});
   ASSERT_EQ(list.polygons.size(), 1u);
   const Point3F shadow[] = {Point3F(-1, 0, -1), Point3F(-1, 0, 1), Point3F(1, 0, 1), Point3F(1, 0, -1)};
   Vector<ClippedPolyList::Poly> covered;
   Vector<Point3F> points;
   list.partitionPolygon(shadow, 4, covered, points);
   ASSERT_EQ(covered.size(), 1u);
   // The receiver is the plane y = 5 + x, so the shadow's edges at x = -1 and x = 1 should land at
   // depths 4 and 6. Measuring against the plane avoids relying on vertex order.
   const Plane3F &plane = list.polygons[0].plane;
   for (U32 i = 0; i < covered[0].vertexCount; i++)
      EXPECT_NEAR(plane.distanceTo(points[covered[0].vertexStart + i]), 0.0f, 1e-5f);
}

TEST_F(DepthSortListTest, CrossingPolygonsSplitAndKeepTheirRecords)
{
   // Two tilted squares over the same area that cross in depth.
   int firstOwner = 0, secondOwner = 0;
   // The addresses of two locals serve as distinct tags. No CollisionObject exists behind them, so
   // they may be compared but not dereferenced.
   CollisionObject *first = reinterpret_cast<CollisionObject *>(&firstOwner);
   CollisionObject *second = reinterpret_cast<CollisionObject *>(&secondOwner);
   ClippedPolyList::newPolysOcclude = false;
   list.currentObject = first;
   // This square follows y = 4 + x and the next y = 4 - x. They cross at x = 0, y = 4, so each is
   // in front on one side and no order of the two whole squares is right.
   emit({Point3F(-2, 2, -2), Point3F(-2, 2, 2), Point3F(2, 6, 2), Point3F(2, 6, -2)}, 7, 3);
   ClippedPolyList::newPolysOcclude = true;
   list.currentObject = second;
   emit({Point3F(-2, 6, -2), Point3F(-2, 6, 2), Point3F(2, 2, 2), Point3F(2, 2, -2)}, 9, 4);
   list.sortAll();
   EXPECT_GT(list.polygons.size(), 2u);
   EXPECT_EQ(list.sortOrder.size(), list.polygons.size());
   for (const ClippedPolyList::Poly &poly : list.polygons)
   {
      EXPECT_GE(poly.vertexCount, 3u);
      // The material tells which square a piece was cut from; every piece must still carry that
      // square's object, key and occlusion flag.
      if (poly.material == 7)
      {
         EXPECT_EQ(poly.object, first);
         EXPECT_EQ(poly.surfaceKey, 3u);
         EXPECT_EQ(poly.occludes, 0u);
      }
      else
      {
         EXPECT_EQ(poly.material, 9u);
         EXPECT_EQ(poly.object, second);
         EXPECT_EQ(poly.surfaceKey, 4u);
         EXPECT_EQ(poly.occludes, 1u);
      }
   }
   // Front to back: no later polygon lies in front of an earlier one where
   // they overlap.
   for (U32 a = 0; a < list.sortOrder.size(); a++)
      for (U32 b = a + 1; b < list.sortOrder.size(); b++)
      {
         const ClippedPolyList::Poly &near = list.polygons[list.sortOrder[a]];
         const ClippedPolyList::Poly &far = list.polygons[list.sortOrder[b]];
         if (!DepthSortList::overlapXZ(list, near, far))
            continue;
         // A pair is wrong when both tests hold. With squares at 5 and 2 in that order, the later
         // one lies 5 - 2 = 3 in front of the earlier plane, and the earlier one measures 2 - 5 =
         // -3 from the later plane. The 0.02 margin absorbs rounding along cut edges.
         bool farReachesFront = false;
         for (U32 i = 0; i < far.vertexCount; i++)
            farReachesFront = farReachesFront ||
                              near.plane.distanceTo(list.vertices[list.indices[far.vertexStart + i]].point) > 0.02f;
         bool nearBehind = false;
         for (U32 i = 0; i < near.vertexCount; i++)
            nearBehind = nearBehind ||
                         far.plane.distanceTo(list.vertices[list.indices[near.vertexStart + i]].point) < -0.02f;
         EXPECT_FALSE(farReachesFront && nearBehind) << a << " " << b;
      }
}

TEST_F(DepthSortListTest, ACyclicOverlapSettles)
{
   // Three strips that each lie over the next one and under the previous.
   emit({Point3F(-3, 2, -1), Point3F(-3, 2, 1), Point3F(3, 8, 1), Point3F(3, 8, -1)});
   emit({Point3F(-1, 8, -3), Point3F(-1, 2, 3), Point3F(1, 2, 3), Point3F(1, 8, -3)});
   emit({Point3F(-3, 5, -3), Point3F(-3, 5, 3), Point3F(3, 5, 3), Point3F(3, 5, -3)});
   // The planes are y = 5 + x, y = 5 - z and y = 5, which all pass through (0, 5, 0). Adding them
   // cuts nothing, so the count is still 3; sorting has to do the splitting.
   ASSERT_EQ(list.polygons.size(), 3u);
   list.sortAll();
   EXPECT_EQ(list.sortOrder.size(), list.polygons.size());
   EXPECT_LT(list.polygons.size(), 64u);
}

TEST_F(DepthSortListTest, SplittingIsBoundedForAnySet)
{
   // Tilted squares crossing one another at random: sorting ends, within
   // the split budget, whatever the set.
   U32 seed = 12345;
   // A fixed seed and unsigned wraparound give the same sequence on each run, with results from 0
   // to 1 inclusive.
   auto next = [&seed]() {
      seed = seed * 1103515245u + 12345u;
      return F32((seed >> 8) & 0xFFFF) / 65535.0f;
   };
   const U32 count = 40;
   for (U32 i = 0; i < count; i++)
   {
      // The draws happen in the order x, z, y0, y1, as separate declarators are sequenced. Centres
      // in -3..3 with a half width of 2 stay within -5..5 and depths within 2..14, so the view box
      // cuts nothing away.
      F32 x = next() * 6 - 3, z = next() * 6 - 3, y0 = 2 + next() * 12, y1 = 2 + next() * 12;
      emit({Point3F(x - 2, y0, z - 2), Point3F(x - 2, y0, z + 2), Point3F(x + 2, y1, z + 2),
            Point3F(x + 2, y1, z - 2)});
   }
   list.sortAll();
   EXPECT_EQ(list.sortOrder.size(), list.polygons.size());
   // For 40 squares the limit is 40 + 160 + 256 = 456 polygons.
   EXPECT_LE(list.polygons.size(), count + 4 * count + 256);
}
