/*
 * Checks how a mission lighting filter changes colours, when it takes effect and how it travels
 * over the network. A test declares a datablock by script, looks it up by name, and either applies
 * it directly or hangs it on a filter object. Only filters flagged as ghosts enter the global set
 * that LightManager consults. The network tests write into a zeroed buffer and read it back
 * through a second stream, once with good values and once with a NaN that the reading side must
 * refuse.
 */
#include "lightingTestSupport.h"

#include "console/codeBlock.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "lightingSystem/qnMissionLightingFilter.h"

#include <cmath>

namespace
{
   // Stands in for the client copy of a filter without a real connection. The flag is set in the
   // constructor so that it is already there when the object is registered.
   class FilterGhost : public qnMissionLightingFilter
   {
   public:
      FilterGhost() { mNetFlags |= IsGhost; }
   };

   std::string eval(const char *script)
   {
      CodeBlock *block = new CodeBlock();
      return block->compileExec(nullptr, script, false, -1);
   }
}

class MissionLightingFilterTest : public LightingTest
{
protected:
   // The datablock must have been declared through eval first. Each test uses its own datablock
   // name, so a lookup cannot pick up one left by another test.
   qnMissionLightingFilterData *data(const char *name)
   {
      qnMissionLightingFilterData *found = nullptr;
      EXPECT_TRUE(Sim::findObject(name, found)) << name;
      return found;
   }

   /// A filter (a client copy when ghost) with the datablock, registered.
   qnMissionLightingFilter *filter(qnMissionLightingFilterData *db, bool ghost)
   {
      qnMissionLightingFilter *object = ghost ? new FilterGhost : new qnMissionLightingFilter;
      // The datablock is attached before registration, so the object is complete by the time it is
      // registered and placed in the root group.
      EXPECT_TRUE(object->setDataBlock(db));
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }
};

TEST_F(MissionLightingFilterTest, TheFilterColourScalesBothColoursWithinZeroToOne)
{
   eval("datablock qnMissionLightingFilterData(Reddish) { LightingFilter = \"1 0.5 0 1\"; LightingIntensity = 1.5; };");
   ColorF colour(0.8f, 0.8f, 0.8f, 1), ambient(0.2f, 0.4f, 0.6f, 1);
   qnMissionLightingFilter::applyFilter(*data("Reddish"), colour, ambient);
   EXPECT_FLOAT_EQ(colour.red, 1.0f) << "1.2 clamped";
   EXPECT_FLOAT_EQ(colour.green, 0.6f);
   EXPECT_FLOAT_EQ(colour.blue, 0.0f);
   EXPECT_FLOAT_EQ(ambient.red, 0.3f);
   EXPECT_FLOAT_EQ(ambient.green, 0.3f);
   EXPECT_FLOAT_EQ(ambient.blue, 0.0f);
}

// Colour and ambient are summed together and compared with the reference, and the sign of the
// difference picks the direction. The bright pair is 4.5 - 3 = 1.5 above it, the dark one 0.6 - 3
// = -2.4, so its shift runs the other way.
TEST_F(MissionLightingFilterTest, TheCinematicShiftTurnsBrightLightsBluerAndDarkOnesRedder)
{
   eval("datablock qnMissionLightingFilterData(Cinema) { CinematicFilter = true; CinematicFilterAmount = 2; };");
   // Reference white: 3. A bright light sums 4.5, a dark one 0.6.
   ColorF bright(0.9f, 0.9f, 0.9f, 1), brightAmbient(0.6f, 0.6f, 0.6f, 1);
   qnMissionLightingFilter::applyFilter(*data("Cinema"), bright, brightAmbient);
   EXPECT_GT(bright.blue, bright.green);
   EXPECT_GT(bright.green, bright.red);
   // d = 1.5 x 0.25, t = d x 0.1 x 2 = 0.075.
   EXPECT_NEAR(bright.red, 0.9f * 0.925f, 1e-5f);
   // Blue gains the whole shift t, red loses it and green loses half, so 0.9 becomes about 0.968,
   // 0.833 and 0.866. Green therefore always lies between the other two.
   EXPECT_NEAR(bright.blue, 0.9f * 1.075f, 1e-5f);
   EXPECT_NEAR(bright.green, 0.9f * (1.0f - 0.075f * 0.5f), 1e-5f);

   ColorF dark(0.1f, 0.1f, 0.1f, 1), darkAmbient(0.1f, 0.1f, 0.1f, 1);
   qnMissionLightingFilter::applyFilter(*data("Cinema"), dark, darkAmbient);
   EXPECT_GT(dark.red, dark.green);
   EXPECT_GT(dark.green, dark.blue);
   EXPECT_GT(darkAmbient.red, darkAmbient.blue);
}

TEST_F(MissionLightingFilterTest, OnlyClientCopiesJoinTheSetSoALoneServerFiltersNothing)
{
   eval("datablock qnMissionLightingFilterData(RedOnly) { LightingFilter = \"1 0 0 1\"; };");
   qnMissionLightingFilter *server = filter(data("RedOnly"), false);
   EXPECT_EQ(Sim::gQnMissionLightingFilterSet->size(), 0u);
   ColorF colour(1, 1, 1, 1), ambient(0.5f, 0.5f, 0.5f, 1);
   // The set is empty, so the colour must come back unchanged; the same variables then serve for
   // the client case below.
   LightManager::applyMissionLightingFilter(colour, ambient, 0);
   EXPECT_FLOAT_EQ(colour.green, 1.0f);

   qnMissionLightingFilter *client = filter(data("RedOnly"), true);
   ASSERT_EQ(Sim::gQnMissionLightingFilterSet->size(), 1u);
   EXPECT_EQ(Sim::gQnMissionLightingFilterSet->at(0), client);
   // Placed outside (zone 0), it filters every zone without a filter of
   // its own.
   EXPECT_EQ(client->getFirstZone(), 0);
   // The filter sits in zone 0 but zone 3 is asked for, so this passes only through the fallback
   // to the outside filter.
   LightManager::applyMissionLightingFilter(colour, ambient, 3);
   EXPECT_FLOAT_EQ(colour.red, 1.0f);
   EXPECT_FLOAT_EQ(colour.green, 0.0f);
   EXPECT_FLOAT_EQ(ambient.blue, 0.0f);

   // Deleting the object must take it out of the set, or the set would keep a pointer to a
   // destroyed filter.
   client->deleteObject();
   EXPECT_EQ(Sim::gQnMissionLightingFilterSet->size(), 0u);
   (void)server;
}

TEST_F(MissionLightingFilterTest, AnEditResendsTheWholeObject)
{
   eval("datablock qnMissionLightingFilterData(Edited) { LightingIntensity = 1; };");
   qnMissionLightingFilter *server = filter(data("Edited"), false);
   // Creating the object may have marked it dirty already. Clearing the mask first proves that the
   // full mask comes from inspectPostApply.
   server->clearDirtyMask();
   server->inspectPostApply();
   EXPECT_EQ(server->getDirtyMask(), 0xFFFFFFFFu);
}

TEST_F(MissionLightingFilterTest, TheDatablockTravelsInItsNetworkForm)
{
   eval("datablock qnMissionLightingFilterData(Sent) { CinematicFilter = true; LightingIntensity = 0.75;"
        " LightingFilter = \"1 0.5 0.25 1\"; CinematicFilterAmount = 3; CinematicFilterReferenceIntensity = 2;"
        " CinematicFilterReferenceColor = \"0 1 0.2 0.6\"; };");
   U8 buffer[128] = {};
   BitStream out(buffer, sizeof(buffer));
   data("Sent")->packData(&out);
   BitStream in(buffer, sizeof(buffer));
   qnMissionLightingFilterData received;
   received.unpackData(&in);
   EXPECT_TRUE(in.isValid());
   // Reading must consume exactly the bits that writing produced; otherwise whatever follows in a
   // shared packet would be read from the wrong place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_TRUE(received.cinematicFilter);
   EXPECT_EQ(received.lightingIntensity, 0.75f);
   // Colour channels may lose precision on the way, hence the tolerance of 1/255, while the plain
   // floats must arrive exactly.
   EXPECT_NEAR(received.lightingFilter.green, 0.5f, 1.0f / 255);
   EXPECT_EQ(received.cinematicFilterAmount, 3.0f);
   EXPECT_EQ(received.cinematicFilterReferenceIntensity, 2.0f);
   EXPECT_NEAR(received.cinematicFilterReferenceColor.alpha, 0.6f, 1.0f / 255);

   // A float that is no number is a packet error.
   received.lightingIntensity = NAN;
   U8 bad[128] = {};
   BitStream badOut(bad, sizeof(bad));
   // Packing accepts the NaN without complaint; the check sits in unpackData, which marks the
   // stream invalid.
   received.packData(&badOut);
   BitStream badIn(bad, sizeof(bad));
   qnMissionLightingFilterData refused;
   refused.unpackData(&badIn);
   EXPECT_FALSE(badIn.isValid());
}

TEST_F(MissionLightingFilterTest, TheTransformTravelsAndABadPositionIsRefused)
{
   eval("datablock qnMissionLightingFilterData(Placed) { LightingIntensity = 1; };");
   qnMissionLightingFilter *server = filter(data("Placed"), false);
   MatrixF place;
   place.setPosition(Point3F(4, 5, 6));
   server->setTransform(place);
   GameConnection *connection = new GameConnection;
   ASSERT_TRUE(connection->registerObject());
   Sim::getRootGroup()->addObject(connection);

   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   server->packUpdate(connection, 0xFFFFFFFF, &out);
   FilterGhost ghost;
   BitStream in(buffer, sizeof(buffer));
   // The error text is shared by all connections, so it is emptied before each unpack to keep an
   // earlier message from deciding the result.
   connection->setPacketError("%s", "");
   ghost.unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_TRUE(ghost.getPosition().equals(Point3F(4, 5, 6)));
   EXPECT_EQ(ghost.getFilterData(), data("Placed"));

   place.setPosition(Point3F(NAN, 0, 0));
   server->setTransform(place);
   U8 bad[256] = {};
   BitStream badOut(bad, sizeof(bad));
   // Even with an empty mask the position is sent and checked, as the refusal below shows.
   server->packUpdate(connection, 0, &badOut);
   BitStream badIn(bad, sizeof(bad));
   connection->setPacketError("%s", "");
   ghost.unpackUpdate(connection, &badIn);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet qnMissionLightingFilter::unpackUpdate()");
   // The ghost keeps its last good position, so the check has to come before the transform is
   // applied.
   EXPECT_TRUE(ghost.getPosition().equals(Point3F(4, 5, 6)));
}
