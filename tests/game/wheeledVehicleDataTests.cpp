// The wheeled vehicle's three datablocks: what the server sends arrives bit
// for bit with no stale bytes, a tire takes its radius from its shape or
// fails with its message, and the vehicle's preload finds its wheels in the
// shape: no gaps for missing hubs, axles mirrored, spring travel measured.
#include "shapeBaseTestSupport.h"

#include "game/vehicles/wheeledVehicleData.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <string>

namespace
{
   class WheeledVehicleDataTest : public ShapeBaseTestBase
   {
   protected:
      /// Writes a shape of one small box on a root node, with the extra
      /// node lines (hubs) given, to game/shapes/<name>.dts.
      static void putHubShape(const char *name, const std::string &nodes, S32 nodeCount)
      {
         // The node lines must each end in a line break, and nodeCount must be their number; one
         // is added to it below for the root.
         std::string text = "version 25\nnode root -\n" + nodes +
                            "object body root 0 1\nsubshape 0 0 0 " + std::to_string(nodeCount + 1) +
                            " 1 0\nobjectstate 1 0 0\ndetail detail32 0 0 32 -1 -1 0\nsmallest 2 0\n"
                            "bounds 1 1 0 0 0 -1 -1 -1 1 1 1\nmesh 0\n   bounds -1 -1 -1 1 1 1\n   center 0 0 0\n"
                            "   radius 1\n   verts 0 0 0 1 0 0 0 1 0\n   tverts 0 0 1 0 0 1\n"
                            "   norms 0 0 1 0 0 1 0 0 1\n   indices 0 1 2\n   prim 0 3 0\n   vpf 3\nend\n"
                            "material body_base.png 3\n";
         shapeWriter::Shape shape;
         shapeWriter::Breakage breakage;
         std::string error;
         // A failed assertion leaves only this helper, not the test that called it, so the test
         // goes on without the shape file.
         ASSERT_TRUE(shapeWriter::parseShapeText(text, &shape, &breakage, &error)) << error;
         const std::vector<uint8_t> bytes = shapeWriter::write(shape);
         TempDirectory::writeFile(std::string("game/shapes/") + name + ".dts",
                                  std::string(bytes.begin(), bytes.end()));
      }

      // Gives null when no object of that name and type exists, which the tests check before using
      // the result.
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
         // The buffer starts zeroed. Equal positions show that both sides agree on the layout, and
         // isValid that the reader did not run past the end.
         U8 buffer[1024] = {};
         BitStream out(buffer, sizeof(buffer));
         from.packData(&out);
         const S32 bits = out.getBitPosition();
         BitStream in(buffer, sizeof(buffer));
         to.unpackData(&in);
         return in.isValid() && in.getBitPosition() == bits;
      }

      // Stricter than ==: it tells 0 from -0.
      static bool sameBits(F32 a, F32 b) { return std::memcmp(&a, &b, sizeof(F32)) == 0; }
   };
}

TEST_F(WheeledVehicleDataTest, TireAndSpringArriveBitForBit)
{
   eval("datablock WheeledVehicleSpring(Stiff) { length = 0.6; force = 3000; damping = 600; antiSwayForce = 3; };");
   // A tire with a shape file would load it: this one is made by hand.
   WheeledVehicleTire sent;
   sent.shapeName = StringTable->insert("game/shapes/tire.dts");
   // Takes the full precision of a float, so sending it in fewer bits would show.
   sent.mass = 0.123456789f;
   sent.logitudinalRelaxation = 0.25f;
   sent.lateralForce = 6000;
   WheeledVehicleTire received;
   // A value the sender does not have, so a mass that was left unread would be noticed.
   received.mass = 99;
   ASSERT_TRUE(roundTrip(sent, received));
   EXPECT_STREQ(received.shapeName, "game/shapes/tire.dts");
   // Goes through the tire's number fields by member pointer. A field added to the tire has to be
   // added here too, or its transfer goes unchecked.
   for (F32 WheeledVehicleTire::*field :
        {&WheeledVehicleTire::mass, &WheeledVehicleTire::radius, &WheeledVehicleTire::staticFriction,
         &WheeledVehicleTire::kineticFriction, &WheeledVehicleTire::restitution, &WheeledVehicleTire::lateralForce,
         &WheeledVehicleTire::lateralDamping, &WheeledVehicleTire::lateralRelaxation,
         &WheeledVehicleTire::longitudinalForce, &WheeledVehicleTire::longitudinalDamping,
         &WheeledVehicleTire::logitudinalRelaxation})
      EXPECT_TRUE(sameBits(sent.*field, received.*field)) << sent.*field << " vs " << received.*field;

   // The spring is declared from script, so its field names are tested along with its transfer.
   WheeledVehicleSpring *stiff = find<WheeledVehicleSpring>("Stiff");
   ASSERT_NE(stiff, nullptr);
   WheeledVehicleSpring spring;
   ASSERT_TRUE(roundTrip(*stiff, spring));
   EXPECT_FLOAT_EQ(spring.length, 0.6f);
   EXPECT_FLOAT_EQ(spring.force, 3000);
   EXPECT_FLOAT_EQ(spring.damping, 600);
   EXPECT_FLOAT_EQ(spring.antiSwayForce, 3);
}

TEST_F(WheeledVehicleDataTest, UnsetTireMassTravelsAsZero)
{
   WheeledVehicleTire sent;
   EXPECT_EQ(sent.mass, 0.0f);
   WheeledVehicleTire received;
   // Zero is the default and must still be written over the receiver's 5; leaving it out as unset
   // would keep the old value.
   received.mass = 5;
   ASSERT_TRUE(roundTrip(sent, received));
   EXPECT_TRUE(sameBits(received.mass, 0.0f));
}

TEST_F(WheeledVehicleDataTest, TireTakesItsRadiusFromItsShapeOrFailsWithTheMessage)
{
   putGameShape("tire");
   WheeledVehicleTire shaped;
   shaped.shapeName = StringTable->insert("game/shapes/tire.dts");
   // A radius set by hand gives way to the one from the shape, 0.5.
   shaped.radius = 3;
   char error[256] = "";
   ASSERT_TRUE(shaped.preload(true, error, sizeof(error))) << error;
   EXPECT_FLOAT_EQ(shaped.radius, 0.5f);

   WheeledVehicleTire plain;
   // With no shape name there is nothing to measure, so the preload succeeds and keeps the radius
   // that was set.
   plain.radius = 0.7f;
   EXPECT_TRUE(plain.preload(true, error, sizeof(error)));
   EXPECT_FLOAT_EQ(plain.radius, 0.7f);

   WheeledVehicleTire missing;
   missing.shapeName = StringTable->insert("game/shapes/missing.dts");
   EXPECT_FALSE(missing.preload(true, error, sizeof(error)));
   EXPECT_STREQ(error, "WheeledVehicleTire: Couldn't load shape \"game/shapes/missing.dts\"");
}

TEST_F(WheeledVehicleDataTest, ASpringOfNoLengthFailsItsPreload)
{
   char error[256] = "";
   WheeledVehicleSpring plain;
   EXPECT_TRUE(plain.preload(false, error, sizeof(error))) << error;
   // NAN compares false with everything, so a test for length <= 0 would let it through; it is
   // refused only if the check asks whether the length is above 0. The default length passes, as
   // shown above.
   for (F32 length : {0.0f, -1.0f, NAN})
   {
      WheeledVehicleSpring flat;
      flat.length = length;
      EXPECT_FALSE(flat.preload(false, error, sizeof(error))) << length;
      EXPECT_STREQ(error, "WheeledVehicleSpring: length must be above 0");
   }
}

TEST_F(WheeledVehicleDataTest, LongitudinalRelaxationIsSetOnlyUnderItsOwnSpelling)
{
   // The field's name is logitudinalRelaxation. The usual spelling declares without failing but
   // leaves the field at its default of 1, so correcting the name in the code would change what
   // scripts set.
   eval("datablock WheeledVehicleTire(Spelt) { logitudinalRelaxation = 3; };"
        "datablock WheeledVehicleTire(Respelt) { longitudinalRelaxation = 3; };");
   ASSERT_NE(find<WheeledVehicleTire>("Spelt"), nullptr);
   ASSERT_NE(find<WheeledVehicleTire>("Respelt"), nullptr);
   EXPECT_EQ(find<WheeledVehicleTire>("Spelt")->logitudinalRelaxation, 3.0f);
   EXPECT_EQ(find<WheeledVehicleTire>("Respelt")->logitudinalRelaxation, 1.0f);
}

TEST_F(WheeledVehicleDataTest, CarFindsFourWheelsOnTwoAxlesWithTheirSpringTravel)
{
   putGameShape("car");
   // Declaring the datablock also preloads it, which is why the wheels can be read below without a
   // further call.
   eval("datablock WheeledVehicleData(Car) { shapeFile = \"game/shapes/car.dts\"; mass = 200; maxWheelSpeed = 30;"
        "engineCrelix = 4000; engineBrake = 600; brakeCrelix = 8000; };");
   WheeledVehicleData *car = find<WheeledVehicleData>("Car");
   ASSERT_NE(car, nullptr);
   ASSERT_EQ(car->wheelCount, 4);
   // Wheels 0 and 1 share an axle, as do 2 and 3, and each must name the other.
   const S32 opposite[] = {1, 0, 3, 2};
   for (S32 i = 0; i < 4; i++)
   {
      SCOPED_TRACE(i);
      const WheeledVehicleData::Wheel &wheel = car->wheels[i];
      EXPECT_EQ(wheel.opposite, opposite[i]);
      EXPECT_NE(wheel.springSequence, -1);
      EXPECT_NEAR(wheel.springLength, 0.5f, 1e-5f);
      EXPECT_NEAR(wheel.position.z, -0.5f, 1e-5f);
      EXPECT_NEAR(std::fabs(wheel.position.x), 1.0f, 1e-5f);
   }
   // The first pair is at the front, with y above 0, and the second behind.
   EXPECT_GT(car->wheels[0].position.y, 0);
   EXPECT_LT(car->wheels[2].position.y, 0);
   EXPECT_NE(car->steeringSequence, -1);
   EXPECT_NE(car->brakeLightSequence, -1);

   // Never registered or preloaded, so its values can come only from the stream.
   WheeledVehicleData received;
   ASSERT_TRUE(roundTrip(*car, received));
   EXPECT_EQ(received.maxWheelSpeed, 30.0f);
   EXPECT_EQ(received.engineCrelix, 4000.0f);
   EXPECT_EQ(received.engineBrake, 600.0f);
   EXPECT_EQ(received.brakeCrelix, 8000.0f);
}

TEST_F(WheeledVehicleDataTest, MissingHubLeavesNoGapAndLevelHubsMirrorAsAnAxle)
{
   // hub1 is missing; hub3 stands 0.3 behind hub2 and slightly off its
   // mirror image.
   putHubShape("hubs",
               "node hub0 root at 0.8 2 -0.4\nnode hub2 root at 0.9 -1 -0.3\nnode hub3 root at -0.7 -1.3 -0.35\n",
               3);
   eval("datablock WheeledVehicleData(Hubs) { shapeFile = \"game/shapes/hubs.dts\"; mass = 10; };");
   WheeledVehicleData *hubs = find<WheeledVehicleData>("Hubs");
   ASSERT_NE(hubs, nullptr);
   // Wheels are numbered without the gap: hub0 is wheel 0, hub2 becomes wheel 1 and hub3 wheel 2.
   // A wheel's index is therefore not always its hub's number.
   ASSERT_EQ(hubs->wheelCount, 3);
   EXPECT_NEAR(hubs->wheels[0].position.y, 2.0f, 1e-5f);
   // hub0 stands 3 units ahead of hub2 and has no partner, which is given as -1.
   EXPECT_EQ(hubs->wheels[0].opposite, -1);
   EXPECT_EQ(hubs->wheels[1].opposite, 2);
   EXPECT_EQ(hubs->wheels[2].opposite, 1);
   const Point3F &mirror = hubs->wheels[2].position;
   // hub3 is moved from (-0.7, -1.3, -0.35) to (-0.9, -1, -0.3), the mirror image of hub2. The
   // comparison is exact because the position is taken from the other wheel, not measured.
   EXPECT_EQ(mirror.x, -hubs->wheels[1].position.x);
   EXPECT_EQ(mirror.y, hubs->wheels[1].position.y);
   EXPECT_EQ(mirror.z, hubs->wheels[1].position.z);
   // The shape has no sequences, so these stay at -1 and the datablock still loads.
   EXPECT_EQ(hubs->wheels[1].springSequence, -1);
   EXPECT_EQ(hubs->steeringSequence, -1);
   EXPECT_EQ(hubs->brakeLightSequence, -1);
}
