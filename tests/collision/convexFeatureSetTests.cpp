/*
 * Checks how a box is reduced to the vertices, edges and triangles that face a direction, and how
 * such feature sets are turned into contacts. getFeatures fills a set; addVertexContacts and
 * addEdgeContacts test one point or one segment against a set and append to a contact list;
 * contactsWith does this for two whole sets. Edges and faces store indices into the set's own
 * vertices, so adding vertices later must not shift earlier ones. Most contact tests use small
 * hand-made sets, so that each expected distance can be worked out by hand.
 */
#include "collision/boxConvex.h"
#include "collision/collision.h"
#include "collision/convexFeatureSet.h"
#include "collisionStandIns.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
   // A unit cube from (0, 0, 0) to (1, 1, 1).
   struct UnitCube
   {
      BoxConvex box;
      UnitCube()
      {
         // Centre and half size of 0.5 span 0 to 1 on each axis. Corner numbers are bit patterns:
         // 1 selects the high x side, 2 the high y side and 4 the high z side, so corner 5 is (1,
         // 0, 1).
         box.center.set(0.5f, 0.5f, 0.5f);
         box.halfSize.set(0.5f, 0.5f, 0.5f);
      }
   };

   // A set holding the one triangle (0,0,0), (0,1,0), (1,0,0) facing up.
   ConvexFeatureSet triangleSet()
   {
      // The vertices run clockwise seen from above, the winding that goes with an upward normal in
      // these tests. The normal is stored with the face, so the two must be kept in step by hand.
      ConvexFeatureSet set;
      set.vertices.pushBack(Point3F(0, 0, 0));
      set.vertices.pushBack(Point3F(0, 1, 0));
      set.vertices.pushBack(Point3F(1, 0, 0));
      FeatureFace face = {VectorF(0, 0, 1), {0, 1, 2}};
      set.faces.pushBack(face);
      return set;
   }

   // A set with one edge and no faces: it can give edge contacts, but a vertex tested against it
   // finds nothing to touch.
   ConvexFeatureSet segmentSet(const Point3F &a, const Point3F &b)
   {
      ConvexFeatureSet set;
      set.vertices.pushBack(a);
      set.vertices.pushBack(b);
      FeatureEdge edge = {{0, 1}};
      set.edges.pushBack(edge);
      return set;
   }
}

TEST(ConvexFeatureSet, BoxFeaturesFollowTheQueryDirection)
{
   struct Case
   {
      VectorF direction;
      U32 vertices, edges, faces;
      std::set<U32> corners;
   };
   // A zero component leaves both sides of that axis in. (0, 0, 1) keeps the four corners with bit
   // 4, a whole face of four edges and two triangles; (1, 1, 0) fixes x and y and leaves z free,
   // so corners 3 and 7 and the edge between them; (1, 1, 1) leaves corner 7 alone.
   const Case cases[] = {
      {VectorF(0, 0, 1), 4, 4, 2, {4, 5, 6, 7}},
      {VectorF(1, 1, 1), 1, 0, 0, {7}},
      {VectorF(1, 1, 0), 2, 1, 0, {3, 7}},
      {VectorF(-1, 0, 0), 4, 4, 2, {0, 2, 4, 6}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.vertices);
      UnitCube cube;
      ConvexFeatureSet set;
      MatrixF identity;
      cube.box.getFeatures(identity, c.direction, &set);
      ASSERT_EQ(set.vertices.size(), c.vertices);
      EXPECT_EQ(set.edges.size(), c.edges);
      EXPECT_EQ(set.faces.size(), c.faces);
      // Matching vertices back to corner numbers makes the check independent of their order, and a
      // repeated vertex would leave the set too small.
      std::set<U32> corners;
      for (const Point3F &p : set.vertices)
         for (U32 i = 0; i < 8; i++)
            if (p.equals(cube.box.getCorner(i)))
               corners.insert(i);
      EXPECT_EQ(corners, c.corners);
   }
}

TEST(ConvexFeatureSet, BoxFaceInWorldSpaceKeepsItsOrderAndNormal)
{
   UnitCube cube;
   // With a null container the owner is registered nowhere; it only gives the box an object whose
   // pointer the feature set should pass on.
   StandInBoxOwner owner(nullptr, Point3F(0, 0, 0), Point3F(1, 1, 1));
   cube.box.object = &owner;
   ConvexFeatureSet set;
   MatrixF m;
   m.setPosition(Point3F(10, 0, 0));
   cube.box.getFeatures(m, VectorF(0, 0, 1), &set);
   EXPECT_EQ(set.object, &owner);
   ASSERT_EQ(set.vertices.size(), 4u);
   // The +z face, corners 4, 6, 7, 5, moved by the matrix.
   EXPECT_TRUE(set.vertices[0].equals(Point3F(10, 0, 1)));
   EXPECT_TRUE(set.vertices[1].equals(Point3F(10, 1, 1)));
   EXPECT_TRUE(set.vertices[2].equals(Point3F(11, 1, 1)));
   EXPECT_TRUE(set.vertices[3].equals(Point3F(11, 0, 1)));
   for (const FeatureFace &face : set.faces)
      EXPECT_TRUE(face.normal.equals(VectorF(0, 0, 1)));
   // Edges join neighbouring vertices of the face, so the last one closes the loop from vertex 3
   // back to vertex 0.
   EXPECT_EQ(set.edges[3].vertex[0], 3u);
   EXPECT_EQ(set.edges[3].vertex[1], 0u);
}

TEST(ConvexFeatureSet, VertexContactsWithinTheTolerance)
{
   struct Case
   {
      F32 height;
      U32 count;
   };
   // The tolerance of 0.1 reaches to both sides of the face, and the reported distance keeps its
   // sign: a point 0.05 below still touches, at -0.05.
   const Case cases[] = {{0.05f, 1}, {0.15f, 0}, {-0.05f, 1}, {-0.15f, 0}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.height);
      ConvexFeatureSet set = triangleSet();
      CollisionContactList list;
      set.addVertexContacts(Point3F(0.25f, 0.25f, c.height), &list, false, 0.1f);
      ASSERT_EQ(list.count, c.count);
      if (c.count)
      {
         EXPECT_NEAR(list.contacts[0].distance, c.height, 1e-6f);
         EXPECT_TRUE(list.contacts[0].normal.equals(VectorF(0, 0, 1)));
      }
      // The third argument turns the normal round, for when the face belongs to the querier and
      // the vertex to the other object.
      CollisionContactList flipped;
      set.addVertexContacts(Point3F(0.25f, 0.25f, c.height), &flipped, true, 0.1f);
      if (c.count)
      {
         EXPECT_TRUE(flipped.contacts[0].normal.equals(VectorF(0, 0, -1)));
      }
   }
   // Outside the triangle's edges there is no contact.
   ConvexFeatureSet set = triangleSet();
   CollisionContactList list;
   // The point lies in the triangle's plane, but x + y = 1.6 is beyond the slanted edge x + y = 1.
   set.addVertexContacts(Point3F(0.8f, 0.8f, 0), &list, false, 0.1f);
   EXPECT_EQ(list.count, 0u);
}

TEST(ConvexFeatureSet, APointOnAFacesDiagonalTouchesThatFaceOnce)
{
   UnitCube cube;
   ConvexFeatureSet set;
   MatrixF identity;
   cube.box.getFeatures(identity, VectorF(0, 0, 1), &set);
   ASSERT_EQ(set.faces.size(), 2u);
   // The two triangles share the diagonal from corner 4 to corner 7.
   CollisionContactList list;
   // The point is over the middle of the shared diagonal, so both triangles could claim it; a
   // second contact would count the same touch twice.
   set.addVertexContacts(Point3F(0.5f, 0.5f, 1.02f), &list, false, 0.1f);
   ASSERT_EQ(list.count, 1u);
   EXPECT_NEAR(list.contacts[0].distance, 0.02f, 1e-6f);
}

TEST(ConvexFeatureSet, CrossingEdgesGiveAnEdgeContact)
{
   // The two edges cross at x = y = 0 with a gap of 0.02. The segment passed in is the lower one:
   // the contact point lies on it at z = 0, and the normal points down towards it.
   ConvexFeatureSet mine = segmentSet(Point3F(-1, 0, 0.02f), Point3F(1, 0, 0.02f));
   ConvexFeatureSet other = segmentSet(Point3F(0, -1, 0), Point3F(0, 1, 0));
   CollisionContactList list;
   mine.addEdgeContacts(other, Point3F(0, -1, 0), Point3F(0, 1, 0), &list, 0.1f);
   ASSERT_EQ(list.count, 1u);
   EXPECT_NEAR(list.contacts[0].distance, 0.02f, 1e-5f);
   EXPECT_NEAR(list.contacts[0].normal.z, -1.0f, 1e-4f);
   EXPECT_NEAR(list.contacts[0].point.z, 0.0f, 1e-6f);

   // When a closest point lies behind every face of a set the edges
   // interpenetrate: the distance is negative.
   ConvexFeatureSet solid = triangleSet();
   // Adds an edge 0.02 above the upward triangle. Its vertices follow the triangle's three, hence
   // indices 3 and 4.
   solid.vertices.pushBack(Point3F(-1, 0.25f, 0.02f));
   solid.vertices.pushBack(Point3F(1, 0.25f, 0.02f));
   FeatureEdge edge = {{3, 4}};
   solid.edges.pushBack(edge);
   struct Case
   {
      F32 height;
      F32 distance;
   };
   // At height 0.03 both closest points are above the triangle, so the gap 0.03 - 0.02 = 0.01
   // stays positive. At -0.01 the passed segment's point is behind the face, and the gap of 0.03
   // is reported as -0.03.
   const Case cases[] = {{0.03f, 0.01f}, {-0.01f, -0.03f}};
   for (const Case &c : cases)
   {
      CollisionContactList crossing;
      solid.addEdgeContacts(other, Point3F(0.25f, -1, c.height), Point3F(0.25f, 1, c.height), &crossing, 0.1f);
      ASSERT_EQ(crossing.count, 1u);
      EXPECT_NEAR(crossing.contacts[0].distance, c.distance, 1e-5f);
   }

   // The edges are only 0.02 apart, well within tolerance, so it is their being parallel that
   // rules out a contact.
   ConvexFeatureSet parallel = segmentSet(Point3F(-1, 0.02f, 0), Point3F(1, 0.02f, 0));
   CollisionContactList none;
   parallel.addEdgeContacts(other, Point3F(-1, 0, 0), Point3F(1, 0, 0), &none, 0.1f);
   EXPECT_EQ(none.count, 0u);
}

TEST(ConvexFeatureSet, EdgeClosestPointsOnlyInsideBothSegments)
{
   // The outputs start at a value no result has, so a call that finds nothing can be seen to leave
   // them alone.
   Point3F onP(9, 9, 9), onQ(9, 9, 9);
   // The second segment passes at x = 2, beyond the first one's end at x = 1. There is no clamping
   // to the end point: 1e10 is returned.
   EXPECT_EQ(mathEdgeClosestPoints(Point3F(0, 0, 0), Point3F(1, 0, 0), Point3F(2, -1, 1), Point3F(2, 1, 1), onP, onQ), 1e10f);
   EXPECT_TRUE(onP.equals(Point3F(9, 9, 9)));
   F32 d2 = mathEdgeClosestPoints(Point3F(0, 0, 0), Point3F(2, 0, 0), Point3F(1, -1, 1), Point3F(1, 1, 1), onP, onQ);
   EXPECT_NEAR(d2, 1.0f, 1e-6f);
   EXPECT_TRUE(onP.equals(Point3F(1, 0, 0)));
   EXPECT_TRUE(onQ.equals(Point3F(1, 0, 1)));
   // A zero-length segment counts as parallel.
   EXPECT_EQ(mathEdgeClosestPoints(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(1, -1, 1), Point3F(1, 1, 1), onP, onQ), 1e10f);
}

TEST(ConvexFeatureSet, ContactsNameTheOtherObjectAndPointAtTheQuerier)
{
   StandInBoxOwner mine(nullptr, Point3F(0, 0, 0), Point3F(1, 1, 1));
   StandInBoxOwner theirs(nullptr, Point3F(0, 0, 0), Point3F(1, 1, 1));
   // The querier's lone vertex above the other's face, and the other's
   // lone vertex above the querier's face.
   ConvexFeatureSet a = triangleSet();
   a.object = &mine;
   a.material = 1;
   a.vertices.pushBack(Point3F(5.25f, 5.25f, 0.05f));
   ConvexFeatureSet b = triangleSet();
   // The shift comes before the lone vertex is added, otherwise that vertex would move along and
   // miss the querier's face. At 5 units apart the triangles cannot touch each other, leaving just
   // the two intended contacts.
   for (Point3F &p : b.vertices)
      p.addInPlace(Point3F(5, 5, 0));
   b.object = &theirs;
   b.material = 2;
   b.vertices.pushBack(Point3F(0.25f, 0.25f, -0.05f));

   CollisionContactList list;
   EXPECT_TRUE(a.contactsWith(b, &list, 0.1f));
   ASSERT_EQ(list.count, 2u);
   for (U32 i = 0; i < 2; i++)
   {
      EXPECT_EQ(list.contacts[i].object, &theirs);
      EXPECT_EQ(list.contacts[i].material, 2u);
   }
   // The first contact uses the normal of the other's face as it is; the second comes from the
   // querier's own face, so its normal is reversed.
   EXPECT_TRUE(list.contacts[0].normal.equals(VectorF(0, 0, 1)));
   EXPECT_TRUE(list.contacts[1].normal.equals(VectorF(0, 0, -1)));
   // Without a list the call still tells whether the sets touch.
   EXPECT_TRUE(a.contactsWith(b, nullptr, 0.1f));
}

TEST(ConvexFeatureSet, AFullListTakesNoMoreContacts)
{
   ConvexFeatureSet faces = triangleSet();
   CollisionContactList list;
   // Only the count is set; the entries before it stay unfilled, since the test looks at nothing
   // but the limit.
   list.count = CollisionContactList::MaxContacts - 1;
   faces.addVertexContacts(Point3F(0.25f, 0.25f, 0), &list, false, 0.1f);
   EXPECT_EQ(list.count, 64u);
   faces.addVertexContacts(Point3F(0.2f, 0.2f, 0), &list, false, 0.1f);
   ConvexFeatureSet edges = segmentSet(Point3F(-1, 0, 0.02f), Point3F(1, 0, 0.02f));
   edges.addEdgeContacts(faces, Point3F(0, -1, 0), Point3F(0, 1, 0), &list, 0.1f);
   // Nothing can be added any more, yet the answer is still true.
   EXPECT_TRUE(faces.contactsWith(edges, &list, 0.1f));
   EXPECT_EQ(list.count, 64u);
}
