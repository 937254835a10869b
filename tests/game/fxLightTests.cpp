// The effect light without a window: its key-animated channels on a clock
// the test sets, the corrections of its datablock, what it registers with
// the light manager, and its datablock and update on the wire.
#include "game/fx/fxLight.h"
#include "game/fx/fxFlare.h"
#include "game/fx/fxKeyAnimation.h"
#include "game/fx/fxLightData.h"

#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "lightingSystem/lightManager.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
   // Milliseconds, at file scope because fxLight takes its clock as a plain function pointer,
   // which cannot carry state.
   U32 testTime = 1000;
   U32 testClock()
   {
      return testTime;
   }

   // The ghost flag is set in the constructor so that it is already there when registerObject
   // runs.
   class ClientLight : public fxLight
   {
   public:
      ClientLight() { mNetFlags |= IsGhost; }
   };

   class FxLightTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         openClientScene();
         // Tests move this shared clock forward, so each one starts it again from the same value.
         testTime = 1000;
         fxLight::setClock(testClock);
      }

      void TearDown() override
      {
         // This is not SetUp in reverse: the client scene closes last, so whatever SimTest's
         // teardown removes still has a scene to leave.
         fxLight::setClock(nullptr);
         SimTest::TearDown();
         closeClientScene();
      }

      /// A datablock made from script fields, named TestLight.
      static fxLightData *data(const std::string &fields)
      {
         // The caller's fields follow LightOn = true, so a test can still pass LightOn = false.
         // The name is fixed: a test that needs a second datablock deletes the first one before it
         // calls again.
         Con::evaluateText(("datablock fxLightData(TestLight) { LightOn = true; " + fields + " };").c_str());
         fxLightData *made = nullptr;
         Sim::findObject("TestLight", made);
         return made;
      }

      /// A client's light bound to db and registered.
      static ClientLight *light(fxLightData *db)
      {
         ClientLight *made = new ClientLight;
         // The datablock is bound before registration. These are EXPECTs because gtest's ASSERT
         // macros do not compile in a function that returns a value.
         EXPECT_TRUE(made->setDataBlock(db));
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      /// The light's animation seconds after its last step.
      static void after(fxLight *light, F32 seconds)
      {
         // Rounds to the nearest millisecond; plain truncation would lose one whenever the product
         // lands just below a whole number. Zero seconds still runs a step.
         testTime += U32(seconds * 1000.0f + 0.5f);
         light->animate();
      }
   };
}

TEST_F(FxLightTest, ThreeKeysRunRedFromMinimumToMaximumAndBackInTheColourTime)
{
   fxLightData *db = data("AnimColour = true; RedKeys = \"AZA\"; ColourTime = 5; LerpColour = true;"
                          " MinColour = \"0.2 0 0 1\"; MaxColour = \"0.8 1 0.5 1\";");
   ASSERT_TRUE(db);
   ClientLight *subject = light(db);
   // Three keys span two intervals, so the rate is (3 - 1) / 5 s = 0.4 keys per second.
   EXPECT_FLOAT_EQ(subject->getColourChannel().rate, 0.4f);
   // Seconds since the reset and the red expected then.
   const struct
   {
      F32 seconds;
      F32 red;
   } steps[] = {{0.0f, 0.2f}, {1.25f, 0.5f}, {1.25f, 0.8f}, {1.25f, 0.5f}, {1.25f, 0.2f}, {1.25f, 0.5f}};
   // The steps add up. After 1.25 s the position is 0.5, halfway from A to Z: 0.2 + 0.5 * 0.6 =
   // 0.5. At 5 s red is back at the minimum, and the last step, at 6.25 s, has wrapped to 1.25 s
   // and gives 0.5 again.
   for (const auto &step : steps)
   {
      after(subject, step.seconds);
      EXPECT_NEAR(subject->getAnimatedColour().red, step.red, 1e-4f) << "after another " << step.seconds << " s";
   }
   // One key string drives all three channels, each between its own limits.
   EXPECT_NEAR(subject->getAnimatedColour().green, 0.5f, 1e-4f);
   // Halfway between blue's own limits, 0 and 0.5.
   EXPECT_NEAR(subject->getAnimatedColour().blue, 0.25f, 1e-4f);
}

TEST_F(FxLightTest, OneKeyGivesRateZeroAndAConstantValue)
{
   ClientLight *subject = light(data("AnimBrightness = true; BrightnessKeys = \"M\"; MaxBrightness = 2.5;"));
   for (F32 seconds : {0.0f, 0.7f, 3.1f, 9.0f})
   {
      after(subject, seconds);
      // M lies 12 letters after A, and A to Z is 25 steps, so with the minimum at 0 the value is
      // 12 / 25 of 2.5, which is 1.2. A single key has no interval to move along, so the time
      // passed does not matter.
      EXPECT_FLOAT_EQ(subject->getAnimatedBrightness(), 12.0f * 2.5f / 25.0f);
   }
}

TEST_F(FxLightTest, ColourFallsBackToTheDatablockColourWhenAChannelHasNoKeys)
{
   const char *const cases[] = {
      "SingleColourKeys = false; GreenKeys = \"\";",   // green has no keys
      "SingleColourKeys = false; BlueKeys = \"\";",
      "RedKeys = \"\";",   // no red keys: no colour rate either
   };
   for (const char *fields : cases)
   {
      ClientLight *subject =
         light(data(std::string("AnimColour = true; Colour = \"0.3 0.6 0.9 0.5\"; ") + fields));
      after(subject, 1.0f);
      const ColorF &colour = subject->getAnimatedColour();
      // The fallback is all or nothing: a missing green or blue string also takes red away from
      // its own keys, and alpha comes from Colour as well.
      EXPECT_FLOAT_EQ(colour.red, 0.3f) << fields;
      EXPECT_FLOAT_EQ(colour.green, 0.6f) << fields;
      EXPECT_FLOAT_EQ(colour.blue, 0.9f) << fields;
      EXPECT_FLOAT_EQ(colour.alpha, 0.5f) << fields;
      // The light goes before the datablock it is bound to, and the datablock goes so that the
      // next case can use the name TestLight again.
      subject->deleteObject();
      Con::evaluateText("TestLight.delete();");
   }
   ClientLight *subject = light(data("AnimColour = true; RedKeys = \"\";"));
   // With an empty string the key count minus one would be negative; the rate must stay at zero
   // instead of running the channel backwards.
   EXPECT_EQ(subject->getColourChannel().rate, 0.0f);
}

TEST_F(FxLightTest, ShortGreenAndBlueKeysReadAsAPastTheirEnd)
{
   // Green and blue are read at the red keys' positions: 2.5 s into five
   // seconds of "AZA" is key 1, which "Z" (one key) does not have.
   ClientLight *subject = light(data("AnimColour = true; SingleColourKeys = false; RedKeys = \"AZA\";"
                                     " GreenKeys = \"Z\"; BlueKeys = \"ZZZ\"; LerpColour = false;"));
   after(subject, 2.5f);
   EXPECT_FLOAT_EQ(subject->getAnimatedColour().red, 1.0f);
   // Past the end reads as A, the minimum, and not as the last key there is; repeating "Z" would
   // give 1 here.
   EXPECT_FLOAT_EQ(subject->getAnimatedColour().green, 0.0f);
   EXPECT_FLOAT_EQ(subject->getAnimatedColour().blue, 1.0f);
}

TEST_F(FxLightTest, KeysOutsideTheLettersAreClampedToAAndZ)
{
   // Lower case counts as upper case. Characters before A give the minimum and those after Z the
   // maximum; "[" is the one right after Z in ASCII. "n" is 13 steps from A: 10 + 13 * 10 / 25 =
   // 15.2.
   const struct
   {
      const char *keys;
      F32 value;
   } cases[] = {{"a", 10.0f}, {"z", 20.0f}, {"0", 10.0f}, {"!", 10.0f}, {"~", 20.0f}, {"[", 20.0f}, {"n", 15.2f}};
   for (const auto &c : cases)
      EXPECT_FLOAT_EQ(fxEvaluateKey(c.keys, 0, 0, 10.0f, 20.0f, 0.0f), c.value) << c.keys;
   // Positions outside the string read as "A".
   EXPECT_FLOAT_EQ(fxEvaluateKey("ZZ", -1, 5, 10.0f, 20.0f, 0.0f), 10.0f);
   // A null string is read like one without keys, so callers need no check of their own.
   EXPECT_FLOAT_EQ(fxEvaluateKey(nullptr, 0, 0, 10.0f, 20.0f, 0.0f), 10.0f);
}

TEST_F(FxLightTest, ALongPauseWrapsTheChannelAtOnce)
{
   fxKeyChannel channel;
   channel.reset(3, 5.0f);
   // A day away: the clock lands where a loop of subtractions would leave it.
   channel.advance(86400.0f + 2.5f, 5.0f, true);
   // 86400 s is 17280 whole periods of 5 s, which leaves 2.5 s, and 2.5 * 0.4 is key 1. The
   // tolerance allows for F32, whose steps near 86400 are about 0.008 s.
   EXPECT_NEAR(channel.elapsed, 2.5f, 0.01f);
   EXPECT_EQ(channel.index, 1);
   // A whole number of periods leaves the clock at the period's end.
   fxKeyChannel exact;
   exact.reset(3, 5.0f);
   exact.advance(10.0f, 5.0f, false);
   // Ten seconds is two periods, yet the clock reads 5 and not 0, so the last key (5 * 0.4 = 2) is
   // reached before the channel starts over.
   EXPECT_FLOAT_EQ(exact.elapsed, 5.0f);
   EXPECT_EQ(exact.index, 2);
}

TEST_F(FxLightTest, BindingCorrectsDistancesAndBlendMode)
{
   // Far is raised to at least 0.001, and a near that is not below far becomes far - 0.001. The
   // first row depends on near being compared with the corrected far: against the raw -1 it would
   // end at -1.001. Blend modes outside 0 to 2 become 0.
   const struct
   {
      const char *fields;
      F32 nearDistance, farDistance;
      S32 blendMode;
   } cases[] = {
      {"FarDistance = -1; NearDistance = 0;", -0.0f, 0.001f, 0},
      {"NearDistance = 40; FarDistance = 30;", 29.999f, 30.0f, 0},
      {"NearDistance = 30; FarDistance = 30; BlendMode = 2;", 29.999f, 30.0f, 2},
      {"BlendMode = 7;", 10.0f, 30.0f, 0},
      {"BlendMode = -1;", 10.0f, 30.0f, 0},
   };
   for (const auto &c : cases)
   {
      fxLightData *db = data(c.fields);
      // Binding writes the corrections into the datablock itself, which is why the checks below
      // read db and not the light.
      ClientLight *subject = light(db);
      EXPECT_NEAR(db->nearDistance, c.nearDistance, 1e-4f) << c.fields;
      EXPECT_NEAR(db->farDistance, c.farDistance, 1e-6f) << c.fields;
      EXPECT_EQ(db->blendMode, c.blendMode) << c.fields;
      subject->deleteObject();
      db->deleteObject();
   }
}

TEST_F(FxLightTest, AnimationRaisesPeriodsToATenthOfASecond)
{
   fxLightData *db = data("ColourTime = 0; BrightnessTime = -3; RadiusTime = 0.05; OffsetTime = 2; RotationTime = 0;"
                          " AnimColour = true; RedKeys = \"AZ\";");
   ClientLight *subject = light(db);
   after(subject, 0.25f);
   // The step corrects every period, although colour is the one channel animated here. Values
   // below 0.1, zero and negative ones included, become 0.1, while OffsetTime, at 2, stays as it
   // is.
   EXPECT_FLOAT_EQ(db->colourTime, 0.1f);
   EXPECT_FLOAT_EQ(db->brightnessTime, 0.1f);
   EXPECT_FLOAT_EQ(db->radiusTime, 0.1f);
   EXPECT_FLOAT_EQ(db->offsetTime, 2.0f);
   EXPECT_FLOAT_EQ(db->rotationTime, 0.1f);
   // The colour kept running: the reset left its rate alone at period 0,
   // and the colour is a value between the limits.
   EXPECT_GE(subject->getAnimatedColour().red, 0.0f);
   EXPECT_LE(subject->getAnimatedColour().red, 1.0f);
}

TEST_F(FxLightTest, OffsetsMoveTheLightAndItsBox)
{
   ClientLight *subject = light(data("AnimOffsets = true; OffsetKeys = \"AZ\"; OffsetTime = 2;"
                                     " StartOffset = \"-4 0 0\"; EndOffset = \"4 2 0\";"));
   MatrixF place;
   place.setPosition(Point3F(10, 20, 30));
   subject->setTransform(place);
   after(subject, 1.0f);
   // Two keys over 2 s give 0.5 keys per second, so after 1 s the offset is halfway: x between -4
   // and 4 is 0, y between 0 and 2 is 1.
   EXPECT_NEAR(subject->getAnimatedOffset().x, 0.0f, 1e-4f);
   EXPECT_NEAR(subject->getAnimatedOffset().y, 1.0f, 1e-4f);
   EXPECT_NEAR(subject->getAnimatedPosition().y, 21.0f, 1e-4f);
   // The box is in object space: half a unit to each side of the offset 1, without the 20 of the
   // placement.
   EXPECT_NEAR(subject->getObjBox().min.y, 0.5f, 1e-4f);
   EXPECT_NEAR(subject->getObjBox().max.y, 1.5f, 1e-4f);
}

TEST_F(FxLightTest, RegistersItsAnimatedPointLightWhileEnabledAndOn)
{
   fxLightData *db = data("AnimRadius = true; RadiusKeys = \"AZ\"; RadiusTime = 1; MinRadius = 2; MaxRadius = 12;"
                          " Colour = \"1 0.5 0 1\"; Brightness = 0.5;");
   ClientLight *subject = light(db);
   MatrixF place;
   place.setPosition(Point3F(1, 2, 3));
   subject->setTransform(place);
   LightManager manager;
   // The clock moves without a call to animate, so the radius below shows that registerLights
   // steps the animation itself.
   testTime += 500;
   subject->registerLights(&manager, false);
   ASSERT_EQ(manager.getLights().size(), 1u);
   const qnLightRecord &record = *manager.getLights()[0];
   EXPECT_EQ(record.type, qnLightRecord::Point);
   // Half of the one second period: 2 + 0.5 * (12 - 2) = 7.
   EXPECT_NEAR(record.radius, 7.0f, 1e-4f);
   // The record holds colour times brightness, so the light manager gets 1 * 0.5 and 0.5 * 0.5.
   EXPECT_FLOAT_EQ(record.colour.red, 0.5f);
   EXPECT_FLOAT_EQ(record.colour.green, 0.25f);
   EXPECT_NEAR(record.position.z, 3.0f, 1e-5f);

   // Scene lighting asks with relight: the light animates but adds nothing.
   manager.clearLights();
   subject->registerLights(&manager, true);
   EXPECT_EQ(manager.getLights().size(), 0u);
   db->lightOn = false;
   subject->registerLights(&manager, false);
   EXPECT_EQ(manager.getLights().size(), 0u);
   // Switched back on so that Enable alone keeps the light out below; the datablock's LightOn and
   // the object's Enable must both be set.
   db->lightOn = true;
   method(subject, "setEnable", {"false"});
   subject->registerLights(&manager, false);
   EXPECT_EQ(manager.getLights().size(), 0u);
   EXPECT_FALSE(subject->isEnabled());
}

TEST_F(FxLightTest, ClientLightsJoinLightSet)
{
   ClientLight *subject = light(data(""));
   EXPECT_TRUE(Sim::gLightSet->contains(subject));
   subject->deleteObject();
   // The light is deleted and its pointer dangles, so the set's size is checked and not contains.
   EXPECT_EQ(Sim::gLightSet->size(), 0u);
}

TEST_F(FxLightTest, TheDatablockTravelsWhole)
{
   // The key strings have different letters and the periods different numbers, so fields read in
   // another order than they were written show up in the checks.
   fxLightData *db = data("LightOn = false; Radius = 3; Brightness = 2; Colour = \"1 0 0 1\";"
                          " FlareBitmap = \"common/lighting/corona\"; FlareColour = \"0 1 0 1\"; FlareOn = true;"
                          " FlareTP = false; ConstantSizeOn = true; ConstantSize = 4; NearSize = 5; FarSize = 6;"
                          " NearDistance = 7; FarDistance = 80; FadeTime = 0.5; BlendMode = 2; AnimColour = true;"
                          " AnimRotation = true; LinkFlare = false; LinkFlareSize = true; MinColour = \"0 0 1 1\";"
                          " MaxBrightness = 9; MinRadius = 1; StartOffset = \"1 2 3\"; EndOffset = \"4 5 6\";"
                          " MaxRotation = 90; SingleColourKeys = false; RedKeys = \"AB\"; GreenKeys = \"CD\";"
                          " BlueKeys = \"EF\"; BrightnessKeys = \"GH\"; RadiusKeys = \"IJ\"; OffsetKeys = \"KL\";"
                          " RotationKeys = \"MN\"; ColourTime = 1; BrightnessTime = 2; RadiusTime = 3;"
                          " OffsetTime = 4; RotationTime = 6; LerpColour = false; LerpRotation = false;");
   ASSERT_TRUE(db);
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   db->packData(&out);
   ASSERT_TRUE(out.isValid());
   BitStream in(buffer, sizeof(buffer));
   fxLightData copy;
   copy.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   // The reader must use exactly the bits the writer produced; one bit more or less would shift
   // everything after the datablock in a packet.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_FALSE(copy.lightOn);
   EXPECT_EQ(copy.radius, 3.0f);
   EXPECT_EQ(copy.colour.red, 1.0f);
   EXPECT_STREQ(copy.flareBitmap, db->flareBitmap);
   EXPECT_EQ(copy.flareColour.green, 1.0f);
   EXPECT_TRUE(copy.flareOn);
   EXPECT_FALSE(copy.flareTP);
   EXPECT_TRUE(copy.constantSizeOn);
   EXPECT_EQ(copy.farSize, 6.0f);
   EXPECT_EQ(copy.farDistance, 80.0f);
   EXPECT_EQ(copy.fadeTime, 0.5f);
   EXPECT_EQ(copy.blendMode, 2);
   EXPECT_TRUE(copy.animColour);
   // AnimBrightness, like LerpBrightness below, is not set in the script, so its default must
   // survive between neighbours that are set.
   EXPECT_FALSE(copy.animBrightness);
   EXPECT_TRUE(copy.animRotation);
   EXPECT_FALSE(copy.linkFlare);
   EXPECT_TRUE(copy.linkFlareSize);
   EXPECT_EQ(copy.minColour.blue, 1.0f);
   EXPECT_EQ(copy.maxBrightness, 9.0f);
   EXPECT_EQ(copy.endOffset.z, 6.0f);
   EXPECT_EQ(copy.maxRotation, 90.0f);
   EXPECT_FALSE(copy.singleColourKeys);
   EXPECT_STREQ(copy.redKeys, "AB");
   EXPECT_STREQ(copy.rotationKeys, "MN");
   EXPECT_EQ(copy.rotationTime, 6.0f);
   EXPECT_FALSE(copy.lerpColour);
   EXPECT_TRUE(copy.lerpBrightness);
   EXPECT_FALSE(copy.lerpRotation);
}

TEST_F(FxLightTest, ADatablockFloatThatIsNoNumberIsAnInvalidPacket)
{
   fxLightData *db = data("");
   // Set on the member, past the script. Comparisons with NaN are false, so a clamp built from
   // them can let it through; unpackData has to mark the stream invalid instead.
   db->fadeTime = std::numeric_limits<F32>::quiet_NaN();
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   db->packData(&out);
   BitStream in(buffer, sizeof(buffer));
   fxLightData copy;
   copy.unpackData(&in);
   EXPECT_FALSE(in.isValid());
}

TEST_F(FxLightTest, TheUpdateCarriesPlaceEnableAndIconSizeAndResetsTheAnimation)
{
   GameConnection *connection = new GameConnection;
   ASSERT_TRUE(connection->registerObject());
   Sim::getRootGroup()->addObject(connection);
   fxLightData *db = data("AnimColour = true;");
   // The server's object as the mission holds it (unplaced: no server scene).
   fxLight *server = new fxLight;
   server->setDataBlock(db);
   MatrixF place;
   // A quarter turn about z.
   place.setColumn(0, Point3F(0, 1, 0));
   place.setColumn(1, Point3F(-1, 0, 0));
   place.setPosition(Point3F(4, 5, 6));
   server->setTransform(place);
   server->setEnable(false);
   server->setDataField(StringTable->insert("IconSize"), nullptr, "3");

   ClientLight *client = light(db);
   testTime += 1250;
   client->animate();
   // The animation must be under way here, or the zero checked after the update would prove
   // nothing about the reset.
   ASSERT_GT(client->getColourChannel().elapsed, 1.0f);

   U8 buffer[512];
   BitStream out(buffer, sizeof(buffer));
   server->packUpdate(connection, fxLight::UpdateMask, &out);
   BitStream in(buffer, sizeof(buffer));
   // The packet error is read through a static getter and could still hold an earlier message, so
   // it is emptied before the unpack.
   connection->setPacketError("%s", "");
   client->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_FALSE(client->isEnabled());
   EXPECT_STREQ(client->getDataField(StringTable->insert("IconSize"), nullptr), "3");
   EXPECT_NEAR(client->getPosition().y, 5.0f, 1e-5f);
   // This element is nonzero in the quarter turn and zero in an unrotated transform, so it shows
   // that the rotation travelled along with the position.
   EXPECT_NEAR(client->getTransform()(0, 1), place(0, 1), 1e-5f);
   EXPECT_EQ(client->getColourChannel().elapsed, 0.0f);

   // Without the bit dirty only the flag travels.
   BitStream quiet(buffer, sizeof(buffer));
   const S32 before = quiet.getBitPosition();
   server->packUpdate(connection, 0, &quiet);
   BitStream onlyParent(buffer + 256, 256);
   // The qualified call skips fxLight's override and measures the base update alone, in the other
   // half of the buffer. fxLight may add one bit to it, the false flag.
   server->GameBase::packUpdate(connection, 0, &onlyParent);
   EXPECT_EQ(quiet.getBitPosition() - before, onlyParent.getBitPosition() + 1);
   // The server light was never registered or put in a group, so the test still owns it.
   delete server;
}

TEST_F(FxLightTest, AnUpdateWithAPlaceThatIsNoNumberIsRefused)
{
   GameConnection *connection = new GameConnection;
   ASSERT_TRUE(connection->registerObject());
   Sim::getRootGroup()->addObject(connection);
   ClientLight *client = light(data(""));
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   out.writeBit(false);   // GameBase: no scale
   out.writeBit(false);   // no datablock
   // From here on the fields must stand in the order unpackUpdate reads them: the dirty flag, the
   // transform, a byte for Enable and the icon size.
   out.writeBit(true);
   MatrixF place;
   place.setPosition(Point3F(std::numeric_limits<F32>::infinity(), 0, 0));
   out.writeTransform(place);
   out.write(U8(1));
   out.write(1.0f);
   BitStream in(buffer, sizeof(buffer));
   connection->setPacketError("%s", "");
   client->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet fxLight::unpackUpdate()");
   // The refused position must not reach the object; an infinite one would spoil its transform and
   // world box.
   EXPECT_TRUE(std::isfinite(client->getPosition().x));
}

TEST_F(FxLightTest, FadeMovesByTheFadeTimeOrJumpsWithoutOne)
{
   // The fade moves by dt / fadeTime towards 1 or 0 and is clamped there: 0.05 / 0.1 adds 0.5,
   // while 0.5 + 0.2 / 0.1 = 2.5 stops at 1. A fade time of zero or less jumps to the end value,
   // which also avoids the division.
   const struct
   {
      F32 fade;
      bool visible;
      F32 dt, fadeTime, expected;
   } cases[] = {
      {0.0f, true, 0.05f, 0.1f, 0.5f},  {0.5f, true, 0.2f, 0.1f, 1.0f},  {1.0f, false, 0.025f, 0.1f, 0.75f},
      {0.1f, false, 0.5f, 0.1f, 0.0f},  {0.0f, true, 0.01f, 0.0f, 1.0f}, {0.7f, false, 0.01f, 0.0f, 0.0f},
      {0.3f, true, 0.01f, -2.0f, 1.0f}, {1.0f, true, 0.5f, 0.1f, 1.0f},
   };
   for (const auto &c : cases)
      EXPECT_FLOAT_EQ(fxFlareFade(c.fade, c.visible, c.dt, c.fadeTime), c.expected)
         << c.fade << " " << c.visible << " " << c.dt << " " << c.fadeTime;
}
