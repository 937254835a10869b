// Precipitation without a window: the datablock and its network form, the
// object's update and its masks, fades, the drop list and its size, the fall
// through the camera's box, collision, splashes and the lean of motion-aligned
// drops.
#include "game/fx/precipitation.h"
#include "game/fx/precipitationData.h"

#include "audio/audioDataBlock.h"
#include "collision/collision.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "gameTestObjects.h"
#include "math/mathRandom.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
   class TestPrecipitation : public Precipitation
   {
   public:
      // The ghost flag is set before registerObject() runs, so the object already counts as a
      // client ghost when it is added and builds its drop list then.
      explicit TestPrecipitation(bool ghost)
      {
         if (ghost)
            mNetFlags |= IsGhost;
      }
      // Opens the protected mask to the tests. Nothing in them clears it, so earlier bits stay
      // set: after setPercentage() and then modifyStorm() both the amount and the fade bit show.
      U32 dirtyMask() const { return mDirtyMaskBits; }
   };

   /// A client box of the given kind that stops container rays.
   class Block : public SceneObject
   {
   public:
      Block(U32 type, const Box3F &box)
      {
         mNetFlags |= IsGhost;
         mTypeMask = type;
         mObjBox = box;
      }
      // The result is that of SceneObject::onAdd() alone: if it fails the scene is not entered,
      // and "|| true" drops what enterScene() returns.
      bool onAdd() override { return SceneObject::onAdd() && (enterScene() || true); }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }
   };

   class PrecipitationTest : public ServerSceneTest
   {
   protected:
      // The console variables and classes come before the script text that declares TestRain. The
      // server connection gets a camera object because a ghost's processTick() does nothing
      // without one.
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         openClientScene();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         Con::setVariableString("$pref::precipitationDensity", "");
         Con::evaluateText("datablock PrecipitationData(TestRain) { dropSize = 0.25; splashMS = 250; };");
         Sim::findObject("TestRain", data);
         ASSERT_TRUE(data);
         connection = makeConnection();
         NetConnection::setServerConnection(connection);
         camera = makeObject(makeDataBlock());
         connection->setCameraObject(camera);
         sharedRandom.reseed(7);
      }

      // Calls SimTest::TearDown() and not ServerSceneTest::TearDown(), so that the client scene
      // can be closed between the end of the sim and the deletion of the server's graph. The root
      // is taken out of its graph before it is deleted.
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
         closeClientScene();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
         ResourceManager::destroyGlobal();
         directory.reset();
      }

      // numDrops and the datablock must be set before registerObject(), because a ghost fills its
      // drop list when it is added. A test that changes numDrops later has to call
      // resizeDropList() or send the ghost a motion update.
      TestPrecipitation *precipitation(bool ghost, S32 drops = 100)
      {
         TestPrecipitation *made = new TestPrecipitation(ghost);
         made->numDrops = drops;
         made->setDataBlock(data);
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      static void block(U32 type, const Box3F &box)
      {
         Block *made = new Block(type, box);
         ASSERT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
      }

      /// The server's update for mask read by the ghost; the packet error.
      static std::string send(Precipitation *server, U32 mask, Precipitation *ghost, NetConnection *on)
      {
         U8 buffer[512] = {};
         BitStream out(buffer, sizeof(buffer));
         EXPECT_EQ(server->packUpdate(on, mask, &out), 0u);
         BitStream in(buffer, sizeof(buffer));
         // The error text is shared state, so one left by an earlier refused update would be taken
         // for this one's.
         NetConnection::clearPacketError();
         ghost->unpackUpdate(on, &in);
         if (!NetConnection::getPacketError()[0])
         {
            // An accepted update must read exactly the bits that were written, or whatever follows
            // it in a packet would be misread. A refused one may stop early, so it is not
            // compared.
            EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
         }
         return NetConnection::getPacketError();
      }

      // Follows next from the head, so the order is the list's. The drops still belong to the
      // precipitation, and pointers past the new end go stale when resizeDropList() cuts the list.
      std::vector<PrecipDrop *> drops(const Precipitation *of) const
      {
         std::vector<PrecipDrop *> list;
         for (PrecipDrop *drop = of->getDrops(); drop; drop = drop->next)
            list.push_back(drop);
         return list;
      }

      // Shared by the precipitations the helper makes and read when needed: tests change splashMS
      // and useTrueBillboards on it after the object exists and see the effect.
      PrecipitationData *data = nullptr;
      GameConnection *connection = nullptr;
      RecordingObject *camera = nullptr;
   };
}

// Frames count along a row and then go on to the next. Drop frame 7 is column 7 % 4 = 3 of row 7 /
// 4 = 1, so u runs from 0.75 to 1 and v from 0.25 to 0.5.
TEST(PrecipitationAtlas, DropFramesTileAFourByFourAtlasAndSplashesATwoByTwo)
{
   const struct
   {
      bool drop;
      U32 frame;
      F32 uA, uB, vA, vB;
   } cases[] = {{true, 0, 0, 0.25f, 0, 0.25f},       {true, 5, 0.25f, 0.5f, 0.25f, 0.5f},
                {true, 7, 0.75f, 1, 0.25f, 0.5f},    {true, 15, 0.75f, 1, 0.75f, 1},
                {true, 12, 0, 0.25f, 0.75f, 1},      {false, 0, 0, 0.5f, 0, 0.5f},
                {false, 1, 0.5f, 1, 0, 0.5f},        {false, 2, 0, 0.5f, 0.5f, 1},
                {false, 3, 0.5f, 1, 0.5f, 1}};
   for (const auto &c : cases)
   {
      const Precipitation::FrameCoordinates &f =
         c.drop ? Precipitation::dropCoordinates(c.frame) : Precipitation::splashCoordinates(c.frame);
      const F32 u[4] = {c.uA, c.uB, c.uB, c.uA}, v[4] = {c.vA, c.vA, c.vB, c.vB};
      for (U32 i = 0; i < 4; i++)
      {
         EXPECT_FLOAT_EQ(f.u[i], u[i]) << c.drop << " " << c.frame << " corner " << i;
         EXPECT_FLOAT_EQ(f.v[i], v[i]) << c.drop << " " << c.frame << " corner " << i;
      }
   }
}

// The value moves linearly with the time gone by: 2500 of 10000 ms from 1 to 0 gives 0.75, and
// half way from 0.2 to 1 gives 0.6. Past the end it stays at the target, and a duration of 0 gives
// the target at once.
TEST(PrecipitationStorm, AFadeBlendsFromStartToEndAndAZeroLengthEndsAtOnce)
{
   const struct
   {
      F32 start, end;
      U32 startTime, duration, now;
      F32 percentage;
      bool ended;
   } cases[] = {{1, 0, 1000, 10000, 1000, 1, false},   {1, 0, 1000, 10000, 3500, 0.75f, false},
                {0.2f, 1, 0, 1000, 500, 0.6f, false}, {1, 0, 1000, 10000, 11000, 0, true},
                {1, 0, 1000, 10000, 90000, 0, true},   {0.5f, 0.1f, 4000, 0, 4000, 0.1f, true},
                // The clock wrapping during a fade still counts forward.
                {0, 1, 0xFFFFFF00u, 512, 0x100u, 1, true}, {0, 1, 0xFFFFFF00u, 512, 0, 0.5f, false}};
   // In the wrapping cases the unsigned difference does the work: 0x100 - 0xFFFFFF00 is 512, the
   // whole duration, and 0 - 0xFFFFFF00 is 256, half of it.
   for (const auto &c : cases)
   {
      bool ended = false;
      EXPECT_FLOAT_EQ(Precipitation::stormPercentage(c.start, c.end, c.startTime, c.duration, c.now, &ended),
                      c.percentage)
         << c.startTime << " " << c.duration << " " << c.now;
      EXPECT_EQ(ended, c.ended);
   }
}

TEST_F(PrecipitationTest, AFadeClampsItsTargetAndANewOneStartsFromWhereTheOldWas)
{
   TestPrecipitation *rain = precipitation(true, 1000);
   const U32 start = Platform::getVirtualMilliseconds();
   rain->modifyStorm(1.5f, 1000);
   EXPECT_TRUE(rain->isStormActive());
   EXPECT_FLOAT_EQ(rain->getStormEnd(), 1.0f);
   rain->modifyStorm(-0.5f, 1000);
   EXPECT_FLOAT_EQ(rain->getStormEnd(), 0.0f);
   // The second fade also starts from 1, as no time passed in the first. A quarter of its 1000 ms
   // gives 0.75 and so 750 of the 1000 drops.
   rain->advanceStorm(start + 250);
   EXPECT_FLOAT_EQ(rain->getPercentage(), 0.75f);
   EXPECT_EQ(rain->getDropCount(), 750u);
   // A second fade replaces the first, from 0.75.
   rain->modifyStorm(1.0f, 0);
   rain->advanceStorm(start + 250);
   EXPECT_FLOAT_EQ(rain->getPercentage(), 1.0f);
   EXPECT_FALSE(rain->isStormActive());
   EXPECT_EQ(rain->getDropCount(), 1000u);
   EXPECT_FALSE(rain->advanceStorm(start + 5000)) << "an ended fade does nothing";
}

// modifyStorm() leaves even a fade of length 0 to the next tick, which makes it a probe: while it
// is still active, processTick() has not reached its storm step. With the camera back, one tick
// ends it and leaves 0 drops.
TEST_F(PrecipitationTest, WithoutACameraObjectNothingTicksNotEvenAFade)
{
   TestPrecipitation *rain = precipitation(true, 100);
   rain->modifyStorm(0.0f, 0);
   connection->setCameraObject(nullptr);
   rain->processTick(nullptr);
   EXPECT_TRUE(rain->isStormActive());
   EXPECT_EQ(rain->getDropCount(), 100u);
   connection->setCameraObject(camera);
   rain->processTick(nullptr);
   EXPECT_FALSE(rain->isStormActive());
   EXPECT_EQ(rain->getDropCount(), 0u);
}

// The server object records and marks what changed, and the ghost acts on it. The first two sends
// pass one mask bit each, so that one part of the update is seen at work.
TEST_F(PrecipitationTest, TheServerSendsTheAmountAndFadesAndALateClientGetsNoFade)
{
   TestPrecipitation *server = precipitation(false, 100);
   TestPrecipitation *ghost = precipitation(true, 100);
   EXPECT_EQ(ghost->getDropCount(), 100u);

   // setPercentage marks the amount only, and 2 gives twice the drops.
   Con::evaluateText((std::to_string(server->getId()) + ".setPercentage(2);").c_str());
   EXPECT_EQ(server->dirtyMask() & 0xE0u, U32(Precipitation::AmountMask));
   EXPECT_EQ(send(server, Precipitation::AmountMask, ghost, connection), "");
   EXPECT_FLOAT_EQ(ghost->getPercentage(), 2.0f);
   EXPECT_EQ(ghost->getDropCount(), 200u);

   // modifyStorm marks the fade and leaves the server's percentage.
   Con::evaluateText((std::to_string(server->getId()) + ".modifyStorm(0.5, 2.0009);").c_str());
   EXPECT_EQ(server->dirtyMask() & 0xE0u, U32(Precipitation::AmountMask | Precipitation::FadeMask));
   EXPECT_FLOAT_EQ(server->getPercentage(), 2.0f);
   EXPECT_FALSE(server->isStormActive());
   // The script gives seconds and the object keeps whole milliseconds, cut and not rounded: 2.0009
   // s is 2000.9 ms and becomes 2000.
   EXPECT_EQ(server->getStormDuration(), 2000u);
   EXPECT_EQ(send(server, Precipitation::FadeMask, ghost, connection), "");
   EXPECT_TRUE(ghost->isStormActive());
   EXPECT_FLOAT_EQ(ghost->getStormEnd(), 0.5f);
   EXPECT_EQ(ghost->getStormDuration(), 2000u);

   // A first update carries GameBase's bits too: the percentage, no fade.
   TestPrecipitation *late = precipitation(true, 100);
   // With all bits set the fade gives way to the amount: the late ghost takes 2 and its 200 drops,
   // although the server still holds a fade to 0.5.
   EXPECT_EQ(send(server, 0xFFFFFFFFu, late, connection), "");
   EXPECT_FLOAT_EQ(late->getPercentage(), 2.0f);
   EXPECT_FALSE(late->isStormActive());
   EXPECT_EQ(late->getDropCount(), 200u);
}

// The ghost starts with numDrops 0, so its 40 drops are made while it reads the update. Their
// speeds and masses show that the received ranges were stored before the drops were spawned.
TEST_F(PrecipitationTest, TheMotionUpdateCarriesEveryMotionField)
{
   TestPrecipitation *server = precipitation(false, 100);
   server->numDrops = 40;
   server->minSpeed = 0.5f;
   server->maxSpeed = 0.75f;
   server->boxWidth = 30;
   server->boxHeight = 20;
   server->minMass = 2;
   server->maxMass = 3;
   server->maxTurbulence = 0.4f;
   server->turbulenceSpeed = 0.3f;
   server->useTurbulence = true;
   server->rotateWithCamVel = false;
   server->doCollision = false;
   server->inspectPostApply();
   EXPECT_TRUE(server->dirtyMask() & Precipitation::MotionMask);
   TestPrecipitation *ghost = precipitation(true, 0);
   EXPECT_EQ(send(server, Precipitation::MotionMask, ghost, connection), "");
   EXPECT_EQ(ghost->numDrops, 40);
   EXPECT_EQ(ghost->minSpeed, 0.5f);
   EXPECT_EQ(ghost->maxSpeed, 0.75f);
   EXPECT_EQ(ghost->boxWidth, 30.0f);
   EXPECT_EQ(ghost->boxHeight, 20.0f);
   EXPECT_EQ(ghost->minMass, 2.0f);
   EXPECT_EQ(ghost->maxMass, 3.0f);
   EXPECT_EQ(ghost->maxTurbulence, 0.4f);
   EXPECT_EQ(ghost->turbulenceSpeed, 0.3f);
   EXPECT_TRUE(ghost->useTurbulence);
   EXPECT_FALSE(ghost->rotateWithCamVel);
   EXPECT_FALSE(ghost->doCollision);
   EXPECT_EQ(ghost->getDropCount(), 40u);
   for (const PrecipDrop *drop : drops(ghost))
   {
      EXPECT_GE(drop->fallSpeed, 0.5f);
      EXPECT_LE(drop->fallSpeed, 0.75f);
      EXPECT_GE(drop->mass, 2.0f);
      EXPECT_LE(drop->mass, 3.0f);
      EXPECT_LT(drop->frame, 16u);
   }
}

// NaN and infinity are both refused, and a refused update must leave the ghost as it was, here
// with boxHeight 100 and percentage 1.
TEST_F(PrecipitationTest, AnUpdateWithAValueThatIsNoNumberIsRefused)
{
   TestPrecipitation *server = precipitation(false, 100);
   TestPrecipitation *ghost = precipitation(true, 100);
   server->boxHeight = std::nanf("");
   EXPECT_EQ(send(server, Precipitation::MotionMask, ghost, connection),
             "Invalid packet Precipitation::unpackUpdate()");
   EXPECT_EQ(ghost->boxHeight, 100.0f);
   server->boxHeight = 100;
   server->setPercentage(INFINITY);
   EXPECT_EQ(send(server, Precipitation::AmountMask, ghost, connection),
             "Invalid packet Precipitation::unpackUpdate()");
   EXPECT_EQ(ghost->getPercentage(), 1.0f);
}

// The count is numDrops times percentage times density, held at 100000. With density 0.5, 5000
// gives 2500, and 200001 gives just over 100000, so it is capped with one warning. A negative
// numDrops or percentage, an empty or negative box and a NaN width give 0 without a warning.
TEST_F(PrecipitationTest, TheDropCountFollowsDensityAndNeverPassesItsLimit)
{
   TestPrecipitation *rain = precipitation(true, 5000);
   EXPECT_EQ(rain->getDropCount(), 5000u);
   Con::setVariableString("$pref::precipitationDensity", "0.5");
   rain->resizeDropList();
   EXPECT_EQ(rain->getDropCount(), 2500u);

   const struct
   {
      S32 numDrops;
      F32 boxWidth, boxHeight, percentage;
      U32 count;
   } cases[] = {{5000, 200, 100, 1, 2500},         {5000, 0, 100, 1, 0},       {5000, 200, -1, 1, 0},
                {5000, std::nanf(""), 100, 1, 0}, {-400, 200, 100, 1, 0},     {5000, 200, 100, -1, 0},
                {0x7FFFFFFF, 200, 100, 1, 100000}, {200001, 200, 100, 1, 100000}};
   for (const auto &c : cases)
   {
      rain->numDrops = c.numDrops;
      rain->boxWidth = c.boxWidth;
      rain->boxHeight = c.boxHeight;
      rain->setPercentage(c.percentage);
      PrintCapture capture;
      rain->resizeDropList();
      EXPECT_EQ(rain->getDropCount(), c.count) << c.numDrops << " " << c.boxWidth << " " << c.boxHeight;
      size_t warnings = 0;
      for (const auto &line : capture.lines)
         warnings += line.level == ConsoleLogEntry::Warning;
      EXPECT_EQ(warnings, c.count == 100000u ? 1u : 0u);
   }
}

// Drop 80 is past the cut to 60 and drop 10 is not, so one splash is unlinked and one kept. A cut
// drop left in the splash list would leave that list pointing at a removed drop.
TEST_F(PrecipitationTest, CuttingTheListKeepsItsFirstDropsInOrder)
{
   TestPrecipitation *rain = precipitation(true, 100);
   const std::vector<PrecipDrop *> before = drops(rain);
   ASSERT_EQ(before.size(), 100u);
   rain->createSplash(before[80]);
   rain->createSplash(before[10]);
   rain->numDrops = 60;
   rain->resizeDropList();
   const std::vector<PrecipDrop *> after = drops(rain);
   ASSERT_EQ(after.size(), 60u);
   for (size_t i = 0; i < after.size(); i++)
      EXPECT_EQ(after[i], before[i]);
   // The cut drop's splash left the splash list with it.
   EXPECT_EQ(rain->getSplashCount(), 1u);
   EXPECT_EQ(rain->getSplashes(), before[10]);
   rain->numDrops = 0;
   rain->resizeDropList();
   EXPECT_EQ(rain->getDrops(), nullptr);
   EXPECT_EQ(rain->getSplashes(), nullptr);
}

// The box is 20 wide around x 0, so a drop at -12 comes back at 8 and one at 13 at -7. Each then
// stands over other ground, which has to be looked up again: at 8 the roof's top at 11 is above
// the drop at 5 and makes it inactive, while at -7 the ray meets nothing and gives -1000.
TEST_F(PrecipitationTest, ADropLeavingASideComesBackOppositeAtItsHeightAndIsTestedAgain)
{
   // A roof over the box's east half.
   block(0x8, Box3F(0, -100, 10, 100, 100, 11));
   TestPrecipitation *rain = precipitation(true, 1);
   rain->boxWidth = 20;
   rain->boxHeight = 40;
   const Box3F box = rain->cameraBox(Point3F(0, 0, 0), VectorF(0, 0, 0));
   EXPECT_EQ(box.min.x, -10.0f);
   EXPECT_EQ(box.max.z, 20.0f);
   PrecipDrop *drop = rain->getDrops();
   drop->position = Point3F(-12, 0, 5);
   drop->groundPoint = Point3F(0, 0, -1000);
   EXPECT_TRUE(rain->keepDropInBox(drop, box));
   EXPECT_FLOAT_EQ(drop->position.x, 8.0f);
   EXPECT_EQ(drop->position.y, 0.0f);
   EXPECT_EQ(drop->position.z, 5.0f);
   EXPECT_FLOAT_EQ(drop->groundPoint.z, 11.0f) << "the roof above it";
   EXPECT_FALSE(drop->active);
   drop->position = Point3F(13, 1, 5);
   EXPECT_TRUE(rain->keepDropInBox(drop, box));
   EXPECT_FLOAT_EQ(drop->position.x, -7.0f);
   EXPECT_EQ(drop->groundPoint.z, -1000.0f);
   EXPECT_TRUE(drop->active);
   drop->position = Point3F(1, 2, 3);
   EXPECT_FALSE(rain->keepDropInBox(drop, box)) << "inside the box nothing changes";

   // A view along +x pushes the box a quarter ahead.
   const Box3F ahead = rain->cameraBox(Point3F(0, 0, 0), VectorF(1, 0, 0));
   EXPECT_EQ(ahead.min.x, -5.0f);
   EXPECT_EQ(ahead.max.x, 15.0f);
}

// Around height 50 the box reaches from 30 to 70. A drop at 29 is 1 below it and comes back 1
// below the top, at 69.
TEST_F(PrecipitationTest, ADropBelowTheBoxReappearsAtItsTopWithNewValues)
{
   TestPrecipitation *rain = precipitation(true, 1);
   rain->boxWidth = 20;
   rain->boxHeight = 40;
   rain->minSpeed = 0.1f;
   rain->maxSpeed = 5;
   rain->minMass = 0.5f;
   rain->maxMass = 4;
   const Box3F box = rain->cameraBox(Point3F(100, 0, 50), VectorF(0, 0, 0));
   PrecipDrop *drop = rain->getDrops();
   drop->position = Point3F(105, 2, 29);
   // These values lie outside what a respawn draws, speeds 0.1 to 5, masses 0.5 to 4, frames below
   // 16 and angles within a turn, so a field left unset would be noticed.
   drop->fallSpeed = 9;
   drop->mass = 9;
   drop->frame = 99;
   drop->swayAngle = 99;
   EXPECT_TRUE(rain->keepDropInBox(drop, box));
   EXPECT_FLOAT_EQ(drop->position.z, 69.0f) << "as far below the top as it fell below the bottom";
   EXPECT_NE(drop->fallSpeed, 9.0f);
   EXPECT_NE(drop->mass, 9.0f);
   EXPECT_LT(drop->frame, 16u);
   EXPECT_LT(drop->swayAngle, 6.3f);
   // Around the box's minimum corner, half a width either way.
   EXPECT_GE(drop->position.x, 80.0f);
   EXPECT_LT(drop->position.x, 100.0f);
   EXPECT_TRUE(drop->active);

   // Masses below the least count as it.
   rain->minMass = rain->maxMass = 0;
   rain->spawnDrop(drop);
   EXPECT_EQ(drop->mass, Precipitation::MinMass);
}

// The box is 20 high around z 5, from -5 to 15, so its lowest part lies in the ground, whose top
// is at 0. Without collision drops show up below 0 before they wrap to the top; with it no active
// drop may get there.
TEST_F(PrecipitationTest, DropsLandAndSplashOnTheGroundOnlyWithCollision)
{
   block(0x4, Box3F(-100, -100, -5, 100, 100, 0));
   for (bool collision : {true, false})
   {
      // Made with 0 drops and filled by resizeDropList() once the box and doCollision are set, so
      // that the drops are spawned with those values.
      TestPrecipitation *rain = precipitation(true, 0);
      rain->doCollision = collision;
      rain->boxWidth = 20;
      rain->boxHeight = 20;
      rain->numDrops = 50;
      rain->resizeDropList();
      U32 landed = 0;
      F32 lowestActive = 1000;
      for (int tick = 0; tick < 40; tick++)
      {
         rain->tickDrops(Point3F(0, 0, 5), VectorF(0, 1, 0), 0.5f, Platform::getVirtualMilliseconds(), true);
         landed += rain->getSplashCount();
         for (const PrecipDrop *drop : drops(rain))
            if (drop->active)
               lowestActive = std::min(lowestActive, drop->position.z);
      }
      // Without collision drops fall on through the ground.
      EXPECT_EQ(lowestActive >= 0.0f, collision) << lowestActive;
      if (collision)
      {
         EXPECT_GT(landed, 0u);
         for (const PrecipDrop *splash = rain->getSplashes(); splash; splash = splash->splashNext)
            EXPECT_NEAR(splash->splashPoint.z, 0.0f, 1e-4f);
      }
      else
         EXPECT_EQ(landed, 0u);
      rain->deleteObject();
   }
}

// Four frames share the 250 ms, 62.5 ms each, so the frame is elapsed * 4 / 250 rounded down: 62
// gives 0, 63 gives 1, 187 gives 2 and 188 gives 3. The times must rise from case to case, since a
// splash that has ended does not come back by itself.
TEST_F(PrecipitationTest, ASplashOfAQuarterSecondShowsFourFramesThenGoes)
{
   TestPrecipitation *rain = precipitation(true, 3);
   PrecipDrop *drop = rain->getDrops();
   const U32 start = Platform::getVirtualMilliseconds();
   rain->createSplash(drop);
   rain->createSplash(drop);
   EXPECT_EQ(rain->getSplashCount(), 1u) << "a splashing drop is linked once";
   const struct
   {
      U32 at;
      S32 frame;
   } cases[] = {{0, 0}, {62, 0}, {63, 1}, {125, 2}, {187, 2}, {188, 3}, {249, 3}, {250, -1}};
   for (const auto &c : cases)
   {
      rain->tickDrops(Point3F(0, 0, 0), VectorF(0, 1, 0), 0.5f, start + c.at, false);
      if (c.frame < 0)
      {
         EXPECT_EQ(rain->getSplashes(), nullptr) << c.at;
      }
      else
      {
         ASSERT_EQ(rain->getSplashes(), drop) << c.at;
         EXPECT_EQ(drop->splashFrame, U32(c.frame)) << c.at;
      }
   }

   // A splashMS below 1 counts as 1.
   data->splashMS = 0;
   rain->createSplash(drop);
   rain->tickDrops(Point3F(0, 0, 0), VectorF(0, 1, 0), 0.5f, start, false);
   EXPECT_EQ(rain->getSplashes(), drop);
   rain->tickDrops(Point3F(0, 0, 0), VectorF(0, 1, 0), 0.5f, start + 1, false);
   EXPECT_EQ(rain->getSplashes(), nullptr);
   data->splashMS = 250;
}

// Takes out the middle, then the head, then the last one left, as each changes different links.
// Removing 1 must join 2 and 0 both ways; removing the head 2 must move the list's start to 0 and
// clear its splashPrev.
TEST_F(PrecipitationTest, TheSplashListUnlinksFromAnyPlace)
{
   TestPrecipitation *rain = precipitation(true, 3);
   std::vector<PrecipDrop *> list = drops(rain);
   for (PrecipDrop *drop : list)
      rain->createSplash(drop);
   // Newest first: 2, 1, 0.
   rain->destroySplash(list[1]);
   EXPECT_EQ(rain->getSplashes(), list[2]);
   EXPECT_EQ(list[2]->splashNext, list[0]);
   EXPECT_EQ(list[0]->splashPrev, list[2]);
   rain->destroySplash(list[2]);
   EXPECT_EQ(rain->getSplashes(), list[0]);
   EXPECT_EQ(list[0]->splashPrev, nullptr);
   rain->destroySplash(list[0]);
   EXPECT_EQ(rain->getSplashes(), nullptr);
}

// The lean subtracts the camera's velocity times 0.3 over the distance, with distances under 2
// held at 2. At distance 1 the factor is 0.15, so x goes from 1 to -0.5 and y from 0 to 3; at 10
// it is 0.03 and x is 0.7.
TEST(PrecipitationLean, AStillCameraLeansNothingAndAMovingOneMostNearby)
{
   const Point3F wind(0.5f, 0, 0), still(0, 0, 0), moving(10, -20, 0);
   const VectorF plain = Precipitation::alignedFallDirection(wind, 0.5f, 2.0f, still, 1.0f, false);
   const VectorF leaned = Precipitation::alignedFallDirection(wind, 0.5f, 2.0f, still, 1.0f, true);
   EXPECT_TRUE(plain.equals(leaned));
   EXPECT_TRUE(plain.equals(Point3F(1, 0, -2)));
   const struct
   {
      F32 distance, factor;
   } cases[] = {{1, 0.15f}, {0.2f, 0.15f}, {2, 0.15f}, {10, 0.03f}};
   for (const auto &c : cases)
   {
      const VectorF shifted = Precipitation::alignedFallDirection(wind, 0.5f, 2.0f, moving, c.distance, true);
      EXPECT_NEAR(shifted.x, 1.0f - c.factor * 10.0f, 1e-5f) << c.distance;
      EXPECT_NEAR(shifted.y, c.factor * 20.0f, 1e-5f) << c.distance;
      EXPECT_FLOAT_EQ(shifted.z, -2.0f);
      EXPECT_TRUE(Precipitation::alignedFallDirection(wind, 0.5f, 2.0f, moving, c.distance, false).equals(plain));
   }
}

// One axis is perpendicular to both the line of sight, here +y, and the fall, here -z, which
// leaves x; either sign will do, so only its size is tested. The other axis points up, against the
// fall.
TEST_F(PrecipitationTest, MotionAlignedDropsStandAlongTheirFallAcrossTheView)
{
   data->useTrueBillboards = false;
   TestPrecipitation *rain = precipitation(true, 1);
   PrecipDrop drop;
   drop.drawPos = Point3F(0, 10, 0);
   drop.fallSpeed = 1;
   drop.mass = 1;
   VectorF a, b;
   rain->dropAxes(drop, Point3F(0, 0, 0), MatrixF(), Point3F(0, 0, 0), Point3F(0, 0, 0), &a, &b);
   // Falling straight down seen along +y: across the view and upright.
   EXPECT_NEAR(std::fabs(a.x), 1.0f, 1e-5f);
   EXPECT_NEAR(b.z, 1.0f, 1e-5f);
   // The flag is looked up at each call, so the same object now takes its axes as a true
   // billboard, and the default view gives exactly x and z.
   data->useTrueBillboards = true;
   MatrixF view;
   rain->dropAxes(drop, Point3F(0, 0, 0), view, Point3F(0, 0, 0), Point3F(0, 0, 0), &a, &b);
   EXPECT_TRUE(a.equals(Point3F(1, 0, 0)));
   EXPECT_TRUE(b.equals(Point3F(0, 0, 1)));
}

// unpackData() stores only the profile's id, so soundProfile stays null in the copy, which is
// never registered. The id becomes a pointer when the datablock is added, and a missing profile
// does not make registerObject() fail.
TEST_F(PrecipitationTest, TheDatablockTravelsAndAProfileThatIsNotThereIsReported)
{
   Con::evaluateText("datablock AudioDescription(RainLoop) { volume = 1; isLooping = true; };"
                     "datablock AudioProfile(RainSound) { description = RainLoop; filename = \"rain.wav\"; };"
                     "datablock PrecipitationData(Storm) { soundProfile = RainSound; dropTexture = \"drop\";"
                     " splashTexture = \"splash\"; dropSize = 0.75; splashSize = 0.2; splashMS = 400;"
                     " useTrueBillboards = false; };");
   PrecipitationData *storm = nullptr;
   ASSERT_TRUE(Sim::findObject("Storm", storm));
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   storm->packData(&out);
   PrecipitationData copy;
   BitStream in(buffer, sizeof(buffer));
   copy.unpackData(&in);
   EXPECT_TRUE(in.isValid());
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_EQ(copy.soundProfileId, S32(storm->soundProfile->getId()));
   EXPECT_EQ(copy.soundProfile, nullptr);
   EXPECT_STRCASEEQ(copy.dropTexture, "drop");
   EXPECT_STRCASEEQ(copy.splashTexture, "splash");
   EXPECT_EQ(copy.dropSize, 0.75f);
   EXPECT_EQ(copy.splashSize, 0.2f);
   EXPECT_EQ(copy.splashMS, 400);
   EXPECT_FALSE(copy.useTrueBillboards);

   // A received id resolves when the datablock is added; a missing one is
   // reported and leaves it silent.
   for (S32 id : {S32(storm->soundProfile->getId()), 1000})
   {
      PrecipitationData *received = new PrecipitationData;
      received->soundProfileId = id;
      PrintCapture capture;
      received->assignId();
      EXPECT_TRUE(received->registerObject());
      EXPECT_EQ(received->soundProfile != nullptr, id != 1000);
      EXPECT_EQ(capture.hasError("Error, unable to load sound profile for precipitation datablock"), id == 1000);
      received->deleteObject();
   }
}

TEST_F(PrecipitationTest, WithoutASoundProfileARainIsSilentAndPrintsNothing)
{
   // Started before the rain is made, so that creating, ticking and deleting it are all covered.
   // TestRain names no sound profile.
   PrintCapture capture;
   TestPrecipitation *rain = precipitation(true, 10);
   rain->processTick(nullptr);
   rain->deleteObject();
   EXPECT_TRUE(capture.lines.empty());
   EXPECT_FALSE(data->soundProfile);
}

// The refusal must also leave the old datablock in place, so that getPrecipitationData() never
// hands out one of another class.
TEST_F(PrecipitationTest, ADatablockOfAnotherClassIsRefused)
{
   TestPrecipitation *rain = precipitation(true, 10);
   EXPECT_FALSE(rain->onNewDataBlock(makeDataBlock()));
   EXPECT_EQ(rain->getPrecipitationData(), data);
}
