// The datablocks of the hover vehicle, the flying vehicle and the rigid
// shape: what the server sends arrives bit for bit, references resolve on
// the client, preload corrects what would break the simulation with its
// message (once), finds the jet and contrail nodes in the shape, and a rigid
// shape without mass or with too many integration steps is refused or put
// in range.
#include "shapeBaseTestSupport.h"

#include "audio/audioDataBlock.h"
#include "game/fx/particleEmitterData.h"
#include "game/rigidShapeData.h"
#include "game/vehicles/flyingVehicleData.h"
#include "game/vehicles/hoverVehicleData.h"
#include "ts/tsShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
   // Shared tools for the three kinds of datablock: lookup by name, a pack and unpack cycle, float
   // tables walked by member pointer, and a sound and an emitter to refer to.
   class VehicleKindDataTest : public ShapeBaseTestBase
   {
   protected:
      // Gives null when no such object is registered, which is how the tests notice a datablock
      // that was refused.
      template <class T> static T *find(const char *name)
      {
         T *object = nullptr;
         Sim::findObject(name, object);
         return object;
      }

      /// Packs from into to; true when the reader read exactly what was
      /// written.
      template <class T> static bool roundTrip(T &from, T &to)
      {
         U8 buffer[2048] = {};
         BitStream out(buffer, sizeof(buffer));
         from.packData(&out);
         // The position after packing is the number of bits written. The reader must stop at the
         // same one, so a field that is packed but not unpacked, or read with another width, fails
         // the round trip.
         const S32 bits = out.getBitPosition();
         BitStream in(buffer, sizeof(buffer));
         to.unpackData(&in);
         return in.isValid() && in.getBitPosition() == bits;
      }

      /// Every listed float of a and b as raw bits.
      template <class T, size_t N> static void expectSameFloats(const T &a, const T &b, F32 T::*const (&fields)[N])
      {
         // Compares bytes and not values: == would take 0 and -0 for equal and would never match a
         // NaN with itself.
         for (size_t i = 0; i < N; i++)
            EXPECT_EQ(std::memcmp(&(a.*fields[i]), &(b.*fields[i]), sizeof(F32)), 0) << "field " << i;
      }

      /// Gives every listed float a value of its own, none a default.
      template <class T, size_t N> static void fillFloats(T &data, F32 T::*const (&fields)[N])
      {
         // Field 0 gets about 0.37, field 1 about 0.49 and so on upwards, so two fields swapped
         // between packing and unpacking show up as a mismatch.
         for (size_t i = 0; i < N; i++)
            data.*fields[i] = 0.1234567f * F32(i + 3);
      }

      // Counts whole lines equal to text, so a test can tell a message printed once from one
      // printed twice.
      static size_t count(const PrintCapture &capture, const std::string &text)
      {
         size_t n = 0;
         for (const PrintCapture::Line &line : capture.lines)
            n += line.text == text;
         return n;
      }

      // Creates the objects that the sent datablocks refer to. A test must call it before it uses
      // hum or puff, which are null until then.
      void makeReferences()
      {
         // The particle comes before the emitter that names it.
         eval("datablock AudioProfile(Hum) { filename = \"hum.wav\"; };"
              "datablock ParticleData(Speck) { lifetimeMS = 100; };"
              "datablock ParticleEmitterData(Puff) { particles = \"Speck\"; };");
         hum = find<AudioProfile>("Hum");
         puff = find<ParticleEmitterData>("Puff");
         ASSERT_NE(hum, nullptr);
         ASSERT_NE(puff, nullptr);
      }

      AudioProfile *hum = nullptr;
      ParticleEmitterData *puff = nullptr;
   };

   // The order decides the values fillFloats hands out, 0.1234567 * (index + 3). vertFactor at
   // index 1 gets 0.49 and floatingThrustFactor at index 2 gets 0.62, both within [0, 1]. From
   // index 6 on the value is above 1, and preload would correct a factor placed there.
   F32 HoverVehicleData::*const HoverFloats[] = {
      &HoverVehicleData::dragForce,          &HoverVehicleData::vertFactor,
      &HoverVehicleData::floatingThrustFactor, &HoverVehicleData::mainThrustForce,
      &HoverVehicleData::reverseThrustForce, &HoverVehicleData::strafeThrustForce,
      &HoverVehicleData::turboFactor,        &HoverVehicleData::stabLenMin,
      &HoverVehicleData::stabLenMax,         &HoverVehicleData::stabSpringConstant,
      &HoverVehicleData::stabDampingConstant, &HoverVehicleData::gyroDrag,
      &HoverVehicleData::normalForce,        &HoverVehicleData::restorativeForce,
      &HoverVehicleData::steeringForce,      &HoverVehicleData::rollForce,
      &HoverVehicleData::pitchForce,         &HoverVehicleData::triggerTrailHeight,
      &HoverVehicleData::dustTrailFreqMod,   &HoverVehicleData::floatingGravMag,
      &HoverVehicleData::brakingForce,       &HoverVehicleData::brakingActivationSpeed,
   };
   // maxSteeringAngle is left out because its test checks it against the default instead.
   F32 FlyingVehicleData::*const FlyingFloats[] = {
      &FlyingVehicleData::maneuveringForce,  &FlyingVehicleData::horizontalSurfaceForce,
      &FlyingVehicleData::verticalSurfaceForce, &FlyingVehicleData::autoInputDamping,
      &FlyingVehicleData::steeringForce,     &FlyingVehicleData::steeringRollForce,
      &FlyingVehicleData::rollForce,         &FlyingVehicleData::autoAngularForce,
      &FlyingVehicleData::rotationalDrag,    &FlyingVehicleData::autoLinearForce,
      &FlyingVehicleData::maxAutoSpeed,      &FlyingVehicleData::hoverHeight,
      &FlyingVehicleData::createHoverHeight, &FlyingVehicleData::minTrailSpeed,
      &FlyingVehicleData::vertThrustMultiple,
   };
   // vertFactor stands at index 22 and so is filled with about 3.09, outside the [0, 1] that
   // preload enforces. The floats therefore have to be compared before preload runs.
   F32 RigidShapeData::*const RigidFloats[] = {
      &RigidShapeData::bodyRestitution,   &RigidShapeData::bodyFriction,     &RigidShapeData::minImpactSpeed,
      &RigidShapeData::softImpactSpeed,   &RigidShapeData::hardImpactSpeed,  &RigidShapeData::minRollSpeed,
      &RigidShapeData::maxDrag,           &RigidShapeData::minDrag,          &RigidShapeData::collisionTol,
      &RigidShapeData::contactTol,        &RigidShapeData::cameraLag,        &RigidShapeData::cameraDecay,
      &RigidShapeData::cameraOffset,      &RigidShapeData::triggerDustHeight, &RigidShapeData::dustHeight,
      &RigidShapeData::exitSplashSoundVelocity, &RigidShapeData::softSplashSoundVelocity,
      &RigidShapeData::mediumSplashSoundVelocity, &RigidShapeData::hardSplashSoundVelocity,
      &RigidShapeData::splashFreqMod,     &RigidShapeData::splashVelEpsilon, &RigidShapeData::dragForce,
      &RigidShapeData::vertFactor,        &RigidShapeData::normalForce,      &RigidShapeData::restorativeForce,
      &RigidShapeData::rollForce,         &RigidShapeData::pitchForce,       &RigidShapeData::triggerTrailHeight,
      &RigidShapeData::dustTrailFreqMod,
   };
}

TEST_F(VehicleKindDataTest, HoverDataArrivesBitForBitAndResolvesOnTheClient)
{
   makeReferences();
   HoverVehicleData sent;
   fillFloats(sent, HoverFloats);
   // A third has no exact float, so a shortened encoding of the offset would be likely to show.
   sent.dustTrailOffset.set(0.5f, -0.25f, 1.0f / 3);
   sent.sound[HoverVehicleData::FloatSound] = hum;
   sent.jetEmitter[HoverVehicleData::ForwardJets] = puff;
   sent.dustTrailEmitter = puff;
   HoverVehicleData received;
   ASSERT_TRUE(roundTrip(sent, received));
   expectSameFloats(sent, received, HoverFloats);
   EXPECT_TRUE(received.dustTrailOffset.equals(sent.dustTrailOffset));
   // Unpacking leaves only the id; the pointer stays null until preload looks the object up.
   EXPECT_EQ(received.sound[HoverVehicleData::FloatSound], nullptr);
   EXPECT_EQ(received.soundId[HoverVehicleData::FloatSound], S32(hum->getId()));

   char error[256] = "";
   // The first argument is false for the client side, where preload turns the received ids into
   // pointers.
   ASSERT_TRUE(received.preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(received.sound[HoverVehicleData::FloatSound], hum);
   // A slot that was sent empty must stay null and not resolve to some object.
   EXPECT_EQ(received.sound[HoverVehicleData::JetSound], nullptr);
   EXPECT_EQ(received.jetEmitter[HoverVehicleData::ForwardJets], puff);
   EXPECT_EQ(received.jetEmitter[HoverVehicleData::BackwardJets], nullptr);
   EXPECT_EQ(received.dustTrailEmitter, puff);
}

TEST_F(VehicleKindDataTest, HoverPreloadCorrectsItsRangesWithOneWarningEach)
{
   struct Case
   {
      const char *fields;
      // Null means that the datablock must load without printing a line.
      const char *warning;
      F32 dragForce, vertFactor, floatingThrustFactor, maxThrustSpeed;
   };
   // Both thrusts add up to 300, and the top thrust speed is that sum over the drag: 300 / 2 =
   // 150. For a drag of 0 or -3 it is 300 / 0.01 = 30000, which shows that the drag is corrected
   // before the division. Where a row does not set them, 0.25 and 0.15 are the defaults of
   // vertFactor and floatingThrustFactor.
   const Case cases[] = {
      {"dragForce = 0;", "HoverVehicleData::preload: dragForce must be at least 0.01", 0.01f, 0.25f, 0.15f,
       300 / 0.01f},
      {"dragForce = -3;", "HoverVehicleData::preload: dragForce must be at least 0.01", 0.01f, 0.25f, 0.15f,
       300 / 0.01f},
      {"dragForce = 2; vertFactor = 1.5;", "HoverVehicleData::preload: vert factor must be [0, 1]", 2, 1, 0.15f,
       150},
      {"dragForce = 2; vertFactor = -0.5;", "HoverVehicleData::preload: vert factor must be [0, 1]", 2, 0, 0.15f,
       150},
      {"dragForce = 2; floatingThrustFactor = 4;", "HoverVehicleData::preload: floatingThrustFactor must be [0, 1]",
       2, 0.25f, 1, 150},
      {"dragForce = 2; vertFactor = 1; floatingThrustFactor = 0;", nullptr, 2, 1, 0, 150},
   };
   S32 n = 0;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.fields);
      // A name of its own for each row, so that find cannot return the datablock of an earlier
      // one.
      const std::string name = "Hover" + std::to_string(n++);
      // Has to exist before eval, since the warnings are printed while the datablock is being
      // declared.
      PrintCapture capture;
      eval("datablock HoverVehicleData(" + name + ") { mainThrustForce = 200; strafeThrustForce = 100;"
           "massCenter = \"1 0 0\"; " + c.fields + " };");
      HoverVehicleData *data = find<HoverVehicleData>(name.c_str());
      ASSERT_NE(data, nullptr);
      if (c.warning)
         EXPECT_EQ(count(capture, c.warning), 1u);
      else
         EXPECT_TRUE(capture.lines.empty());
      EXPECT_EQ(data->dragForce, c.dragForce);
      EXPECT_EQ(data->vertFactor, c.vertFactor);
      EXPECT_EQ(data->floatingThrustFactor, c.floatingThrustFactor);
      EXPECT_FLOAT_EQ(data->maxThrustSpeed, c.maxThrustSpeed);
      // The script asked for "1 0 0"; loading puts the centre of mass back to the origin.
      EXPECT_TRUE(data->massCenter.equals(Point3F(0, 0, 0)));
   }
}

TEST_F(VehicleKindDataTest, HoverDustTrailIdThatNamesNoEmitterIsReported)
{
   HoverVehicleData data;
   // An id under which no emitter is registered. Preload reports it and leaves the pointer null,
   // but still returns true, so a bad reference does not stop the load.
   data.dustTrailEmitterId = 0x3f0;
   PrintCapture capture;
   char error[256] = "";
   EXPECT_TRUE(data.preload(false, error, sizeof(error)));
   EXPECT_EQ(count(capture, "HoverVehicleData::preload Invalid packet, bad datablockId(dustTrailEmitter): 0x3f0"), 1u);
   EXPECT_EQ(data.dustTrailEmitter, nullptr);
}

TEST_F(VehicleKindDataTest, JetAndContrailNodesAreFoundInTheShape)
{
   // The shape files must be in place before the datablocks are declared, because declaring them
   // loads their shapes.
   putGameShape("hoverbike");
   putGameShape("flyer");
   putGameShape("car");
   eval("datablock HoverVehicleData(Bike) { shapeFile = \"game/shapes/hoverbike.dts\"; dragForce = 1; };"
        "datablock FlyingVehicleData(Flyer) { shapeFile = \"game/shapes/flyer.dts\"; };"
        "datablock HoverVehicleData(CarShaped) { shapeFile = \"game/shapes/car.dts\"; dragForce = 1; };");
   HoverVehicleData *bike = find<HoverVehicleData>("Bike");
   FlyingVehicleData *flyer = find<FlyingVehicleData>("Flyer");
   HoverVehicleData *carShaped = find<HoverVehicleData>("CarShaped");
   ASSERT_NE(bike, nullptr);
   ASSERT_NE(flyer, nullptr);
   ASSERT_NE(carShaped, nullptr);
   const TSShape *shape = &*bike->shapeResource;
   // In the order of the jetNode slots. Slots 2 and 3 name the same nozzle, so both must hold the
   // same node index.
   const char *const jets[] = {"JetNozzle0", "JetNozzle1", "JetNozzleX", "JetNozzleX", "JetNozzle2", "JetNozzle3"};
   for (S32 i = 0; i < 6; i++)
   {
      SCOPED_TRACE(i);
      const S32 expected = shape->findNode(shape->findName(jets[i]));
      // Without this check a node missing from the shape would give -1 on both sides, and the
      // comparison below would pass.
      EXPECT_GE(expected, 0);
      EXPECT_EQ(bike->jetNode[i], expected);
      // The car shape has none of these nozzles, and a node that is not found is stored as -1.
      EXPECT_EQ(carShaped->jetNode[i], -1);
   }
   const TSShape *flyerShape = &*flyer->shapeResource;
   // Both backward slots share one node, as the middle jets of the hover vehicle do.
   EXPECT_EQ(flyer->node[FlyingVehicleData::BackwardJetNode0], flyer->node[FlyingVehicleData::BackwardJetNode1]);
   for (S32 i = 0; i < 4; i++)
   {
      const std::string name = "contrail" + std::to_string(i);
      // Relies on the four trail slots following one another from TrailNode0, in the order of the
      // contrail numbers.
      EXPECT_EQ(flyer->node[FlyingVehicleData::TrailNode0 + i], flyerShape->findNode(flyerShape->findName(name.c_str())));
      EXPECT_GE(flyer->node[FlyingVehicleData::TrailNode0 + i], 0);
   }
}

TEST_F(VehicleKindDataTest, FlyingDataStartsWithAHalfTurnOfSteeringAndArrivesBitForBit)
{
   makeReferences();
   FlyingVehicleData sent;
   // The float nearest to pi, compared exactly.
   EXPECT_EQ(sent.maxSteeringAngle, 3.14159274f);
   // The default top speed, which a datablock without drag keeps.
   EXPECT_EQ(sent.maxSpeed, 100);
   fillFloats(sent, FlyingFloats);
   sent.sound[FlyingVehicleData::EngineSound] = hum;
   sent.emitter[FlyingVehicleData::TrailEmitter] = puff;
   sent.emitter[FlyingVehicleData::DownwardJetEmitter] = puff;
   FlyingVehicleData received;
   ASSERT_TRUE(roundTrip(sent, received));
   expectSameFloats(sent, received, FlyingFloats);
   // Never filled with a value of its own, so the default must still stand after the round trip.
   EXPECT_EQ(received.maxSteeringAngle, 3.14159274f);
   char error[256] = "";
   ASSERT_TRUE(received.preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(received.sound[FlyingVehicleData::EngineSound], hum);
   EXPECT_EQ(received.sound[FlyingVehicleData::JetSound], nullptr);
   EXPECT_EQ(received.emitter[FlyingVehicleData::TrailEmitter], puff);
   EXPECT_EQ(received.emitter[FlyingVehicleData::DownwardJetEmitter], puff);
   // Only two emitter slots were filled; an unused one must come out empty.
   EXPECT_EQ(received.emitter[FlyingVehicleData::ForwardJetEmitter], nullptr);
}

TEST_F(VehicleKindDataTest, FlyingTopSpeedIsManoeuvringForceOverDragAndStaysANumberWithoutDrag)
{
   eval("datablock FlyingVehicleData(Draggy) { maneuveringForce = 3000; minDrag = 40; };"
        "datablock FlyingVehicleData(Slick) { maneuveringForce = 3000; minDrag = 0; };");
   // 3000 / 40 = 75.
   EXPECT_FLOAT_EQ(find<FlyingVehicleData>("Draggy")->maxSpeed, 75);
   // Dividing by a drag of 0 would give infinity, so the default of 100 has to remain.
   EXPECT_EQ(find<FlyingVehicleData>("Slick")->maxSpeed, 100);
}

TEST_F(VehicleKindDataTest, RigidShapeDataArrivesBitForBitAndResolvesOnTheClient)
{
   makeReferences();
   RigidShapeData sent;
   fillFloats(sent, RigidFloats);
   sent.integration = 7;
   sent.cameraRoll = false;
   sent.massBox.set(1, 2, 3);
   sent.dustTrailOffset.set(0.5f, 0.25f, -1);
   sent.softImpactSound = hum;
   sent.waterSound[VehicleData::Wake] = hum;
   sent.splashEmitterList[1] = puff;
   sent.dustTrailEmitter = puff;
   RigidShapeData received;
   ASSERT_TRUE(roundTrip(sent, received));
   expectSameFloats(sent, received, RigidFloats);
   EXPECT_EQ(received.integration, 7);
   EXPECT_FALSE(received.cameraRoll);
   EXPECT_TRUE(received.massBox.equals(sent.massBox));
   EXPECT_TRUE(received.dustTrailOffset.equals(sent.dustTrailOffset));
   // Water sounds at once, the rest by id until preload.
   EXPECT_EQ(received.waterSound[VehicleData::Wake], hum);
   EXPECT_EQ(received.softImpactSound, nullptr);
   // Preload refuses a mass that is not above 0. Setting it here, after the comparisons, leaves
   // the check of the round trip untouched.
   received.mass = 5;
   char error[256] = "";
   ASSERT_TRUE(received.preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(received.softImpactSound, hum);
   EXPECT_EQ(received.hardImpactSound, nullptr);
   // References keep their place in the list: the emitter was sent in slot 1, and slot 0 stays
   // null.
   EXPECT_EQ(received.splashEmitterList[1], puff);
   EXPECT_EQ(received.splashEmitterList[0], nullptr);
   EXPECT_EQ(received.dustTrailEmitter, puff);
}

TEST_F(VehicleKindDataTest, RigidShapePreloadCorrectsOrRefusesWithItsMessages)
{
   struct Case
   {
      const char *fields;
      // When false the datablock must be refused, and the columns after it are not read; the loop
      // checks one fixed message instead.
      bool loads;
      const char *message;
      F32 dragForce, vertFactor;
      S32 integration;
   };
   // Steps outside the range go to its nearer end, 1000 to 64 and -2 to 0. A row that does not set
   // integration expects the default of 1, and one without vertFactor expects 0.25.
   const Case cases[] = {
      {"dragForce = 0;", true, "RigidShapeData::preload: dragForce must be at least 0.01", 0.01f, 0.25f, 1},
      {"dragForce = 1; vertFactor = 3;", true, "RigidShapeData::preload: vert factor must be [0, 1]", 1, 1, 1},
      {"dragForce = 1; vertFactor = -1;", true, "RigidShapeData::preload: vert factor must be [0, 1]", 1, 0, 1},
      {"dragForce = 1; integration = 1000;", true, "RigidShapeData: integration must be between 0 and 64", 1, 0.25f,
       64},
      {"dragForce = 1; integration = -2;", true, "RigidShapeData: integration must be between 0 and 64", 1, 0.25f, 0},
      {"dragForce = 1; mass = 0;", false, nullptr, 0, 0, 0},
      {"dragForce = 1; mass = -4;", false, nullptr, 0, 0, 0},
   };
   S32 n = 0;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.fields);
      const std::string name = "Crate" + std::to_string(n++);
      PrintCapture capture;
      eval("datablock RigidShapeData(" + name + ") { massCenter = \"1 0 0\"; " + c.fields + " };");
      RigidShapeData *data = find<RigidShapeData>(name.c_str());
      if (!c.loads)
      {
         // A refused datablock cannot be found by its name afterwards.
         EXPECT_EQ(data, nullptr);
         EXPECT_TRUE(capture.has("RigidShapeData: mass must be above 0")) << "no refusal message";
         // There is no object to read the corrected values from.
         continue;
      }
      ASSERT_NE(data, nullptr);
      // Exactly one line, so a correction repeated during the load would fail here.
      EXPECT_EQ(count(capture, c.message), 1u);
      EXPECT_EQ(data->dragForce, c.dragForce);
      EXPECT_EQ(data->vertFactor, c.vertFactor);
      EXPECT_EQ(data->integration, c.integration);
      EXPECT_TRUE(data->massCenter.equals(Point3F(0, 0, 0)));
   }
}
