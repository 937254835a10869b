// Shape-based objects in collision and as cameras: one convex piece per
// collision hull with its support point and features, the collision
// details' polygons (none without collision details), the nearest
// line-of-sight hit, one "onCollision" pair per 250 ms, the third-person
// camera stopped short of a wall and muzzle aim pulled out to 6 units.
#include "shapeBaseTestSupport.h"

#include "collision/boxConvex.h"
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexFeatureSet.h"
#include "game/shapeBaseConvex.h"
#include "game/shapeImage.h"
#include "game/triggerPolyhedron.h"
#include "game/triggerVolume.h"
#include "sim/container.h"

#include <gtest/gtest.h>

namespace
{
   /// A plane of no game type across y = at (facing +y), for rays.
   class Wall : public SceneObject
   {
   public:
      explicit Wall(F32 at) : mAt(at)
      {
         mTypeMask = 0x8;   // a static object: neither game object nor water
         // The box is one unit thick around the plane. castRay compares world y with mAt and does
         // not read the transform, so box and plane agree only while the object stays at the
         // origin.
         mObjBox = Box3F(-50, at - 0.5f, -50, 50, at + 0.5f, 50);
      }
      bool onAdd() override
      {
         // The base class goes first: if it refuses the object, the wall must not be left in the
         // container. onRemove undoes the two steps in reverse.
         if (!SceneObject::onAdd())
            return false;
         gServerContainer.addObject(this);
         return true;
      }
      void onRemove() override
      {
         gServerContainer.removeObject(this);
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         // A positive product means both ends lie on the same side, so the segment does not cross.
         // Equal y values are refused as well, since the division below would be by zero. An end
         // exactly on the plane gives 0 and counts as a hit.
         if ((start.y - mAt) * (end.y - mAt) > 0 || start.y == end.y)
            return false;
         // The fraction of the way from start to end: from y -3 to y -7 with the wall at -5 it is
         // 2 / 4 = 0.5.
         hit->t = (start.y - mAt) / (start.y - end.y);
         // The normal is +y from whichever side the ray comes.
         hit->normal.set(0, 1, 0);
         hit->point = start.plus(end.minus(start).times(hit->t));
         hit->object = this;
         return true;
      }

   private:
      F32 mAt;
   };

   class ShapeBaseCollisionTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         path = putShape("solid");
         // The camera test counts on the 4 units set here: from its node at y -3 the free camera
         // ends at y -7.
         data = dataBlock("SolidData", "shapeFile = \"" + path + "\"; cameraMaxDist = 4; cameraMinDist = 0;");
         ASSERT_NE(data, nullptr);
         // Each call appends "name>other velocity speed;" to $log, so one string shows which
         // callbacks came and in what order. Objects made by named() share this datablock, so both
         // sides of a contact write to it.
         eval("function SolidData::onCollision(%db, %obj, %other, %vel, %speed)"
              "{ $log = $log @ %obj.getName() @ \">\" @ %other.getName() @ \" \" @ %vel @ \" \" @ %speed @ \";\"; }");
      }

      ShapeBase *named(const char *name)
      {
         // The name has to be set before any contact is reported, as the script callback prints
         // getName() for both objects.
         ShapeBase *object = serverObject(data);
         object->assignName(name);
         return object;
      }

      std::string path;
      ShapeBaseData *data = nullptr;
   };
}

TEST_F(ShapeBaseCollisionTest, OneConvexPiecePerHullWithItsSupportAndFeatures)
{
   ShapeBase *object = named("Solid");
   ASSERT_EQ(data->collisionDetails.size(), 1u);
   BoxConvex querying;
   const Box3F everywhere(-100, -100, -100, 100, 100, 100);
   object->collectConvexes(everywhere, &querying);
   // The same query a second time on purpose: the count below must still be 1.
   object->collectConvexes(everywhere, &querying);
   S32 pieces = 0;
   ShapeBaseConvex *piece = nullptr;
   // The working list is a ring whose head sits inside the querying convex, so the walk ends on
   // coming back to that head, not at a null link.
   for (ConvexWorkingLink *link = querying.workingList.workNext; link != &querying.workingList; link = link->workNext)
   {
      pieces++;
      piece = static_cast<ShapeBaseConvex *>(link->convex);
   }
   ASSERT_EQ(pieces, 1) << "a piece already in the working list is not added again";
   EXPECT_EQ(piece->kind, U32(ShapeConvexKind));
   EXPECT_EQ(piece->shapeBase, object);

   // The hull of ColA and ColB (unit cubes, mesh space 0..1), on ColA's node.
   const Point3F top = piece->getSupportPoint(VectorF(1, 1, 1));
   // The support point is the hull's corner farthest along (1, 1, 1), given in mesh space. The
   // node's offset is not in it but in the object transform checked below, which puts this corner
   // at y 1 - 1 = 0.
   EXPECT_EQ(top.x, 1.0f);
   EXPECT_EQ(top.y, 1.0f);
   EXPECT_EQ(top.z, 1.0f);
   EXPECT_EQ(piece->getObjectTransform().getPosition().y, -1.0f) << "ColA's node at y -1";

   ConvexFeatureSet features;
   piece->getFeatures(MatrixF(), VectorF(1, 1, 1), &features);
   EXPECT_EQ(features.object, object);
   EXPECT_GE(features.vertices.size(), 1u);
   EXPECT_GT(features.faces.size(), 0u);
   // Faces hold indices into the vertex list of the same set, so an index equal to its size would
   // already be out of range.
   for (const FeatureFace &face : features.faces)
      for (U32 corner : face.vertex)
         EXPECT_LT(corner, features.vertices.size());

   BoxConvex far;
   object->collectConvexes(Box3F(50, 50, 50, 60, 60, 60), &far);
   EXPECT_TRUE(far.workingList.isWorkEmpty()) << "a box away from the object";
   // Both lists are emptied while the object and the pieces they link to still exist.
   querying.clearWorkingList();
   far.clearWorkingList();
}

TEST_F(ShapeBaseCollisionTest, PolygonsComeFromCollisionDetailsOnly)
{
   ShapeBase *object = named("Solid");
   ConcretePolyList list;
   const Box3F box(-10, -10, -10, 10, 10, 10);
   // The sphere encloses the whole query box, whose corners are about 17.3 from the origin, so
   // neither limit cuts anything off.
   EXPECT_TRUE(object->collectPolys(&list, box, SphereF(Point3F(0, 0, 0), 20)));
   EXPECT_EQ(list.polygons.size(), 24u) << "two cubes of twelve triangles";
   EXPECT_EQ(list.polygons[0].object, object);

   // A shape without collision details gives none, and says so (triggers
   // then take its box).
   ShapeBaseData *hollow = dataBlock("Hollow", "shapeFile = \"" + putShape("solid2") + "\";");
   // Only the datablock's list is emptied; the shape file still has its collision meshes. The
   // result below therefore shows that the list decides what is collected.
   hollow->collisionDetails.clear();
   ShapeBase *other = serverObject(hollow);
   ConcretePolyList none;
   EXPECT_FALSE(other->collectPolys(&none, box, SphereF(Point3F(0, 0, 0), 20)));
}

TEST_F(ShapeBaseCollisionTest, ATriggerMeetsTheCollisionGeometryNotTheBox)
{
   ShapeBase *object = named("Solid");
   ShapeBaseData *hollow = dataBlock("Hollow", "shapeFile = \"" + putShape("solid3") + "\";");
   hollow->collisionDetails.clear();
   ShapeBase *boxOnly = serverObject(hollow);
   const struct
   {
      const char *what;
      Point3F origin;
      // Expected answers: solid for the object with collision details, hollow for the one whose
      // list was cleared and which is tested by its box.
      bool solid;
      bool hollow;
   } cases[] = {
      // Across the object box's side x = 3, clear of both cubes; a box's
      // faces meet a trigger that they cross, not one deep inside them.
      {"across the box's side", Point3F(2.75f, 0.5f, 2), false, true},
      {"across ColA, deep in the box", Point3F(0.5f, -0.5f, 0.5f), true, false},
      {"outside the box", Point3F(10, 10, 10), false, false},
   };
   for (const auto &c : cases)
   {
      ConvexPolyhedron polyhedron;
      // A cube of half a unit with its corner at the origin given. The first case spans x 2.75 to
      // 3.25, so it straddles the side at x = 3.
      buildTriggerParallelepiped(polyhedron, c.origin, VectorF(0.5f, 0, 0), VectorF(0, 0.5f, 0), VectorF(0, 0, 0.5f));
      TriggerVolume volume;
      const Box3F bounds = volume.setPolyhedron(polyhedron);
      volume.setBaseTransform(MatrixF(), Point3F(1, 1, 1));
      EXPECT_EQ(volume.contains(object, bounds), c.solid) << c.what;
      EXPECT_EQ(volume.contains(boxOnly, bounds), c.hollow) << c.what << ": without collision details, the box";
   }
}

TEST_F(ShapeBaseCollisionTest, TheNearestLineOfSightHitWins)
{
   ShapeBase *object = named("Solid");
   RayHit hit;
   // Down through ColB (z 4..5) and on to ColA (z 0..1).
   ASSERT_TRUE(object->castRay(Point3F(0.5f, -0.5f, 10), Point3F(0.5f, -0.5f, -10), &hit));
   EXPECT_NEAR(hit.t, 0.25f, 1e-5f) << "ColB's top at z 5";
   EXPECT_EQ(hit.object, object);
   EXPECT_FALSE(object->castRay(Point3F(20, 20, 10), Point3F(20, 20, -10), &hit));
}

TEST_F(ShapeBaseCollisionTest, TwoContactsWithin250MsGiveOnePair)
{
   ShapeBase *a = named("Rammer");
   ShapeBase *b = named("Rammed");
   a->queueCollision(b, Point3F(3, 4, 0));
   // This second contact comes before the notice and is dropped: the log keeps the first velocity
   // (3, 4, 0) with its length 5 as speed, the same for both objects.
   a->queueCollision(b, Point3F(1, 0, 0));
   a->notifyCollision();
   EXPECT_EQ(log(), "Rammer>Rammed 3 4 0 5;Rammed>Rammer 3 4 0 5;");
   Sim::advanceTime(100);
   a->queueCollision(b, Point3F(1, 0, 0));
   a->notifyCollision();
   EXPECT_EQ(log(), "Rammer>Rammed 3 4 0 5;Rammed>Rammer 3 4 0 5;") << "within 250 ms";
   // Now 260 ms after the reported pair but only 160 ms after the refused contact. A pair is
   // expected, so a refused contact must not start the wait again.
   Sim::advanceTime(160);
   a->queueCollision(b, Point3F(1, 0, 0));
   a->notifyCollision();
   EXPECT_EQ(log(), "Rammer>Rammed 3 4 0 5;Rammed>Rammer 3 4 0 5;Rammer>Rammed 1 0 0 1;Rammed>Rammer 1 0 0 1;");

   // An object gone before the notice gets none.
   Sim::advanceTime(300);
   a->queueCollision(b, Point3F(1, 0, 0));
   b->deleteObject();
   a->notifyCollision();
   EXPECT_EQ(log(), "Rammer>Rammed 3 4 0 5;Rammed>Rammer 3 4 0 5;Rammer>Rammed 1 0 0 1;Rammed>Rammer 1 0 0 1;");
}

TEST_F(ShapeBaseCollisionTest, TheCameraStopsShortOfAWall)
{
   ShapeBase *object = named("Solid");
   MatrixF eye;
   F32 pos = 0;
   // The first argument chooses between the eye (0) and the full camera distance (1).
   object->getCameraTransform(&pos, &eye);
   EXPECT_EQ(eye.getPosition().z, 1.5f) << "position 0: the render eye";

   // From the camera node (0, -3, 2) back 4 units; a wall at y -5 halfway.
   pos = 1;
   object->getCameraTransform(&pos, &eye);
   EXPECT_NEAR(eye.getPosition().y, -7.0f, 1e-5f) << "nothing in the way";
   Wall *wall = new Wall(-5);
   ASSERT_TRUE(wall->registerObject());
   object->getCameraTransform(&pos, &eye);
   // The wall is hit at t = 0.5 and a tenth is taken off, so the camera goes 4 x 0.4 = 1.6 back to
   // y -4.6, which is 0.4 in front of the wall.
   EXPECT_NEAR(eye.getPosition().y, -3 - 4 * (0.5f - 0.1f), 1e-5f) << "the hit less a tenth of the step";
   EXPECT_NEAR(eye.getPosition().z, 2.0f, 1e-5f);
   EXPECT_EQ(eye.getColumn(1).y, 1.0f) << "still looking along the eye";
   // Deleting the wall takes it out of the shared server container, so it cannot stop rays cast
   // later.
   wall->deleteObject();
}

TEST_F(ShapeBaseCollisionTest, MuzzleAimPullsANearTargetOutToSixUnits)
{
   ShapeBase *object = named("Solid");
   MatrixF eye;
   object->getEyeTransform(&eye);   // (0, 0, 1.5) looking along +y
   Wall *wall = new Wall(3);
   ASSERT_TRUE(wall->registerObject());
   MatrixF muzzle;
   muzzle.setPosition(Point3F(1, 0, 1.5f));
   Point3F aim;
   // The result is a unit direction from the muzzle, not a point. Here it is (-1, 6, 0) /
   // sqrt(37), about (-0.16, 0.99, 0); aiming at the wall itself would give (-1, 3, 0) / sqrt(10),
   // about (-0.32, 0.95, 0).
   ASSERT_TRUE(object->correctMuzzleAim(muzzle, &aim));
   // The wall at 3 is pulled out to (0, 6, 1.5).
   Point3F expected = Point3F(0, 6, 1.5f).minus(muzzle.getPosition());
   expected = expected.dividedBy(expected.length());
   EXPECT_NEAR(aim.x, expected.x, 1e-5f);
   EXPECT_NEAR(aim.y, expected.y, 1e-5f);

   muzzle.setPosition(Point3F(0.1f, 6, 1.5f));
   // The muzzle is 0.1 from the pulled-out point (0, 6, 1.5), too close to take a direction from.
   EXPECT_FALSE(object->correctMuzzleAim(muzzle, &aim)) << "the muzzle within 0.2 of the aim point";
   wall->deleteObject();
}
