/*
 * Checks the sweep of a convex box along a displacement against polygons fed to an
 * ExtrudedPolyList. extrude builds the swept faces from a ConvexPolyhedron, setVelocity sets the
 * direction used for screening, and setContactList names where hits go; after that each finished
 * polygon may add contacts or lower the earliest time. The tests read the shared contact list for
 * the count, time, normal, material and face index, which follows the plane order of the
 * polyhedron.
 */
#include "collision/extrudedPolyList.h"
#include "collisionStandIns.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   // The unit box at the origin swept by displacement, with a contact list.
   struct Sweep
   {
      ConvexPolyhedron box;
      ExtrudedPolyList list;
      CollisionContactList contacts;

      // The list keeps writing to this object's own contacts member, so a Sweep has to stay where
      // it was built: a copy's list would still point at the original's contacts.
      explicit Sweep(const VectorF &displacement, const Box3F &shape = Box3F(0, 0, 0, 1, 1, 1))
      {
         box.setFromBox(MatrixF(), shape);
         list.extrude(box, displacement);
         list.setVelocity(displacement);
         list.setContactList(&contacts);
      }

      // The plane is passed in rather than derived from the corners, so the caller must make it
      // agree with their winding.
      void polygon(const std::vector<Point3F> &corners, const Plane3F &plane, U32 material = 0)
      {
         std::vector<U32> index;
         for (const Point3F &p : corners)
            index.push_back(list.addPoint(p));
         list.beginPoly(material, 0);
         for (U32 i : index)
            list.addPolyVertex(i);
         list.setPolyPlane(plane);
         list.endPoly();
      }

      // A square wall across x = x0, from -5 to 5 in y and z.
      void wallAt(F32 x0, U32 material = 0)
      {
         // The normal (-1, 0, 0) with d = x0 faces a box coming from smaller x: at x = 1 a wall at
         // 1.5 measures -1 + 1.5 = 0.5.
         polygon({Point3F(x0, -5, -5), Point3F(x0, -5, 5), Point3F(x0, 5, 5), Point3F(x0, 5, -5)},
                 Plane3F(-1, 0, 0, x0), material);
      }
   };
}

TEST(ConvexPolyhedron, BoxPointsPlanesAndEdges)
{
   ConvexPolyhedron box;
   MatrixF m;
   m.setPosition(Point3F(10, 0, 0));
   // Sides of 1, 2 and 3 make a swapped axis visible in the points and plane offsets.
   box.setFromBox(m, Box3F(0, 0, 0, 1, 2, 3));
   ASSERT_EQ(box.points.size(), 8u);
   EXPECT_TRUE(box.points[0].equals(Point3F(10, 0, 0)));
   EXPECT_TRUE(box.points[2].equals(Point3F(11, 2, 0)));
   EXPECT_TRUE(box.points[6].equals(Point3F(11, 2, 3)));
   ASSERT_EQ(box.planes.size(), 6u);
   // The order is -x, +y, +x, -y, -z, +z, and contact face numbers depend on it. Each d is minus
   // the normal times a point of the face: for +x that is -(10 + 1) = -11.
   const Plane3F expected[6] = {Plane3F(-1, 0, 0, 10), Plane3F(0, 1, 0, -2), Plane3F(1, 0, 0, -11),
                                Plane3F(0, -1, 0, 0), Plane3F(0, 0, -1, 0), Plane3F(0, 0, 1, -3)};
   for (U32 i = 0; i < 6; i++)
   {
      EXPECT_NEAR(box.planes[i].x, expected[i].x, 1e-6f) << i;
      EXPECT_NEAR(box.planes[i].y, expected[i].y, 1e-6f) << i;
      EXPECT_NEAR(box.planes[i].z, expected[i].z, 1e-6f) << i;
      EXPECT_NEAR(box.planes[i].d, expected[i].d, 1e-5f) << i;
   }
   // Every point lies on or behind every plane.
   for (const Point3F &p : box.points)
      for (const Plane3F &plane : box.planes)
         EXPECT_LE(plane.distanceTo(p), 1e-5f);
   EXPECT_EQ(box.edges.size(), 12u);
}

TEST(ExtrudedPolyList, TheBoxMeetsAWallWithinReach)
{
   Sweep sweep(VectorF(1, 0, 0));
   U32 active = 0;
   for (const ExtrudedPolyList::ExtrudedFace &face : sweep.list.extrudedFaces)
      active += face.active;
   // Motion along +x leaves the +x face, index 2, as the one that can strike something.
   EXPECT_EQ(active, 1u);
   EXPECT_TRUE(sweep.list.extrudedFaces[2].active);
   EXPECT_TRUE(sweep.list.isEmpty());

   sweep.wallAt(1.5f, 7);
   sweep.list.clampContactTime();
   ASSERT_EQ(sweep.contacts.count, 1u);
   // The front face starts at x = 1 and moves 1 unit, so it would touch 1.5 at time 0.5; the
   // reported time stops 0.01 short of that.
   EXPECT_NEAR(sweep.contacts.t, 0.49f, 1e-5f);
   const CollisionContact &contact = sweep.contacts.contacts[0];
   EXPECT_TRUE(contact.normal.equals(VectorF(-1, 0, 0)));
   EXPECT_EQ(contact.material, 7u);
   EXPECT_EQ(contact.face, 2u);
   EXPECT_NEAR(contact.faceDot, 1.0f, 1e-6f);
   EXPECT_NEAR(contact.point.x, 1.5f, 1e-5f);
   // The highest point of the clipped wall within the face's reach.
   EXPECT_NEAR(sweep.contacts.maxHeight, 1.0f, 1e-5f);
   EXPECT_FALSE(sweep.list.isEmpty());
}

TEST(ExtrudedPolyList, WallsOutOfReachOrFacingAwayAreNotHit)
{
   Sweep far(VectorF(1, 0, 0));
   far.wallAt(3);
   far.list.clampContactTime();
   EXPECT_EQ(far.contacts.count, 0u);
   // With no hit the time stays at 2, beyond the sweep's end at 1, and clampContactTime leaves it
   // there.
   EXPECT_EQ(far.contacts.t, 2.0f);

   // This wall is within reach, but its normal points along the motion, so it is refused.
   Sweep along(VectorF(1, 0, 0));
   along.polygon({Point3F(1.5f, -5, -5), Point3F(1.5f, 5, -5), Point3F(1.5f, 5, 5), Point3F(1.5f, -5, 5)},
                 Plane3F(1, 0, 0, -1.5f));
   EXPECT_EQ(along.contacts.count, 0u);

   // A floor the box rests on does not stop it sliding.
   Sweep slide(VectorF(1, 0, 0));
   // The floor's normal is perpendicular to the motion, a dot product of 0, which does not count
   // as facing it.
   slide.polygon({Point3F(-5, -5, 0), Point3F(-5, 5, 0), Point3F(5, 5, 0), Point3F(5, -5, 0)}, Plane3F(0, 0, 1, 0));
   EXPECT_EQ(slide.contacts.count, 0u);

   // A wall beside the path is outside the prism.
   Sweep beside(VectorF(1, 0, 0));
   // The normal and distance would allow a hit, but the wall covers y in 2..5 while the swept box
   // stays in 0..1.
   beside.polygon({Point3F(1.5f, 2, -5), Point3F(1.5f, 2, 5), Point3F(1.5f, 5, 5), Point3F(1.5f, 5, -5)},
                  Plane3F(-1, 0, 0, 1.5f));
   EXPECT_EQ(beside.contacts.count, 0u);
}

TEST(ExtrudedPolyList, HitsAtTheSameTimeJoinAndEarlierOnesReplace)
{
   Sweep sweep(VectorF(1, 0, 0));
   // Times follow the wall position: 1.8 gives about 0.79, 1.80005 about 0.79005, 1.9 about 0.89
   // and 1.5 about 0.49. The last one clears both stored contacts before adding its own.
   sweep.wallAt(1.8f, 1);
   ASSERT_EQ(sweep.contacts.count, 1u);
   sweep.wallAt(1.80005f, 2);   // within 1e-4 of the earliest time
   EXPECT_EQ(sweep.contacts.count, 2u);
   sweep.wallAt(1.9f, 3);       // later
   EXPECT_EQ(sweep.contacts.count, 2u);
   sweep.wallAt(1.5f, 4);       // earlier by more than 1e-4
   ASSERT_EQ(sweep.contacts.count, 1u);
   EXPECT_EQ(sweep.contacts.contacts[0].material, 4u);
   EXPECT_NEAR(sweep.contacts.t, 0.49f, 1e-5f);
}

TEST(ExtrudedPolyList, WithoutMotionNothingIsScreenedForFacing)
{
   Sweep still(VectorF(0, 0, 0));
   EXPECT_FALSE(still.list.hasFacingNormal);
   // A zero displacement has no direction, so normalizing must leave zeros instead of dividing by
   // the length.
   EXPECT_TRUE(still.list.normalizedVelocity.equals(VectorF(0, 0, 0)));
   EXPECT_TRUE(still.list.acceptsPlane(Plane3F(1, 0, 0, 0)));
   still.wallAt(1.5f);
   EXPECT_EQ(still.contacts.count, 0u);   // no face moves forward

   Sweep moving(VectorF(0, 2, 0));
   EXPECT_TRUE(moving.list.hasFacingNormal);
   EXPECT_TRUE(moving.list.normalizedVelocity.equals(VectorF(0, 1, 0)));
}

TEST(ExtrudedPolyList, AFullListTakesNoMorePolygons)
{
   Sweep sweep(VectorF(1, 0, 0));
   // The walls coincide, so their hits share one time and would all join. The first 64 are kept
   // and the last six dropped, which is why slot 63 holds material 63.
   for (U32 i = 0; i < 70; i++)
      sweep.wallAt(1.5f, i);
   EXPECT_EQ(sweep.contacts.count, 64u);
   EXPECT_EQ(sweep.contacts.contacts[63].material, 63u);

   // Without a contact list polygons are ignored.
   ExtrudedPolyList bare;
   ConvexPolyhedron box;
   box.setFromBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   // The sweep itself is set up as usual, so the missing contact list is what keeps this one
   // empty.
   bare.extrude(box, VectorF(1, 0, 0));
   U32 a = bare.addPoint(Point3F(1.5f, -5, -5));
   bare.beginPoly(0, 0);
   bare.addPolyVertex(a);
   bare.setPolyPlane(Plane3F(-1, 0, 0, 1.5f));
   bare.endPoly();
   EXPECT_TRUE(bare.isEmpty());
}

TEST(ExtrudedPolyList, ABoxConvexEmitsIntoTheSweep)
{
   // The wall as a box owner's convex: its -x face meets the sweep.
   StandInBoxOwner wallOwner(nullptr, Point3F(2, 0, 0.5f), Point3F(0.5f, 5, 5));
   BoxConvex wall;
   wall.object = &wallOwner;
   wall.halfSize.set(0.5f, 5, 5);
   Sweep sweep(VectorF(1, 0, 0));
   // The owner's centre at x = 2 less the half size 0.5 puts the -x face at 1.5, so the time must
   // match wallAt(1.5).
   wall.getPolyList(&sweep.list);
   sweep.list.clampContactTime();
   ASSERT_EQ(sweep.contacts.count, 1u);
   EXPECT_EQ(sweep.contacts.contacts[0].object, &wallOwner);
   EXPECT_NEAR(sweep.contacts.t, 0.49f, 1e-5f);
   EXPECT_NEAR(sweep.contacts.contacts[0].normal.x, -1.0f, 1e-5f);
}
