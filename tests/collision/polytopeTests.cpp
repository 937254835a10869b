/*
 * Cuts a two-unit cube with small hand-built plane trees and checks the pieces that come out. Each
 * test builds the box first, which makes volume 0, then calls carve, which appends a volume for
 * each leaf reached. The volumes hold the first index of an edge list inside the polytope's shared
 * edge array, so the checks walk that list and look up faces and vertices by index. Refused trees
 * must leave the box as it was.
 */
#include "collision/polytope.h"
#include "console/consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
   // Follows the next indices from first until a negative one ends the list. The cap of 1000 makes
   // a list that loops back on itself fail the size checks instead of hanging the test.
   std::vector<PolytopeEdge> listOf(const Polytope &polytope, S32 first)
   {
      std::vector<PolytopeEdge> list;
      for (S32 e = first; e >= 0 && list.size() < 1000; e = polytope.edges[U32(e)].next)
         list.push_back(polytope.edges[U32(e)]);
      return list;
   }

   // A closed box-like piece: every corner meets exactly three edges.
   bool closedWithThreeEdgesPerCorner(const std::vector<PolytopeEdge> &list)
   {
      // Counts edge ends per vertex index: a whole box has 12 edges, so 24 ends, which is 3 at
      // each of 8 corners. A missing or doubled edge upsets the count.
      std::map<U32, U32> uses;
      for (const PolytopeEdge &edge : list)
      {
         uses[edge.vertex[0]]++;
         uses[edge.vertex[1]]++;
      }
      for (auto &entry : uses)
         if (entry.second != 3)
            return false;
      // An empty list passes the loop above without a check, so it has to be turned down here.
      return !uses.empty();
   }

   CollisionBspNode leaf(U32 value)
   {
      CollisionBspNode node;
      node.value = value;
      return node;
   }
}

TEST(Polytope, TheBoxHasEightCornersSixFacesAndOneList)
{
   Polytope polytope;
   polytope.buildBox(MatrixF(), Box3F(0, 0, 0, 2, 2, 2));
   EXPECT_EQ(polytope.vertices.size(), 8u);
   EXPECT_EQ(polytope.faces.size(), 6u);
   ASSERT_EQ(polytope.volumes.size(), 1u);
   EXPECT_EQ(polytope.volumes[0].value, 0xFFFFFFFFu);
   std::vector<PolytopeEdge> list = listOf(polytope, polytope.volumes[0].edgeList);
   EXPECT_EQ(list.size(), 12u);
   EXPECT_TRUE(closedWithThreeEdgesPerCorner(list));
   // Each edge lies on both of its faces.
   for (const PolytopeEdge &edge : list)
      for (U32 f : edge.face)
         for (U32 v : edge.vertex)
            EXPECT_NEAR(polytope.faces[f].plane.distanceTo(polytope.vertices[v].point), 0.0f, 1e-5f);
}

TEST(Polytope, AHalvingPlaneGivesTwoClosedHalves)
{
   consoleTest::start();
   Polytope polytope;
   polytope.buildBox(MatrixF(), Box3F(0, 0, 0, 2, 2, 2));
   CollisionBspNode front = leaf(1), back = leaf(2);
   CollisionBspNode root;
   // The distance to this plane is x - 1, so the half with x from 1 to 2 lies in front and gets
   // value 1.
   root.plane = Plane3F(1, 0, 0, -1);
   root.front = &front;
   root.back = &back;
   int owner = 0;
   ASSERT_TRUE(polytope.carve(reinterpret_cast<CollisionObject *>(&owner), &root));
   // The uncarved box stays as volume 0, and the two leaves add volumes 1 and 2.
   ASSERT_EQ(polytope.volumes.size(), 3u);
   for (U32 i = 1; i < 3; i++)
   {
      SCOPED_TRACE(i);
      const PolytopeVolume &volume = polytope.volumes[i];
      std::vector<PolytopeEdge> list = listOf(polytope, volume.edgeList);
      EXPECT_EQ(list.size(), 12u);
      EXPECT_TRUE(closedWithThreeEdgesPerCorner(list));
      // Both start outside the box's 0 to 2 range and the wrong way round, so the first vertex
      // replaces both.
      F32 lo = 10, hi = -10;
      for (const PolytopeEdge &edge : list)
         for (U32 v : edge.vertex)
         {
            lo = std::min(lo, polytope.vertices[v].point.x);
            hi = std::max(hi, polytope.vertices[v].point.x);
         }
      // The piece is told by its leaf value, so the test does not depend on which side is carved
      // first.
      if (volume.value == 1)
      {
         EXPECT_FLOAT_EQ(lo, 1.0f);
         EXPECT_FLOAT_EQ(hi, 2.0f);
      }
      else
      {
         EXPECT_EQ(volume.value, 2u);
         EXPECT_FLOAT_EQ(lo, 0.0f);
         EXPECT_FLOAT_EQ(hi, 1.0f);
      }
   }
   EXPECT_EQ(polytope.splitCount, 1u);
}

TEST(Polytope, APlaneThatMissesTheBoxVisitsOneSide)
{
   Polytope polytope;
   polytope.buildBox(MatrixF(), Box3F(0, 0, 0, 2, 2, 2));
   CollisionBspNode front = leaf(1), back = leaf(2);
   CollisionBspNode root;
   root.plane = Plane3F(1, 0, 0, -5);   // the whole box is behind x = 5
   root.front = &front;
   root.back = &back;
   ASSERT_TRUE(polytope.carve(nullptr, &root));
   // Distances run from -5 to -3, so the front leaf adds nothing: the box plus one piece.
   ASSERT_EQ(polytope.volumes.size(), 2u);
   EXPECT_EQ(polytope.volumes[1].value, 2u);
   EXPECT_EQ(listOf(polytope, polytope.volumes[1].edgeList).size(), 12u);

   Polytope single;
   single.buildBox(MatrixF(), Box3F(0, 0, 0, 2, 2, 2));
   CollisionBspNode only = leaf(7);
   ASSERT_TRUE(single.carve(nullptr, &only));
   ASSERT_EQ(single.volumes.size(), 2u);
   // With a leaf as the root nothing is cut, and the new volume starts at the same edge as the
   // box.
   EXPECT_EQ(single.volumes[1].edgeList, single.volumes[0].edgeList);
   EXPECT_EQ(single.volumes[1].value, 7u);
}

TEST(Polytope, TreesPastTheLimitsAreRefused)
{
   consoleTest::start();
   Polytope polytope;
   polytope.buildBox(MatrixF(), Box3F(0, 0, 0, 2, 2, 2));
   // A node whose children lead back to itself never ends.
   CollisionBspNode loop;
   loop.plane = Plane3F(1, 0, 0, -1);
   loop.front = &loop;
   loop.back = &loop;
   EXPECT_FALSE(polytope.carve(nullptr, &loop));
   // Pieces made before the limit was met must be gone again, along with their edges, vertices and
   // split count.
   EXPECT_EQ(polytope.volumes.size(), 1u);
   EXPECT_EQ(polytope.edges.size(), 12u);
   EXPECT_EQ(polytope.vertices.size(), 8u);
   EXPECT_EQ(polytope.splitCount, 0u);

   // A chain deeper than the limit.
   std::vector<CollisionBspNode> chain(Polytope::MaxDepth + 2);
   // Links all nodes but the last, so the path down the back children is MaxDepth + 2 nodes long.
   for (size_t i = 0; i + 1 < chain.size(); i++)
   {
      chain[i].plane = Plane3F(1, 0, 0, -5);   // misses: the back side goes on
      chain[i].back = &chain[i + 1];
   }
   EXPECT_FALSE(polytope.carve(nullptr, &chain[0]));
   EXPECT_EQ(polytope.volumes.size(), 1u);
   EXPECT_FALSE(polytope.carve(nullptr, nullptr));

   // The polytope still carves as new after the refusals.
   CollisionBspNode front = leaf(1), back = leaf(2);
   CollisionBspNode root;
   // Cuts along y this time, at y = 1; anything left over from the refused trees would show in the
   // volume count or the corners.
   root.plane = Plane3F(0, 1, 0, -1);
   root.front = &front;
   root.back = &back;
   ASSERT_TRUE(polytope.carve(nullptr, &root));
   ASSERT_EQ(polytope.volumes.size(), 3u);
   EXPECT_TRUE(closedWithThreeEdgesPerCorner(listOf(polytope, polytope.volumes[1].edgeList)));
   EXPECT_TRUE(closedWithThreeEdgesPerCorner(listOf(polytope, polytope.volumes[2].edgeList)));
}
