// The flying vehicle on the demonstration's flyer: the height term and the
// lift it gives, the create height and its replication, the flight
// ceiling's fade with and without a range, steering that decays at low
// speed, jets, contrails only above their speed, and the ghost update.
#include "groundBlock.h"
#include "shapeBaseTestSupport.h"

#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"
#include "core/stringTable.h"
#include "game/missionArea.h"
#include "game/vehicles/flyingVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   /// A mission area as a client receives it.
   class GhostArea : public MissionArea
   {
   public:
      // The ghost flag goes on in the constructor so that it is already set when the area is
      // registered. The area then counts as one received from a server, and
      // MissionArea::getServerObject() stays null.
      GhostArea() { mNetFlags |= IsGhost; }
   };

   class TestFlyer : public FlyingVehicle
   {
   public:
      // Call this before registerObject(), as flyer() does, so that the object is registered as a
      // client's copy.
      void makeGhost() { mNetFlags |= IsGhost; }
   };

   // Builds a move from NullMove, so whatever is not passed stays neutral. The jet is trigger 3.
   // The result is a separate object even when all arguments are zero, and updateMove() treats
   // that differently from &NullMove (see the steering test).
   Move flyMove(F32 y, F32 x = 0, bool jet = false, F32 yaw = 0)
   {
      Move move = NullMove;
      move.y = y;
      move.x = x;
      move.yaw = yaw;
      move.trigger[3] = jet;
      return move;
   }

   class FlyingVehicleTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         ParticlePool::init();
         putGameShape("flyer");
         // The numbers here are the source of the forces expected below: mass 10 weighs 200,
         // jetForce is 300 (doubled upwards by vertThrustMultiple), and maneuveringForce is 200.
         // jetEnergyDrain is 0, so jetting does not use up energy between cases. TrailMote has to
         // come before Trail, which names it.
         eval("datablock ParticleData(TrailMote) { lifetimeMS = 300; };"
              "datablock ParticleEmitterData(Trail) { particles = \"TrailMote\"; ejectionPeriodMS = 5; };"
              "datablock FlyingVehicleData(Flyer) { shapeFile = \"game/shapes/flyer.dts\"; mass = 10; integration = 4;"
              "drag = 0; minDrag = 5; rotationalDrag = 20; jetForce = 300; jetEnergyDrain = 0; minJetEnergy = 1;"
              "maxEnergy = 100; maneuveringForce = 200; hoverHeight = 3; createHoverHeight = 6;"
              "horizontalSurfaceForce = 2; verticalSurfaceForce = 2; autoInputDamping = 0.5; maxAutoSpeed = 5;"
              "autoAngularForce = 20; autoLinearForce = 10; minTrailSpeed = 4; trailEmitter = Trail;"
              "forwardJetEmitter = Trail; vertThrustMultiple = 2; };");
         ASSERT_TRUE(Sim::findObject("Flyer", data));
      }

      void TearDown() override
      {
         // The base teardown runs before the pool is destroyed, so emitters still held by flyers
         // do not outlive the pool their particles come from.
         ShapeBaseTestBase::TearDown();
         ParticlePool::destroy();
      }

      // Makes a registered flyer at the position. The ghost flag is set first, because the
      // datablock and the registration that follow may depend on which side the object is on. A
      // test may delete the flyer itself or leave it in the root group.
      TestFlyer *flyer(const Point3F &position, bool ghost = false)
      {
         TestFlyer *object = new TestFlyer;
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

      // Sets the momentum, mass times velocity, and lets the rigid body derive its velocity from
      // that. A velocity written directly would disagree with the momentum and be lost at the next
      // updateVelocity().
      static void setVelocity(Vehicle *object, const Point3F &velocity)
      {
         object->rigid.linearMomentum = velocity.times(object->rigid.mass);
         object->rigid.updateVelocity();
      }

      static void tick(Vehicle *vehicle, const Move &move, S32 ticks = 1)
      {
         for (S32 i = 0; i < ticks; i++)
            vehicle->processTick(&move);
      }

      FlyingVehicleData *data = nullptr;
   };
}

// The term is (height - 3) / 10, held to at most 1. Above the hover height the lift falls short of
// the weight by a tenth of the term: at 8 the term is 0.5, the lift 190 of 200 and the net force
// -10. Below it the lift exceeds the weight by 300 per unit: at 1 the term is -0.2 and the net
// force +60.
TEST_F(FlyingVehicleTest, HeightTermGivesTheWeightAtTheHoverHeightAndNineTenthsHighUp)
{
   // The datablock in SetUp() does not set this field, so the value is the default.
   EXPECT_EQ(data->maxSteeringAngle, 3.14159274f);
   GroundBlock::floor();
   struct Case
   {
      F32 height;
      F32 term;
      F32 forceZ;
   };
   // Weight 200; hover height 3; below it the lift grows by jetForce (300)
   // per unit of the term.
   const Case cases[] = {
      {3, 0, 0}, {8, 0.5f, -0.05f * 200}, {13, 1, -0.1f * 200}, {40, 1, -0.1f * 200}, {1, -0.2f, 0.2f * 300},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.height);
      TestFlyer *object = flyer(Point3F(0, 0, c.height));
      EXPECT_EQ(object->getCollisionMask(), 0x0103601Cu);
      EXPECT_NEAR(object->getHeightTerm(), c.term, 1e-5f);
      // updateMove() comes first because updateForces() works from the thrust and steering it
      // leaves. The null move asks for no thrust, so only weight and lift remain in force.z.
      object->updateMove(&NullMove);
      object->updateForces(0.008f);
      EXPECT_NEAR(object->rigid.force.z, c.forceZ, 1e-3f);
      object->deleteObject();
   }
}

TEST_F(FlyingVehicleTest, SettlesAtItsHoverHeightOrItsCreateHeightWhichReachesClients)
{
   GroundBlock::floor();
   TestFlyer *object = flyer(Point3F(0, 0, 3.5f));
   tick(object, NullMove, 250);
   EXPECT_NEAR(object->rigid.position.z, 3, 0.1f);

   // The id is kept in $f so that the later script call reaches the same flyer. Turning the create
   // height on raises the target from hoverHeight 3 to createHoverHeight 6.
   eval("$f = " + std::string(object->getIdText()) + "; $f.useCreateHeight(true);");
   EXPECT_TRUE(object->isCreateHeightOn());
   // From below the lift is strong; above the height it sinks slowly.
   tick(object, NullMove, 500);
   EXPECT_NEAR(object->rigid.position.z, 6, 0.2f);

   TestFlyer *ghost = flyer(Point3F(5, 5, 5), true);
   // PositionMask alone is enough to carry the flag. It is sent in both states, so the second feed
   // below can clear it on the ghost again.
   feed(object, ghost, Vehicle::PositionMask);
   EXPECT_TRUE(ghost->isCreateHeightOn());
   eval("$f.useCreateHeight(false);");
   feed(object, ghost, Vehicle::PositionMask);
   EXPECT_FALSE(ghost->isCreateHeightOn());
}

// With ceiling 100 and range 50, z = 175 gives 1 - 75 / 150 = 0.5. With range 0 the formula does
// not apply: it would give 0.995 at 100.5, but the factor drops straight to 0 there.
TEST_F(FlyingVehicleTest, FlightCeilingFadesTheThrustAndCutsTheJets)
{
   struct Case
   {
      F32 ceiling;
      F32 range;
      F32 z;
      F32 factor;
   };
   // 1 - (z - c) / (c + r): 0 at 2c + r.
   const Case cases[] = {
      {100, 50, 90, 1}, {100, 50, 100, 1}, {100, 50, 175, 0.5f}, {100, 50, 250, 0}, {100, 50, 400, 0},
      {100, 0, 99, 1},  {100, 0, 100.5f, 0},
   };
   S32 n = 0;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.z);
      eval("new MissionArea(Area" + std::to_string(n++) + ") { flightCeiling = " + std::to_string(c.ceiling) +
           "; flightCeilingRange = " + std::to_string(c.range) + "; };");
      ASSERT_NE(MissionArea::getServerObject(), nullptr);
      TestFlyer *object = flyer(Point3F(0, 0, c.z));
      // Full energy, so that only the ceiling can keep the jets off.
      object->setEnergyLevel(100);
      const Move move = flyMove(1, 1, true);
      object->updateMove(&move);
      EXPECT_NEAR(object->getCeilingFactor(), c.factor, 1e-5f);
      // Jets need the full factor. At 0.5 the manoeuvring thrust is merely halved, but the jets
      // are already off.
      EXPECT_EQ(object->isJetting(), c.factor == 1);
      object->updateForces(0.008f);
      // Manoeuvring in x fades with the factor (nothing else pushes along x).
      EXPECT_NEAR(object->rigid.force.x, 200 * c.factor, 1e-3f);
      object->deleteObject();
      // The area has to go before the next case, so that getServerObject() finds the new one and
      // not this one.
      MissionArea::getServerObject()->deleteObject();
   }
}

TEST_F(FlyingVehicleTest, ClientPredictsUnderTheCeilingOfTheMissionAreaItReceived)
{
   GameConnection *toServer = new GameConnection;
   ASSERT_TRUE(toServer->registerObject());
   NetConnection::setServerConnection(toServer);
   // Ceiling 100 with range 0 puts a flyer at 150 in the hard cut-off, where the factor is 0. The
   // area is added to the server connection, which is where the ghost flyer finds it.
   GhostArea *area = new GhostArea;
   area->setDataField(StringTable->insert("flightCeiling"), nullptr, "100");
   area->setDataField(StringTable->insert("flightCeilingRange"), nullptr, "0");
   ASSERT_TRUE(area->registerObject());
   toServer->addObject(area);
   ASSERT_EQ(MissionArea::getServerObject(), nullptr) << "no server here";

   TestFlyer *ghost = flyer(Point3F(0, 0, 150), true);
   TestFlyer *server = flyer(Point3F(0, 0, 150));
   ghost->updateMove(&NullMove);
   server->updateMove(&NullMove);
   EXPECT_EQ(ghost->getCeilingFactor(), 0.0f);
   EXPECT_EQ(server->getCeilingFactor(), 1.0f) << "the server's own area is what counts there";
   // The global connection is cleared before the object is deleted, so that it never points at a
   // deleted connection.
   NetConnection::setServerConnection(nullptr);
   toServer->deleteObject();
}

// Below maxAutoSpeed 5 each move multiplies the steering by autoInputDamping 0.5, including the
// move that turns. The standing flyer therefore ends at 0.4 * 0.125 = 0.05 after three moves,
// while the one at speed 10 keeps 0.4.
TEST_F(FlyingVehicleTest, SteeringDecaysBelowTheAutoSpeedAndHoldsAboveIt)
{
   TestFlyer *slow = flyer(Point3F(0, 0, 100));
   TestFlyer *fast = flyer(Point3F(20, 0, 100));
   setVelocity(fast, Point3F(0, 10, 0));
   const Move turn = flyMove(0, 0, false, 0.4f);
   // This holds the same values as NullMove but has its own address. Holding keeps the steering
   // while &NullMove centres it, so the two are told apart by address and not by content.
   const Move hold = flyMove(0);
   for (TestFlyer *object : {slow, fast})
   {
      object->updateMove(&turn);
      object->updateMove(&hold);
      object->updateMove(&hold);
   }
   EXPECT_FLOAT_EQ(slow->getSteering().x, 0.4f * 0.5f * 0.5f * 0.5f);
   EXPECT_FLOAT_EQ(fast->getSteering().x, 0.4f);
   fast->updateMove(&NullMove);
   EXPECT_EQ(fast->getSteering().x, 0.0f) << "the null move centres it";
}

// The flyer is never ticked between the cases, so it stays at rest at the same height, and
// updateForces() starts from zero each time instead of adding to the last case. Without ground in
// reach the height term is 1, which leaves -20 in z. Forward and backward add the jet's 300 to the
// manoeuvring 200.
TEST_F(FlyingVehicleTest, JetsPushUpAndForwardAndAutoLevellingRightsARoll)
{
   TestFlyer *object = flyer(Point3F(0, 0, 100));
   object->setEnergyLevel(100);
   struct Case
   {
      Move move;
      S32 direction;
      F32 forceY;
      F32 forceZ;
   };
   // High up: lift 0.9 of the weight (180 of 200).
   const Case cases[] = {
      {flyMove(0, 0, true), FlyingVehicle::ThrustUp, 0, -20 + 300 * 2},
      {flyMove(1, 0, true), FlyingVehicle::ThrustForward, 300 + 200, -20},
      {flyMove(-1, 0, true), FlyingVehicle::ThrustBackward, -300 - 200, -20},
      {flyMove(0), FlyingVehicle::ThrustUp, 0, -20},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.direction);
      object->updateMove(&c.move);
      EXPECT_EQ(object->getThrustDirection(), c.direction);
      object->updateForces(0.008f);
      EXPECT_NEAR(object->rigid.force.y, c.forceY, 1e-3f);
      EXPECT_NEAR(object->rigid.force.z, c.forceZ, 1e-3f);
   }

   MatrixF rolled;
   AngAxisF(Point3F(0, 1, 0), 0.4f).toMatrix(rolled);
   rolled.setPosition(Point3F(0, 0, 100));
   object->setTransform(rolled);
   // Column 0 is the flyer's right axis, and its z is zero when the wings are level. A roll of 0.4
   // about y starts it near 0.39, so it has to fall below about 0.12.
   const F32 before = std::fabs(object->getTransform().getColumn(0).z);
   tick(object, flyMove(0), 120);
   EXPECT_LT(std::fabs(object->getTransform().getColumn(0).z), before * 0.3f);
}

TEST_F(FlyingVehicleTest, ContrailsStreamOnlyAboveTheirSpeedAndJetsOnlyWhileJetting)
{
   // A ghost, since the emitters are looked for on the client's side. The first speed, 3.5, lies
   // just under minTrailSpeed 4.
   TestFlyer *object = flyer(Point3F(0, 0, 100), true);
   setVelocity(object, Point3F(0, 3.5f, 0));
   object->updateMove(&NullMove);
   object->advanceTime(0.1f);
   for (S32 i = FlyingVehicleData::TrailNode0; i <= FlyingVehicleData::TrailNode3; i++)
      EXPECT_EQ(object->getNodeEmitter(i), nullptr) << i;

   setVelocity(object, Point3F(0, 30, 0));
   // No new move is needed: advanceTime() reads the speed itself. The step of 100 ms is longer
   // than the 5 ms ejection period and shorter than the 300 ms lifetime, so particles have been
   // ejected and are still alive when counted.
   object->advanceTime(0.1f);
   for (S32 i = FlyingVehicleData::TrailNode0; i <= FlyingVehicleData::TrailNode3; i++)
   {
      ASSERT_NE(object->getNodeEmitter(i), nullptr) << i;
      EXPECT_GT(object->getNodeEmitter(i)->getParticleCount(), 0u) << i;
   }
   EXPECT_EQ(object->getNodeEmitter(FlyingVehicleData::ForwardJetNode0), nullptr);

   object->setEnergyLevel(100);
   const Move jet = flyMove(1, 0, true);
   object->updateMove(&jet);
   object->advanceTime(0.1f);
   EXPECT_NE(object->getNodeEmitter(FlyingVehicleData::ForwardJetNode0), nullptr);
   EXPECT_NE(object->getNodeEmitter(FlyingVehicleData::ForwardJetNode1), nullptr);
   // The thrust points forward, and the datablock names an emitter only for the forward jets.
   EXPECT_EQ(object->getNodeEmitter(FlyingVehicleData::DownwardJetNode0), nullptr);
   EXPECT_NE(object->getBackAnimation().activate, nullptr);
   EXPECT_NE(object->getBottomAnimation().activate, nullptr);

   // Slow again: the contrails are let go.
   setVelocity(object, Point3F(0, 1, 0));
   object->advanceTime(0.1f);
   EXPECT_EQ(object->getNodeEmitter(FlyingVehicleData::TrailNode0), nullptr);
}

TEST_F(FlyingVehicleTest, GhostUpdateCarriesTheThrustDirectionExceptToTheController)
{
   TestFlyer *object = flyer(Point3F(0, 0, 100));
   const Move back = flyMove(-1);
   object->updateMove(&back);
   TestFlyer *ghost = flyer(Point3F(5, 5, 5), true);
   // All mask bits are set, as for a first update, and the connection does not control the flyer
   // yet, so the direction is included.
   feed(object, ghost, 0xFFFFFFFF);
   EXPECT_EQ(ghost->getThrustDirection(), FlyingVehicle::ThrustBackward);

   // From here the connection controls the flyer, and the update leaves the direction out. The
   // server's flyer now thrusts forward, so a ghost that still says backward shows that nothing
   // was sent.
   connection()->setControlObject(object);
   const Move forward = flyMove(1);
   object->updateMove(&forward);
   feed(object, ghost, Vehicle::PositionMask);
   EXPECT_EQ(ghost->getThrustDirection(), FlyingVehicle::ThrustBackward) << "the controller predicts its own";
}
