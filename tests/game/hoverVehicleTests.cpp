// The hover vehicle on the demonstration's bike: the stabilisers' length,
// springs and damping cap, floating over deep water, falling without ground,
// the righting towards the ground's normal, thrust and steering, the jets
// only a shape with "activateBack" shows, and the thrust direction in the
// ghost update.
#include "groundBlock.h"
#include "placementGround.h"
#include "shapeBaseTestSupport.h"

#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/vehicles/hoverVehicle.h"
#include "ts/tsThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
   // Opens up the protected flag word so a test can make the bike a client ghost. The flag has to
   // be set before registration, which is why bike() calls this first.
   class TestBike : public HoverVehicle
   {
   public:
      void makeGhost() { mNetFlags |= IsGhost; }
   };

   // A horizontal axis, about (0.894, 0.447, 0). Turning about it by an angle a leaves the up axis
   // with z = cos a, whichever way the bike leans.
   Point3F normalisedAxis()
   {
      Point3F axis(1, 0.5f, 0);
      axis.normalizeIfNonZero();
      return axis;
   }

   // Starts from NullMove so that everything but the two thrust axes and the jet trigger stays
   // neutral.
   Move thrustMove(F32 y, F32 x = 0, bool jet = false)
   {
      Move move = NullMove;
      move.y = y;
      move.x = x;
      move.trigger[3] = jet;
      return move;
   }

   class HoverVehicleTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         // Both shapes must be in place before the datablocks below name them as shapeFile.
         putGameShape("hoverbike");
         putGameShape("car");
         // maxThrustSpeed = (100 + 50) / 1 = 150.
         const std::string fields =
            "mass = 10; integration = 4; drag = 0; dragForce = 1; vertFactor = 0; mainThrustForce = 100;"
            "reverseThrustForce = 60; strafeThrustForce = 50; stabLenMin = 1; stabLenMax = 2;"
            "stabSpringConstant = 400; stabDampingConstant = 40; floatingGravMag = 2; floatingThrustFactor = 0.5;"
            "turboFactor = 3; maxEnergy = 100; minJetEnergy = 1; jetEnergyDrain = 0;";
         // Declared in order of use: the particle, the emitter that names it, then the vehicles
         // that name the emitter. Bike and BoxyBike share every field and differ in shape alone,
         // so a difference in their behaviour comes from the shape.
         eval("datablock ParticleData(JetSpark) { lifetimeMS = 200; };"
              "datablock ParticleEmitterData(JetFlame) { particles = \"JetSpark\"; ejectionPeriodMS = 10; };"
              "datablock HoverVehicleData(Bike) { shapeFile = \"game/shapes/hoverbike.dts\"; " + fields +
              " forwardJetEmitter = JetFlame; };"
              "datablock HoverVehicleData(BoxyBike) { shapeFile = \"game/shapes/car.dts\"; " + fields +
              " forwardJetEmitter = JetFlame; };");
         ASSERT_TRUE(Sim::findObject("Bike", data));
      }

      // Makes a bike from the given block, or from Bike when none is passed. Ghost flag, datablock
      // and transform are all set before registerObject, so the object is complete when it is
      // added; afterwards it sits in the root group.
      TestBike *bike(const Point3F &position, bool ghost = false, HoverVehicleData *block = nullptr)
      {
         TestBike *object = new TestBike;
         if (ghost)
            object->makeGhost();
         object->setDataBlock(block ? block : data);
         MatrixF placed;
         placed.setPosition(position);
         object->setTransform(placed);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      // Writes the momentum and lets the body derive its velocity from it, so the two agree. With
      // mass 10 a velocity of (0, 75, 0) is stored as a momentum of 750 along y.
      static void setVelocity(Vehicle *object, const Point3F &velocity)
      {
         object->rigid.linearMomentum = velocity.times(object->rigid.mass);
         object->rigid.updateVelocity();
      }

      // Repeats one and the same move for each tick. Frame time is not advanced here; a test that
      // needs it calls advanceTime itself.
      static void tick(Vehicle *vehicle, const Move &move, S32 ticks = 1)
      {
         for (S32 i = 0; i < ticks; i++)
            vehicle->processTick(&move);
      }

      // The Bike datablock, looked up afresh in SetUp and used by bike() as its default.
      HoverVehicleData *data = nullptr;
   };
}

TEST_F(HoverVehicleTest, StabilisersLengthenLinearlyWithSpeedUpToTheTopThrustSpeed)
{
   TestBike *object = bike(Point3F(0, 0, 100));
   // The length is 1 + (2 - 1) x speed / 150: a speed of 75 gives 1.5 and 150 gives 2. At 400 it
   // is held at stabLenMax.
   const F32 speeds[] = {0, 75, 150, 400};
   const F32 lengths[] = {1, 1.5f, 2, 2};
   for (S32 i = 0; i < 4; i++)
   {
      setVelocity(object, Point3F(0, speeds[i], 0));
      EXPECT_FLOAT_EQ(object->getStabiliserLength(), lengths[i]) << speeds[i];
   }
}

TEST_F(HoverVehicleTest, WithNoRayHitItFallsHarderWithAQuarterOfItsDragAndPartOfItsThrust)
{
   TestBike *object = bike(Point3F(0, 0, 100));
   setVelocity(object, Point3F(8, 4, -3));
   const Move move = thrustMove(1, 0.5f);
   // The order matters: updateMove turns the move into thrust, and updateForces then adds that
   // thrust to the body's force.
   object->updateMove(&move);
   object->updateForces(0.008f);
   EXPECT_TRUE(object->isFloating());
   const Point3F &force = object->rigid.force;
   // Gravity x floatingGravMag; drag x 0.25 horizontally (vertFactor 0);
   // thrust (50 x 0.5, 100, 0) x floatingThrustFactor.
   EXPECT_FLOAT_EQ(force.x, -1 * 8 * 0.25f + 25 * 0.5f);
   // In numbers the force is x = -2 + 12.5 = 10.5, y = -1 + 50 = 49 and z = -400.
   EXPECT_FLOAT_EQ(force.y, -1 * 4 * 0.25f + 100 * 0.5f);
   EXPECT_FLOAT_EQ(force.z, 10 * -20.0f * 2);
   // The thrust level is the sum before floatingThrustFactor, 100 + 25 = 125, although only half
   // of it acts on the floating bike.
   EXPECT_FLOAT_EQ(object->getThrustLevel(), 100 + 50 * 0.5f);
   EXPECT_FALSE(object->rigid.atRest);
}

TEST_F(HoverVehicleTest, SpringPushesByCompressionAndItsDampingSpeedIsCappedAt0_7)
{
   // Stabiliser points at the box's ends, half a unit above the ground:
   // t = 0.5 / 2L, compression (1 - 2t) L = L - 0.5 (L grows a little
   // with the speed).
   GroundBlock::floor(0, false, 0x4);
   TestBike *object = bike(Point3F(0, 0, 0.5f));
   struct Case
   {
      F32 upSpeed;
      F32 damping;
   };
   // Only the rising speed is capped: rising at 5 is damped by the same -28 as rising at 0.7,
   // while sinking at 2 gets the full +80.
   const Case cases[] = {{-2, -40 * -2.0f}, {0.3f, -40 * 0.3f}, {0.7f, -40 * 0.7f}, {5, -40 * 0.7f}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.upSpeed);
      setVelocity(object, Point3F(0, 0, c.upSpeed));
      object->updateMove(&NullMove);
      object->updateForces(0.008f);
      EXPECT_FALSE(object->isFloating());
      // Read back in each case because the speed set above changes the length: at speed 2 it is 1
      // + 2 / 150, or about 1.013.
      const F32 compression = object->getStabiliserLength() - 0.5f;
      EXPECT_NEAR(object->getStabiliser(0).compression, compression, 1e-5f);
      EXPECT_NEAR(object->getStabiliser(1).compression, compression, 1e-5f);
      EXPECT_EQ(object->getStabiliser(0).strength, 1.0f);
      // Two equal springs less the plain weight of 200; with ground contact floatingGravMag does
      // not apply. For a rise of 0.7 the compression is about 0.5047, so the force is 2 x (201.87
      // - 28) - 200, about 147.7.
      EXPECT_NEAR(object->rigid.force.z, 2 * (400 * compression + c.damping) + 10 * -20.0f, 1e-3f);
   }
}

TEST_F(HoverVehicleTest, FloatsOnDeepWaterWithBothStabilisersFullyCompressed)
{
   // The block reaches 40 up from z -40, which puts the surface at 0 and the bike 0.2 below it.
   eval("new WaterBlock(Lake) { position = \"-50 -50 -40\"; scale = \"100 100 40\"; };");
   TestBike *object = bike(Point3F(0, 0, -0.2f));
   object->updateMove(&NullMove);
   object->updateForces(0.008f);
   // Compared exactly, since full compression is the stabiliser's length itself and not a value
   // worked out from a ray.
   EXPECT_EQ(object->getStabiliser(0).compression, object->getStabiliserLength());
   EXPECT_EQ(object->getStabiliser(1).compression, object->getStabiliserLength());
   EXPECT_FALSE(object->isFloating());

   // Dropped onto the lake it rides on the surface.
   TestBike *dropped = bike(Point3F(10, 0, 3));
   tick(dropped, NullMove, 200);
   // The bounds lie on both sides of the surface at 0, and the small vertical speed shows that the
   // bike has settled there and is not just passing through.
   EXPECT_GT(dropped->rigid.position.z, -1.5f);
   EXPECT_LT(dropped->rigid.position.z, 1.0f);
   EXPECT_LT(std::fabs(dropped->rigid.linearVelocity.z), 1.0f);
}

TEST_F(HoverVehicleTest, HoversOverGroundAndThrustsForwardSidewaysAndWithTurbo)
{
   GroundBlock::floor(0, false, 0x4);
   // Springs of 400 hold the 200 of weight at a compression of 0.25: the
   // points 0.75 above the ground, the body clear of it. (Dropped from
   // higher, the body strikes the ground, and a tilt too small for the
   // righting to correct makes it drift.)
   TestBike *object = bike(Point3F(0, 0, 0.9f));
   tick(object, NullMove, 150);
   const F32 hover = object->rigid.position.z;
   EXPECT_NEAR(hover, 0.75f, 0.02f) << "the springs hold it off the ground";
   EXPECT_NEAR(object->rigid.position.x, 0, 0.01f) << object->rigid.linearVelocity.x;
   tick(object, thrustMove(1), 30);
   EXPECT_GT(object->rigid.position.y, 1.0f);
   EXPECT_NEAR(object->rigid.position.x, 0, 0.01f);
   EXPECT_EQ(object->getThrustDirection(), HoverVehicle::ThrustForward);

   // Placed 20 to either side of the first bike, so the three cannot touch while they share the
   // floor.
   TestBike *plain = bike(Point3F(20, 0, 0.9f));
   TestBike *turbo = bike(Point3F(-20, 0, 0.9f));
   // Both settle for the same number of ticks, so the speeds compared below start from the same
   // state.
   tick(plain, NullMove, 150);
   tick(turbo, NullMove, 150);
   // Jetting needs at least minJetEnergy, and with a jetEnergyDrain of 0 the full charge lasts
   // through the run.
   turbo->setEnergyLevel(100);
   tick(plain, thrustMove(1), 20);
   tick(turbo, thrustMove(1, 0, true), 20);
   EXPECT_TRUE(turbo->isJetting());
   // turboFactor is 3, but drag grows with speed and eats into the gain, so the bound is twice the
   // plain bike's speed and not three times.
   EXPECT_GT(turbo->rigid.linearVelocity.y, 2 * plain->rigid.linearVelocity.y);
   tick(plain, thrustMove(0, 1), 20);
   EXPECT_GT(plain->rigid.linearVelocity.x, 0.5f);
   // The direction follows the move's forward axis, not the motion: the bike still has speed from
   // the earlier thrust, yet a purely sideways move reads as none.
   EXPECT_EQ(plain->getThrustDirection(), HoverVehicle::ThrustNone);
}

TEST_F(HoverVehicleTest, RightingTurnsTheUpAxisTowardsTheBlendOfTheTwoGroundNormals)
{
   // The front stabiliser over ground sloped 20 degrees about y, the back
   // over level ground, both a quarter of the ray down: equal strengths,
   // so the target leans 10 degrees and k = 30 x (1 + 1) / 2.
   PlacementGround front(false, 0x4, 0, 20, -10, 0.5f, 10, 10);
   // The front piece begins at y 0.5 and this one ends at -0.5, so each stabiliser's ray meets its
   // own piece only.
   PlacementGround back(false, 0x4, 0, 0, -10, -10, 10, -0.5f);
   TestBike *object = bike(Point3F(0, 0, 0.5f));
   object->updateMove(&NullMove);
   object->updateForces(0.008f);
   // Without a hit on both sides there would be no two normals to blend, and the moment below
   // would mean nothing.
   ASSERT_TRUE(object->getStabiliser(0).contact);
   ASSERT_TRUE(object->getStabiliser(1).contact);
   const Point3F &moment = object->rigid.turningMoment;
   const F32 k = 30;
   // The moment is the cross product of the up axis and the target, times k. For (0, 0, 1) and
   // (sin 10, 0, cos 10) that is sin 10 x 30 along y, about 5.21.
   EXPECT_NEAR(moment.y, std::sin(10 * 3.14159265f / 180) * k, 1e-4f);
   EXPECT_NEAR(moment.x, 0, 1e-5f);
   EXPECT_NEAR(moment.z, 0, 1e-5f);
}

TEST_F(HoverVehicleTest, TiltedWithNothingBelowItRightsItselfTowardsWorldUp)
{
   TestBike *object = bike(Point3F(0, 0, 5000));
   MatrixF tilted;
   AngAxisF(normalisedAxis(), 0.5f).toMatrix(tilted);
   tilted.setPosition(Point3F(0, 0, 5000));
   object->setTransform(tilted);
   // The z of the up axis is the cosine of the tilt: 0.5 radians gives about 0.878. The 0.99 asked
   // for afterwards means a lean of less than about 8 degrees.
   const F32 before = object->getTransform().getColumn(2).z;
   tick(object, NullMove, 200);
   const F32 after = object->getTransform().getColumn(2).z;
   EXPECT_LT(before, 0.9f);
   EXPECT_GT(after, 0.99f) << "from " << before;
}

TEST_F(HoverVehicleTest, JetsShowOnlyOnAShapeWithTheActivateSequenceAndTheFlapHoldsAfterIt)
{
   HoverVehicleData *boxy = nullptr;
   ASSERT_TRUE(Sim::findObject("BoxyBike", boxy));
   // Both are ghosts and get the same move and energy, so the activate sequence is what decides
   // whether emitters appear.
   TestBike *shaped = bike(Point3F(0, 0, 100), true);
   TestBike *plain = bike(Point3F(10, 0, 100), true, boxy);
   ASSERT_NE(shaped->getActivateThread(), nullptr);
   EXPECT_EQ(plain->getActivateThread(), nullptr);
   for (TestBike *object : {shaped, plain})
   {
      object->setEnergyLevel(100);
      const Move move = thrustMove(1, 0, true);
      object->updateMove(&move);
      object->advanceTime(0.1f);
   }
   EXPECT_NE(shaped->getJetEmitter(0), nullptr);
   EXPECT_NE(shaped->getJetEmitter(1), nullptr);
   EXPECT_EQ(shaped->getJetEmitter(2), nullptr) << "the backward group is idle";
   for (S32 i = 0; i < 6; i++)
      EXPECT_EQ(plain->getJetEmitter(i), nullptr) << i;

   // activateBack lasts 0.25 s: after it "maintainBack" holds the pose.
   EXPECT_FALSE(shaped->isMaintaining());
   // The loop above already ran 0.1 s of the sequence; these two steps bring it to 0.3 s, past its
   // end at 0.25.
   shaped->advanceTime(0.1f);
   shaped->advanceTime(0.1f);
   EXPECT_TRUE(shaped->isMaintaining());
   // Jets off: the forward emitters are let go.
   shaped->updateMove(&NullMove);
   shaped->advanceTime(0.05f);
   EXPECT_FALSE(shaped->isMaintaining());
   EXPECT_EQ(shaped->getJetEmitter(0), nullptr);
   // A position below 1 shows that the activate thread has left its end pose once the jets
   // stopped.
   EXPECT_LT(shaped->getActivateThread()->getPos(), 1.0f);
}

TEST_F(HoverVehicleTest, GhostUpdateCarriesTheThrustDirectionAndReadsAnUnknownOneAsNone)
{
   TestBike *object = bike(Point3F(0, 0, 100));
   const Move back = thrustMove(-1);
   object->updateMove(&back);
   ASSERT_EQ(object->getThrustDirection(), HoverVehicle::ThrustBackward);
   TestBike *ghost = bike(Point3F(5, 5, 5), true);
   feed(object, ghost, 0xFFFFFFFF);
   EXPECT_EQ(ghost->getThrustDirection(), HoverVehicle::ThrustBackward);

   // Packed a second time by hand so that the bits can be altered before the ghost reads them.
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection(), 0xFFFFFFFF, &out);
   // The last three bits written are the direction: make them 7.
   const S32 end = out.getBitPosition();
   // Bits fill each byte from its lowest one: bit 13 is bit 5 of byte 1. Setting all three gives 7
   // whatever was written. This relies on the direction being the last field packed; a field added
   // after it would be changed instead.
   for (S32 bit = end - 3; bit < end; bit++)
      buffer[bit >> 3] |= U8(1 << (bit & 7));
   BitStream in(buffer, sizeof(buffer));
   // Clears any earlier error, so the check below speaks for this read alone.
   connection()->setPacketError("%s", "");
   ghost->unpackUpdate(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // The ghost held ThrustBackward from the first update, so None shows that the unknown value
   // replaced it.
   EXPECT_EQ(ghost->getThrustDirection(), HoverVehicle::ThrustNone);
}
