// The vehicle's simulation through the demonstration's body (gravity only):
// falling, impacts, resting contacts and rest, a ghost's prediction, liquid
// and impact callbacks, and what its working list holds.
// The writer shapes come first: their names would clash with the engine's
// shape types.
#include "playerTestSupport.h"

#include "game/item.h"
#include "game/main/demoBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
   /// A body whose water coverage the test sets each step, and which
   /// records the impacts reported to it.
   class DropBody : public DemoBody
   {
   public:
      // The base runs first, so whatever it leaves in mWaterCoverage is replaced by the test's
      // value for the rest of the step.
      void updateForces(F32 dt) override
      {
         DemoBody::updateForces(dt);
         if (coverage >= 0)
            mWaterCoverage = coverage;
      }
      // Records the velocity before passing it on, so the list keeps the impacts in the order they
      // were reported.
      void onImpact(const Point3F &velocity) override
      {
         impacts.push_back(velocity);
         DemoBody::onImpact(velocity);
      }
      // Sets the flag directly on the object. The tests here call it before the body is registered
      // or reads an update, so it takes the client's side from the start.
      void makeGhost() { mNetFlags |= IsGhost; }

      // Below zero leaves the base's coverage alone. Zero is a real setting and means dry, which
      // is why the default is -1.
      F32 coverage = -1;
      std::vector<Point3F> impacts;
   };

   /// A static block on the client side.
   class ClientBlock : public TestBlock
   {
   public:
      ClientBlock(const Box3F &box, const MatrixF &transform) : TestBlock(box, transform) { mNetFlags |= IsGhost; }
   };

   // Compares memory rather than values, so 0 and -0 count as different and not even the last bit
   // may drift. Only the position, orientation, momenta and rest flag are compared; velocities are
   // left out.
   bool sameBits(const RigidBody &a, const RigidBody &b)
   {
      return std::memcmp(&a.position, &b.position, sizeof(Point3F)) == 0 &&
             std::memcmp(&a.orientation, &b.orientation, sizeof(QuaternionF)) == 0 &&
             std::memcmp(&a.linearMomentum, &b.linearMomentum, sizeof(Point3F)) == 0 &&
             std::memcmp(&a.angularMomentum, &b.angularMomentum, sizeof(Point3F)) == 0 && a.atRest == b.atRest;
   }

   // The position is set last, so nothing the rotation writes into the matrix can replace it. The
   // turn is in radians.
   MatrixF placed(const Point3F &position, F32 turnAboutX = 0)
   {
      MatrixF m;
      if (turnAboutX != 0)
         AngAxisF(Point3F(1, 0, 0), turnAboutX).toMatrix(m);
      m.setPosition(position);
      return m;
   }

   class VehicleTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         // The shape file has to exist before the datablock that names it is declared. With
         // integration = 4 a 32 ms tick is cut into four steps of 8 ms; tests that need one step
         // per tick set it to 1.
         putGameShape("crate");
         eval("datablock VehicleData(Crate) { shapeFile = \"game/shapes/crate.dts\"; mass = 2;"
              "bodyRestitution = 0.2; bodyFriction = 0.5; integration = 4; };");
         ASSERT_TRUE(Sim::findObject("Crate", data));
      }

      // The ghost flag, datablock and transform are in place before registration. The body then
      // stays in the root group unless a test deletes it, so a second body in the same test shares
      // the scene with the first.
      DropBody *body(const Point3F &position, bool ghost = false, F32 turnAboutX = 0)
      {
         DropBody *object = new DropBody;
         if (ghost)
            object->makeGhost();
         object->setDataBlock(data);
         object->setTransform(placed(position, turnAboutX));
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      // A client block carries the ghost flag, a plain one does not. A test that simulates both
      // sides needs one of each in the same place.
      static TestBlock *block(const Box3F &box, bool client = false, const MatrixF &transform = MatrixF())
      {
         TestBlock *object = client ? new ClientBlock(box, transform) : new TestBlock(box, transform);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }
      /// The ground: a slab whose top is z = 0.
      static TestBlock *floor(bool client = false) { return block(Box3F(-50, -50, -1, 50, 50, 0), client); }

      // The null move means no driver's input, so the body is left to its own forces and contacts.
      static void tick(Vehicle *vehicle, S32 ticks = 1)
      {
         for (S32 i = 0; i < ticks; i++)
            vehicle->processTick(nullptr);
      }

      // The Crate datablock shared by the bodies of a test; a change made through it reaches every
      // body that uses it.
      VehicleData *data = nullptr;
   };
}

TEST_F(VehicleTest, FallsUnderGravityInSubSteps)
{
   DropBody *crate = body(Point3F(0, 0, 50));
   tick(crate);
   // Four steps of 8 ms under -20: v = -0.64, z falls by 0.008 x 0.16 x (0+1+2+3).
   EXPECT_NEAR(crate->getVelocity().z, -0.64f, 1e-6f);
   // The sum starts at 0 because a step moves the body with the velocity it had before gravity was
   // added. Moving with the new velocity would give 1+2+3+4 and a fall of 0.0128, well outside the
   // tolerance.
   EXPECT_NEAR(crate->getPosition().z, 50.0f - 0.00768f, 1e-5f);
   // The object's own position must follow the simulated one once the tick is over.
   EXPECT_TRUE(crate->getPosition().equals(crate->rigid.position));
   EXPECT_TRUE(crate->getCollisionList().count == 0);
}

TEST_F(VehicleTest, DroppedBodyBouncesAndComesToRest)
{
   floor();
   // The turn of 0.3 radians makes the crate land on an edge, so it has to tip over onto a face
   // before it can rest.
   DropBody *crate = body(Point3F(0, 0, 4), false, 0.3f);
   F32 highestAfterBounce = 0;
   bool bounced = false;
   S32 ticks = 0;
   // The limit of 400 ticks is 12.8 seconds of simulation; it keeps a body that fails to settle
   // from looping for ever, and the count goes into the failure message.
   for (; ticks < 400 && !crate->rigid.atRest; ticks++)
   {
      tick(crate);
      if (crate->getVelocity().z > 0.1f)
         bounced = true;
      // Heights count from the first bounce on; earlier ones would only measure the fall itself.
      if (bounced)
         highestAfterBounce = std::max(highestAfterBounce, crate->getPosition().z);
   }
   EXPECT_TRUE(bounced);
   EXPECT_LT(highestAfterBounce, 4.0f);
   ASSERT_TRUE(crate->rigid.atRest) << "after " << ticks << " ticks";
   // Resting on a face: the centre one unit above the ground, within the
   // contact tolerance.
   EXPECT_NEAR(crate->getPosition().z, 1.0f, 0.1f);
   // An exact zero: coming to rest has to clear the velocity, not leave a small remainder.
   EXPECT_EQ(crate->getVelocity().length(), 0.0f);
   // At rest it stays put.
   const Point3F rested = crate->getPosition();
   tick(crate, 5);
   EXPECT_TRUE(crate->getPosition().equals(rested));
}

TEST_F(VehicleTest, RestsOnTheEleventhSlowStepWithContactsAndAnImpulseWakesIt)
{
   floor();
   // One step per tick, so the count read after a tick is the result of exactly one step. With
   // four steps it could move several times between two readings.
   eval("Crate.integration = 1;");
   DropBody *crate = body(Point3F(0, 0, 1.06f));
   // A step with contacts never lowers the count, one without sets it to
   // 0, and the body rests on the step that brings it to 11.
   S32 previous = 0;
   for (S32 step = 1; step <= 100 && !crate->rigid.atRest; step++)
   {
      tick(crate);
      const S32 count = crate->getRestCount();
      if (crate->getCollisionList().count == 0)
         EXPECT_EQ(count, 0) << step;
      else
         EXPECT_GE(count, previous) << step;
      // Checked in both directions: at 10 the body must still be awake, and at 11 it must be at
      // rest, which also ends the loop.
      EXPECT_EQ(crate->rigid.atRest, count == 11) << step;
      previous = count;
   }
   ASSERT_TRUE(crate->rigid.atRest);

   // At rest nothing moves; an impulse wakes it.
   const Point3F rested = crate->getPosition();
   tick(crate, 3);
   EXPECT_TRUE(crate->getPosition().equals(rested));
   // Applied at the body's position with mass 2, the impulse of 10 adds about 5 units a second
   // along x, enough to show a move within one tick.
   crate->applyImpulse(crate->getPosition(), Point3F(10, 0, 0));
   EXPECT_FALSE(crate->rigid.atRest);
   tick(crate);
   EXPECT_GT(crate->getPosition().x, rested.x);
}

TEST_F(VehicleTest, AContactFreeStepStartsTheRestCountAgain)
{
   floor();
   eval("Crate.integration = 1;");
   DropBody *crate = body(Point3F(0, 0, 1.05f));
   tick(crate, 5);
   // Five steps giving a count of five means that each of them had contacts and was slow enough to
   // count, the first one included.
   EXPECT_EQ(crate->getRestCount(), 5);
   // At z = 20 the floor is far out of reach, so the next step finds no contacts and must drop the
   // count from 5 to 0.
   crate->setTransform(placed(Point3F(0, 0, 20)));
   tick(crate);
   EXPECT_EQ(crate->getRestCount(), 0);
}

TEST_F(VehicleTest, WedgedBodyEndsItsTick)
{
   // Walls touching both sides and restitution 1: every impulse sends the
   // body into the other wall.
   eval("Crate.bodyRestitution = 1; Crate.integration = 1;");
   // The two walls face each other at x = -1.05 and x = 1.05, close enough for the crate to be in
   // contact with both at once.
   block(Box3F(-3, -5, -5, -1.05f, 5, 5));
   block(Box3F(1.05f, -5, -5, 3, 5, 5));
   DropBody *crate = body(Point3F(0, 0, 0));
   crate->rigid.linearMomentum.set(10, 0, 0);
   // The velocity is derived from the momentum, so it must be refreshed after the momentum is set
   // by hand: 10 at mass 2 is 5 units a second.
   crate->rigid.updateVelocity();
   // That this call returns is the main point of the test: resolving impulses until none is left
   // could go back and forth between the walls without end.
   tick(crate);
   EXPECT_GT(crate->getCollisionList().count, 0u);
   EXPECT_TRUE(std::isfinite(crate->getVelocity().x));
}

TEST_F(VehicleTest, ServerAndGhostTickToTheSameBits)
{
   // The server's body and the ghost each collide with the floor of their own side; the two slabs
   // are identical.
   floor();
   floor(true);
   // The offset, tilt, momentum and spin make the contacts uneven, so a difference in the order or
   // rounding of the arithmetic has a chance to show.
   DropBody *server = body(Point3F(0.5f, -0.25f, 1.6f), false, 0.4f);
   server->rigid.linearMomentum.set(3, 1, -4);
   server->rigid.angularMomentum.set(0.2f, -0.1f, 0.3f);
   server->rigid.updateVelocity();

   // The collision queries start from what they found the tick before, so
   // both sides have run the same ticks.
   DropBody *ghost = new DropBody;
   ghost->makeGhost();
   // A full update, with every mask bit set, is read before the ghost is registered. The check
   // below confirms that the state arrives without losing a bit.
   feed(server, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   ASSERT_TRUE(sameBits(server->rigid, ghost->rigid));
   for (S32 i = 0; i < 20; i++)
   {
      tick(server);
      tick(ghost);
      // Asserted inside the loop so that the first tick to differ is the one named; later ones
      // would only carry the difference on.
      ASSERT_TRUE(sameBits(server->rigid, ghost->rigid)) << "tick " << i;
   }
   // Makes sure contacts were part of the comparison and not just free fall.
   EXPECT_GT(server->getCollisionList().count, 0u);
}

TEST_F(VehicleTest, GhostRunsThirtyTicksWithoutUpdatesThenFreezes)
{
   DropBody *server = body(Point3F(0, 0, 100));
   DropBody *ghost = new DropBody;
   ghost->makeGhost();
   feed(server, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   // The count is the number of ticks the ghost may still simulate by itself after an update, 30
   // being just under a second.
   EXPECT_EQ(ghost->getPredictionCount(), 30);
   F32 last = ghost->rigid.position.z;
   for (S32 i = 0; i < 30; i++)
   {
      tick(ghost);
      EXPECT_LT(ghost->rigid.position.z, last) << i;
      last = ghost->rigid.position.z;
   }
   // With the count used up, further ticks must leave the position exactly as it was.
   tick(ghost, 3);
   EXPECT_EQ(ghost->rigid.position.z, last);
}

TEST_F(VehicleTest, LiquidCallbacksFollowTheCoverage)
{
   eval("$log = \"\";"
        "function Crate::onEnterLiquid(%db, %obj, %coverage, %type) { $log = $log @ \"enter \" @ %coverage @ \";\"; }"
        "function Crate::onLeaveLiquid(%db, %obj, %type) { $log = $log @ \"leave;\"; }");
   eval("Crate.integration = 1;");
   DropBody *crate = body(Point3F(0, 0, 50));
   // Each row holds a coverage and the whole log expected after its tick. 0.25 enters once, 1 does
   // not enter again, 0.0001 still counts as in the liquid, and only 0 leaves, once.
   const struct
   {
      F32 coverage;
      const char *log;
   } steps[] = {{0, ""}, {0.25f, "enter 0.25;"}, {1, "enter 0.25;"}, {0.0001f, "enter 0.25;"},
                {0, "enter 0.25;leave;"}, {0, "enter 0.25;leave;"}};
   for (const auto &s : steps)
   {
      crate->coverage = s.coverage;
      tick(crate);
      EXPECT_EQ(Con::getVariableString("log"), std::string(s.log)) << s.coverage;
   }
}

TEST_F(VehicleTest, ImpactIsReportedOnlyAboveTheMinimumSpeedChange)
{
   floor();
   // The same fast drop three times: with no limit to measure the largest
   // change, then with the limit at exactly that change (not reported) and
   // just below it (reported once).
   auto drop = [&](F32 limit) {
      data->minImpactSpeed = limit;
      DropBody *crate = body(Point3F(0, 0, 1.05f));
      // A momentum of 60 downwards at mass 2 is 30 units a second, starting just above the floor
      // so that the impact falls within the two ticks.
      crate->rigid.linearMomentum.set(0, 0, -2 * 30.0f);
      crate->rigid.updateVelocity();
      tick(crate, 2);
      // Copied before the body is deleted, since the list belongs to it. Deleting it keeps the
      // next drop from meeting this one.
      std::vector<Point3F> impacts = crate->impacts;
      crate->deleteObject();
      return impacts;
   };
   F32 change = 0;
   for (const Point3F &impact : drop(0))
      change = std::max(change, impact.length());
   // More than the 30 it came in with, because the crate is thrown back as well as stopped.
   EXPECT_GT(change, 30.0f);
   EXPECT_TRUE(drop(change).empty());
   // The largest float below the measured change, so the limit is tested at its exact edge. This
   // relies on the drops repeating bit for bit.
   const std::vector<Point3F> above = drop(std::nextafter(change, 0.0f));
   ASSERT_EQ(above.size(), 1u);
   EXPECT_EQ(above[0].length(), change);
}

TEST_F(VehicleTest, MountedObjectLeavesTheWorkingList)
{
   DropBody *carrier = body(Point3F(0, 0, 10));
   DropBody *rider = body(Point3F(0, 0, 12));
   auto holds = [&](SceneObject *object) {
      Convex &convex = carrier->getConvex();
      // The working list is a ring whose head is the list object itself; coming back to the head
      // is the end, and there is no null link.
      for (ConvexWorkingLink *link = convex.workingList.workNext; link != &convex.workingList; link = link->workNext)
         if (link->convex->object == object)
            return true;
      return false;
   };
   // The list is filled by the tick, so the rider can only be found after one has run.
   tick(carrier);
   EXPECT_TRUE(holds(rider));
   ASSERT_TRUE(carrier->mountObject(rider, 0));
   // Checked without a tick in between: mounting itself has to take the rider out.
   EXPECT_FALSE(holds(rider));
   // Riders are suspended while the list is rebuilt, so it stays out.
   tick(carrier);
   EXPECT_FALSE(holds(rider));
}

TEST_F(VehicleTest, DatablockMustBeAVehicleDatablock)
{
   eval("datablock ShapeBaseData(Plain) { shapeFile = \"game/shapes/crate.dts\"; };");
   ShapeBaseData *plain = nullptr;
   ASSERT_TRUE(Sim::findObject("Plain", plain));
   DropBody *crate = new DropBody;
   // Setting the wrong kind of datablock is let through here; it is the registration that has to
   // refuse it.
   crate->setDataBlock(plain);
   PrintCapture capture;
   EXPECT_FALSE(crate->registerObject());
   // Registration failed and the body was not added to a group, so the test deletes it itself.
   delete crate;
}

TEST_F(VehicleTest, ItemsTouchedAreCollisionsExceptTheDriversOwn)
{
   putGameShape("pickup");
   // The script callback logs the name of what was touched, which is why the items below are
   // registered with names.
   eval("datablock ItemData(Loot) { shapeFile = \"game/shapes/pickup.dts\"; };"
        "$hits = \"\"; function Crate::onCollision(%db, %obj, %col, %vec, %speed) { $hits = $hits @ %col.getName() @ \";\"; }");
   ItemData *loot = nullptr;
   ASSERT_TRUE(Sim::findObject("Loot", loot));
   DropBody *crate = body(Point3F(0, 0, 20));
   auto item = [&](const char *name, const Point3F &at) {
      Item *object = new Item;
      object->setDataBlock(loot);
      EXPECT_TRUE(object->registerObjectWithName(name));
      Sim::getRootGroup()->addObject(object);
      MatrixF place;
      place.setPosition(at);
      object->setTransform(place);
      return object;
   };
   item("Found", Point3F(0.5f, 0, 20));
   // As close to the crate as Found, but with a collision timeout set against it, so only the
   // timeout can explain its absence from the log.
   item("Dropped", Point3F(-0.5f, 0, 20))->setCollisionTimeout(crate);
   item("Away", Point3F(10, 0, 20));
   tick(crate);
   // Found appears once although the tick has four steps, so a touch is not repeated for each
   // step.
   EXPECT_EQ(Con::getVariableString("hits"), std::string("Found;"));
}

TEST_F(VehicleTest, UpdateWhoseStateIsNoNumberIsRefused)
{
   // The last value is a finite number, so a check for NaN and infinity alone would let it
   // through; the size has to be limited too.
   const F32 values[] = {std::numeric_limits<F32>::quiet_NaN(), std::numeric_limits<F32>::infinity(), 2e6f};
   for (F32 value : values)
   {
      DropBody *server = body(Point3F(0, 0, 10));
      server->rigid.angularMomentum.set(0, value, 0);
      DropBody ghost;
      ghost.makeGhost();
      U8 buffer[512] = {};
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(connection(), 0xFFFFFFFF, &out);
      BitStream in(buffer, sizeof(buffer));
      // Clears the message left by the round before, which would otherwise satisfy the check
      // below.
      connection()->setPacketError("%s", "");
      ghost.unpackUpdate(connection(), &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet Vehicle::unpackUpdate()") << value;
      // The refused state must not be kept: the ghost's angular momentum stays at zero.
      EXPECT_TRUE(ghost.rigid.angularMomentum.equals(Point3F())) << value;
      server->deleteObject();
   }
}
