// The AI wheeled vehicle on the demonstration's car: its script methods,
// the steering decision (a turn to the limit toward the side the
// destination lies on, then straight again once it lies ahead; never a
// number that is not one), the throttle as the share of the way that lies
// ahead in every heading, reaching and stuck callbacks, "disableMove", and
// the car driving itself to a destination on a floor.
#include "shapeBaseTestSupport.h"

#include "game/aiWheeledVehicle.h"
#include "game/shapeImage.h"
#include "math/mathRoutineTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   /// A server floor of static-shape type whose top, at z = 0, stops the
   /// wheels' rays.
   class Floor : public SceneObject
   {
   public:
      Floor()
      {
         mTypeMask = 0x2000;
         // The slab is 400 units on a side and one unit thick, with its top face on the same z = 0
         // plane that castRay tests.
         mObjBox = Box3F(-200, -200, -1, 200, 200, 0);
         // The identity transform makes object and world coordinates the same, so castRay can
         // compare z values directly with 0.
         SceneObject::setTransform(MatrixF());
      }
      bool onAdd() override
      {
         // The base class must accept the object before it enters the scene; if it refuses, the
         // floor never enters.
         if (!SceneObject::onAdd())
            return false;
         enterScene();
         return true;
      }
      void onRemove() override
      {
         // Undoes onAdd in reverse order, so the floor leaves the scene before the base class
         // finishes its removal.
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         // Only a ray that starts on or above the plane and ends strictly below it counts. This
         // also keeps the divisor below positive: a horizontal or rising ray is turned away here.
         // The box's x and y limits are not checked.
         if (!(start.z >= 0 && end.z < 0))
            return false;
         // The share of the ray travelled on reaching z = 0. From z = 1.2 down to z = -0.3 it is
         // 1.2 / 1.5 = 0.8; a ray starting on the plane gives 0.
         const F32 t = start.z / (start.z - end.z);
         hit->t = t;
         hit->point = start.plus(end.minus(start).times(t));
         hit->normal.set(0, 0, 1);
         hit->object = this;
         hit->material = 0;
         return true;
      }
   };

   class AICarTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         // The shape has to be in place before the script below declares a datablock that names
         // it.
         putGameShape("car");
         // The two AICar callbacks only count their calls in $Reached and $Stuck, which the tests
         // read back. Both are zeroed here so that each test counts from 0.
         eval("datablock WheeledVehicleData(AICar) { shapeFile = \"game/shapes/car.dts\"; mass = 200;"
              " integration = 4; maxWheelSpeed = 30; engineCrelix = 4000; engineBrake = 2400; brakeCrelix = 8000;"
              " maxSteeringAngle = 0.5; massCenter = \"0 0 -0.4\"; };"
              "datablock WheeledVehicleTire(AITire) { radius = 0.5; staticFriction = 1.5; kineticFriction = 1;"
              " lateralForce = 18000; lateralDamping = 4000; longitudinalForce = 18000;"
              " longitudinalDamping = 4000; };"
              "datablock WheeledVehicleSpring(AISpring) { length = 0.5; force = 2800; damping = 300;"
              " antiSwayForce = 3; };"
              "function AICar::onReachDestination(%db, %obj) { $Reached++; }"
              "function AICar::onMoveStuck(%db, %obj) { $Stuck++; }"
              "$Reached = 0; $Stuck = 0;");
      }

      /// A registered AI car at the position, turned by heading radians
      /// about z, on its tires and springs.
      static AIWheeledVehicle *car(const Point3F &position, F32 heading = 0)
      {
         WheeledVehicleData *data = nullptr;
         EXPECT_TRUE(Sim::findObject("AICar", data));
         AIWheeledVehicle *object = new AIWheeledVehicle;
         object->setDataBlock(data);
         MatrixF placed;
         mathEulerPointToMatrix(Point3F(0, 0, heading), position, placed);
         // The car is placed before it is registered, and its tires and springs are fitted after
         // registration, wheel by wheel.
         object->setTransform(placed);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         for (S32 i = 0; i < object->getWheelCount(); i++)
         {
            EXPECT_TRUE(object->setWheelTire(i, "AITire"));
            EXPECT_TRUE(object->setWheelSpring(i, "AISpring"));
         }
         return object;
      }

      /// The car's move, applied as its tick would apply it.
      static Move steer(AIWheeledVehicle *object)
      {
         // The yaw is a change to the steering, not an angle to hold: updateMove adds it to what
         // the wheels already have. The next decision therefore starts from the steering this one
         // left behind.
         Move move;
         object->getAIMove(&move);
         object->updateMove(&move);
         return move;
      }

      static std::string call(AIWheeledVehicle *object, const std::string &method)
      {
         // The car has no name, so the script addresses it by its id. The result passes through
         // the global $r, which each call overwrites.
         Con::evaluateText(("$r = " + std::string(object->getIdText()) + "." + method + ";").c_str(), false, nullptr);
         return Con::getVariableString("r");
      }
   };
}

TEST_F(AICarTest, ScriptMethodsClampAndReadBackTheirValues)
{
   AIWheeledVehicle *object = car(Point3F(0, 0, 10));
   const struct
   {
      const char *call;
      // One car goes through all the rows, so each row lists both values as they stand after its
      // call. Speed is held to 0..1 (2 becomes 1, -1 becomes 0), while tolerance has a floor of
      // 0.1 (0.05 becomes 0.1) and 3 passes unchanged.
      F32 speed, tolerance;
   } cases[] = {{"setMoveSpeed(2)", 1, 0.25f},   {"setMoveSpeed(-1)", 0, 0.25f},   {"setMoveSpeed(0.4)", 0.4f, 0.25f},
                {"setMoveTolerance(0.05)", 0.4f, 0.1f}, {"setMoveTolerance(3)", 0.4f, 3}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.call);
      call(object, c.call);
      EXPECT_FLOAT_EQ(object->getMoveSpeed(), c.speed);
      EXPECT_FLOAT_EQ(object->getMoveTolerance(), c.tolerance);
   }
   // Setting speed or tolerance does not set the car going; only a destination does.
   EXPECT_EQ(object->getMoveState(), AIWheeledVehicle::Stopped);
   call(object, "setMoveDestination(\"10 20\")");
   // The script gave two numbers, so z reads back as 0.
   EXPECT_EQ(call(object, "getMoveDestination()"), "10.000000 20.000000 0.000000");
   EXPECT_EQ(object->getMoveState(), AIWheeledVehicle::Moving);
   call(object, "stop()");
   EXPECT_EQ(object->getMoveState(), AIWheeledVehicle::Stopped);
}

TEST_F(AICarTest, TurnsToTheLimitTowardTheDestinationsSideThenStraightensOnceItLiesAhead)
{
   // Facing +y; maxSteeringAngle 0.5.
   const struct
   {
      Point3F destination;
      F32 steering;
   } cases[] = {{Point3F(50, 0, 10), 0.5f}, {Point3F(-50, 0, 10), -0.5f}, {Point3F(30, 30, 10), 0.5f},
                {Point3F(-30, -40, 10), -0.5f}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.steering);
      // A new car for each row starts with straight wheels, so the expected steering is the whole
      // turn.
      AIWheeledVehicle *object = car(Point3F(0, 0, 10));
      object->setMoveDestination(c.destination, true);
      steer(object);
      EXPECT_FLOAT_EQ(object->getSteering().x, c.steering);
      EXPECT_NE(object->getSteerState(), AIWheeledVehicle::KeepSteering);
      // Held there while the destination stays to that side.
      EXPECT_FLOAT_EQ(steer(object).yaw, 0.0f);
      EXPECT_FLOAT_EQ(object->getSteering().x, c.steering);

      // Straight ahead: the first decision takes the wheels back, the next
      // ones leave them.
      object->setMoveDestination(Point3F(0, 40, 10), true);
      // The yaw undoes the held turn exactly: with the wheels at 0.5 it is -0.5, which leaves 0.
      EXPECT_FLOAT_EQ(steer(object).yaw, -c.steering);
      EXPECT_EQ(object->getSteerState(), AIWheeledVehicle::Straighten);
      EXPECT_EQ(object->getLastSteering(), 0.0f);
      EXPECT_EQ(object->getSteering().x, 0.0f);
      EXPECT_EQ(steer(object).yaw, 0.0f);
      EXPECT_EQ(object->getSteerState(), AIWheeledVehicle::KeepSteering);
      object->deleteObject();
   }
}

TEST_F(AICarTest, SteeringIsANumberForADestinationAtTheCentreOrFarAhead)
{
   // The heading of 0.7 keeps the car's axes off the world's, so rounding can show in the
   // direction sums.
   AIWheeledVehicle *object = car(Point3F(3, 4, 10), 0.7f);
   const Point3F centre = object->getWorldBox().getCenter();
   const Point3F forward = object->getTransform().getColumn(1);
   // The first two destinations have no horizontal distance from the centre, so there is no
   // direction to normalize. The others lie straight ahead or behind, where a cosine can round
   // just past 1 or -1 and its arc cosine would not be a number.
   const Point3F destinations[] = {centre, Point3F(centre.x, centre.y, 50), centre.plus(forward.times(1e5f)),
                                   centre.plus(forward.times(2.0f)), centre.plus(forward.times(-1e4f))};
   for (const Point3F &destination : destinations)
   {
      SCOPED_TRACE(destination.y);
      object->setMoveDestination(destination, true);
      const F32 yaw = object->getSteeringAngle();
      EXPECT_TRUE(std::isfinite(yaw));
      EXPECT_TRUE(std::isfinite(object->getLastSteering()));
   }
   object->setMoveDestination(centre, true);
   EXPECT_EQ(object->getSteeringAngle(), 0.0f) << "no way to turn";
}

TEST_F(AICarTest, ThrottleIsTheShareOfTheWayAheadInEveryHeading)
{
   // The headings mix the world's axes with slanting ones, so a throttle worked out from world x
   // or y instead of the car's own forward axis would fail on some of them.
   const F32 headings[] = {0, 1.2f, F32(M_PI / 2), 2.5f, F32(M_PI), -2.0f, F32(-M_PI / 2)};
   for (F32 heading : headings)
   {
      SCOPED_TRACE(heading);
      AIWheeledVehicle *object = car(Point3F(0, 0, 10), heading);
      const Point3F forward = object->getTransform().getColumn(1);
      for (F32 way : {20.0f, -20.0f})
      {
         // The destination is built from the car's forward axis, 20 units ahead or behind, so the
         // expected throttle is the same for every heading.
         object->setMoveDestination(Point3F(forward.x * way, forward.y * way, 10), false);
         Move move;
         object->getAIMove(&move);
         if (way > 0)
            EXPECT_GT(move.y, 0.99f) << "ahead: full throttle";
         else
            // The first move also turns the wheels to the limit (0.5), which
            // turns the way by as much.
            EXPECT_LT(move.y, -0.85f) << "behind: reverse";
      }
      object->deleteObject();
   }
}

TEST_F(AICarTest, FirstMoveFromRestIsNeverStuckAndReachingCallsBackOnce)
{
   AIWheeledVehicle *object = car(Point3F(0, 0, 10));
   object->setMoveDestination(Point3F(0, 30, 10), true);
   Move move;
   object->getAIMove(&move);
   EXPECT_EQ(Con::getVariableInt("Stuck"), 0) << "setting out from rest";
   // The car is never ticked in this test, so this second call finds it exactly where the first
   // one did.
   object->getAIMove(&move);
   EXPECT_EQ(Con::getVariableInt("Stuck"), 1) << "the car has not moved since";
   EXPECT_EQ(object->getMoveState(), AIWheeledVehicle::Stopped);

   // Within 0.25 on both axes: reached, once, and no way to go.
   object->setMoveDestination(Point3F(0.2f, -0.2f, 10), true);
   object->getAIMove(&move);
   EXPECT_EQ(Con::getVariableInt("Reached"), 1);
   EXPECT_EQ(move.x, 0.0f);
   EXPECT_EQ(move.y, 0.0f);
   // Reaching the destination also stops the car, so another call may raise neither counter.
   object->getAIMove(&move);
   EXPECT_EQ(Con::getVariableInt("Reached"), 1);
   EXPECT_EQ(Con::getVariableInt("Stuck"), 1);
}

TEST_F(AICarTest, DisableMoveHoldsTheBodyAtRestAndGivesNoTriggers)
{
   putGunShape();
   eval("datablock ShapeBaseImageData(AIGun) { shapeFile = \"game/shapes/gun.dts\"; };");
   ShapeBaseImageData *gun = nullptr;
   ASSERT_TRUE(Sim::findObject("AIGun", gun));
   AIWheeledVehicle *object = car(Point3F(0, 0, 10));
   ASSERT_TRUE(object->mountImage(gun, 0, true, TaggedStringHandle()));
   object->setImageTriggerState(0, true);
   object->setMoveDestination(Point3F(0, 30, 10), true);
   Move move;
   object->getAIMove(&move);
   EXPECT_TRUE(move.trigger[0]) << "the image's trigger, copied";

   // A momentum of 400 on a mass of 200 is a speed of 2 along y. updateVelocity carries it into
   // the velocity; without it the check for zero speed at the end would prove nothing.
   object->rigid.linearMomentum.set(0, 400, 0);
   object->rigid.updateVelocity();
   Con::evaluateText((std::string(object->getIdText()) + ".disableMove = true;").c_str(), false, nullptr);
   // The same move is passed in again with its trigger still set from the first call, so the
   // checks show that getAIMove clears it rather than leaving it alone.
   object->getAIMove(&move);
   EXPECT_FALSE(move.trigger[0]);
   EXPECT_EQ(move.y, 0.0f);
   EXPECT_TRUE(object->rigid.atRest);
   EXPECT_EQ(object->rigid.linearVelocity.length(), 0.0f);
}

TEST_F(AICarTest, DrivesItselfToADestinationOnTheFloorWhateverMoveItIsGiven)
{
   Floor *floor = new Floor;
   ASSERT_TRUE(floor->registerObject());
   Sim::getRootGroup()->addObject(floor);
   // The car starts a little above the floor and settles on its springs as it is ticked.
   AIWheeledVehicle *object = car(Point3F(0, 0, 1.2f));
   object->setMoveTolerance(1.5f);
   // The way leads 25 to the right and 30 ahead, about 0.69 radians off the car's heading. That is
   // more than the 0.5 steering limit, so the car has to turn as it drives.
   object->setMoveDestination(Point3F(25, 30, 0), true);
   // A full reverse command is handed to every tick; if processTick obeyed it, the car would back
   // away from its destination.
   Move reverse = NullMove;
   reverse.y = -1;
   S32 ticks = 0;
   // The loop ends at the first reached callback. The limit of 900 ticks makes a car that never
   // arrives fail the check below, which prints where it ended up, instead of running forever.
   for (; ticks < 900 && Con::getVariableInt("Reached") == 0; ticks++)
      object->processTick(&reverse);
   ASSERT_EQ(Con::getVariableInt("Reached"), 1) << object->getPosition().x << " " << object->getPosition().y;
   EXPECT_EQ(Con::getVariableInt("Stuck"), 0);
   // Reached within the tolerance, then on for the rest of that tick.
   EXPECT_NEAR(object->getPosition().x, 25, 3);
   EXPECT_NEAR(object->getPosition().y, 30, 3);
   // The z part of the car's up axis is the cosine of its tilt, so 0.8 allows a lean of about 37
   // degrees and rules out a car on its side or roof.
   EXPECT_GT(object->getTransform().getColumn(2).z, 0.8f) << "on its wheels";
}
