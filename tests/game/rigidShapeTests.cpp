// The rigid shape on the demonstration's crate: its force model (gravity,
// drag with a vertical factor, buoyancy), the mass centre its datablock
// cannot move, resting on the ground, freezing and resetting from script,
// entering water, and what the ghost update and the control state carry.
#include "groundBlock.h"
#include "shapeBaseTestSupport.h"

#include "game/rigidShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
   // Lets a test turn an object into a client-side copy by hand, so both sides of the network code
   // can run in one program.
   class TestCrate : public RigidShape
   {
   public:
      void makeGhost() { mNetFlags |= IsGhost; }
   };

   // Compares the stored bits, not the numbers, so 0 and -0 differ and a rounding in the last
   // digit counts. Velocities are left out because updateVelocity() derives them from the momenta.
   bool sameBits(const RigidBody &a, const RigidBody &b)
   {
      return std::memcmp(&a.position, &b.position, sizeof(Point3F)) == 0 &&
             std::memcmp(&a.orientation, &b.orientation, sizeof(QuaternionF)) == 0 &&
             std::memcmp(&a.linearMomentum, &b.linearMomentum, sizeof(Point3F)) == 0 &&
             std::memcmp(&a.angularMomentum, &b.angularMomentum, sizeof(Point3F)) == 0 && a.atRest == b.atRest;
   }

   class RigidShapeTest : public ShapeBaseTestBase
   {
   protected:
      // The datablock asks for a mass centre of "1 0 0" on purpose: the mass centre test checks
      // that this is not kept. With integration = 4, a 32 ms tick is four steps of 8 ms, which the
      // hand-worked numbers below rely on.
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         putGameShape("crate");
         eval("datablock RigidShapeData(FloatingCrate) { shapeFile = \"game/shapes/crate.dts\"; mass = 2; integration = 4;"
              "dragForce = 0.5; vertFactor = 0.5; bodyRestitution = 0.2; bodyFriction = 0.5;"
              "massCenter = \"1 0 0\"; density = 1; };");
         ASSERT_TRUE(Sim::findObject("FloatingCrate", data));
      }

      // The ghost flag is set before the datablock, the transform and registration, so the object
      // is already on its side when each of them runs. The root group then holds the object, and
      // tests do not delete it.
      TestCrate *crate(const Point3F &position, bool ghost = false)
      {
         TestCrate *object = new TestCrate;
         if (ghost)
            object->makeGhost();
         object->setDataBlock(data);
         MatrixF placed;
         placed.setPosition(position);
         object->setTransform(placed);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      // The momentum is the state that lasts and the velocity follows from it, so the momentum is
      // set first: 4 m/s at mass 2 stores 8. Writing the velocity alone would be lost at the next
      // updateVelocity().
      static void setVelocity(RigidShape *object, const Point3F &velocity)
      {
         object->rigid.linearMomentum = velocity.times(object->rigid.mass);
         object->rigid.updateVelocity();
      }

      static void tick(RigidShape *object, S32 ticks = 1)
      {
         for (S32 i = 0; i < ticks; i++)
            object->processTick(nullptr);
      }

      RigidShapeData *data = nullptr;
   };
}

TEST_F(RigidShapeTest, FallsUnderGravityWithDragThatActsOnlyPartlyVertically)
{
   TestCrate *object = crate(Point3F(0, 0, 50));
   setVelocity(object, Point3F(4, -2, -6));
   Point3F v(4, -2, -6);
   // Out of water the shape's drag is the datablock's (0.7 by default).
   const F32 airDrag = object->getDrag();
   EXPECT_FLOAT_EQ(airDrag, 0.7f);
   // Four steps of 8 ms: a = g - (dragForce (vx, vy, vz x 0.5) + airDrag v) / m.
   for (S32 i = 0; i < 4; i++)
   {
      // First step for z: (-6 x 0.5 x 0.5 + -6 x 0.7) / 2 = -2.85, so the acceleration is -20 +
      // 2.85 = -17.15 and v.z becomes -6.1372. The factor of 0.5 on v.z touches the datablock's
      // drag only, not the air drag.
      const Point3F drag = Point3F(v.x, v.y, v.z * 0.5f).times(0.5f).plus(v.times(airDrag)).times(1 / 2.0f);
      v = v.plus(Point3F(0, 0, -20).minus(drag).times(0.008f));
   }
   tick(object);
   const Point3F &got = object->rigid.linearVelocity;
   EXPECT_NEAR(got.x, v.x, 1e-5f);
   EXPECT_NEAR(got.y, v.y, 1e-5f);
   EXPECT_NEAR(got.z, v.z, 1e-5f);
   // Falling at 6 throughout would cover 0.192 in the tick; gravity beats the drag here, so the
   // crate must drop further.
   EXPECT_LT(object->getPosition().z, 50 - 6 * 0.032f);
   EXPECT_TRUE(object->getPosition().equals(object->rigid.position)) << "the scene follows the body";
   EXPECT_FALSE(object->rigid.atRest);
}

TEST_F(RigidShapeTest, MassCentreFromTheDatablockIsClearedToTheOrigin)
{
   // The datablock was declared with "1 0 0", so zero here shows that loading it replaced the
   // value.
   EXPECT_TRUE(data->massCenter.equals(Point3F(0, 0, 0)));
   TestCrate *object = crate(Point3F(0, 0, 50));
   EXPECT_TRUE(object->rigid.localMassCentre.equals(Point3F(0, 0, 0)));
   // A push through the origin moves the crate without turning it.
   object->applyImpulse(Point3F(0, 0, 50), Point3F(0, 10, 0));
   EXPECT_TRUE(object->rigid.angularMomentum.equals(Point3F(0, 0, 0)));
   // An impulse of 10 on mass 2 gives a speed of 5. With the mass centre still at x = 1 the same
   // push would have a lever arm and leave angular momentum.
   EXPECT_FLOAT_EQ(object->rigid.linearVelocity.y, 5);
}

TEST_F(RigidShapeTest, CrateDroppedOnTheGroundComesToRestAndStaysThere)
{
   GroundBlock::floor();
   TestCrate *object = crate(Point3F(0, 0, 1.5f));
   S32 ticks = 0;
   // The limit of 200 ticks (6.4 s) makes a crate that never settles fail the test instead of
   // hanging it.
   while (!object->rigid.atRest && ticks < 200)
      tick(object), ticks++;
   ASSERT_TRUE(object->rigid.atRest);
   EXPECT_NEAR(object->rigid.position.z, 1, 0.15f);
   // Each force pass wakes it, each step with contacts rests it again.
   const RigidBody rested = object->rigid;
   for (S32 i = 0; i < 20; i++)
   {
      tick(object);
      ASSERT_TRUE(object->rigid.atRest) << i;
      // Comparing with the state at first rest, not with the previous tick, also catches a drift
      // too small to see in one tick.
      ASSERT_TRUE(sameBits(rested, object->rigid)) << i;
   }
}

TEST_F(RigidShapeTest, ResetStopsTheBodyForOneStepOnly)
{
   TestCrate *object = crate(Point3F(0, 0, 50));
   setVelocity(object, Point3F(3, 0, -5));
   eval("$c = " + std::string(object->getIdText()) + "; $c.reset();");
   EXPECT_TRUE(object->rigid.atRest);
   EXPECT_TRUE(object->rigid.linearMomentum.equals(Point3F(0, 0, 0)));
   tick(object);
   EXPECT_FALSE(object->rigid.atRest);
   EXPECT_LT(object->rigid.linearVelocity.z, 0);
   // Exactly zero: the sideways momentum of 3 x 2 is gone, and neither gravity nor the drag of a
   // still body brings any back.
   EXPECT_EQ(object->rigid.linearVelocity.x, 0);
}

TEST_F(RigidShapeTest, FrozenCrateKeepsItsPlaceOnBothSidesAndResumesFromItsMomenta)
{
   TestCrate *server = crate(Point3F(0, 0, 30));
   setVelocity(server, Point3F(5, 0, 0));
   eval("$c = " + std::string(server->getIdText()) + "; $c.freezeSim(true);");
   ASSERT_TRUE(server->isFrozen());
   TestCrate *ghost = crate(Point3F(9, 9, 9), true);
   // The full mask carries the momenta as well as the frozen flag. The ghost needs them later,
   // when only the flag is sent.
   feed(server, ghost, 0xFFFFFFFF);
   EXPECT_TRUE(ghost->isFrozen());
   const RigidBody serverBefore = server->rigid;
   const RigidBody ghostBefore = ghost->rigid;
   tick(server, 10);
   tick(ghost, 10);
   EXPECT_TRUE(sameBits(serverBefore, server->rigid));
   EXPECT_TRUE(sameBits(ghostBefore, ghost->rigid));
   EXPECT_TRUE(server->getPosition().equals(Point3F(0, 0, 30)));

   eval("$c.freezeSim(false);");
   // Only the freeze bit is sent, so the ghost must resume from the momenta it kept while frozen;
   // the bitwise comparison after one tick depends on that.
   feed(server, ghost, RigidShape::FreezeMask);
   EXPECT_FALSE(ghost->isFrozen());
   tick(server);
   tick(ghost);
   // Without drag a tick at 5 m/s covers 0.16. Drag takes a little off, so x lies between 0.152
   // and 0.16.
   EXPECT_GT(server->rigid.position.x, 0.95f * 5 * 0.032f);
   EXPECT_LT(server->rigid.position.x, 5 * 0.032f);
   EXPECT_LT(server->rigid.position.z, 30);
   EXPECT_TRUE(sameBits(server->rigid, ghost->rigid));
}

TEST_F(RigidShapeTest, BuoyantCrateRisesAndEntersTheLiquidOnItsFirstWetTick)
{
   eval("new WaterBlock(Lake) { position = \"-50 -50 -20\"; scale = \"100 100 20\"; liquidType = \"RiverWater\";"
        " viscosity = 10; density = 3; };"
        "$entered = 0; $coverage = \"\";"
        "function FloatingCrate::onEnterLiquid(%db, %obj, %coverage, %type) { $entered++; $coverage = %coverage; }");
   TestCrate *object = crate(Point3F(0, 0, -8));
   S32 firstWet = -1;
   for (S32 i = 0; i < 10; i++)
   {
      // Coverage is read before the tick, so firstWet is the first tick that starts wet. Until
      // then the callback must not have run.
      if (firstWet < 0 && object->getWaterCoverage() != 0)
         firstWet = i;
      tick(object);
      if (firstWet < 0)
      {
         EXPECT_STREQ(Con::getVariableString("entered"), "0") << i;
      }
   }
   ASSERT_GE(firstWet, 0);
   // All ten ticks have run by now, so a count of one also shows that staying in the water does
   // not repeat the callback.
   EXPECT_STREQ(Con::getVariableString("entered"), "1");
   EXPECT_STREQ(Con::getVariableString("coverage"), "1");
   EXPECT_GT(object->rigid.linearVelocity.z, 0) << "buoyancy 3 lifts it";
   // A further 4.8 s brings the crate up to the surface, where it floats partly covered: coverage
   // strictly between 0 and 1.
   tick(object, 150);
   EXPECT_GT(object->rigid.position.z, -1.5f);
   EXPECT_LT(object->getWaterCoverage(), 1.0f);
   EXPECT_GT(object->getWaterCoverage(), 0.0f);
}

TEST_F(RigidShapeTest, ClientPredictionFromTheControlStateMatchesTheServerBitForBit)
{
   GroundBlock::floor();
   // Each side collides with its own floor; without the second one the client's crate would fall
   // on while the server's lands.
   GroundBlock::floor(0, true);
   TestCrate *server = crate(Point3F(0.3f, -0.2f, 3));
   server->rigid.angularMomentum.set(0.5f, 0.25f, 0);
   server->rigid.updateVelocity();
   // Some ticks first, so the state sent is that of a body already falling and turning, not one
   // just placed.
   tick(server, 5);
   TestCrate *ghost = crate(Point3F(5, 5, 5), true);
   feed(server, ghost, 0xFFFFFFFF);
   EXPECT_TRUE(sameBits(server->rigid, ghost->rigid));

   TestCrate *client = crate(Point3F(7, 7, 7), true);
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   server->writePacketData(nullptr, &out);
   BitStream in(buffer, sizeof(buffer));
   client->readPacketData(nullptr, &in);
   // The reader must take exactly the bits the writer put in, or whatever follows in the same
   // packet would be read out of step.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   ASSERT_TRUE(sameBits(server->rigid, client->rigid));
   // It lands, bounces and comes to rest: the same on both sides.
   for (S32 i = 0; i < 300 && !(server->rigid.atRest && client->rigid.atRest); i++)
   {
      tick(server);
      client->processTick(&NullMove);
      // Checked every tick, so a failure names the first tick on which the two sides part.
      ASSERT_TRUE(sameBits(server->rigid, client->rigid)) << i;
   }
   EXPECT_TRUE(server->rigid.atRest) << server->rigid.position.z << " v " << server->rigid.linearVelocity.length()
                                     << " w " << server->rigid.angularVelocity.length() << " up "
                                     << server->getTransform().getColumn(2).z << " contacts " << server->getCollisionList().count;
}

TEST_F(RigidShapeTest, StateThatIsNoNumberIsRefused)
{
   TestCrate *server = crate(Point3F(0, 0, 3));
   TestCrate *client = crate(Point3F(7, 7, 7), true);
   const RigidBody before = client->rigid;
   // One bad component is enough: the whole state must be refused, not just the number at fault.
   server->rigid.linearMomentum.x = std::nanf("");
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   server->writePacketData(nullptr, &out);
   BitStream in(buffer, sizeof(buffer));
   // The packet error is shared and keeps its last text, so it is emptied before each read;
   // otherwise the second check could meet the first one's message.
   connection()->setPacketError("%s", "");
   client->readPacketData(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet RigidShape::readPacketData()");

   BitStream update(buffer, sizeof(buffer));
   server->packUpdate(connection(), 0xFFFFFFFF, &update);
   BitStream updateIn(buffer, sizeof(buffer));
   connection()->setPacketError("%s", "");
   client->unpackUpdate(connection(), &updateIn);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet RigidShape::unpackUpdate()");
   // Neither refused read may leave part of the state behind in the body.
   EXPECT_TRUE(sameBits(before, client->rigid));
   connection()->setPacketError("%s", "");
}

TEST_F(RigidShapeTest, ControllingClientGetsNoRigidStateInUpdatesAfterTheFirst)
{
   TestCrate *object = crate(Point3F(0, 0, 50));
   connection()->setControlObject(object);
   TestCrate *ghost = crate(Point3F(3, 3, 3), true);
   const RigidBody before = ghost->rigid;
   // The client that controls the crate predicts its motion from the control state, so an ordinary
   // position update leaves the ghost's body alone.
   feed(object, ghost, RigidShape::PositionMask);
   EXPECT_TRUE(sameBits(before, ghost->rigid));
   // The first update is the exception, since the new ghost has no state of its own to start from.
   feed(object, ghost, RigidShape::PositionMask | GameBase::InitialUpdateMask);
   EXPECT_TRUE(sameBits(object->rigid, ghost->rigid));
}

TEST_F(RigidShapeTest, DatablockOfAnotherKindIsRefused)
{
   eval("datablock VehicleData(Plain) { mass = 1; };");
   ShapeBaseData *plain = nullptr;
   // Looked up as the base type, because a RigidShapeData pointer could not hold this datablock.
   // The shape is never registered; onNewDataBlock() alone has to turn it down.
   ASSERT_TRUE(Sim::findObject("Plain", plain));
   RigidShape object;
   EXPECT_FALSE(object.onNewDataBlock(plain));
}
