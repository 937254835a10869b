// Terrain collision: convexes, the polygon feed, rays and the collision BSP.
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexFeatureSet.h"
#include "core/dataChunker.h"
#include "terrain/terrCollision.h"
#include "terrainTestSupport.h"

#include <gtest/gtest.h>

namespace
{
   using terrainWriter::Terrain;

   // Square size 1. Heights in units: vertex (1, y) is 4 for every y, the
   // rest 0 but for the valley square (20, 20) with corners 0, 5, 0, 5 and
   // a flat plateau at 2 around (10, 10).
   Terrain ground()
   {
      // A default Terrain supplies height 0 for all vertices not set below; stored heights count
      // thirty-seconds of a unit, so 4 * 32 = 128 stands for 4 units.
      Terrain t;
      for (int y = 0; y < 256; y++)
         t.heights[Terrain::index(1, y)] = 4 * 32;
      // Only two opposite corners of square (20, 20) are raised. Vertices are shared, so the
      // squares around it tilt as well, and the tests on flat ground stay well away from here.
      t.heights[Terrain::index(20, 21)] = 5 * 32;
      t.heights[Terrain::index(21, 20)] = 5 * 32;
      // Vertices 8 to 12 are raised, which makes squares 8 to 11 flat each way; squares 7 and 12
      // are the slopes down to 0.
      for (int y = 8; y <= 12; y++)
         for (int x = 8; x <= 12; x++)
            t.heights[Terrain::index(x, y)] = 2 * 32;
      return t;
   }

   // The world box of terrain squares [x0, x1) x [y0, y1) for a block at
   // (-128, -128, 0), from z0 to z1.
   Box3F squaresBox(F32 x0, F32 y0, F32 x1, F32 y1, F32 z0, F32 z1)
   {
      // The box is drawn in by 0.1 at each side so that it does not touch the neighbouring
      // squares, which would add to the counts. Squares [30, 31) become -97.9 to -97.1 in x.
      return Box3F(x0 - 128 + 0.1f, y0 - 128 + 0.1f, z0, x1 - 128 - 0.1f, y1 - 128 - 0.1f, z1);
   }

   // Walks the ring of links hanging from the convex's own workingList. That head is no entry
   // itself: the walk stops on coming back to it, so a ring with nothing collected gives 0.
   U32 workingCount(Convex &convex)
   {
      U32 count = 0;
      for (ConvexWorkingLink *link = convex.workingList.workNext; link != &convex.workingList; link = link->workNext)
         count++;
      return count;
   }

   // Needs at least one collected convex, so callers assert the count first; on an empty ring this
   // would read the head link instead of an entry. The cast holds because only a terrain has
   // filled the list.
   TerrainConvex *firstWorking(Convex &convex)
   {
      return static_cast<TerrainConvex *>(convex.workingList.workNext->convex);
   }
}

// Fixture with one block of square size 1, so block coordinates and square numbers agree. Convexes
// and polygons are asked for in world space through squaresBox(), while the rays and the BSP boxes
// are given in the block's own space, without the -128 offset.
class TerrainCollisionTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      // The terrain has to be on disk before block() can load it by its path, hence write, open,
      // load in this order.
      const std::string path = writeTerrain("ground", ground());
      openGame();
      terrain = block(path, 1);
      ASSERT_TRUE(terrain);
   }

   TerrainBlock *terrain = nullptr;
};

TEST_F(TerrainCollisionTest, BoxesBelowOrAboveTheGroundCollectNothing)
{
   struct Case
   {
      // Square (30, 30) is flat at height 0, so a box collects it when its z range takes in 0:
      // -0.4 to 3000 does, -3 to -0.6 ends below it and 5.1 to 9 starts above it.
      F32 z0, z1;
      U32 convexes;
   } cases[] = {{-3, -0.6f, 0}, {5.1f, 9, 0}, {-0.4f, 3000, 1}, {-1, 0.1f, 1}};
   for (const Case &c : cases)
   {
      // A new query for each case, since links already collected stay in the working list and
      // would be counted again.
      Convex query;
      const Box3F box = squaresBox(30, 30, 31, 31, c.z0, c.z1);
      terrain->collectConvexes(box, &query);
      EXPECT_EQ(workingCount(query), c.convexes) << c.z0;
      ConcretePolyList list;
      EXPECT_EQ(terrain->collectPolys(&list, box, SphereF()), c.convexes > 0) << c.z0;
      // A flat square is one convex but is fed as two triangles, so one convex stands against two
      // polygons.
      EXPECT_EQ(list.polygons.size(), c.convexes * 2);
   }
}

TEST_F(TerrainCollisionTest, ValleySquaresSplitIntoTwoLinkedHalves)
{
   Convex query;
   terrain->collectConvexes(squaresBox(20, 20, 21, 21, -1, 6), &query);
   // The diagonal of this square joins its two corners at 0, and the corners at 5 stand up on both
   // sides of it. That shape is concave, so one convex cannot cover it and each triangle becomes
   // its own.
   ASSERT_EQ(workingCount(query), 2u);
   // Which half comes first in the list is left open; the checks here hold for either, and the
   // support test below picks by the half field.
   TerrainConvex *a = firstWorking(query);
   TerrainConvex *b = a->partner;
   ASSERT_TRUE(b);
   EXPECT_EQ(b->partner, a);
   EXPECT_NE(a->half, b->half);
   // The split follows the parity of x + y: 20 + 20 is even.
   EXPECT_EQ(a->split, 1);
   // One coordinate sits in the upper 16 bits and the other in the lower: 20 * 65536 + 20 =
   // 1310740.
   EXPECT_EQ(a->squareId, (20u << 16) + 20u);
   EXPECT_EQ(a->kind, U32(TerrainConvexKind));
   // The second call finds both already there.
   terrain->collectConvexes(squaresBox(20, 20, 21, 21, -1, 6), &query);
   EXPECT_EQ(workingCount(query), 2u);

   // Each half holds its own triangle: support points come from its corners.
   TerrainConvex *first = a->half ? a : b;
   // The answer is in the block's space, 21 and not 21 - 128 = -107. A convex over the whole
   // square would have (21, 20) and (21, 21) level at x = 21 and could return either.
   const Point3F top = first->getSupportPoint(Point3F(1, 0, 0));
   EXPECT_FLOAT_EQ(top.x, 21);
   EXPECT_FLOAT_EQ(top.y, 21) << "the half-1 triangle has corners 0, 1, 2";

   // A ridge or flat square stays whole, with its three edges.
   Convex flat;
   terrain->collectConvexes(squaresBox(40, 40, 41, 41, -1, 1), &flat);
   ASSERT_EQ(workingCount(flat), 1u);
   TerrainConvex *whole = firstWorking(flat);
   // With no second half there is nothing to link, so code that follows partner has to expect
   // null.
   EXPECT_EQ(whole->partner, nullptr);
   ConvexFeatureSet features;
   whole->getFeatures(MatrixF(), Point3F(0, 0, -1), &features);
   EXPECT_EQ(features.vertices.size(), 4u);
   EXPECT_EQ(features.edges.size(), 3u);
   EXPECT_EQ(features.faces.size(), 2u);
   EXPECT_FLOAT_EQ(features.faces[0].normal.z, 1);
   EXPECT_EQ(features.object, terrain);
}

TEST_F(TerrainCollisionTest, PolygonsShareTheirCornersAndCarryTheSquareKey)
{
   ConcretePolyList list;
   ASSERT_TRUE(terrain->collectPolys(&list, squaresBox(40, 40, 42, 42, -1, 1), SphereF()));
   // Two by two squares have 3 * 3 = 9 corners and 4 * 2 = 8 triangles. Without sharing, the same
   // triangles would bring 24 points.
   EXPECT_EQ(list.points.size(), 9u);
   EXPECT_EQ(list.polygons.size(), 8u);
   // The key is the square's id doubled plus the triangle's number: (40 << 16 | 40) = 2621480
   // gives 5242960 and 5242961, so both square and half can be read back from it.
   EXPECT_EQ(list.polygons[0].surfaceKey, ((40u << 16) | 40u) * 2);
   EXPECT_EQ(list.polygons[1].surfaceKey, ((40u << 16) | 40u) * 2 + 1);
   EXPECT_EQ(list.polygons[0].object, terrain);
   for (const ConcretePolyList::Poly &poly : list.polygons)
      EXPECT_NEAR(poly.plane.z, 1, 1e-6f);
   // In world space: the corners stand where the block puts them.
   EXPECT_FLOAT_EQ(list.points[0].x, 40 - 128);

   // A box wider than a hundred squares is fed whole.
   ConcretePolyList wide;
   // Squares 40 to 189 are 150 in one row: 150 * 2 = 300 triangles over 151 * 2 = 302 shared
   // corners.
   ASSERT_TRUE(terrain->collectPolys(&wide, squaresBox(40, 40, 190, 41, -1, 1), SphereF()));
   EXPECT_EQ(wide.polygons.size(), 300u);
   EXPECT_EQ(wide.points.size(), 302u);
}

TEST_F(TerrainCollisionTest, VerticalRaysTakeTheHeightAndNormalBelow)
{
   RayHit hit;
   // The point lies in the block's square (0, 0), which rises from 0 at x = 0 to 4 at x = 1. The
   // ground at x = 0.5 is therefore 2, and a ray from 10 down to -10 meets it at t = 8 / 20 = 0.4.
   ASSERT_TRUE(terrain->castRay(Point3F(0.5f, 0.25f, 10), Point3F(0.5f, 0.25f, -10), &hit));
   EXPECT_FLOAT_EQ(hit.t, (2 - 10) / -20.0f);
   EXPECT_EQ(hit.object, terrain);
   // The plane z = 4x has the upward normal (-4, 0, 1), whose length is the root of 17; the hit
   // must bring it back at unit length.
   const F32 length = std::sqrt(16.0f + 1.0f);
   EXPECT_NEAR(hit.normal.x, -4 / length, 1e-6f);
   EXPECT_NEAR(hit.normal.z, 1 / length, 1e-6f);
   EXPECT_FALSE(terrain->castRay(Point3F(0.5f, 0.25f, 3), Point3F(0.5f, 0.25f, 3), &hit)) << "zero length";
   EXPECT_FALSE(terrain->castRay(Point3F(0.5f, 0.25f, 10), Point3F(0.5f, 0.25f, 5), &hit)) << "stops short";
}

TEST_F(TerrainCollisionTest, SlantedRaysHitWhereTheGroundIs)
{
   struct Case
   {
      // The first ray lands on the plateau at t = 0.8, near (9.94, 9.76, 2). The second starts at
      // negative x and clears the ridge at x = 1 with z about 4.3 over 4 before it meets flat
      // ground near x = 49. The third runs into the rise towards that ridge. The last starts
      // beyond the block's 256 squares and crosses wrapped copies.
      Point3F start, end;
   } cases[] = {
      {Point3F(5.3f, 7.2f, 30), Point3F(11.1f, 10.4f, -5)},
      {Point3F(-40.5f, 3.2f, 8), Point3F(60.5f, 9.7f, -1)},
      {Point3F(0.2f, 0.9f, 3), Point3F(3.7f, 0.1f, 1)},
      {Point3F(300, 300, 50), Point3F(-200, 100, -20)},
   };
   for (const Case &c : cases)
   {
      RayHit hit;
      ASSERT_TRUE(terrain->castRay(c.start, c.end, &hit)) << c.start.x;
      // The hit gives only the parameter t, so the point is start + (end - start) * t. Height and
      // normal there are then taken from getHeight() and getNormal(), which check the ray code by
      // another route.
      const Point3F p = c.start.plus(c.end.minus(c.start).times(hit.t));
      F32 height;
      ASSERT_TRUE(terrain->getHeight(Point2F(p.x, p.y), &height));
      EXPECT_NEAR(p.z, height, 1e-3f) << c.start.x;
      Point3F normal;
      terrain->getNormal(Point2F(p.x, p.y), &normal, true);
      EXPECT_NEAR(mathDot(normal, hit.normal), 1, 1e-3f) << c.start.x;
      // Nothing on the way is under the ground.
      for (F32 t = 0; t < hit.t; t += 0.01f)
      {
         // Sampling the ray at steps of 0.01 before the hit shows that it is the first one: a
         // square skipped by the walk would leave a sample below the ground.
         const Point3F q = c.start.plus(c.end.minus(c.start).times(t));
         F32 below;
         ASSERT_TRUE(terrain->getHeight(Point2F(q.x, q.y), &below));
         EXPECT_GE(q.z, below - 1e-3f) << c.start.x << " " << t;
      }
   }
}

TEST_F(TerrainCollisionTest, RaysStartingOnTheSurfaceHitAtZeroOnlyOnTheirOwnSide)
{
   // Square (0, 0) is the plane z = 4x; (0.5, 0.25, 2) lies on it exactly.
   RayHit hit;
   // Start and end both have x > y, so the ray stays in one triangle. At the end the ground is 4 *
   // 0.75 = 3 and the ray is at 1, so it goes straight under from its start.
   EXPECT_TRUE(terrain->castRay(Point3F(0.5f, 0.25f, 2), Point3F(0.75f, 0.25f, 1), &hit));
   EXPECT_EQ(hit.t, 0);
   // The end has y > x and lies over the other triangle. The ray reaches the diagonal at t = 1/3,
   // at z = 1.5 where the ground is about 1.67, so it is already underneath there and no hit is
   // reported.
   EXPECT_FALSE(terrain->castRay(Point3F(0.5f, 0.25f, 2), Point3F(0.25f, 0.75f, 0.5f), &hit))
      << "crossing the diagonal, the starting triangle does not count at 0";
}

TEST_F(TerrainCollisionTest, WithoutTilingOnlyTheBlocksOwnSquaresAreThere)
{
   // Column 300 wraps to 300 - 256 = 44, so this ray meets the block's square (44, 10) while
   // tiling is on. It slants a little; the vertical ray below repeats the check for the case of
   // equal x and y.
   const Point3F start(300.5f, 10.5f, 5), end(300.6f, 10.6f, -1);
   RayHit hit;
   EXPECT_TRUE(terrain->castRay(start, end, &hit)) << "the wrapped copy";
   terrain->setTiling(false);
   EXPECT_FALSE(terrain->castRay(start, end, &hit));
   EXPECT_FALSE(terrain->castRay(Point3F(300.5f, 10.5f, 5), Point3F(300.5f, 10.5f, -5), &hit));
   // The same ray moved to column 44 still hits, so turning tiling off removes the copies and not
   // the block's own squares.
   EXPECT_TRUE(terrain->castRay(Point3F(44.5f, 10.5f, 5), Point3F(44.6f, 10.6f, -1), &hit));
   Convex query;
   terrain->collectConvexes(squaresBox(300, 10, 301, 11, -1, 1), &query);
   EXPECT_EQ(workingCount(query), 0u);
}

TEST_F(TerrainCollisionTest, EmptySquaresArePassedUnlessEmptyCollide)
{
   Vector<S32> runs;
   // A run packs the first square's index in the low 16 bits and its length above them. The shift
   // binds tighter than the bitwise or, so this is a run of one square starting at (10, 10).
   runs.pushBack(S32(TerrainFile::indexOf(10, 10) | 1 << 16));
   terrain->setEmptyRuns(runs);
   ASSERT_TRUE(terrain->unpackEmpties());
   const Point3F start(10.5f, 10.5f, 5), end(10.6f, 10.6f, -1);
   RayHit hit;
   EXPECT_FALSE(terrain->castRay(start, end, &hit));
   EXPECT_FALSE(terrain->castRayVisual(start, end, &hit));
   // The last argument makes empty squares count, so the very ray that passed through above now
   // hits.
   EXPECT_TRUE(terrain->castRay(start, end, &hit, true));
   EXPECT_TRUE(terrain->castRay(start.plus(Point3F(256, 0, 0)), end.plus(Point3F(256, 0, 0)), &hit))
      << "the wrapped copy is solid";

   Convex query;
   terrain->collectConvexes(squaresBox(10, 10, 11, 11, -1, 3), &query);
   EXPECT_EQ(workingCount(query), 0u);
   // The same square one block to the left. Emptiness belongs to the block's own square alone, for
   // convexes as for rays, so this copy is collected.
   terrain->collectConvexes(squaresBox(10 - 256, 10, 11 - 256, 11, -1, 3), &query);
   EXPECT_EQ(workingCount(query), 1u);
}

TEST_F(TerrainCollisionTest, CollisionBspPutsEachSquareBehindItsPlanes)
{
   // The nodes of all the trees below are allocated from this chunker, so it has to outlive them
   // and no node is freed singly.
   DataChunker chunker;
   // A flat square: a floor over the surface over the leaf.
   CollisionBspNode *flat = terrain->buildCollisionBsp(&chunker, Box3F(40.1f, 40.1f, -1, 40.9f, 40.9f, 1), SphereF());
   ASSERT_TRUE(flat);
   // The root faces down and bounds the solid from below, the next node is the ground facing up,
   // and each step to the back goes further inside.
   EXPECT_FLOAT_EQ(flat->plane.z, -1);
   ASSERT_TRUE(flat->back);
   EXPECT_NEAR(flat->back->plane.z, 1, 1e-6f);
   ASSERT_TRUE(flat->back->back);
   EXPECT_EQ(flat->back->back->back, nullptr) << "a leaf";

   // The valley square: a vertical divider between its two planes.
   CollisionBspNode *valley = terrain->buildCollisionBsp(&chunker, Box3F(20.1f, 20.1f, -1, 20.9f, 20.9f, 6), SphereF());
   ASSERT_TRUE(valley && valley->back);
   // A z of 0 in the normal means the plane stands upright, along the square's diagonal. Both its
   // sides must lead on, as each triangle has its own surface plane.
   EXPECT_EQ(valley->back->plane.z, 0);
   ASSERT_TRUE(valley->back->front && valley->back->back);

   // Two squares side by side: one column divider.
   CollisionBspNode *pair = terrain->buildCollisionBsp(&chunker, Box3F(40.1f, 40.1f, -1, 41.9f, 40.9f, 1), SphereF());
   ASSERT_TRUE(pair);
   // Plane x - 41 = 0, the grid line between squares 40 and 41. As the root it sorts a point by
   // column before either square is looked at.
   EXPECT_EQ(pair->plane.x, 1);
   EXPECT_EQ(pair->plane.d, -41);
   // The box ends at -1, below ground at 0, so no square is taken and the result is null, which
   // callers must expect.
   EXPECT_EQ(terrain->buildCollisionBsp(&chunker, Box3F(40, 40, -5, 41, 41, -1), SphereF()), nullptr);
}
