// Lightning bolt shapes: the node paths, the bolt's clock and fade, branch
// widths and the camera-facing strip.
#include "game/fx/boltStrand.h"
#include "math/mathRandom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   // The ends, count and spread must be set before scatterNodes, which places the nodes from them.
   // It may also lower nodeCount, as with 40 nodes asked for, so callers check the count in the
   // returned path.
   BoltPath pathOf(U32 count, F32 spread, const Point3F &from = Point3F(3, -4, 200),
                   const Point3F &to = Point3F(10, 6, 0))
   {
      BoltPath path;
      path.fromPoint = from;
      path.toPoint = to;
      path.nodeCount = count;
      path.spread = spread;
      path.scatterNodes();
      return path;
   }

   // The default tolerance of 0 demands equal coordinates: a path's ends have to be the given
   // points themselves, not sums of steps that come close.
   void expectPoint(const Point3F &expected, const Point3F &actual, F32 tolerance = 0.0f)
   {
      EXPECT_NEAR(expected.x, actual.x, tolerance);
      EXPECT_NEAR(expected.y, actual.y, tolerance);
      EXPECT_NEAR(expected.z, actual.z, tolerance);
   }
}

TEST(BoltPath, TwoNodesHoldExactlyTheEnds)
{
   const BoltPath path = pathOf(2, 30.0f);
   ASSERT_EQ(path.nodeCount, 2u);
   expectPoint(path.fromPoint, path.nodes[0].point);
   expectPoint(path.toPoint, path.nodes[1].point);
}

TEST(BoltPath, EveryCountStartsAtFromAndEndsExactlyAtTo)
{
   // The generator is shared by the whole program. Reseeding makes the scattered nodes the same on
   // each run, whichever tests drew numbers before.
   sharedRandom.reseed(7);
   for (U32 count : {3u, 4u, 7u, 10u})
   {
      for (F32 spread : {10.0f, 30.0f, 60.0f})
      {
         const BoltPath path = pathOf(count, spread);
         ASSERT_EQ(path.nodeCount, count);
         expectPoint(path.fromPoint, path.nodes[0].point);
         expectPoint(path.toPoint, path.nodes[count - 1].point);
      }
   }
}

TEST(BoltPath, MoreThanTenNodesAreLimitedToTheRoomOfTen)
{
   const BoltPath path = pathOf(40, 30.0f);
   EXPECT_EQ(path.nodeCount, U32(BoltPath::MaxNodes));
   expectPoint(path.toPoint, path.nodes[BoltPath::MaxNodes - 1].point);
}

TEST(BoltPath, SpreadZeroKeepsInnerNodesOnTheLineAtEqualSteps)
{
   const Point3F from(0, 0, 90);
   const Point3F to(0, 0, 0);
   const BoltPath path = pathOf(10, 0.0f, from, to);
   for (U32 i = 1; i + 1 < 10; i++)
      expectPoint(Point3F(0, 0, 90.0f - 10.0f * F32(i)), path.nodes[i].point, 1e-4f);

   // A slanted line: each step still exactly the segment length.
   const Point3F slantFrom(1, 2, 3);
   const Point3F slantTo(31, 42, 3);
   // The line runs by (30, 40, 0), which is 50 long, and 6 nodes make 5 segments of 10.
   const BoltPath slant = pathOf(6, 0.0f, slantFrom, slantTo);
   for (U32 i = 1; i < 6; i++)
      EXPECT_NEAR(slant.nodes[i].point.minus(slant.nodes[i - 1].point).length(), 10.0f, 1e-4f);
}

TEST(BoltStrand, FinePathsJoinTheMajorNodes)
{
   BoltStrand bolt;
   bolt.fromPoint = Point3F(0, 0, 150);
   bolt.toPoint = Point3F(5, 5, 0);
   bolt.coarseCount = 10;
   bolt.coarseSpread = 30.0f;
   bolt.fineCount = 4;
   bolt.fineSpread = 15.0f;
   bolt.build();
   // Ten coarse nodes bound nine segments, and each segment gets a fine path of its own. With 4
   // fine nodes the last one has index 3.
   ASSERT_EQ(bolt.finePaths.size(), 9u);
   for (U32 i = 0; i < 9; i++)
   {
      expectPoint(bolt.coarsePath.nodes[i].point, bolt.finePaths[i].nodes[0].point);
      expectPoint(bolt.coarsePath.nodes[i + 1].point, bolt.finePaths[i].nodes[3].point);
   }
   expectPoint(bolt.toPoint, bolt.finePaths[8].nodes[3].point);
}

TEST(BoltStrand, FadesAfterItsHoldFromWhenItStartedToRender)
{
   BoltStrand bolt;
   bolt.holdSpan = 0.2f;
   bolt.fadeSpan = 1.0f;
   bolt.showDelay = 0.1f;
   // 0.05 is short of the 0.1 delay; the next step brings 0.15 and shows the bolt. The clock then
   // starts at 0 and does not take over the 0.05 left, so the hold of 0.2 is passed only by the
   // later steps of 0.15 and 0.1.
   bolt.advance(0.05f);
   EXPECT_FALSE(bolt.shown);
   bolt.advance(0.1f);
   ASSERT_TRUE(bolt.shown);
   EXPECT_FALSE(bolt.fading);
   EXPECT_EQ(bolt.clock, 0.0f);
   bolt.advance(0.15f);
   EXPECT_FALSE(bolt.fading);
   bolt.advance(0.1f);
   ASSERT_TRUE(bolt.fading);
   EXPECT_NEAR(bolt.fadeFraction, 0.45f, 1e-6f);
   EXPECT_NEAR(bolt.fadeAlpha(), 0.55f, 1e-6f);
   bolt.advance(2.0f);
   // However far the clock runs past the fade, the alpha is held at 0 and does not become
   // negative.
   EXPECT_EQ(bolt.fadeAlpha(), 0.0f);
}

TEST(BoltStrand, ABranchMadeThinIsAtLeastThreeQuartersWide)
{
   sharedRandom.reseed(11);
   BoltStrand bolt;
   // Seven in ten calls make a branch: a few tries make one.
   for (int i = 0; i < 50 && bolt.branchList.empty(); i++)
      bolt.addBranch(Point3F(0, 0, 50), Point3F(10, 0, 30), 1, 0.1f);
   // The loop ends at the first branch, and depth 1 leaves none for children, so exactly one
   // strand is in the list.
   ASSERT_EQ(bolt.branchList.size(), 1u);
   const BoltStrand &branch = bolt.branchList[0];
   EXPECT_EQ(branch.width, 0.75f);
   EXPECT_TRUE(branch.shown);
   EXPECT_EQ(branch.coarsePath.nodeCount, 3u);

   // Drawn: each pair of the strip lies 0.75 apart.
   BoltStripVertex vertices[2 * BoltPath::MaxNodes];
   const U32 count = branch.stripVertices(branch.finePaths[0], Point3F(0, -100, 40), true, vertices);
   // The branch's fine path has three nodes, and each gives a pair of vertices, one for either
   // edge of the strip. A buffer of 2 * MaxNodes therefore holds the longest path.
   ASSERT_EQ(count, 6u);
   for (U32 i = 0; i < count; i += 2)
      EXPECT_NEAR(vertices[i].point.minus(vertices[i + 1].point).length(), 0.75f, 1e-4f);
}

TEST(BoltStrand, DepthZeroAddsNothing)
{
   sharedRandom.reseed(3);
   BoltStrand bolt;
   for (int i = 0; i < 20; i++)
      bolt.addBranch(Point3F(0, 0, 50), Point3F(10, 0, 30), 0, 1.0f);
   EXPECT_TRUE(bolt.branchList.empty());
}

TEST(BoltStrand, BranchesOfEveryDepthSitInTheBoltsOwnList)
{
   sharedRandom.reseed(5);
   BoltStrand bolt;
   bolt.width = 2.5f;
   bolt.fromPoint = Point3F(0, 0, 300);
   bolt.toPoint = Point3F(0, 0, 0);
   bolt.coarseCount = 10;
   bolt.coarseSpread = 30.0f;
   bolt.fineCount = 4;
   bolt.fineSpread = 15.0f;
   bolt.build();
   size_t most = 0;
   for (int i = 0; i < 30; i++)
   {
      // addBranches appends to the list, so without this the count would grow from try to try and
      // pass the limit checked below.
      bolt.branchList.clear();
      bolt.addBranches();
      most = bolt.branchList.size() > most ? bolt.branchList.size() : most;
      for (const BoltStrand &branch : bolt.branchList)
      {
         EXPECT_TRUE(branch.branchList.empty());
         EXPECT_GE(branch.width, 0.75f);
      }
   }
   // Nine segments, depth 4 and two children each: over 30 tries some
   // branch grows children, and never beyond 9 x 15 strands.
   EXPECT_GT(most, 1u);
   // A branch of depth 4 with two children at each step is at most 1 + 2 + 4 + 8 = 15 strands, and
   // nine segments can each start one.
   EXPECT_LE(most, 9u * 15u);
}

TEST(BoltStrand, StripFacesTheCameraAndNumbersItsNodes)
{
   BoltStrand bolt;
   bolt.width = 2.0f;
   const BoltPath path = pathOf(4, 0.0f, Point3F(0, 0, 30), Point3F(0, 0, 0));
   BoltStripVertex vertices[2 * BoltPath::MaxNodes];
   // The camera looks along +y at a vertical bolt: the strip spreads along x.
   const U32 withoutLast = bolt.stripVertices(path, Point3F(0, -50, 15), false, vertices);
   // Leaving out the last node gives 3 pairs, including it gives 4.
   ASSERT_EQ(withoutLast, 6u);
   const U32 count = bolt.stripVertices(path, Point3F(0, -50, 15), true, vertices);
   ASSERT_EQ(count, 8u);
   for (U32 j = 0; j < 4; j++)
   {
      const BoltStripVertex &a = vertices[2 * j];
      const BoltStripVertex &b = vertices[2 * j + 1];
      EXPECT_EQ(a.u, F32(j));
      EXPECT_EQ(a.v, 1.0f);
      EXPECT_EQ(b.v, 0.0f);
      // The strip spreads at right angles to both the bolt, along z, and the view, along y. That
      // leaves x, where the two edges lie the full width of 2 apart.
      EXPECT_NEAR(std::fabs(a.point.x - b.point.x), 2.0f, 1e-5f);
      EXPECT_NEAR(a.point.y, 0.0f, 1e-5f);
      EXPECT_NEAR(a.point.z, b.point.z, 1e-5f);
   }
}
