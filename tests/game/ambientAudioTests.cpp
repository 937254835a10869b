// The ambient audio manager as a listener meets it in a building: how much of
// the outside is heard from where the camera stands (the ray down meets the
// living room's floor; the front door's distance sets the share, the closed
// bedroom hears none), a floor seen from outside hears all of it, the
// building's own ambience plays at the opposite volume, the alarm swaps it
// for the power-down and power-up sounds, and the audio environment follows
// the building, else the water around the listener.
//
// The house: a living room (x 0..8) with a front door in the wall x = 0 at
// y 2..3, z 0..2.5 (centre (0, 2.5, 1.25)), and a bedroom (x 8..12) whose
// only door leads into the living room.
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "sim/container.h"
#include "collision/collision.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/scratchArena.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "game/ambientAudioManager.h"
#include "game/audioEmitter.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "gameTestObjects.h"
#include "interior/interiorInstance.h"
#include "interior/interiorTestSupport.h"
#include "terrain/waterBlock.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"
#include "testing/serverSceneTest.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
   std::string houseText()
   {
      return "level 13\n"
             "   box 0 0 -1 12 6 4\n"
             "   alarm 1\n"
             "   room 0 0 0 8 6 4 0 0 0\n"
             "   room 8 0 0 12 6 4 0 0 0\n"
             "   texgen 0.25 0 0 0  0 0.25 0 0\n"
             "   material wall\n"
             "   lightmap 4 4 200 180 160 0\n"
             "   plane 1 0 0 0\n"
             "   vertex 8 2 0\n   vertex 8 3 0\n   vertex 8 3 2.5\n   vertex 8 2 2.5\n"
             "   vertex 0 2 0\n   vertex 0 3 0\n   vertex 0 3 2.5\n   vertex 0 2 2.5\n"
             "   winding 16 19 18 17 20 23 22 21\n"
             "   run 48 4\n   run 52 4\n"
             "   portal 6 1 0 2 1\n"
             "   portal 12 1 1 1 0\n"
             "   node 6 1 2\n   node 7 4 z0\n   node 0 3 z0\n   node 4 z1 s0\n   node 10 z2 s1\n"
             "   leaf 0 1\n   leaf 1 1\n   leafsurfaces 4 10\n"
             "   zone 0 1 0 0\n   zone 1 2 0 6\n   zone 3 1 6 6\n"
             "   zonesurfaces 0 1 2 3 4 5 6 7 8 9 10 11\n"
             "   zoneportals 1 0 1 0\n"
             "end\n";
   }

   // The rooms' low z walls, with solid ground below them.
   const U32 LivingRoomFloor = 4, BedroomFloor = 10;

   // A ray finds the surface it meets by the surface's outline, wound
   // clockwise seen from the front; the writer's rooms wind their strips the
   // other way, so the floors' middle corners trade places.
   void windFloorsForRays(difWriter::Dif &dif)
   {
      difWriter::Level &level = dif.levels[0];
      for (U32 floor : {LivingRoomFloor, BedroomFloor})
      {
         const uint32_t start = level.surfaces[floor].windingStart;
         std::swap(level.windings[start + 1], level.windings[start + 2]);
      }
   }

   class GhostInterior : public InteriorInstance
   {
   public:
      GhostInterior() { mNetFlags |= IsGhost; }
   };

   class GhostEmitter : public AudioEmitter
   {
   public:
      GhostEmitter() { mNetFlags |= IsGhost; }
   };

   class GhostWater : public WaterBlock
   {
   public:
      GhostWater() { mNetFlags |= IsGhost; }
   };

   class AmbientAudioTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         waveBackend::outputFile();
         ServerSceneTest::SetUp();
         if (!ScratchArena::isInitialized()) // the lightmaps' PNG reader works in it
            ScratchArena::init();
         mOwnTextures = !TextureManager::isActive();
         if (mOwnTextures) // the building's ghost loads its materials
            TextureManager::create();
         openClientScene();
         ASSERT_EQ(std::system("mkdir -p game/interiors game/sounds"), 0);
         difWriter::Dif house = interiorTest::parse(houseText());
         windFloorsForRays(house);
         writeDif("game/interiors/house.dif", house);
         house.levels[0].surfaces[LivingRoomFloor].flags |= Interior::SurfaceOutside;
         writeDif("game/interiors/porch.dif", house);
         writeTexture("game/interiors/wall.png");
         const char *paths[] = {"game"};
         ResourceManager->setModPaths(1, paths);
         writeTone("game/sounds/hum.wav", 440, 2);
         writeTone("game/sounds/up.wav", 660, 0.5);
         writeTone("game/sounds/down.wav", 220, 0.5);
         eval("datablock AudioDescription(AmbientLoop) { volume = 1; isLooping = true; is3D = false; };"
              "datablock AudioDescription(AmbientOnce) { volume = 1; isLooping = false; is3D = false; };"
              "datablock AudioProfile(HouseHum) { filename = \"game/sounds/hum.wav\"; description = AmbientLoop; };"
              "datablock AudioProfile(PowerUp) { filename = \"game/sounds/up.wav\"; description = AmbientOnce; };"
              "datablock AudioProfile(PowerDown) { filename = \"game/sounds/down.wav\"; description = AmbientOnce; };"
              "datablock AudioEnvironment(HallEnvironment) { useRoom = true; room = \"LIVINGROOM\"; };"
              "datablock AudioEnvironment(LakeEnvironment) { useRoom = true; room = \"UNDERWATER\"; };");
         ASSERT_TRUE(alxOpenDevice());
         mConnection = makeConnection();
         NetConnection::setServerConnection(mConnection);
         mViewpoint.reset(new GameBase);
         mConnection->setCameraObject(mViewpoint.get());
      }

      void TearDown() override
      {
         // The manager lives for the whole run: leave it outdoors, as found.
         standAt(Point3F(500, 500, 1));
         gAmbientAudioManager.update();
         mConnection->setCameraObject(nullptr);
         NetConnection::setServerConnection(nullptr);
         gAmbientAudioManager.setPowerProfiles(nullptr, nullptr);
         ServerSceneTest::TearDown(); // the ghosts go with the simulation
         alxCloseDevice();
         closeClientScene();
         mViewpoint.reset();
         if (mOwnTextures)
            TextureManager::destroy();
      }

      static void eval(const std::string &text) { Con::evaluateText(text.c_str(), false, nullptr); }

      static void writeDif(const char *path, const difWriter::Dif &dif)
      {
         const std::vector<uint8_t> bytes = difWriter::write(dif);
         TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
      }

      static void writeTexture(const char *path)
      {
         GBitmap bitmap(4, 4);
         std::memset(bitmap.getBits(), 128, 4 * 4 * 3);
         FileStream stream;
         ASSERT_TRUE(stream.open(path, File::Write));
         ASSERT_TRUE(bitmap.writePNG(stream));
      }

      static void writeTone(const char *path, double frequency, double seconds)
      {
         soundWriter::Tone tone;
         tone.frequency = frequency;
         tone.seconds = seconds;
         ASSERT_TRUE(soundWriter::writeTone(path, tone));
      }

      void standAt(const Point3F &at)
      {
         MatrixF place;
         place.setPosition(at);
         mViewpoint->setTransform(place);
      }

      /// A client's building from a server one made by script with the fields.
      InteriorInstance *building(const char *file, const std::string &fields = "")
      {
         PrintCapture capture;
         eval(std::string("new InteriorInstance(Building) { interiorFile = \"") + file + "\"; " + fields + " };");
         InteriorInstance *server = dynamic_cast<InteriorInstance *>(Sim::findObject("Building"));
         EXPECT_TRUE(server) << capture.text();
         if (!server)
            return nullptr;
         GhostInterior *ghost = new GhostInterior;
         send(server, ghost, InteriorInstance::InitMask);
         EXPECT_TRUE(ghost->registerObject()) << capture.text();
         Sim::getRootGroup()->addObject(ghost);
         server->deleteObject();
         return ghost;
      }

      /// The server building's alarm, as its update brings it to the ghost.
      void setAlarm(InteriorInstance *ghost, bool on)
      {
         eval(std::string("new InteriorInstance(Switch) { interiorFile = \"game/interiors/house.dif\"; };"));
         InteriorInstance *server = dynamic_cast<InteriorInstance *>(Sim::findObject("Switch"));
         ASSERT_TRUE(server);
         eval(std::string("Switch.setAlarmMode(") + (on ? "\"On\"" : "\"Off\"") + ");");
         send(server, ghost, InteriorInstance::AlarmMask);
         server->deleteObject();
         ASSERT_EQ(ghost->getAlarmState(), on);
      }

      static void send(SceneObject *from, SceneObject *to, U32 mask)
      {
         U8 buffer[2048] = {};
         BitStream out(buffer, sizeof(buffer));
         from->packUpdate(nullptr, mask, &out);
         BitStream in(buffer, sizeof(buffer));
         to->unpackUpdate(nullptr, &in);
      }

      static F32 gainOf(AudioHandle handle)
      {
         F32 gain = -1;
         alxGetSourceFloat(handle, AL_GAIN_LINEAR, &gain);
         return gain;
      }

      GameConnection *mConnection = nullptr;
      bool mOwnTextures = false;
      std::unique_ptr<GameBase> mViewpoint; // made once the string table stands
   };
}

TEST_F(AmbientAudioTest, TheOutsideFadesWithTheDistanceFromTheFrontDoorAndIsGoneInTheClosedRoom)
{
   InteriorInstance *house = building("game/interiors/house.dif");
   ASSERT_TRUE(house);
   // $Interior::insideDistanceFalloff 10: the share heard is one less a
   // tenth of the distance to the door's centre.
   const struct
   {
      Point3F at;
      F32 outside;
      bool inHouse;
   } cases[] = {
      {Point3F(4, 2.5f, 1.25f), 0.6f, true},  // 4 from the door
      {Point3F(1, 2.5f, 1.25f), 0.9f, true},  // 1 from it
      {Point3F(7, 6 - 0.01f, 1.25f), 1 - std::sqrt(49.0f + 3.49f * 3.49f) / 10, true},
      {Point3F(10, 3, 1), 0.0f, true},        // the bedroom: no door outside
      {Point3F(-20, 3, 1), 1.0f, false},      // the lawn: the ray meets no building
   };
   for (const auto &c : cases)
   {
      standAt(c.at);
      F32 scale = -1;
      InteriorInstance *in = nullptr;
      ASSERT_TRUE(gAmbientAudioManager.getOutsideScale(&scale, &in));
      EXPECT_NEAR(scale, c.outside, 1e-4f) << c.at.x << " " << c.at.y;
      EXPECT_EQ(in, c.inHouse ? house : nullptr) << c.at.x << " " << c.at.y;
   }
}

TEST_F(AmbientAudioTest, AFloorSeenFromOutsideHearsAllOfTheOutside)
{
   ASSERT_TRUE(building("game/interiors/porch.dif"));
   standAt(Point3F(4, 2.5f, 1.25f));
   F32 scale = -1;
   InteriorInstance *in = reinterpret_cast<InteriorInstance *>(1);
   ASSERT_TRUE(gAmbientAudioManager.getOutsideScale(&scale, &in));
   EXPECT_EQ(scale, 1.0f);
   EXPECT_EQ(in, nullptr);
   // The bedroom's floor is not marked: inside it the outside is still shut.
   standAt(Point3F(10, 3, 1));
   ASSERT_TRUE(gAmbientAudioManager.getOutsideScale(&scale, &in));
   EXPECT_EQ(scale, 0.0f);
}

TEST_F(AmbientAudioTest, OutsideEmittersAndTheBuildingsHumShareTheVolumeBetweenThem)
{
   InteriorInstance *house = building("game/interiors/house.dif", "audioProfile = HouseHum;");
   ASSERT_TRUE(house);
   eval("new AudioEmitter(Wind) { position = \"-30 0 0\"; fileName = \"game/sounds/hum.wav\"; volume = 0.5; "
        "outsideAmbient = true; is3D = false; };"
        "new AudioEmitter(Clock) { position = \"4 2 1\"; fileName = \"game/sounds/hum.wav\"; volume = 0.5; "
        "outsideAmbient = false; is3D = false; };");
   std::vector<GhostEmitter *> ghosts;
   for (const char *name : {"Wind", "Clock"})
   {
      AudioEmitter *server = dynamic_cast<AudioEmitter *>(Sim::findObject(name));
      ASSERT_TRUE(server);
      GhostEmitter *ghost = new GhostEmitter;
      send(server, ghost, AudioEmitter::InitialMask);
      ASSERT_TRUE(ghost->registerObject());
      Sim::getRootGroup()->addObject(ghost);
      ASSERT_NE(ghost->getHandle(), NullAudioHandle) << name;
      ghosts.push_back(ghost);
   }

   standAt(Point3F(4, 2.5f, 1.25f));
   gAmbientAudioManager.update();
   EXPECT_NEAR(gAmbientAudioManager.getOutsideScale(), 0.6f, 1e-4f);
   EXPECT_EQ(gAmbientAudioManager.getInterior(), house);
   EXPECT_NEAR(gainOf(ghosts[0]->getHandle()), 0.5f * 0.6f, 1e-4f) << "the outside wind, turned down";
   EXPECT_NEAR(gainOf(ghosts[1]->getHandle()), 0.5f, 1e-4f) << "an inside sound keeps its volume";
   ASSERT_NE(gAmbientAudioManager.getInteriorHandle(), NullAudioHandle);
   EXPECT_NEAR(gainOf(gAmbientAudioManager.getInteriorHandle()), 0.4f, 1e-4f)
      << "the hum starts at the inside share";

   // Deeper in, the wind falls and the hum rises; out on the lawn the hum
   // stops and the wind is whole again.
   standAt(Point3F(7, 2.5f, 1.25f));
   gAmbientAudioManager.update();
   EXPECT_NEAR(gainOf(ghosts[0]->getHandle()), 0.5f * 0.3f, 1e-4f);
   EXPECT_NEAR(gainOf(gAmbientAudioManager.getInteriorHandle()), 0.7f, 1e-4f);
   standAt(Point3F(-20, 3, 1));
   gAmbientAudioManager.update();
   EXPECT_EQ(gAmbientAudioManager.getInterior(), nullptr);
   EXPECT_EQ(gAmbientAudioManager.getInteriorHandle(), NullAudioHandle);
   EXPECT_NEAR(gainOf(ghosts[0]->getHandle()), 0.5f, 1e-4f);

   // An emitter that arrives while the camera is inside starts turned down.
   standAt(Point3F(4, 2.5f, 1.25f));
   gAmbientAudioManager.update();
   AudioEmitter *wind = dynamic_cast<AudioEmitter *>(Sim::findObject("Wind"));
   GhostEmitter *late = new GhostEmitter;
   send(wind, late, AudioEmitter::InitialMask);
   ASSERT_TRUE(late->registerObject());
   Sim::getRootGroup()->addObject(late);
   EXPECT_NEAR(gainOf(late->getHandle()), 0.5f * 0.6f, 1e-4f);
}

TEST_F(AmbientAudioTest, TheAlarmSwapsTheHumForThePowerDownAndBackWithThePowerUp)
{
   InteriorInstance *house = building("game/interiors/house.dif", "audioProfile = HouseHum;");
   ASSERT_TRUE(house);
   eval("setPowerAudioProfiles(PowerUp, PowerDown);");
   standAt(Point3F(4, 2.5f, 1.25f));
   gAmbientAudioManager.update();
   const AudioHandle hum = gAmbientAudioManager.getInteriorHandle();
   ASSERT_NE(hum, NullAudioHandle);
   EXPECT_EQ(gAmbientAudioManager.getPowerHandle(), NullAudioHandle);

   setAlarm(house, true);
   gAmbientAudioManager.update();
   EXPECT_EQ(gAmbientAudioManager.getInteriorHandle(), NullAudioHandle) << "the hum stops";
   EXPECT_FALSE(alxIsSourcePlaying(hum));
   const AudioHandle down = gAmbientAudioManager.getPowerHandle();
   ASSERT_NE(down, NullAudioHandle);
   EXPECT_TRUE(alxIsSourcePlaying(down));
   EXPECT_NEAR(gainOf(down), 0.4f, 1e-4f) << "the power sound at the inside share";
   // While the alarm holds, the hum does not come back when the sound ends.
   alxStopSource(down);
   gAmbientAudioManager.update();
   EXPECT_EQ(gAmbientAudioManager.getPowerHandle(), NullAudioHandle);
   EXPECT_EQ(gAmbientAudioManager.getInteriorHandle(), NullAudioHandle);

   setAlarm(house, false);
   gAmbientAudioManager.update();
   const AudioHandle up = gAmbientAudioManager.getPowerHandle();
   ASSERT_NE(up, NullAudioHandle);
   EXPECT_TRUE(alxIsSourcePlaying(up));
   EXPECT_EQ(gAmbientAudioManager.getInteriorHandle(), NullAudioHandle) << "the hum waits for the power-up";
   // Once the power-up has ended it is let go, and the next update plays
   // the hum again.
   alxStopSource(up);
   gAmbientAudioManager.update();
   EXPECT_EQ(gAmbientAudioManager.getPowerHandle(), NullAudioHandle);
   gAmbientAudioManager.update();
   ASSERT_NE(gAmbientAudioManager.getInteriorHandle(), NullAudioHandle) << "and then returns";
   EXPECT_NEAR(gainOf(gAmbientAudioManager.getInteriorHandle()), 0.4f, 1e-4f);

   // Entering a building whose alarm is on already plays no hum.
   standAt(Point3F(-20, 3, 1));
   gAmbientAudioManager.update();
   setAlarm(house, true);
   standAt(Point3F(4, 2.5f, 1.25f));
   gAmbientAudioManager.update();
   EXPECT_EQ(gAmbientAudioManager.getInteriorHandle(), NullAudioHandle);
   EXPECT_EQ(gAmbientAudioManager.getPowerHandle(), NullAudioHandle);
}

TEST_F(AmbientAudioTest, TheEnvironmentIsTheBuildingsInsideElseTheWatersAroundTheListener)
{
   InteriorInstance *house = building("game/interiors/house.dif", "audioEnvironment = HallEnvironment;");
   ASSERT_TRUE(house);
   eval("new WaterBlock(Pond) { position = \"-128 -128 -5\"; scale = \"128 128 10\"; "
        "audioEnvironment = LakeEnvironment; };");
   WaterBlock *pond = dynamic_cast<WaterBlock *>(Sim::findObject("Pond"));
   ASSERT_TRUE(pond);
   GhostWater *water = new GhostWater;
   send(pond, water, 0xFFFFFFFF);
   ASSERT_TRUE(water->registerObject());
   Sim::getRootGroup()->addObject(water);
   // Under the pond's middle, and far from it (water covers whole blocks of
   // the terrain grid: the pond fills four of 64 units).
   const Point3F under = water->getWorldBox().getCenter();
   ASSERT_TRUE(water->isPointUnderwater(under));
   ASSERT_FALSE(water->isPointUnderwater(Point3F(200, 200, 0)));
   AudioEnvironment *hall = dynamic_cast<AudioEnvironment *>(Sim::findObject("HallEnvironment"));
   AudioEnvironment *lake = dynamic_cast<AudioEnvironment *>(Sim::findObject("LakeEnvironment"));

   const struct
   {
      Point3F camera, listener;
      AudioEnvironment *environment;
   } cases[] = {
      {Point3F(4, 2.5f, 1.25f), Point3F(4, 2.5f, 1.25f), hall}, // in the living room
      {under.plus(Point3F(0, 0, 10)), under, lake},                          // the listener is under the pond
      {under.plus(Point3F(0, 0, 10)), under.plus(Point3F(0, 0, 10)), nullptr},     // above it
      {Point3F(200, 200, 0), Point3F(200, 200, 0), nullptr},             // on dry land
   };
   for (const auto &c : cases)
   {
      standAt(c.camera);
      MatrixF listener;
      listener.setPosition(c.listener);
      alxSetListenerTransform(listener);
      gAmbientAudioManager.update();
      EXPECT_EQ(gAmbientAudioManager.getEnvironment(), c.environment) << c.listener.x << " " << c.listener.z;
   }
}
