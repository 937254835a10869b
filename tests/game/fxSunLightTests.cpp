// The sun flare without a window: where its orbit places it, how its setters
// change its fields (with their usage texts), how it follows the sun, and
// its update on the wire.
#include "game/fx/fxSunLight.h"

#include "console/namespace.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "gameTestObjects.h"
#include "lightingSystem/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
   // Setting the ghost flag in the constructor means the object is already a client's copy when
   // registerObject runs, so one process can hold the server's sun and the client's side by side.
   class ClientSun : public fxSunLight
   {
   public:
      ClientSun() { mNetFlags |= IsGhost; }
   };

   class FxSunLightTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         openClientScene();
         // The flare's distance derives from this value: with 1000 here, the position test below
         // expects the flare 999 units from the camera.
         gClientSceneGraph->setVisibleDistance(1000.0f);
      }

      void TearDown() override
      {
         // The server connection is a global pointer set by controlAt, so it is cleared before the
         // base teardown and cannot carry over into the next test.
         NetConnection::setServerConnection(nullptr);
         ServerSceneTest::TearDown();
         closeClientScene();
      }

      // Builds a client sun from script text. The fields are pasted after Enable = true, so they
      // must be complete statements ending in semicolons. The server object stays behind under the
      // name TestSun; a test that calls this in a loop has to delete both objects on each pass, or
      // the lookup by name could find an earlier sun.
      ClientSun *sun(const std::string &fields = "")
      {
         Con::evaluateText(("new fxSunLight(TestSun) { Enable = true; " + fields + " };").c_str());
         fxSunLight *made = nullptr;
         Sim::findObject("TestSun", made);
         EXPECT_TRUE(made);
         // The script made the server's object; the test's client copy
         // takes its fields.
         ClientSun *client = new ClientSun;
         client->fields() = made->fields();
         // Copying the whole field block goes past the script setters, so the animation is reset
         // afterwards to start from the copied values.
         client->resetAnimation();
         EXPECT_TRUE(client->registerObject());
         Sim::getRootGroup()->addObject(client);
         return client;
      }

      /// A connection to the server whose control object (a player) stands
      /// at position.
      void controlAt(const Point3F &position)
      {
         GameConnection *connection = makeConnection();
         RecordingObject *viewer = new RecordingObject;
         viewer->makeGhost();
         // The player bit is added to the existing mask, so the viewer keeps its other type bits.
         viewer->setTypeMask(viewer->getTypeMask() | GameBase::PlayerObjectType);
         viewer->setPosition(position);
         Sim::getRootGroup()->addObject(viewer);
         connection->setControlObject(viewer);
         NetConnection::setServerConnection(connection);
      }
   };
}

TEST_F(FxSunLightTest, TheOrbitFoldsOverTheZenithAndClampsTheAzimuth)
{
   // An elevation beyond 90 degrees goes over the top and comes down on the far side: 100 becomes
   // 180 - 100 = 80, and azimuth 10 turns by half a circle to 190. That turn wraps, so -100 with
   // azimuth 200 gives -80 and 380 - 360 = 20. An azimuth that is out of range as given is clamped
   // instead: 400 becomes 359, not 40, and -20 becomes 0.
   const struct
   {
      F32 elevation, azimuth, placedElevation, placedAzimuth;
   } cases[] = {
      {100, 10, 80, 190}, {-100, 200, -80, 20}, {30, 400, 30, 359}, {30, -20, 30, 0}, {95, 300, 85, 120},
      {45, 90, 45, 90},
   };
   for (const auto &c : cases)
   {
      ClientSun *subject =
         sun("SunElevation = " + std::to_string(c.elevation) + "; SunAzimuth = " + std::to_string(c.azimuth) + ";");
      // A step of zero seconds places the sun from its fields without moving the animation on.
      subject->animate(0.0f);
      EXPECT_FLOAT_EQ(subject->getPlacedElevation(), c.placedElevation) << c.elevation << " " << c.azimuth;
      EXPECT_FLOAT_EQ(subject->getPlacedAzimuth(), c.placedAzimuth) << c.elevation << " " << c.azimuth;
      subject->deleteObject();
      Con::evaluateText("TestSun.delete();");
   }
}

// Azimuth runs from +y toward +x and elevation rises from the xy plane, so the direction is (sin
// az cos el, cos az cos el, sin el). For -45 and 180 that gives (0, -0.7071, -0.7071), which is
// then scaled by 999 and added to the camera's position.
TEST_F(FxSunLightTest, TheFlareStandsAtTheVisibleDistanceFromTheCamera)
{
   controlAt(Point3F(10, 20, 5));
   const struct
   {
      F32 elevation, azimuth;
      Point3F direction;
   } cases[] = {{0, 0, Point3F(0, 1, 0)}, {0, 90, Point3F(1, 0, 0)}, {90, 0, Point3F(0, 0, 1)},
                {-45, 180, Point3F(0, -0.70710678f, -0.70710678f)}};
   for (const auto &c : cases)
   {
      ClientSun *subject =
         sun("SunElevation = " + std::to_string(c.elevation) + "; SunAzimuth = " + std::to_string(c.azimuth) + ";");
      subject->animate(0.0f);
      const Point3F expected = Point3F(10, 20, 5).plus(c.direction.times(999.0f));
      const Point3F &at = subject->getFlarePosition();
      // At 999 units a tolerance of 0.05 allows an angular error of about 0.00005 radians, enough
      // for single precision sines and cosines.
      EXPECT_NEAR(at.x, expected.x, 0.05f) << c.elevation << " " << c.azimuth;
      EXPECT_NEAR(at.y, expected.y, 0.05f) << c.elevation << " " << c.azimuth;
      EXPECT_NEAR(at.z, expected.z, 0.05f) << c.elevation << " " << c.azimuth;
      subject->deleteObject();
      Con::evaluateText("TestSun.delete();");
   }
}

// One sun covers several channels at once, since each has its own keys, range and period.
// Elevation is the one checked partway between two keys.
TEST_F(FxSunLightTest, AnimationRunsTheChannelsAndRaisesPeriods)
{
   ClientSun *subject = sun("AnimElevation = true; ElevationKeys = \"AZ\"; ElevationTime = 10;"
                            " MinElevation = 0; MaxElevation = 50; AnimSize = true; SizeKeys = \"\"; MinSize = 0.3;"
                            " AnimColour = true; RedKeys = \"Z\"; Brightness = 0.5; AzimuthTime = 0;");
   subject->animate(5.0f);
   // A stands for the minimum and Z for the maximum. Five seconds into a period of ten is halfway
   // from A to Z, so the elevation is 0 + 0.5 x 50 = 25.
   EXPECT_NEAR(subject->getPlacedElevation(), 25.0f, 1e-3f);
   EXPECT_FLOAT_EQ(subject->getAnimatedSize(), 0.3f) << "no size keys: the minimum";
   EXPECT_FLOAT_EQ(subject->getAnimatedColour().red, 0.5f) << "key Z times the brightness";
   // The script asked for a period of 0. It is raised to 0.1, which keeps a division by the period
   // finite, and this happens although the script does not turn azimuth animation on.
   EXPECT_FLOAT_EQ(subject->fields().azimuthTime, 0.1f);
   // Without AnimRotation the rotation is 0.
   EXPECT_EQ(subject->getAnimatedRotation(), 0.0f);
}

// Modes 0 to 2 are kept and anything outside falls back to 0. The 7 is already corrected when
// sun() returns; the -3 is written straight into the fields, so only the script's reset can have
// corrected it.
TEST_F(FxSunLightTest, ResetCorrectsABlendModeAboveTwo)
{
   ClientSun *subject = sun("BlendMode = 7;");
   EXPECT_EQ(subject->fields().blendMode, 0);
   subject->fields().blendMode = -3;
   method(subject, "reset");
   EXPECT_EQ(subject->fields().blendMode, 0);
   // Two is the upper edge of the valid range, which shows that the limit is inclusive and that a
   // reset does not simply zero the mode.
   subject->fields().blendMode = 2;
   subject->resetAnimation();
   EXPECT_EQ(subject->fields().blendMode, 2);
}

TEST_F(FxSunLightTest, SettersStoreTheirValuesAndCarryTheirUsage)
{
   ClientSun *subject = sun();
   // The rows run in order on one sun, and some lean on earlier ones. ColourTime is set to 2, then
   // the refused 0 must leave that 2 in place. The refused SizeTime of -1 leaves the 5 the sun
   // began with. The final reset still reads Enable as 0 because the first row turned it off, so
   // reset does not restore defaults. Colours given as three numbers gain an alpha of 1.
   const struct
   {
      const char *method, *usage;
      std::vector<const char *> args;
      const char *field, *value;
   } cases[] = {
      {"setEnable", "(status)", {"0"}, "Enable", "0"},
      {"setFlareBitmaps", "(local, remote)", {"a/local", "b/remote"}, "RemoteFlareBitmap", "b/remote"},
      {"setSunAzimuth", "(azimuth)", {"33"}, "SunAzimuth", "33"},
      {"setSunElevation", "(elevation)", {"44"}, "SunElevation", "44"},
      {"setFlareTP", "(status)", {"false"}, "FlareTP", "0"},
      {"setFlareColour", "(r,g,b)", {"1", "0", "0"}, "Colour", "1 0 0 1"},
      {"setFlareBrightness", "(brightness)", {"0.5"}, "Brightness", "0.5"},
      {"setFlareSize", "(size)", {"2"}, "FlareSize", "2"},
      {"setFadeTime", "(time)", {"0.3"}, "FadeTime", "0.3"},
      {"setBlendMode", "(mode)", {"2"}, "BlendMode", "2"},
      {"setUseColour", "(status)", {"1"}, "AnimColour", "1"},
      {"setUseElevation", "(status)", {"1"}, "AnimElevation", "1"},
      {"setLerpSize", "(status)", {"0"}, "LerpSize", "0"},
      {"setLinkFlareSize", "(status)", {"1"}, "LinkFlareSize", "1"},
      {"setSingleColourKeys", "(status)", {"0"}, "SingleColourKeys", "0"},
      {"setMaxColour", "(r,g,b)", {"0", "0.5", "1"}, "MaxColour", "0 0.5 1 1"},
      {"setMinRotation", "(rotation)", {"12"}, "MinRotation", "12"},
      {"setMaxSize", "(size)", {"3"}, "MaxSize", "3"},
      {"setMinAzimuth", "(azimuth)", {"7"}, "MinAzimuth", "7"},
      {"setMaxElevation", "(elevation)", {"70"}, "MaxElevation", "70"},
      {"setElevationKeys", "(keys)", {"AMZ"}, "ElevationKeys", "AMZ"},
      {"setColourTime", "(time)", {"2"}, "ColourTime", "2"},
      {"setColourTime", "(time)", {"0"}, "ColourTime", "2"},
      {"setSizeTime", "(time)", {"-1"}, "SizeTime", "5"},
      {"reset", "()", {}, "Enable", "0"},
   };
   Namespace *space = Namespace::find(StringTable->insert("fxSunLight"));
   ASSERT_TRUE(space);
   for (const auto &c : cases)
   {
      NamespaceEntry *entry = space->lookup(StringTable->insert(c.method));
      ASSERT_TRUE(entry) << c.method;
      EXPECT_STREQ(entry->mUsage, c.usage) << c.method;
      // A console method finds its own name in slot 0 and the object in slot 1, so the script's
      // arguments have to start at slot 2.
      std::vector<const char *> argv = {c.method, ""};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      Con::execute(subject, S32(argv.size()), argv.data());
      EXPECT_STREQ(subject->getDataField(StringTable->insert(c.field), nullptr), c.value) << c.method;
   }
}

// The sun starts at 10 and 10, which matches none of the expected angles, so a frame that failed
// to read the light would show up.
TEST_F(FxSunLightTest, LockedToTheRealSunItFollowsTheSunsLightEachFrame)
{
   ClientSun *subject = sun("SunAzimuth = 10; SunElevation = 10; LockToRealSun = true;");
   LightManager &manager = gClientSceneGraph->getLightManager();
   qnLightRecord light;
   light.type = qnLightRecord::Directional;
   // Light travelling down and toward -x: the sun stands up and toward +x.
   light.direction = Point3F(-1, 0, -1);
   light.direction.normalizeIfNonZero();
   // The manager receives the light's address, so the later change to light.direction is seen
   // without setting the light again. The local light has to stay alive as long as the manager
   // refers to it.
   manager.setSpecialLight(&light);

   SceneState state(nullptr, 1, -1, 1, -1, 1, 1, 1000, RectI(0, 0, 64, 64), Point3F(0, 0, 0), MatrixF(), 500,
                    1000, ColorF(0, 0, 0, 1), 0, nullptr, TextureRef(), 1.0f);
   subject->prepRenderImage(&state, 1, 0, false);
   EXPECT_TRUE(subject->usedRealSun());
   // The sun lies opposite to the way its light travels. Reversing (-0.707, 0, -0.707) gives
   // (0.707, 0, 0.707): toward +x, which is azimuth 90, and 45 degrees up.
   EXPECT_NEAR(subject->fields().sunAzimuth, 90.0f, 1e-3f);
   EXPECT_NEAR(subject->fields().sunElevation, 45.0f, 1e-3f);

   // The next frame's sun stands elsewhere.
   light.direction = Point3F(0, 1, 0);
   subject->prepRenderImage(&state, 2, 0, false);
   // Light travelling along +y comes from -y, which is azimuth 180 on the horizon.
   EXPECT_NEAR(subject->fields().sunAzimuth, 180.0f, 1e-3f);
   EXPECT_NEAR(subject->fields().sunElevation, 0.0f, 1e-3f);

   // Unlocked, or with no sun in the slot, the script's values stay.
   manager.clearLights();
   subject->prepRenderImage(&state, 3, 0, false);
   // What stays is the last value written to the field, the 180 of the previous frame, and not the
   // 10 from the script: following the sun overwrites the field itself.
   EXPECT_NEAR(subject->fields().sunAzimuth, 180.0f, 1e-3f);
}

TEST_F(FxSunLightTest, TheUpdateCarriesEveryField)
{
   GameConnection *connection = makeConnection();
   Con::evaluateText("new fxSunLight(ServerSun) { Enable = false; LocalFlareBitmap = \"x/local\";"
                     " SunAzimuth = 12; SunElevation = 34; FlareTP = false; Colour = \"1 0 0 1\"; Brightness = 0.25;"
                     " FlareSize = 3; FadeTime = 0.5; BlendMode = 1; AnimAzimuth = true; LerpElevation = false;"
                     " SingleColourKeys = false; MaxColour = \"0 1 0 1\"; MaxElevation = 77; SizeKeys = \"QRS\";"
                     " ElevationTime = 9; LockToRealSun = false; position = \"1 2 3\"; };");
   fxSunLight *server = nullptr;
   ASSERT_TRUE(Sim::findObject("ServerSun", server));
   // The client starts with Enable true where the server has false, and without the server's other
   // settings, so a field missing from the update would differ in the comparison below.
   ClientSun *client = sun();
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   server->packUpdate(connection, fxSunLight::UpdateMask, &out);
   ASSERT_TRUE(out.isValid());
   BitStream in(buffer, sizeof(buffer));
   connection->setPacketError("%s", "");
   client->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // The reader must consume exactly the bits the writer produced; one bit more or less would
   // shift whatever follows in a shared packet.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   for (const char *field : {"Enable", "LocalFlareBitmap", "RemoteFlareBitmap", "SunAzimuth", "SunElevation",
                             "FlareTP", "Colour", "Brightness", "FlareSize", "FadeTime", "BlendMode", "AnimAzimuth",
                             "LerpElevation", "SingleColourKeys", "MaxColour", "MaxElevation", "SizeKeys",
                             "ElevationTime", "LockToRealSun", "position"})
   {
      const InternedString name = StringTable->insert(field);
      EXPECT_STREQ(client->getDataField(name, nullptr), server->getDataField(name, nullptr)) << field;
   }

   // Nothing dirty: one bit.
   BitStream quiet(buffer, sizeof(buffer));
   server->packUpdate(connection, 0, &quiet);
   EXPECT_EQ(quiet.getBitPosition(), 1);
}

TEST_F(FxSunLightTest, AnUpdateWithAFloatThatIsNoNumberIsRefused)
{
   GameConnection *connection = makeConnection();
   Con::evaluateText("new fxSunLight(ServerSun) { Enable = true; };");
   fxSunLight *server = nullptr;
   ASSERT_TRUE(Sim::findObject("ServerSun", server));
   // Writing through fields() puts the NaN in place without passing a setter, so the server packs
   // it and the refusal has to come from the reading side.
   server->fields().fadeTime = std::numeric_limits<F32>::quiet_NaN();
   ClientSun *client = sun("FadeTime = 0.25;");
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   server->packUpdate(connection, fxSunLight::UpdateMask, &out);
   BitStream in(buffer, sizeof(buffer));
   connection->setPacketError("%s", "");
   client->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet fxSunLight::unpackUpdate()");
   // Raising the error is not enough: the client's earlier value must survive, so a bad float may
   // not be stored before it is checked.
   EXPECT_FLOAT_EQ(client->fields().fadeTime, 0.25f);
}
