// Weather lightning without a window: the server's rate, a client's bolt,
// texture picks, thunder delay, brightness curves and fan sizes, the bolt's
// life, the update, the event and the datablock.
#include "game/fx/weatherLightning.h"
#include "game/fx/weatherLightningData.h"
#include "game/fx/weatherLightningStrikeEvent.h"

#include "audio/audioDataBlock.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "gameTestObjects.h"
#include "ghostSlots.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   class TestWeather : public WeatherLightning
   {
   public:
      // The flag is set in the constructor, ahead of the datablock, transform and registration
      // that follow in weather().
      explicit TestWeather(bool ghost) { if (ghost) mNetFlags |= IsGhost; }
      // Gives the object a network index by hand, without a connection having assigned one; the
      // event test needs it to match the slot it fills.
      void setIndex(S32 index) { mNetIndex = index; }
   };

   class WeatherLightningTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         openClientScene();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         // The strike textures sit in slots 4, 1 and 3 and the thunder in slot 3, out of order and
         // with gaps, so that the preload has something to sort and close up. BareStorm names no
         // texture or sound at all.
         Con::evaluateText("datablock AudioDescription(FarThunderDescription) { volume = 1; };"
                           "datablock AudioProfile(FarThunder) { description = FarThunderDescription; "
                           "filename = \"thunder.wav\"; };"
                           "datablock WeatherLightningData(FarStorm) { thunderSounds[3] = FarThunder; "
                           "strikeTextures[4] = \"b\"; strikeTextures[1] = \"C\"; strikeTextures[3] = \"a\"; };"
                           "datablock WeatherLightningData(BareStorm) { category = \"weather\"; };");
         Sim::findObject("FarStorm", data);
         Sim::findObject("BareStorm", bare);
         ASSERT_TRUE(data && bare);
      }

      // Calls SimTest's teardown directly and then takes the scenes down here, in order: the
      // simulation's objects first, then the client scene, then the server's root and graph, and
      // last the resources and the directory.
      void TearDown() override
      {
         SimTest::TearDown();
         closeClientScene();
         // The root leaves the graph before it is deleted, and both globals are set to null so
         // that nothing finds a dead scene afterwards.
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
         ResourceManager::destroyGlobal();
         directory.reset();
      }

      // The position is the middle of the storm's box and the scale its full size: z = 50 with a
      // height of 100 spans 0 to 100. Everything is set before registration.
      TestWeather *weather(WeatherLightningData *block, const Point3F &position, const Point3F &scale,
                           bool ghost = false)
      {
         TestWeather *made = new TestWeather(ghost);
         made->setDataBlock(block);
         MatrixF transform;
         transform.setPosition(position);
         made->setTransform(transform);
         made->setScale(scale);
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      WeatherLightningData *data = nullptr;
      WeatherLightningData *bare = nullptr;
   };

   void expectPoint(const Point3F &expected, const Point3F &actual)
   {
      EXPECT_NEAR(expected.x, actual.x, 1e-4f);
      EXPECT_NEAR(expected.y, actual.y, 1e-4f);
      EXPECT_NEAR(expected.z, actual.z, 1e-4f);
   }
}

TEST_F(WeatherLightningTest, StrikesAtTheRateAndNeverWithoutOne)
{
   // Nine a minute is 60000 / 9 = 6666 ms, cut to a whole number. 208 ticks of 32 ms make 6656,
   // just short of a strike; the 209th makes 6688, and the 22 ms left over are carried into the
   // next interval. A rate of zero or below has interval 0 and leaves the timer at 0.
   const struct
   {
      S32 perMinute;
      U32 interval;
      int ticks;
      U32 timer;
   } cases[] = {{9, 6666, 208, 6656}, {9, 6666, 209, 6688 - 6666}, {0, 0, 400, 0}, {-3, 0, 400, 0}};
   for (const auto &c : cases)
   {
      TestWeather *lightning = weather(data, Point3F(0, 0, 50), Point3F(100, 100, 100));
      lightning->strikesPerMinute = c.perMinute;
      EXPECT_EQ(lightning->strikeInterval(), c.interval);
      for (int tick = 0; tick < c.ticks; tick++)
         lightning->processTick(nullptr);
      EXPECT_EQ(lightning->getStrikeTimer(), c.timer) << c.perMinute << " " << c.ticks;
      lightning->deleteObject();
   }
}

TEST(WeatherLightningPick, ADrawPicksByTheCeilingOfItsShareAndAnEmptyListPicksNothing)
{
   // The index is the draw times the count, rounded up, less one: 6 x 0.17 = 1.02 rounds up to 2
   // and gives 1, while 2 x 0.5 is exactly 1 and gives 0. A draw of 0 would give -1 and is held at
   // 0, so -1 is left to mean an empty list.
   const struct
   {
      U32 count;
      F32 r;
      S32 index;
   } cases[] = {{2, 0.25f, 0}, {2, 0.5f, 0}, {2, 0.5001f, 1}, {2, 0.999f, 1}, {6, 0.17f, 1},
                {1, 0.9f, 0},  {0, 0.4f, -1}, {0, 0.9f, -1}, {4, 0.0f, 0}};
   for (const auto &c : cases)
      EXPECT_EQ(WeatherLightning::pickIndex(c.count, c.r), c.index) << c.count << " " << c.r;
}

TEST(WeatherLightningBolt, BrightnessRisesHoldsAndFallsOverTheFlashSpan)
{
   const F32 s = 0.35f;
   EXPECT_FLOAT_EQ(WeatherLightningBolt::boltBrightness(s / 3.0f, s), 1.0f);
   // With a span of 0.35 s this is about 15 ms after the strike, half way up the rise.
   EXPECT_NEAR(WeatherLightningBolt::boltBrightness(s / 24.0f, s), 0.5f, 1e-6f);
   EXPECT_NEAR(WeatherLightningBolt::boltBrightness(s, s), 0.0f, 1e-6f);
   // Past the end of the span the bolt's curve goes on below zero instead of stopping there, so
   // the result is not confined to 0 to 1.
   EXPECT_LT(WeatherLightningBolt::boltBrightness(0.5f, s), 0.0f);
   EXPECT_FLOAT_EQ(WeatherLightningBolt::glowBrightness(s / 4.0f, s), 0.5f);
   // The glow is already gone at two thirds of the span and, unlike the bolt's curve, stays at
   // exactly 0 from there to the end.
   EXPECT_FLOAT_EQ(WeatherLightningBolt::glowBrightness(2.0f * s / 3.0f, s), 0.0f);
   EXPECT_FLOAT_EQ(WeatherLightningBolt::glowBrightness(s, s), 0.0f);
   // s/2 + s/12 is half way between s/2 and 2s/3, so the glow is at half strength on its way down.
   EXPECT_NEAR(WeatherLightningBolt::glowBrightness(s / 2.0f + s / 12.0f, s), 0.5f, 1e-5f);
}

TEST(WeatherLightningBolt, ABoltOfAHundredIsAQuarterWideAndItsGlowAndFlashFourTimesThat)
{
   // The quads need no more than the two ends and the viewer's position, so the bolt is filled in
   // by hand.
   WeatherLightningBolt bolt;
   bolt.top = Point3F(10, 20, 100);
   bolt.bottom = Point3F(10, 20, 0);
   WeatherLightningBolt::Quads quads;
   // Seen along +y: sides along x, up along z.
   bolt.computeQuads(Point3F(10, -500, 30), &quads);
   // A width of 25 is split evenly about the bolt's line at x = 10, so a corner lies 12.5 to one
   // side.
   EXPECT_NEAR(std::fabs(quads.bolt[0].x - 10.0f), 12.5f, 1e-4f);
   EXPECT_NEAR(quads.bolt[0].minus(quads.bolt[1]).length(), 25.0f, 1e-4f);
   EXPECT_NEAR(quads.bolt[2].minus(quads.bolt[3]).length(), 25.0f, 1e-4f);
   EXPECT_NEAR(quads.glow[0].minus(quads.glow[1]).length(), 100.0f, 1e-4f);
   // Corners 2 and 3 are the lower pair; their middle must be the bolt's bottom.
   expectPoint(Point3F(10, 20, 0), quads.bolt[2].plus(quads.bolt[3]).times(0.5f));
   // The flash: a square 100 on a side centred on the top.
   EXPECT_NEAR(quads.flash[0].minus(quads.flash[1]).length(), 100.0f, 1e-4f);
   EXPECT_NEAR(quads.flash[1].minus(quads.flash[2]).length(), 100.0f, 1e-4f);
   // Corners 0 and 2 lie diagonally across the square, so their middle is its centre.
   expectPoint(bolt.top, quads.flash[0].plus(quads.flash[2]).times(0.5f));
}

TEST_F(WeatherLightningTest, AListenerThreeHundredThirtyAwayHearsThunderASecondLater)
{
   // The listener stands at the origin (no device places it elsewhere).
   TestWeather *lightning = weather(data, Point3F(330, 0, 50), Point3F(40, 40, 100), true);
   // 0.5 and 0.5 pick the middle of the storm's area, which puts the bolt straight above and below
   // x = 330.
   WeatherLightningStrikeEvent event(lightning, 0.5f, 0.5f);
   lightning->receiveStrike(&event);
   ASSERT_EQ(lightning->getBolts().size(), 1u);
   const WeatherLightningBolt &bolt = *lightning->getBolts()[0];
   expectPoint(Point3F(330, 0, 100), bolt.top);
   expectPoint(Point3F(330, 0, 0), bolt.bottom);
   ASSERT_EQ(lightning->getThunders().size(), 1u);
   const WeatherThunder &thunder = lightning->getThunders()[0];
   // The delay is in hundredths of a second: 330 units at 330 units a second is 1 s, or 100. The
   // distance is taken to the nearest point of the bolt, here its bottom.
   EXPECT_EQ(thunder.delay, 100u);
   // The datablock's one thunder was declared in slot 3 but has been moved to the front, so the
   // pick is 0.
   EXPECT_EQ(thunder.sound, 0);
   expectPoint(Point3F(330, 0, 0), thunder.transform.getPosition());
   lightning->advanceTime(0.5f);
   ASSERT_EQ(lightning->getThunders().size(), 1u);
   // Read from the list again and not through the earlier reference, since advancing the time may
   // change the list.
   EXPECT_EQ(lightning->getThunders()[0].delay, 50u);
   lightning->advanceTime(0.5f);
   EXPECT_TRUE(lightning->getThunders().empty());
}

TEST_F(WeatherLightningTest, TheNearestPointOfTheBoltIsItsEndOrAlongIt)
{
   // The listener is 30 to the side in all three cases. Height 40 falls on the bolt and keeps its
   // own height; 400 and -5 fall outside it and are held to the top and bottom.
   const Point3F bottom(0, 0, 0), top(0, 0, 100);
   expectPoint(Point3F(0, 0, 40), WeatherLightning::nearestOnBolt(bottom, top, Point3F(30, 0, 40)));
   expectPoint(top, WeatherLightning::nearestOnBolt(bottom, top, Point3F(30, 0, 400)));
   expectPoint(bottom, WeatherLightning::nearestOnBolt(bottom, top, Point3F(30, 0, -5)));
}

TEST_F(WeatherLightningTest, ABoltLivesItsDeathAgeAndGoesTheFrameAfter)
{
   TestWeather *lightning = weather(data, Point3F(0, 0, 50), Point3F(40, 40, 100), true);
   WeatherLightningStrikeEvent event(lightning, 0.2f, 0.7f);
   lightning->receiveStrike(&event);
   // Two bolts of the same age must go in the same frame, which would fail if removing one made
   // the loop skip its neighbour.
   lightning->receiveStrike(&event);
   lightning->advanceTime(0.5f);
   // The two halves add up to exactly 1, the default death age, and a bolt that has just reached
   // it is still kept. The short frame that follows takes it past.
   lightning->advanceTime(0.5f);
   EXPECT_EQ(lightning->getBolts().size(), 2u);
   lightning->advanceTime(0.016f);
   EXPECT_TRUE(lightning->getBolts().empty());
}

TEST_F(WeatherLightningTest, WithoutTexturesOrThunderABoltUsesNoneAndMakesNoThunderSound)
{
   TestWeather *lightning = weather(bare, Point3F(0, 0, 50), Point3F(40, 40, 100), true);
   WeatherLightningStrikeEvent event(lightning, 0.9f, 0.1f);
   // Texture and sound are picked anew for each strike, so twenty give a stray pick more chances
   // to show.
   for (int i = 0; i < 20; i++)
      lightning->receiveStrike(&event);
   for (const WeatherLightningBolt *bolt : lightning->getBolts())
   {
      EXPECT_TRUE(bolt->strikeTexture.isNull());
      EXPECT_TRUE(bolt->flashTexture.isNull());
      EXPECT_TRUE(bolt->fuzzyTexture.isNull());
   }
   for (const WeatherThunder &thunder : lightning->getThunders())
      EXPECT_EQ(thunder.sound, -1);
   // Five seconds is far longer than sound needs from so close a storm, so a thunder with sound -1
   // has to run out and leave the list like the rest.
   lightning->advanceTime(5.0f);
   EXPECT_TRUE(lightning->getThunders().empty());
}

TEST_F(WeatherLightningTest, TheUpdateCarriesPlaceAndScaleOnly)
{
   TestWeather *lightning = weather(data, Point3F(1, 2, 3), Point3F(900, 800, 200));
   // Both are set away from their defaults of 9 and 1, so the ghost would show it if either were
   // sent.
   lightning->strikesPerMinute = 30;
   lightning->boltDeathAge = 4.0f;
   GameConnection *connection = makeConnection();
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   lightning->packUpdate(connection, 0xFFFFFFFF, &out);
   TestWeather ghost(true);
   BitStream in(buffer, sizeof(buffer));
   NetConnection::clearPacketError();
   ghost.unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // The reader must stop exactly where the writer did, or whatever follows in a packet would be
   // read out of place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   expectPoint(Point3F(1, 2, 3), ghost.getPosition());
   expectPoint(Point3F(900, 800, 200), ghost.getScale());
   EXPECT_EQ(ghost.strikesPerMinute, 9);
   EXPECT_EQ(ghost.boltDeathAge, 1.0f);
}

TEST_F(WeatherLightningTest, TheEventCarriesItsLightningAndPoint)
{
   TestWeather *lightning = weather(data, Point3F(0, 0, 50), Point3F(40, 40, 100), true);
   GhostSlots *connection = new GhostSlots;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   // The object's own index and the connection's slot have to agree: packing writes the index, and
   // unpacking looks up the object in that slot.
   lightning->setIndex(300);
   connection->place(300, lightning);
   U8 buffer[16] = {};
   BitStream out(buffer, sizeof(buffer));
   WeatherLightningStrikeEvent sent(lightning, 0.75f, 0.0f);
   sent.pack(connection, &out);
   // 34 bits: 13 for the index, 10 for each coordinate and one more.
   EXPECT_EQ(out.getBitPosition(), 1 + 13 + 10 + 10);
   BitStream in(buffer, sizeof(buffer));
   WeatherLightningStrikeEvent received;
   received.unpack(connection, &in);
   EXPECT_EQ(received.getLightning(), lightning);
   // Ten bits hold 0 to 1023. 0.75 x 1023 = 767.25 is sent as 767, so the point arrives slightly
   // off the one given.
   EXPECT_FLOAT_EQ(received.getX(), 767.0f / 1023.0f);
   EXPECT_EQ(received.getY(), 0.0f);
   received.process(connection);
   EXPECT_EQ(lightning->getBolts().size(), 1u);

   // An index that names no weather lightning does nothing.
   connection->place(300, nullptr);
   BitStream again(buffer, sizeof(buffer));
   WeatherLightningStrikeEvent stray;
   stray.unpack(connection, &again);
   EXPECT_EQ(stray.getLightning(), nullptr);
   stray.process(connection);
   EXPECT_EQ(lightning->getBolts().size(), 1u);
}

TEST_F(WeatherLightningTest, PreloadSortsTheNamesAndThunderAndTheBlockTravels)
{
   // Set names first in case-insensitive order; the one thunder first.
   EXPECT_STREQ(data->strikeTextureNames[0], "a");
   EXPECT_STREQ(data->strikeTextureNames[1], "b");
   EXPECT_STRCASEEQ(data->strikeTextureNames[2], "C");
   EXPECT_STREQ(data->strikeTextureNames[3], "");
   EXPECT_EQ(data->thunderCount, 1u);
   ASSERT_TRUE(data->thunderSounds[0]);

   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   data->packData(&out);
   // The copy is not registered, so the sounds stay as the ids that were read, with 0 for a slot
   // without one.
   WeatherLightningData copy;
   BitStream in(buffer, sizeof(buffer));
   copy.unpackData(&in);
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_STRCASEEQ(copy.strikeTextureNames[2], "C");
   EXPECT_EQ(copy.thunderSoundIds[0], S32(data->thunderSounds[0]->getId()));
   EXPECT_EQ(copy.thunderSoundIds[1], 0);
   EXPECT_EQ(copy.strikeSoundId, 0);

   // Ids that name no profile are reported, each with its own message.
   WeatherLightningData *received = new WeatherLightningData;
   received->strikeSoundId = 900;
   received->thunderSoundIds[2] = 901;
   PrintCapture capture;
   received->assignId();
   // A sound that cannot be found is reported but does not stop the datablock from registering.
   EXPECT_TRUE(received->registerObject());
   EXPECT_TRUE(capture.hasError("WeatherLightningData::onAdd: Invalid packet, bad datablockId(sound: 900"));
   EXPECT_TRUE(capture.hasError("WeahterLightningData::onAdd: Invalid packet, bad datablockId(sound: 901"));
   received->deleteObject();
}
