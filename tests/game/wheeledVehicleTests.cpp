// The wheeled vehicle on the demonstration's car: the wheel script methods
// and their warnings, the ray-cast suspension, the engine and the brakes on
// each wheel's spin, resting, driving on a floor, and what the ghost update
// and the control state carry.
#include "groundBlock.h"
#include "shapeBaseTestSupport.h"

#include "collision/boxConvex.h"
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "game/vehicles/wheeledVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
   // Opens two protected parts of the vehicle to the tests: the net flag that makes an object a
   // ghost, and the interpolation record whose dt a test sets before it feeds an update.
   class TestCar : public WheeledVehicle
   {
   public:
      void makeGhost() { mNetFlags |= IsGhost; }
      VehicleDelta &warpRecord() { return delta; }
   };

   // Compares bytes instead of values, so even a last-bit rounding difference or a 0 against a -0
   // counts as a change. The velocities are not compared, only position, orientation, both momenta
   // and the rest flag.
   bool sameBits(const RigidBody &a, const RigidBody &b)
   {
      return std::memcmp(&a.position, &b.position, sizeof(Point3F)) == 0 &&
             std::memcmp(&a.orientation, &b.orientation, sizeof(QuaternionF)) == 0 &&
             std::memcmp(&a.linearMomentum, &b.linearMomentum, sizeof(Point3F)) == 0 &&
             std::memcmp(&a.angularMomentum, &b.angularMomentum, sizeof(Point3F)) == 0 && a.atRest == b.atRest;
   }

   // Starts from NullMove, so whatever is not passed stays neutral. Trigger 2 is the brake and
   // trigger 3 the jets.
   Move driveMove(F32 y, bool brake = false, bool jet = false, F32 yaw = 0)
   {
      Move move = NullMove;
      move.y = y;
      move.yaw = yaw;
      move.trigger[2] = brake;
      move.trigger[3] = jet;
      return move;
   }

   class WheeledVehicleTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         putGameShape("car");
         // The expected numbers in the tests are worked out from these values, so a change here
         // means working them out again. For example, mass 200 over four wheels gives 50 a wheel,
         // and maxWheelSpeed 30 over a tire radius of 0.5 gives a top spin of 60.
         eval("datablock WheeledVehicleData(Car) { shapeFile = \"game/shapes/car.dts\"; mass = 200;"
              "integration = 4; maxWheelSpeed = 30; engineCrelix = 4000; engineBrake = 600; brakeCrelix = 8000;"
              "maxSteeringAngle = 0.6; maxEnergy = 100; jetForce = 1000; jetEnergyDrain = 1; minJetEnergy = 5;"
              "bodyFriction = 0.5; bodyRestitution = 0.2; };"
              "datablock WheeledVehicleTire(CarTire) { radius = 0.5; staticFriction = 4; kineticFriction = 1.25;"
              "lateralForce = 18000; lateralDamping = 4000; lateralRelaxation = 1; longitudinalForce = 18000;"
              "longitudinalDamping = 4000; logitudinalRelaxation = 1; };"
              "datablock WheeledVehicleSpring(CarSpring) { length = 0.5; force = 2800; damping = 300;"
              "antiSwayForce = 3; };"
              "datablock WheeledVehicleSpring(Limp) { length = 0.5; force = 0; damping = 0; antiSwayForce = 0; };");
         // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
         // data.
         ASSERT_TRUE(Sim::findObject("Car", data));
      }

      // Builds a registered car with a tire and a spring on each wheel. The root group holds it
      // afterwards, so a test removes it early with deleteObject(). The checks are EXPECT because
      // gtest's ASSERT macros cannot be used in a function that returns a value.
      TestCar *car(const Point3F &position, const char *spring = "CarSpring", bool ghost = false)
      {
         TestCar *object = new TestCar;
         // The flag has to be set before the datablock and the registration, so that both already
         // see a ghost.
         if (ghost)
            object->makeGhost();
         object->setDataBlock(data);
         MatrixF placed;
         placed.setPosition(position);
         object->setTransform(placed);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         // The wheel count is asked of the car after it has its datablock, so the loop follows the
         // shape's hubs instead of a fixed four.
         for (S32 i = 0; i < object->getWheelCount(); i++)
         {
            EXPECT_TRUE(object->setWheelTire(i, "CarTire"));
            EXPECT_TRUE(object->setWheelSpring(i, spring));
         }
         return object;
      }

      /// The ground, top at z = 0, on the server or the client side.
      static GroundBlock *floor(bool client = false)
      {
         GroundBlock *object = new GroundBlock(Box3F(-100, -100, -1, 100, 100, 0), client);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      // Hands on the caller's own Move on each tick, so NullMove arrives as that very object and
      // not as a copy.
      static void tick(Vehicle *vehicle, const Move &move, S32 ticks = 1)
      {
         for (S32 i = 0; i < ticks; i++)
            vehicle->processTick(&move);
      }

      WheeledVehicleData *data = nullptr;
   };
}

TEST_F(WheeledVehicleTest, WheelMethodsRefuseBadIndicesAndDatablocksWithTheirWarnings)
{
   TestCar *object = car(Point3F(0, 0, 10));
   // Puts the car's id in $c, the variable through which the calls in the table reach it.
   Con::evaluateText(("$c = " + std::string(object->getIdText()) + ";").c_str(), false, nullptr);
   struct Case
   {
      const char *call;
      const char *result;
      const char *warning;
   };
   // With 4 hubs, index 4 is the first one past the end and -1 the first one below the range. A
   // datablock of the wrong class is refused with the same words as a name that does not exist.
   // The last three rows are valid calls and must print nothing.
   const Case cases[] = {
      {"$c.setWheelSteering(4, 1)", "0", "setWheelSteering: wheel index out of bounds, vehicle has 4 hubs"},
      {"$c.setWheelSteering(-1, 1)", "0", "setWheelSteering: wheel index out of bounds, vehicle has 4 hubs"},
      {"$c.setWheelPowered(4, 1)", "0", "setWheelPowered: wheel index out of bounds, vehicle has 4 hubs"},
      {"$c.setWheelTire(9, CarTire)", "0", "setWheelTire: wheel index out of bounds, vehicle has 4 hubs"},
      {"$c.setWheelSpring(4, CarSpring)", "0", "setWheelSpring: wheel index out of bounds, vehicle has 4 hubs"},
      {"$c.setWheelTire(0, CarSpring)", "0", "setWheelTire: CarSpring datablock does not exist (or is not a tire)"},
      {"$c.setWheelTire(0, Nothing)", "0", "setWheelTire: Nothing datablock does not exist (or is not a tire)"},
      {"$c.setWheelSpring(0, CarTire)", "0", "setWheelSpring: CarTire datablock does not exist (or is not a spring)"},
      {"$c.setWheelSteering(0, 3)", "1", nullptr},
      {"$c.setWheelPowered(1, 0)", "1", nullptr},
      {"$c.getWheelCount()", "4", nullptr},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.call);
      // A new capture for each case, so the count of one line covers this call alone.
      PrintCapture capture;
      Con::evaluateText((std::string("$r = ") + c.call + ";").c_str(), false, nullptr);
      EXPECT_STREQ(Con::getVariableString("r"), c.result);
      if (c.warning)
      {
         ASSERT_EQ(capture.lines.size(), 1u);
         EXPECT_EQ(capture.lines[0].text, c.warning);
      }
      else
         EXPECT_TRUE(capture.lines.empty());
   }
   // The steering of 3 was accepted but ends up as 1, the upper limit. Wheel 0 still has CarTire
   // because the refused setWheelTire calls left it alone.
   EXPECT_EQ(object->getWheel(0).steering, 1.0f);
   EXPECT_FALSE(object->getWheel(1).powered);
   EXPECT_EQ(object->getWheel(0).tire->getName(), std::string("CarTire"));
}

TEST_F(WheeledVehicleTest, FrontWheelsSteerAndRearWheelsDoNot)
{
   TestCar *object = car(Point3F(0, 0, 10));
   // Wheels 0 and 1 are the front pair, 2 and 3 the rear pair.
   const F32 expected[] = {1, 1, 0, 0};
   for (S32 i = 0; i < 4; i++)
      EXPECT_EQ(object->getWheel(i).steering, expected[i]) << i;
}

TEST_F(WheeledVehicleTest, CollisionPolygonsAreTheBodysAndABoxAtEachUsedWheelsCentre)
{
   TestCar *object = car(Point3F(0, 0, 10));
   // The box and the sphere are far larger than the car and contain it at z 10, so no polygon can
   // be missing merely because it lies outside the query.
   auto collect = [&](ConcretePolyList &list) {
      return object->collectPolys(&list, Box3F(-100, -100, -100, 100, 100, 100), SphereF(Point3F(), 200));
   };
   ConcretePolyList all;
   ASSERT_TRUE(collect(all));
   auto hasPoint = [](const ConcretePolyList &list, const Point3F &p) {
      for (const Point3F &q : list.points)
         if (q.minus(p).length() < 1e-4f)
            return true;
      return false;
   };
   // Wheel 0: hub (1, 1.4, -0.5) at z 10, its spring of 0.5 fully
   // extended; the tire's radius 0.5 gives a box 0.5 wide and 1 across.
   EXPECT_TRUE(hasPoint(all, Point3F(1.25f, 1.9f, 9.5f)));
   // The opposite corner of the same box. The wheel's centre is at z 10 - 0.5 - 0.5 = 9, so the
   // box reaches from 8.5 to 9.5; in x it starts at 1 - 0.25 and in y at 1.4 - 0.5.
   EXPECT_TRUE(hasPoint(all, Point3F(0.75f, 0.9f, 8.5f)));

   // A wheel without its tire adds no box; half compressed, the box rises.
   object->getWheel(0).tire = nullptr;
   object->getWheel(2).extension = 0.5f;
   ConcretePolyList fewer;
   ASSERT_TRUE(collect(fewer));
   // Exactly the six faces of wheel 0's box are gone; moving wheel 2 changes where its polygons
   // are but not how many there are.
   EXPECT_EQ(all.polygons.size() - fewer.polygons.size(), 6u);
   EXPECT_FALSE(hasPoint(fewer, Point3F(1.25f, 1.9f, 9.5f)));
   // The centre is at 10 - 0.5 - 0.25 = 9.25, and the radius of 0.5 puts the top at 9.75.
   EXPECT_TRUE(hasPoint(fewer, Point3F(1.25f, -0.9f, 9.75f))) << "wheel 2 at (1, -1.4) lowered by 0.25";
}

TEST_F(WheeledVehicleTest, MissedRayLeavesTheSpringExtendedSlippingAndRelaxesTheDeflections)
{
   TestCar *object = car(Point3F(0, 0, 50));
   TestCar::Wheel &wheel = object->getWheel(2);
   // There is no floor in this test, so the wheel's ray finds nothing. The spin and both
   // deflections start away from zero, and the extension away from 1, so that each change shows.
   wheel.avel = 10;
   wheel.Dy = 1;
   wheel.Dx = -1;
   wheel.extension = 0.3f;
   const F32 dt = 0.008f;
   object->updateForces(dt);
   EXPECT_EQ(wheel.extension, 1.0f);
   EXPECT_TRUE(wheel.slipping);
   EXPECT_FALSE(wheel.surface.contact);
   // With a relaxation of 1 the rate is the spin times the deflection: 0.008 * 10 * 1 = 0.08. Dy
   // falls from 1 to 0.92 and Dx rises from -1 to -0.92, both towards zero.
   EXPECT_FLOAT_EQ(wheel.Dy, 1 + dt * (-10.0f));
   EXPECT_FLOAT_EQ(wheel.Dx, -1 - dt * (-10.0f));
   // No wheel touches: gravity alone.
   EXPECT_FLOAT_EQ(object->rigid.linearMomentum.z, 200 * -20.0f * dt);
   EXPECT_FLOAT_EQ(object->rigid.linearMomentum.x, 0);
}

TEST_F(WheeledVehicleTest, EngineAndBrakesActOnTheSpinOfAWheelInTheAir)
{
   // m_w = 200 / 4 = 50; top spin 30 / 0.5 = 60; one step of dt.
   const F32 dt = 0.008f;
   struct Case
   {
      const char *name;
      F32 throttle;
      bool brake;
      bool jet;
      F32 startSpin;
      F32 endSpin;
   };
   // Drive fades linearly with spin: at 30 of 60 half of it is left, so half throttle adds 0.008 *
   // 2000 * 0.5 / 50 = 0.16. One step of braking can take away 1.28, which is more than the slow
   // wheel's 1, so that wheel stops at 0 instead of turning backwards. The engine brake works
   // against the spin, so -5 rises to -4.904. At 61 the wheel is above the top spin and gets
   // neither drive nor braking.
   const Case cases[] = {
      {"full throttle from rest", 1, false, false, 0, dt * 4000 / 50},
      {"half throttle at half the top spin", 0.5f, false, false, 30, 30 + dt * 2000 * 0.5f / 50},
      {"jets double full throttle", 1, false, true, 0, dt * 8000 / 50},
      {"jets leave reverse alone", -1, false, true, 0, -dt * 4000 / 50},
      {"brake beats throttle", 1, true, false, 10, 10 - dt * 8000 / 50},
      {"brake stops a slow wheel", 1, true, false, 1, 0},
      {"engine brake without throttle", 0, false, false, -5, -5 + dt * 600 / 50},
      {"no drive above the top spin", 1, false, false, 61, 61},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      TestCar *object = car(Point3F(0, 0, 50));
      // Well above minJetEnergy of 5, so the jets can start in the cases that ask for them.
      object->setEnergyLevel(50);
      const Move move = driveMove(c.throttle, c.brake, c.jet);
      // updateMove() turns the move into throttle, brake and jets, and updateForces() then applies
      // them to the wheels, so the order matters. The start spin is set between the two.
      object->updateMove(&move);
      EXPECT_EQ(object->isJetting(), c.jet);
      object->getWheel(0).avel = c.startSpin;
      object->updateForces(dt);
      EXPECT_NEAR(object->getWheel(0).avel, c.endSpin, 1e-4f);
      object->deleteObject();
   }
}

TEST_F(WheeledVehicleTest, CarAtRestOnLevelGroundStaysAtRest)
{
   floor();
   // Springs without force: the wheels touch and push nothing.
   TestCar *object = car(Point3F(0, 0, 0.75f), "Limp");
   // The hubs sit at z 0.25, and spring and tire reach 1 further down to -0.75, so the wheels
   // touch the floor at 0. The springs give no force, so if the car woke up, gravity would change
   // its momentum and the comparison below would fail.
   object->rigid.setAtRest();
   const RigidBody before = object->rigid;
   tick(object, NullMove, 5);
   EXPECT_TRUE(object->rigid.atRest);
   EXPECT_TRUE(sameBits(before, object->rigid));
   for (S32 i = 0; i < 4; i++)
      EXPECT_TRUE(object->getWheel(i).surface.contact) << i;
}

TEST_F(WheeledVehicleTest, CarSettlesOnItsSpringsDrivesForwardAndTurns)
{
   floor();
   TestCar *object = car(Point3F(0, 0, 1.2f));
   tick(object, NullMove, 90);
   const F32 settled = object->rigid.position.z;
   // The hubs are 0.5 below the car's origin, so this means they stay above the floor.
   EXPECT_GT(settled, 0.5f);
   EXPECT_LT(std::fabs(object->rigid.linearVelocity.z), 0.05f);
   for (S32 i = 0; i < 4; i++)
   {
      EXPECT_TRUE(object->getWheel(i).surface.contact) << i;
      // Strictly between the ends: the spring carries weight, yet is neither fully compressed nor
      // hanging free.
      EXPECT_GT(object->getWheel(i).extension, 0.0f) << i;
      EXPECT_LT(object->getWheel(i).extension, 1.0f) << i;
   }

   tick(object, driveMove(1), 60);
   EXPECT_GT(object->rigid.position.y, 1.0f);
   EXPECT_LT(std::fabs(object->rigid.position.x), 0.05f);
   EXPECT_GT(object->getWheel(0).avel, 0);

   // Yaw to the limit: steering.x positive turns the car towards +x.
   tick(object, driveMove(1, false, false, 0.1f), 6);
   // Six ticks of 0.1 add up to the limit of 0.6.
   EXPECT_FLOAT_EQ(object->getSteering().x, 0.6f);
   const Point3F before = object->rigid.position;
   tick(object, driveMove(1), 30);
   const Point3F forward = object->getTransform().getColumn(1);
   EXPECT_GT(forward.x, 0.1f);
   EXPECT_GT(object->rigid.position.x, before.x);
   // The up axis may lean by about 37 degrees at most, so a car that rolled over in the turn fails
   // here.
   EXPECT_GT(object->getTransform().getColumn(2).z, 0.8f);
}

TEST_F(WheeledVehicleTest, CarWithItsDriverMountedDrivesAsFarAsItDoesEmpty)
{
   putGameShape("player");
   eval("datablock PlayerData(Driver) { shapeFile = \"game/shapes/player.dts\"; };");
   floor();
   // The first run is the empty car and the second the one with its driver. Both get the same
   // start, the same 60 settling ticks and the same 60 ticks at full throttle, so the mounted
   // player is the only difference.
   F32 reached[2] = {0, 0};
   for (S32 driven = 0; driven < 2; driven++)
   {
      TestCar *object = car(Point3F(0, 0, 1.2f));
      if (driven)
      {
         ShapeBase *player = nullptr;
         eval("$p = new Player() { dataBlock = Driver; position = \"3 0 0\"; };");
         ASSERT_TRUE(Sim::findObject(Con::getVariableString("p"), player));
         ASSERT_TRUE(object->mountObject(player, 0));
         for (S32 i = 0; i < 60; i++)
         {
            // The player is ticked ahead of the car in each round, without a move of its own.
            player->processTick(nullptr);
            object->processTick(&NullMove);
         }
         const Move move = driveMove(1);
         for (S32 i = 0; i < 60; i++)
         {
            player->processTick(nullptr);
            object->processTick(&move);
         }
         player->deleteObject();
      }
      else
      {
         tick(object, NullMove, 60);
         tick(object, driveMove(1), 60);
      }
      reached[driven] = object->rigid.position.y;
      // Clears the start position before the second car is placed there.
      object->deleteObject();
   }
   EXPECT_GT(reached[0], 1.0f);
   EXPECT_NEAR(reached[1], reached[0], 0.01f);
}

TEST_F(WheeledVehicleTest, GhostUpdateCarriesTheWheelsAndRefusesAnUnknownTire)
{
   TestCar *object = car(Point3F(0, 0, 10));
   // A rear wheel's steering is 0 by default, so -0.5 can only reach the ghost through the update.
   object->setWheelSteering(3, -0.5f);
   object->setWheelPowered(2, false);
   object->getWheel(1).avel = 7.25f;
   TestCar *ghost = new TestCar;
   ghost->makeGhost();
   ghost->setDataBlock(data);
   // This ghost is never registered, so the datablock's hook is called by hand here, and the
   // object is freed with a plain delete at the end.
   ghost->onNewDataBlock(data);
   feed(object, ghost, 0xFFFFFFFF);
   for (S32 i = 0; i < 4; i++)
   {
      SCOPED_TRACE(i);
      EXPECT_EQ(ghost->getWheel(i).tire, object->getWheel(i).tire);
      EXPECT_EQ(ghost->getWheel(i).spring, object->getWheel(i).spring);
      EXPECT_EQ(ghost->getWheel(i).powered, object->getWheel(i).powered);
      EXPECT_EQ(ghost->getWheel(i).steering, object->getWheel(i).steering);
   }
   EXPECT_EQ(ghost->getWheel(1).avel, 7.25f);

   // The tire's id replaced by that of a tire which is gone by the time
   // the update arrives.
   WheeledVehicleTire *stray = new WheeledVehicleTire;
   ASSERT_TRUE(stray->registerObject());
   object->getWheel(0).tire = stray;
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection(), 0xFFFFFFFF, &out);
   // The good tire goes back before the stray one is deleted, so the car does not keep a pointer
   // to a deleted datablock. The stray's id is already in the buffer by then.
   object->getWheel(0).tire = ghost->getWheel(0).tire;
   stray->deleteObject();
   BitStream in(buffer, sizeof(buffer));
   // Empties the error text first, so that what is read below comes from this unpackUpdate() and
   // not from an earlier one. It is emptied again afterwards because the text is shared by all
   // connections.
   connection()->setPacketError("%s", "");
   ghost->unpackUpdate(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet WheeledVehicle::unpackUpdate()");
   connection()->setPacketError("%s", "");
   delete ghost;
}

TEST_F(WheeledVehicleTest, ClientPredictionFromTheControlStateMatchesTheServerBitForBit)
{
   floor();
   floor(true);
   TestCar *server = car(Point3F(0, 0, 1.2f));
   tick(server, NullMove, 40);
   tick(server, driveMove(1, false, false, 0.05f), 20);

   // Starts in a different place from the server's car, so the match below has to come from the
   // control state.
   TestCar *client = car(Point3F(5, 5, 5), "CarSpring", true);
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   server->writePacketData(nullptr, &out);
   BitStream in(buffer, sizeof(buffer));
   client->readPacketData(nullptr, &in);
   // The reader must use exactly as many bits as the writer wrote; otherwise whatever follows in a
   // packet would be read from the wrong place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   ASSERT_TRUE(sameBits(server->rigid, client->rigid));
   EXPECT_TRUE(client->getPosition().equals(server->rigid.position));

   // Throttle, steering back, brake and no input in turn. Twenty ticks of 0.05 have already
   // brought the steering to its limit of 0.6, and eight ticks of -0.1 take it through the centre
   // to -0.2.
   const Move moves[] = {driveMove(1), driveMove(1, false, false, -0.1f), driveMove(0, true), NullMove};
   for (const Move &move : moves)
   {
      tick(server, move, 8);
      tick(client, move, 8);
      ASSERT_TRUE(sameBits(server->rigid, client->rigid));
      for (S32 i = 0; i < 4; i++)
         ASSERT_EQ(std::memcmp(&server->getWheel(i).avel, &client->getWheel(i).avel, sizeof(F32)), 0) << i;
   }
}

TEST_F(WheeledVehicleTest, SteeringHeldAtItsLimitMovesBackAsSoonAsTheYawReversesAndTheNullMoveCentresIt)
{
   TestCar *object = car(Point3F(0, 0, 50));
   const F32 limit = 0.6f;
   for (S32 i = 0; i < 4; i++)
   {
      // Four times 0.25 would be 1, but the steering stops at 0.6. The part beyond the limit is
      // not stored: the next yaw of -0.1 gives 0.5 at once, not 0.9.
      const Move move = driveMove(0, false, false, 0.25f);
      object->updateMove(&move);
   }
   EXPECT_EQ(object->getSteering().x, limit);
   const Move back = driveMove(0, false, false, -0.1f);
   object->updateMove(&back);
   EXPECT_FLOAT_EQ(object->getSteering().x, limit - 0.1f);
   Move pitch = NullMove;
   pitch.pitch = -2;
   object->updateMove(&pitch);
   EXPECT_EQ(object->getSteering().y, -limit);
   object->updateMove(&NullMove);
   EXPECT_EQ(object->getSteering().x, 0.0f);
   EXPECT_EQ(object->getSteering().y, 0.0f);
}

TEST_F(WheeledVehicleTest, JetsStartAtExactlyTheMinimumEnergyAndStopWhenTheEnergyWouldRunOut)
{
   // minJetEnergy 5, jetEnergyDrain 1 a tick.
   TestCar *object = car(Point3F(0, 0, 50));
   const Move jet = driveMove(1, false, true);
   // Just under the minimum of 5, the jets stay off. At exactly 5 they start, and the same
   // updateMove() takes the drain of 1, which leaves 4.
   object->setEnergyLevel(4.99f);
   object->updateMove(&jet);
   EXPECT_FALSE(object->isJetting());
   object->setEnergyLevel(5);
   object->updateMove(&jet);
   EXPECT_TRUE(object->isJetting());
   EXPECT_FLOAT_EQ(object->getEnergyLevel(), 4);
   // Once jetting, the energy may fall below the minimum.
   object->setEnergyLevel(1.5f);
   object->updateMove(&jet);
   EXPECT_TRUE(object->isJetting());
   EXPECT_FLOAT_EQ(object->getEnergyLevel(), 0.5f);
   // The 0.5 left does not cover another drain of 1, so the jets stop and the energy ends at 0
   // instead of going negative.
   object->updateMove(&jet);
   EXPECT_FALSE(object->isJetting());
   EXPECT_EQ(object->getEnergyLevel(), 0.0f);
}

TEST_F(WheeledVehicleTest, ReceivedPositionFarAwayWarpsOverThreeTicksAndOneWithinTheTickIsInterpolated)
{
   struct Case
   {
      F32 offset;
      S32 warpTicks;
   };
   // Half a tick drawn; 10 units a second: 0.16 a tick on average with the
   // ghost at rest.
   const Case cases[] = {{5, 3}, {0.05f, 0}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.offset);
      TestCar *server = car(Point3F(c.offset, 0, 50));
      server->rigid.linearMomentum.set(200 * 10.0f, 0, 0);
      // The momentum was set directly, so the velocity has to be derived from it again before the
      // update is packed.
      server->rigid.updateVelocity();
      TestCar *ghost = car(Point3F(0, 0, 50), "CarSpring", true);
      ghost->warpRecord().dt = 0.5f;
      feed(server, ghost, 0xFFFFFFFF);
      EXPECT_EQ(ghost->getDelta().warpTicks, c.warpTicks);
      // The rigid state takes the received values at once, even when warp ticks are still to come.
      EXPECT_TRUE(sameBits(server->rigid, ghost->rigid));
      server->deleteObject();
      ghost->deleteObject();
   }
}

TEST_F(WheeledVehicleTest, ControllingClientGetsNoRigidStateInUpdatesAfterTheFirst)
{
   TestCar *object = car(Point3F(0, 0, 50));
   connection()->setControlObject(object);
   ASSERT_EQ(object->getControllingClient(), connection());
   TestCar *ghost = car(Point3F(3, 3, 3), "CarSpring", true);
   const RigidBody before = ghost->rigid;
   object->getWheel(0).avel = 9;
   // The ghost keeps its own position and spin, since the controlling client predicts them itself.
   feed(object, ghost, Vehicle::PositionMask);
   EXPECT_TRUE(sameBits(before, ghost->rigid));
   EXPECT_EQ(ghost->getWheel(0).avel, 0.0f);
   // The initial update carries it all.
   feed(object, ghost, 0xFFFFFFFF);
   EXPECT_TRUE(sameBits(object->rigid, ghost->rigid));
   EXPECT_EQ(ghost->getWheel(0).avel, 9.0f);
   connection()->setControlObject(nullptr);
}

TEST_F(WheeledVehicleTest, ChaseCameraPullsBackFromTheCameraNodeOrWithoutOneFromTheEye)
{
   TestCar *object = car(Point3F(0, 0, 50));
   // The camera goes back by the fraction times (6.2 - 0.2) = 6: from the node at y -1 to -7 in
   // full and to -4 at one half. Without the node it starts from the eye, 0.5 - 6 = -5.5. At
   // fraction 0 it is at the eye even when the node exists.
   data->cameraMinDist = 0.2f;
   data->cameraMaxDist = 6.2f;
   struct Case
   {
      const char *name;
      bool cameraNode;
      F32 fraction;
      Point3F expected;
   };
   // The car's "cam" node is at (0, -1, 1.5), its "eye" at (0, 0.5, 1).
   const Case cases[] = {
      {"full pull-back from the camera node", true, 1, Point3F(0, -7, 51.5f)},
      {"half pull-back", true, 0.5f, Point3F(0, -4, 51.5f)},
      {"no camera node: from the eye", false, 1, Point3F(0, -5.5f, 51)},
      {"fraction 0: the eye itself", true, 0, Point3F(0, 0.5f, 51)},
   };
   // The cases overwrite the node in the shared datablock, so the real index is kept here and put
   // back after the loop.
   const S32 cameraNode = data->cameraNode;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      data->cameraNode = c.cameraNode ? cameraNode : -1;
      F32 fraction = c.fraction;
      MatrixF camera;
      object->getCameraTransform(&fraction, &camera);
      const Point3F at = camera.getPosition();
      EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
      EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
      EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
      // The car is not rotated, so the camera must still look along +y.
      EXPECT_NEAR(camera.getColumn(1).y, 1, 1e-5f);
   }
   data->cameraNode = cameraNode;
}

TEST_F(WheeledVehicleTest, PassengersClientGetsTheEnergyFractionAndTheDriversDoesNot)
{
   TestCar *object = car(Point3F(0, 0, 50));
   // Any shape-based object rides; a second car does here.
   ShapeBase *passenger = car(Point3F(0, 0, 60));
   ASSERT_TRUE(object->mountObject(passenger, 0));
   object->setEnergyLevel(25);
   struct Case
   {
      const char *name;
      bool passengerControlled;
      F32 energy;
   };
   // maxEnergy 100: 0.25 of it, an 8-bit fraction.
   const Case cases[] = {{"passenger's client", true, 25}, {"driver's client", false, 0}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      connection()->setControlObject(c.passengerControlled ? static_cast<ShapeBase *>(passenger) : object);
      // Set in both cases, so the passenger names this connection as its client even while the car
      // is the control object.
      passenger->setControllingClient(connection());
      TestCar *ghost = car(Point3F(3, 3, 3), "CarSpring", true);
      // Starts at 0, so a reading of 0 afterwards means that no energy came with the update.
      ghost->setEnergyLevel(0);
      feed(object, ghost, Vehicle::EnergyMask);
      // An 8-bit fraction of 100 has steps of about 0.39, which the tolerance of 0.5 covers.
      EXPECT_NEAR(ghost->getEnergyLevel(), c.energy, 0.5f);
      ghost->deleteObject();
   }
   connection()->setControlObject(nullptr);
}
