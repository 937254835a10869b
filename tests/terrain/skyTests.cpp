// The sky object: counting fog volumes, what it publishes into the client
// scene, its replication (the visible-distance cap, a bad volume count),
// storm fog and real fog on the client, wind and the script interface.
#include "skyTestSupport.h"

#include "console/simManager.h"
#include "game/fx/particlePool.h"
#include "testing/printCapture.h"

#include <cmath>

namespace
{
   // Both volumes belong to the storm, so on a client they start at 0 percent and fill only when a
   // storm runs. The three numbers are visible distance, lowest and highest height.
   const char *StormedPair = "fogVolume1 = \"500 0 100\"; fogVolume2 = \"300 0 200\"; fogStorm1 = true; "
                             "fogStorm2 = true;";
}

// Gives each test a material list that loads, so that a ghost can be added. Tests change the
// server sky, carry chosen mask bits over with replicate, then run advanceWeather on the ghost and
// read the result from the ghost or from gClientSceneGraph.
class SkyObjectTest : public SkyTest
{
protected:
   void SetUp() override
   {
      SkyTest::SetUp();
      // Must follow the base SetUp, which makes the game/sky directory this list and its textures
      // are written to.
      mList = plainList(8);
   }

   // The fields are pasted after the material list into the script block, so each one needs its
   // own closing semicolon.
   Sky *server(const std::string &fields) { return serverSky("materialList = \"" + mList + "\"; " + fields); }

   // Moves the clock and runs the client's once-a-frame weather step.
   static void frameAfter(Sky *ghost, U32 ms)
   {
      // The whole time passes in a single frame: advanceWeather sees one jump of ms, not a run of
      // small ticks, and must carry what is left over from one fog volume into the next.
      Sim::advanceTime(ms);
      ghost->advanceWeather();
   }

   std::string mList;
};

// A volume with a visible distance of 0 is not in use and ends the count, even when later ones are
// set: volumes 1 and 3 without 2 count as 1. The server, and the client scene after a weather
// step, must agree on the number.
TEST_F(SkyObjectTest, FogVolumesCountUpToTheFirstOneNotInUse)
{
   struct Case
   {
      const char *fields;
      U32 count;
   } cases[] = {
      {"", 0},
      {"fogVolume2 = \"500 0 100\";", 0},
      {"fogVolume1 = \"500 0 100\";", 1},
      {"fogVolume1 = \"0 0 100\"; fogVolume2 = \"500 0 100\";", 0},
      {"fogVolume1 = \"500 0 100\"; fogVolume3 = \"500 0 100\";", 1},
      {"fogVolume1 = \"500 0 100\"; fogVolume2 = \"400 0 50\";", 2},
      {"fogVolume1 = \"500 0 100\"; fogVolume2 = \"400 0 50\"; fogVolume3 = \"300 0 20\";", 3},
   };
   for (const Case &c : cases)
   {
      Sky *sky = server(c.fields);
      ASSERT_NE(sky, nullptr);
      EXPECT_EQ(sky->getNumFogVolumes(), c.count) << c.fields;
      GhostSky *ghost = ghostOf(sky);
      ASSERT_NE(ghost, nullptr) << c.fields;
      ghost->advanceWeather();
      EXPECT_EQ(gClientSceneGraph->getNumFogVolumes(), c.count) << c.fields;
      // Both skies go before the next case, because serverSky looks its sky up by name and must
      // not find an old one.
      ghost->deleteObject();
      sky->deleteObject();
   }
}

TEST_F(SkyObjectTest, TheClientPublishesItsFogIntoTheClientScene)
{
   Sky *sky = server("visibleDistance = 900; fogDistance = 300; fogColor = \"0.2 0.4 0.6 1\"; "
                     "fogVolume1 = \"500 10 100\"; fogVolumeColor1 = \"1 0 0 1\"; fogVolume2 = \"200 0 30\"; "
                     "fogStorm2 = true;");
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   ghost->advanceWeather();
   EXPECT_FLOAT_EQ(gClientSceneGraph->getVisibleDistance(), 900.0f);
   EXPECT_FLOAT_EQ(gClientSceneGraph->getFogDistance(), 300.0f);
   EXPECT_FLOAT_EQ(gClientSceneGraph->getFogColor().green, 0.4f);
   ASSERT_EQ(gClientSceneGraph->getNumFogVolumes(), 2u);
   const FogVolume *volumes = gClientSceneGraph->getFogVolumes();
   EXPECT_FLOAT_EQ(volumes[0].visibleDistance, 500.0f);
   EXPECT_FLOAT_EQ(volumes[0].minHeight, 10.0f);
   EXPECT_FLOAT_EQ(volumes[0].maxHeight, 100.0f);
   EXPECT_FLOAT_EQ(volumes[0].color.red, 1.0f);
   // A volume in the storm starts empty; the others are full.
   EXPECT_FLOAT_EQ(volumes[0].percentage, 1.0f);
   EXPECT_FLOAT_EQ(volumes[1].percentage, 0.0f);
}

// With 16-bit textures each channel keeps its upper four bits, repeated in the lower four. 0.5 has
// to become byte 128, 0x80, which gives 0x88 or about 0.533; rounding down to 127 would give 0x77.
// The colour is read straight after the ghost is added, without a weather step.
TEST_F(SkyObjectTest, ForcedSixteenBitTexturesPublishTheHighNibbleRepeated)
{
   struct Case
   {
      bool force16;
      F32 published;
   } cases[] = {{false, 0.5f}, {true, F32(0x88) / 255.0f}};
   for (const Case &c : cases)
   {
      Con::setVariableBool("$pref::OpenGL::force16BitTexture", c.force16);
      Sky *sky = server("fogColor = \"0.5 0.5 0.5 1\";");
      GhostSky *ghost = ghostOf(sky);
      ASSERT_NE(ghost, nullptr);
      const ColorF &colour = gClientSceneGraph->getFogColor();
      EXPECT_FLOAT_EQ(colour.red, c.published);
      EXPECT_FLOAT_EQ(colour.green, c.published);
      EXPECT_FLOAT_EQ(colour.blue, c.published);
      ghost->deleteObject();
      sky->deleteObject();
   }
   // The last case leaves the preference on, and it is a console variable rather than part of the
   // sky, so it is put back by hand.
   Con::setVariableBool("$pref::OpenGL::force16BitTexture", false);
}

TEST_F(SkyObjectTest, AVisibleDistanceAbove2000IsReportedOncePerSendAndCapped)
{
   Sky *sky = server("visibleDistance = 5000;");
   // Made by hand instead of through ghostOf, so that the capture covers the update alone and not
   // the adding of the ghost.
   GhostSky *ghost = new GhostSky;
   {
      PrintCapture capture;
      replicate(sky, ghost, 0xFFFFFFFF);
      EXPECT_EQ(capture.errorCount(), 3u);
      EXPECT_TRUE(capture.hasError("Error: visibleDistance is capped at 2000."));
   }
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   EXPECT_FLOAT_EQ(ghost->getVisibleDistance(), 2000.0f);
   EXPECT_FLOAT_EQ(gClientSceneGraph->getVisibleDistance(), 2000.0f);
   PrintCapture again;
   // A later send of the visibility bits alone prints no error, although the server field still
   // holds 5000.
   replicate(sky, ghost, Sky::VisibilityMask);
   EXPECT_EQ(again.errorCount(), 0u);
}

// The packet is written by hand, since a server sky has only three volumes to send. The order of
// the writes must match what unpackUpdate reads, up to the count of 4.
TEST_F(SkyObjectTest, AFogVolumeCountAboveThreeIsAnInvalidPacket)
{
   U8 buffer[256];
   BitStream out(buffer, sizeof(buffer));
   out.writeBit(true);
   out.writeText("game/sky/plain8.dml");
   out.write(0.5f);
   out.write(0.5f);
   out.write(0.5f);
   out.write(U32(4));
   // The 160 bytes of filler keep the stream from running dry after the count, so the error has to
   // come from the count itself.
   for (int i = 0; i < 40; i++)
      out.write(1.0f);
   BitStream in(buffer, out.getPosition());
   GhostSky ghost;
   // The packet error is static and outlives a single read; one left from before would satisfy the
   // check below.
   NetConnection::clearPacketError();
   ghost.unpackUpdate(mConnection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   // Even after the refused packet, the ghost's count must stay within its three volumes.
   EXPECT_LE(ghost.getNumFogVolumes(), 3u);
}

// The arguments of stormFog are the target percentage and the duration in seconds. A duration of 0
// leaves no time to spread the change over, so the client neither starts a storm nor jumps to 0.5.
TEST_F(SkyObjectTest, StormFogWithoutDurationStartsNothingOnClients)
{
   Sky *sky = server(StormedPair);
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   method(sky, "stormFog", {"0.5", "0"});
   replicate(sky, ghost, Sky::StormFogMask);
   EXPECT_FALSE(ghost->isStormFogOn());
   frameAfter(ghost, 500);
   EXPECT_FLOAT_EQ(ghost->getFogVolume(0).percentage, 0.0f);
   EXPECT_FLOAT_EQ(ghost->getFogVolume(1).percentage, 0.0f);
}

TEST_F(SkyObjectTest, AStormMovesTheVolumesOneAfterAnother)
{
   Sky *sky = server(StormedPair);
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   method(sky, "stormFog", {"1", "2"});
   replicate(sky, ghost, Sky::StormFogMask);
   ASSERT_TRUE(ghost->isStormFogOn());

   // Each volume takes about duration / count (a step of 1/32 a tick).
   frameAfter(ghost, 512);
   EXPECT_NEAR(ghost->getFogVolume(0).percentage, 0.5f, 0.01f);
   EXPECT_FLOAT_EQ(ghost->getFogVolume(1).percentage, 0.0f);
   // 1536 ms have now passed: the first volume was full at 1024 ms, and the remaining 512 ms bring
   // the second to a half.
   frameAfter(ghost, 1024);
   EXPECT_FLOAT_EQ(ghost->getFogVolume(0).percentage, 1.0f);
   EXPECT_NEAR(ghost->getFogVolume(1).percentage, 0.5f, 0.01f);
   EXPECT_NEAR(gClientSceneGraph->getFogVolumes()[1].percentage, 0.5f, 0.01f);

   PrintCapture capture;
   // The total of 2136 ms is past the 2048 ms both volumes need, which ends the storm.
   frameAfter(ghost, 600);
   EXPECT_TRUE(capture.has("FOG IS DONE"));
   EXPECT_FALSE(ghost->isStormFogOn());
   EXPECT_FLOAT_EQ(gClientSceneGraph->getFogVolumes()[0].percentage, 1.0f);
   EXPECT_FLOAT_EQ(gClientSceneGraph->getFogVolumes()[1].percentage, 1.0f);

   // Falling runs from the last volume back to the first.
   method(sky, "stormFog", {"0", "2"});
   replicate(sky, ghost, Sky::StormFogMask);
   EXPECT_EQ(ghost->getCurrentBand(), 1);
   frameAfter(ghost, 512);
   EXPECT_FLOAT_EQ(ghost->getFogVolume(0).percentage, 1.0f);
   EXPECT_NEAR(ghost->getFogVolume(1).percentage, 0.5f, 0.01f);
}

// A new storm does not go on from the half-filled volumes. On its arrival the client sets both to
// the target of the storm it replaces, here 1, and moves them from there towards 0.25.
TEST_F(SkyObjectTest, ASecondStormSnapsTheBandsToTheRunningTarget)
{
   Sky *sky = server(StormedPair);
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   method(sky, "stormFog", {"1", "2"});
   replicate(sky, ghost, Sky::StormFogMask);
   // A quarter of the first volume's 1024 ms, so the first stands near 0.25 and the second is
   // still empty.
   frameAfter(ghost, 256);
   ASSERT_LT(ghost->getFogVolume(0).percentage, 1.0f);

   method(sky, "stormFog", {"0.25", "4"});
   // Direction 2 is falling: the new target 0.25 lies below the previous one, 1.
   EXPECT_EQ(sky->getStormDirection(), 2u);
   EXPECT_FLOAT_EQ(sky->getStormPreviousTarget(), 1.0f);
   replicate(sky, ghost, Sky::StormFogMask);
   EXPECT_FLOAT_EQ(ghost->getFogVolume(0).percentage, 1.0f);
   EXPECT_FLOAT_EQ(ghost->getFogVolume(1).percentage, 1.0f);
   EXPECT_EQ(ghost->getStormBand(1).direction, 2u);
   EXPECT_FLOAT_EQ(ghost->getStormBand(1).target, 0.25f);
}

// Before any storm the target reads -1, but the first storm must take 0 as its previous target,
// not -1. A target equal to the previous one counts as rising, direction 1.
TEST_F(SkyObjectTest, TheFirstStormComparesWithAPreviousTargetOf0)
{
   Sky *sky = server(StormedPair);
   EXPECT_FLOAT_EQ(sky->getStormTarget(), -1.0f);
   EXPECT_FLOAT_EQ(sky->getStormPreviousTarget(), 0.0f);
   method(sky, "stormFog", {"0", "3"});
   EXPECT_EQ(sky->getStormDirection(), 1u);
   EXPECT_FLOAT_EQ(sky->getStormPreviousTarget(), 0.0f);
}

TEST_F(SkyObjectTest, AClientJoiningMidStormContinuesFromTheElapsedTime)
{
   Sky *sky = server(StormedPair);
   GhostSky *first = ghostOf(sky);
   ASSERT_NE(first, nullptr);
   method(sky, "stormFog", {"1", "2"});
   replicate(sky, first, Sky::StormFogMask);
   // No weather step runs here, so the first ghost covers the 768 ms in one frame, just as the
   // late one does.
   Sim::advanceTime(768);

   PrintCapture capture;
   GhostSky *late = ghostOf(sky);
   ASSERT_NE(late, nullptr);
   // The first update carries the time the storm has already run; without it the late client would
   // begin the storm at 0. 768 ms are 24 ticks, so the first volume stands at 24 / 32 = 0.75.
   EXPECT_TRUE(capture.has("Server Storm Time: 768"));
   EXPECT_TRUE(late->isStormFogOn());
   late->advanceWeather();
   first->advanceWeather();
   EXPECT_NEAR(late->getFogVolume(0).percentage, 0.75f, 0.01f);
   EXPECT_NEAR(late->getFogVolume(0).percentage, first->getFogVolume(0).percentage, 0.001f);
   EXPECT_FLOAT_EQ(late->getFogVolume(1).percentage, 0.0f);
}

TEST_F(SkyObjectTest, RealFogSwingsEachVolumeBetweenItsLimits)
{
   Sky *sky = server(StormedPair);
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   method(sky, "stormFogShow", {"1"});
   // The arguments are on, the maximum, the minimum and the speed.
   method(sky, "realFog", {"1", "0.5", "0.2", "0.1"});
   replicate(sky, ghost, Sky::StormFogOnMask | Sky::RealFogMask);
   // Steps -(count - i)^2 x speed, the first two exchanged.
   EXPECT_FLOAT_EQ(ghost->getStormBand(0).step, -0.1f);
   EXPECT_FLOAT_EQ(ghost->getStormBand(1).step, -0.4f);
   // The clock is not moved in this test: real fog takes one step per frame, whatever time has
   // passed. On reaching a limit a band turns round, its target becoming the other limit and its
   // step changing sign.
   ghost->advanceWeather();
   EXPECT_FLOAT_EQ(ghost->getFogVolume(0).percentage, 0.2f);   // 0 - 0.1 passes the minimum
   EXPECT_FLOAT_EQ(ghost->getStormBand(0).target, 0.5f);
   EXPECT_FLOAT_EQ(ghost->getStormBand(0).step, 0.1f);
   ghost->advanceWeather();
   EXPECT_NEAR(ghost->getFogVolume(0).percentage, 0.3f, 1e-5f);
}

// Only the second volume is in the storm, so hiding the storm fog must empty that one and leave
// the first full. The result is read from the volumes published to the scene, hence the weather
// step after the update.
TEST_F(SkyObjectTest, HidingStormFogEmptiesTheStormedVolumes)
{
   Sky *sky = server("fogVolume1 = \"500 0 100\"; fogVolume2 = \"300 0 200\"; fogStorm2 = true;");
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   method(sky, "stormFog", {"1", "1"});
   replicate(sky, ghost, Sky::StormFogMask);
   // The unstormed first volume is at its target at once; the second
   // follows from the next frame.
   frameAfter(ghost, 100);
   frameAfter(ghost, 2000);
   ASSERT_FLOAT_EQ(ghost->getFogVolume(1).percentage, 1.0f);
   method(sky, "stormFogShow", {"0"});
   replicate(sky, ghost, Sky::StormFogOnMask);
   ghost->advanceWeather();
   EXPECT_FLOAT_EQ(gClientSceneGraph->getFogVolumes()[0].percentage, 1.0f);
   EXPECT_FLOAT_EQ(gClientSceneGraph->getFogVolumes()[1].percentage, 0.0f);
}

TEST_F(SkyObjectTest, WindReachesTheParticlesAndTheClients)
{
   Sky *sky = server("windVelocity = \"3 -2 0.5\";");
   // Checked before any ghost exists, so it is the server sky that has set the particles' wind on
   // being added.
   EXPECT_FLOAT_EQ(particleWindVelocity.x, 3.0f);
   EXPECT_EQ(method(sky, "getWindVelocity"), "3 -2 0.5");
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   method(sky, "setWindVelocity", {"-1", "4", "0"});
   replicate(sky, ghost, Sky::WindMask);
   EXPECT_FLOAT_EQ(ghost->getWindVelocity().y, 4.0f);
   EXPECT_FLOAT_EQ(particleWindVelocity.y, 4.0f);
   // A client's sky keeps the server's wind.
   method(ghost, "setWindVelocity", {"9", "9", "9"});
   EXPECT_FLOAT_EQ(ghost->getWindVelocity().x, -1.0f);
}

// The sky starts without volumes, so a count of 1 can come only from the edited field. The client
// scene has the new count as soon as the update is read, with no weather step between.
TEST_F(SkyObjectTest, AppliedChangesRecountTheVolumesAndResendThem)
{
   Sky *sky = server("");
   GhostSky *ghost = ghostOf(sky);
   ASSERT_NE(ghost, nullptr);
   sky->setDataField(StringTable->insert("fogVolume1"), nullptr, "400 0 60");
   method(sky, "applySkyChanges");
   EXPECT_EQ(sky->getNumFogVolumes(), 1u);
   replicate(sky, ghost, Sky::InitMask | Sky::VisibilityMask);
   EXPECT_EQ(ghost->getNumFogVolumes(), 1u);
   EXPECT_EQ(gClientSceneGraph->getNumFogVolumes(), 1u);
}

// The lists are a missing file, an absolute path and a path leading out of the mod path. The
// server sky is still made with each of them; only the client needs the textures, so there
// registerObject fails.
TEST_F(SkyObjectTest, AClientSkyWithoutItsMaterialListIsNotAdded)
{
   struct Case
   {
      const char *list;
   } cases[] = {{"game/sky/none.dml"}, {"/etc/passwd"}, {"../outside.dml"}};
   for (const Case &c : cases)
   {
      Sky *sky = serverSky(std::string("materialList = \"") + c.list + "\";");
      PrintCapture quiet;
      // ghostOf has already deleted the refused ghost, which leaves only the server sky to remove.
      EXPECT_EQ(ghostOf(sky), nullptr) << c.list;
      sky->deleteObject();
   }
}
