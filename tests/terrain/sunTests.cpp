// The sun: the direction the server sends for its angles, colours clamped
// on adding and after edits, and the client's light in the light manager.
#include "skyTestSupport.h"

#include "lightingSystem/lightManager.h"

#include <cmath>

// Borrows the sky fixture for its scenes and connection. The sun is made from script on the
// server, and its ghost is filled from one full update before it is added.
class SunTest : public SkyTest
{
protected:
   Sun *serverSun(const std::string &fields)
   {
      Con::evaluateText(("new Sun(TestSun) { " + fields + " };").c_str());
      // The lookup is by name, so a test that makes several suns must delete each before the next.
      Sun *sun = dynamic_cast<Sun *>(Sim::findObject("TestSun"));
      EXPECT_NE(sun, nullptr);
      return sun;
   }

   // Hides the base class's ghostOf for skies. The root group takes the ghost and deletes it at
   // shutdown unless the test does so first.
   GhostSun *ghostOf(Sun *server)
   {
      U8 buffer[256];
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(mConnection, 0xFFFFFFFF, &out);
      BitStream in(buffer, out.getPosition());
      GhostSun *ghost = new GhostSun;
      ghost->unpackUpdate(mConnection, &in);
      EXPECT_TRUE(ghost->registerObject());
      Sim::getRootGroup()->addObject(ghost);
      return ghost;
   }

   // Sines and cosines of float angles miss exact values slightly, such as 0 at 90 degrees, so
   // each axis gets a small tolerance.
   static void expectNear(const Point3F &a, const Point3F &b)
   {
      EXPECT_NEAR(a.x, b.x, 1e-5f);
      EXPECT_NEAR(a.y, b.y, 1e-5f);
      EXPECT_NEAR(a.z, b.z, 1e-5f);
   }
};

// Azimuth is held to 0 to 359 and elevation to -360 to 360, by clamping and not by wrapping: 400
// is sent as 359, where wrapping would give 40, a clearly different direction.
TEST_F(SunTest, AnglesOutsideTheirRangeAreSentAtTheirLimits)
{
   struct Case
   {
      F32 azimuth, elevation, sentAzimuth, sentElevation;
   } cases[] = {{400, 35, 359, 35}, {-10, 35, 0, 35}, {90, 500, 90, 360}, {180, -400, 180, -360}};
   for (const Case &c : cases)
   {
      Sun *sun = serverSun("azimuth = " + std::to_string(c.azimuth) + "; elevation = " + std::to_string(c.elevation) +
                           ";");
      GhostSun *ghost = ghostOf(sun);
      expectNear(ghost->getLight().direction, Sun::directionOf(c.sentAzimuth, c.sentElevation));
      sun->deleteObject();
      ghost->deleteObject();
   }
}

TEST_F(SunTest, TheDirectionIsTheWayTheLightTravels)
{
   // Azimuth 0 is toward +y, elevation up: the light comes from there and
   // travels back and down.
   const F32 e = 35.0f * 3.14159265f / 180.0f;
   // At 35 degrees this is about (0, -0.819, -0.574).
   expectNear(Sun::directionOf(0, 35), Point3F(0, -std::cos(e), -std::sin(e)));
   expectNear(Sun::directionOf(90, 0), Point3F(-1, 0, 0));
}

TEST_F(SunTest, ColoursAreClampedOnAddingAndAfterEdits)
{
   Sun *sun = serverSun("color = \"2 2 2 1\"; ambient = \"-1 0.5 3 1\";");
   EXPECT_FLOAT_EQ(sun->getLight().colour.red, 1.0f);
   EXPECT_FLOAT_EQ(sun->getLight().colour.blue, 1.0f);
   EXPECT_FLOAT_EQ(sun->getLight().ambient.red, 0.0f);
   EXPECT_FLOAT_EQ(sun->getLight().ambient.blue, 1.0f);
   sun->setDataField(StringTable->insert("color"), nullptr, "2 0.25 2 1");
   // setDataField only stores the text's values; inspectPostApply is the step that clamps them.
   // Green stays at 0.25, since each channel is limited by itself and the colour is not scaled
   // down as a whole.
   sun->inspectPostApply();
   EXPECT_FLOAT_EQ(sun->getLight().colour.red, 1.0f);
   EXPECT_FLOAT_EQ(sun->getLight().colour.green, 0.25f);
   GhostSun *ghost = ghostOf(sun);
   EXPECT_FLOAT_EQ(ghost->getLight().colour.blue, 1.0f);
}

TEST_F(SunTest, TheClientSunIsTheSceneSunOrALightWhileRelighting)
{
   Sun *sun = serverSun("azimuth = 45; elevation = 60; color = \"0.9 0.8 0.7 1\"; castsShadows = false;");
   GhostSun *ghost = ghostOf(sun);
   LightManager &lights = gClientSceneGraph->getLightManager();
   // Without relighting, the sun goes into special slot 0 as a pointer to the ghost's own record,
   // and keeps its castsShadows of false.
   lights.registerLights(false);
   qnLightRecord *slot = lights.getSpecialLight(0);
   EXPECT_EQ(slot, &ghost->getRegisteredLight());
   EXPECT_EQ(slot->type, qnLightRecord::Directional);
   expectNear(slot->direction, Sun::directionOf(45, 60));
   EXPECT_FLOAT_EQ(slot->colour.green, 0.8f);
   EXPECT_FALSE(slot->castsShadows);

   // Empties the slot first, or the pointer from the pass above could still be there and spoil the
   // last check.
   lights.setSpecialLight(nullptr);
   lights.registerLights(true);
   // One light only: the server's sun, alive in the same process, does not enter the client's
   // list.
   ASSERT_EQ(lights.getLights().size(), 1u);
   EXPECT_EQ(lights.getLights()[0], &ghost->getRegisteredLight());
   // Relighting turns shadows on although the field says false.
   EXPECT_TRUE(lights.getLights()[0]->castsShadows);
   EXPECT_NE(lights.getSpecialLight(0), &ghost->getRegisteredLight());
}
