// A player's footsteps by the water around it and the drop under its feet,
// the splash of a drop into water by its angle, foam only above the speed
// epsilon, and the underwater loops as they play.
#include "playerTestSupport.h"

#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "collision/collision.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particlePool.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "testing/soundWriter.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   /// Ground of a given type that rays meet (normals in object space).
   class Ground : public TestBlock
   {
   public:
      Ground(const Box3F &box, U32 type) : TestBlock(box, MatrixF()) { mTypeMask = type; }

      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         if (!castRayVisual(start, end, hit))
            return false;
         getWorldTransform().transformVector(hit->normal);
         return true;
      }
   };

   // Each name serves twice: as a datablock field and, with "Profile" added, as the audio profile
   // assigned to it. The tests tell sounds apart by the profile's name, so a sound they expect has
   // to be listed here.
   const char *const SoundFields[] = {"FootSoftSound",     "FootHardSound",       "FootMetalSound",
                                      "FootSnowSound",     "FootShallowSound",    "FootWadingSound",
                                      "FootUnderwaterSound", "FootBubblesSound",  "movingBubblesSound",
                                      "waterBreathSound",  "impactWaterEasy",     "impactWaterMedium",
                                      "impactWaterHard"};

   class PlayerEffectsTest : public PlayerTestBase
   {
   protected:
      void SetUp() override
      {
         PlayerTestBase::SetUp();
         // The scene and the pool are made before the first ASSERT below: googletest runs TearDown
         // even when SetUp stops early, and TearDown removes and deletes them without checking for
         // null.
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
         ParticlePool::init();
         waveBackend::outputFile();
         ASSERT_EQ(std::system("mkdir -p game/sounds"), 0);
         soundWriter::Tone tone;
         tone.seconds = 0.3;
         tone.frequency = 800;
         ASSERT_TRUE(soundWriter::writeTone("game/sounds/step.wav", tone));
         // Loop comes first in the script because every profile names it. Looping keeps the 0.3
         // second tone sounding until something stops it, so the underwater test can ask at
         // leisure whether it plays.
         std::string script = "datablock AudioDescription(Loop) { volume = 1; is3D = false; isLooping = true; };";
         std::string fields;
         for (const char *field : SoundFields)
         {
            script += std::string("datablock AudioProfile(") + field +
                      "Profile) { filename = \"game/sounds/step.wav\"; description = Loop; };";
            fields += std::string(field) + " = " + field + "Profile; ";
         }
         eval(script);
         eval("datablock ParticleData(Foam) { lifetimeMS = 1000; };"
              "datablock ParticleEmitterData(FoamEmitter) { particles = \"Foam\"; ejectionPeriodMS = 10; };");
         // Runs after both evals, as the fields refer to the profiles and the emitter by name.
         // splashVelEpsilon 0.25 lies between the foam test's speeds 0.2 and 2, splashVelocity 1
         // between the splash test's 0.5 and 5.
         data = playerData("Swimmer", fields + "decalOffset = 0.25; splashEmitter[0] = FoamEmitter;"
                                              "splashEmitter[1] = FoamEmitter; splashVelEpsilon = 0.25;"
                                              "splashFreqMod = 300; splashVelocity = 1;");
         ASSERT_NE(data, nullptr);
      }

      void TearDown() override
      {
         alxCloseDevice();
         PlayerTestBase::TearDown();
         ParticlePool::destroy();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
      }

      static Ground *ground(U32 type)
      {
         Ground *object = new Ground(Box3F(-50, -50, -1, 50, 50, 0), type);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      /// A lake whose surface is z = 0 over x < 0.
      static void lake()
      {
         // The position is the low corner and the scale the size: x from -100 to 0, y from -50 to
         // 50, z from -20 to 0.
         eval("new WaterBlock(Lake) { position = \"-100 -50 -20\"; scale = \"100 100 20\";"
              " liquidType = \"OceanWater\"; };");
         ASSERT_NE(Sim::findObject("Lake"), nullptr);
      }

      static std::string profileName(const AudioProfile *profile)
      {
         return profile ? profile->getName() : "none";
      }

      TestPlayer *standing(const Point3F &position)
      {
         TestPlayer *player = serverPlayer(data, position);
         // No frame is drawn in these tests, so the render transform is copied by hand; an effect
         // that goes by the drawn place then finds the player where it stands.
         player->setRenderMatrix(player->getTransform());
         return player;
      }

      PlayerData *data = nullptr;
   };
}

TEST_F(PlayerEffectsTest, FootstepsSoundByTheWaterAroundThemAndTheGround)
{
   struct Case
   {
      U32 groundType;
      // On interior ground the coverage rises through 0, 0.05, 0.5 and 1 while the ground stays
      // the same, so the change of sound there is the water's doing. At 0 the ground's type
      // decides.
      F32 coverage;
      U32 foot;
      const char *sound;
   } cases[] = {
      {Player::InteriorObjectType, 0, 1, "FootSoftSoundProfile"},   // no material entry: soft
      {Player::VehicleObjectType, 0, 2, "FootMetalSoundProfile"},
      {Player::InteriorObjectType, 0.05f, 1, "FootShallowSoundProfile"},
      {Player::InteriorObjectType, 0.05f, 2, "FootShallowSoundProfile"},
      {Player::InteriorObjectType, 0.5f, 2, "FootWadingSoundProfile"},
      {Player::InteriorObjectType, 1, 1, "FootUnderwaterSoundProfile"},
      {Player::InteriorObjectType, 1, 2, "none"},   // fully under water only the left foot
      {Player::StaticObjectType, 0, 1, "none"},     // not ground a foot finds
   };
   for (const Case &c : cases)
   {
      Ground *floor = ground(c.groundType);
      TestPlayer *player = standing(Point3F(0, 0, 0));
      player->setWaterCoverage(c.coverage);
      EXPECT_EQ(profileName(player->playFootstep(c.foot)), c.sound)
         << c.groundType << " " << c.coverage << " " << c.foot;
      // Every floor fills the same box, so one left behind could answer the next case's ray with
      // the wrong type.
      player->deleteObject();
      floor->deleteObject();
   }
}

TEST_F(PlayerEffectsTest, AFootstepOverADropOfMoreThanTwoIsSilent)
{
   ground(Player::TerrainObjectType | Player::InteriorObjectType);
   EXPECT_EQ(profileName(standing(Point3F(0, 0, 1.9f))->playFootstep(1)), "FootSoftSoundProfile");
   EXPECT_EQ(profileName(standing(Point3F(10, 0, 2.1f))->playFootstep(2)), "none");
}

TEST_F(PlayerEffectsTest, ADropIntoWaterSplashesByItsAngleAsDegreesOverThreeSixty)
{
   lake();
   struct Case
   {
      F32 degreesOffVertical;
      F32 speed;
      bool splash;
   } cases[] = {
      {0, 5, true},   {45, 5, true},  {80, 5, true},   // 10 degrees below level: 0.17 >= 0.125
      {85, 5, false}, {90, 5, false}, {45, 0.5f, false},
   };
   for (const Case &c : cases)
   {
      const F32 a = c.degreesOffVertical * F32(M_PI) / 180;
      // 0 degrees gives (0, 0, -1), straight down; 90 gives (-1, 0, 0), level.
      const Point3F direction(-std::sin(a), 0, -std::cos(a));
      const Point3F at(-10, 0, -0.05f);
      TestPlayer *player = standing(at);
      // The path ends 0.05 under the surface and begins half a unit back. Straight down it begins
      // at z = 0.45; at 80 degrees it rises only 0.5 * cos 80 = 0.087, so it begins at z = 0.037,
      // barely in the air.
      player->setLastPos(at.minus(direction.times(0.5f)));
      player->setVelocity(direction.times(c.speed));
      ASSERT_TRUE(player->isInWaterLiquid(at));
      EXPECT_EQ(player->updateWaterSplash(), c.splash) << c.degreesOffVertical << " " << c.speed;
      // The velocity stays as it was and only the start of the path moves under the surface, so a
      // splash needs the crossing and not just the speed.
      player->setLastPos(at);
      EXPECT_FALSE(player->updateWaterSplash()) << "already in the water";
      player->deleteObject();
   }
   // Along the surface from dry land no splash, however fast.
   TestPlayer *player = standing(Point3F(-0.2f, 0, -0.05f));
   // Both ends are at z = -0.05, but the lake stops at x = 0, so 0.3 is dry and -0.2 is wet. The
   // player does enter the water, through its side and with no downward motion.
   player->setLastPos(Point3F(0.3f, 0, -0.05f));
   player->setVelocity(Point3F(-20, 0, 0));
   EXPECT_FALSE(player->updateWaterSplash());
}

TEST_F(PlayerEffectsTest, NoFoamBelowTheSpeedEpsilon)
{
   lake();
   struct Case
   {
      F32 speed;
      bool foam;
   } cases[] = {{0.2f, false}, {2, true}};
   for (const Case &c : cases)
   {
      TestPlayer *player = standing(Point3F(-10, 0, -0.5f));
      player->makeSplashEmitters();
      ASSERT_NE(player->getSplashEmitter(0), nullptr);
      player->setVelocity(Point3F(c.speed, 0, 0));
      player->setLastPos(player->getPosition());
      // Ten frames make 0.32 seconds, many times the 10 ms ejection period yet well short of the
      // 1000 ms lifetime, so particles of the first frames are still there to be counted.
      for (int frame = 0; frame < 10; frame++)
         player->updateFoam(0.032f);
      EXPECT_EQ(player->getSplashEmitter(0)->getParticleCount() > 0, c.foam) << c.speed;
      EXPECT_EQ(player->getSplashEmitter(1)->getParticleCount() > 0, c.foam) << c.speed;
      player->deleteObject();
   }
}

TEST_F(PlayerEffectsTest, StillUnderWaterOnlyTheBreathLoops)
{
   ASSERT_TRUE(alxOpenDevice());
   struct Case
   {
      F32 coverage;
      F32 speed;
      bool dead;
      bool breath, bubbles;
   } cases[] = {
      {1, 0, false, true, false},
      {1, 2, false, true, true},
      {0.9f, 2, false, false, false},
      {1, 2, true, false, false},
   };
   // One player goes through all the cases, so their order matters: the second adds the bubbles to
   // a breath already playing, the third has to stop both, and the fourth starts from silence and
   // shows that a dead player under full coverage starts neither.
   TestPlayer *player = standing(Point3F(0, 0, 0));
   for (const Case &c : cases)
   {
      player->setWaterCoverage(c.coverage);
      player->setVelocity(Point3F(c.speed, 0, 0));
      player->setDamageLevel(c.dead ? data->maxDamage : 0);
      player->updateUnderwaterSounds();
      EXPECT_EQ(alxIsSourcePlaying(player->getWaterBreathSound()), c.breath) << c.coverage << " " << c.speed;
      EXPECT_EQ(alxIsSourcePlaying(player->getMovingBubblesSound()), c.bubbles) << c.coverage << " " << c.speed;
   }
}
