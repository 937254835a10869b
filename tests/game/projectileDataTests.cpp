// Projectile datablocks: script values in range (milliseconds kept as
// ticks), the network form a client reads, a client's resolution of the
// references it received and the packing of its decals.
#include "game/projectileData.h"

#include "core/bitStream.h"
#include "game/fx/explosion.h"
#include "sim/decalData.h"
#include "shapeBaseTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

namespace
{
   // The two helpers cover the two ways a datablock gets its values: data() runs a script
   // declaration, so the field limits apply, and transfer() passes the network form to a copy.
   // Client tests chain them, or fill in the ids of a copy by hand, before calling preload.
   class ProjectileDataTest : public ShapeBaseTestBase
   {
   protected:
      // The pointer starts null and stays so when the look-up by name finds nothing, so callers
      // assert it before they read a field.
      static ProjectileData *data(const char *name, const std::string &fields)
      {
         eval(std::string("datablock ProjectileData(") + name + ") { " + fields + " };");
         ProjectileData *made = nullptr;
         Sim::findObject(name, made);
         return made;
      }

      /// The datablock's network form read into a fresh client copy; the
      /// bits written and read must agree.
      static void transfer(ProjectileData *sent, ProjectileData &received)
      {
         // Zeroed, so a reader that takes more bits than were written gets zeros instead of stack
         // noise, and the comparison of positions shows the difference.
         U8 buffer[1024] = {};
         BitStream out(buffer, sizeof(buffer));
         sent->packData(&out);
         BitStream in(buffer, sizeof(buffer));
         received.unpackData(&in);
         // A failed ASSERT returns from this helper only; the calling test goes on with its own
         // expectations.
         ASSERT_TRUE(in.isValid());
         EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
      }
   };
}

TEST_F(ProjectileDataTest, TimesAreKeptInTicksWithinTwelveBits)
{
   // A tick is 32 ms and the remainder is dropped. 100000 / 32 = 3125 fits; 200000 / 32 = 6250 is
   // cut to 4095, the largest twelve-bit value; -64 gives -2 and is raised to 0. 31 ms becomes 0
   // ticks without a report, since 0 is in range.
   struct Case
   {
      const char *field;
      const char *ms;
      S32 ticks;
      bool reported;
   } cases[] = {
      {"lifetime", "100000", 3125, false},
      {"lifetime", "200000", 4095, true},
      {"armingDelay", "320", 10, false},
      {"armingDelay", "-64", 0, true},
      {"fadeDelay", "31", 0, false},
   };
   for (const Case &c : cases)
   {
      // Made afresh for each case, and before the declaration, so a message printed for one case
      // can't count for the next.
      PrintCapture console;
      ProjectileData *block = data("Timed", std::string(c.field) + " = " + c.ms + ";");
      ASSERT_TRUE(block) << c.field;
      // A name other than the first two falls through to fadeDelay, so a case for another field
      // needs its own branch here.
      const S32 value = std::string(c.field) == "lifetime" ? block->lifetime
                        : std::string(c.field) == "armingDelay" ? block->armingDelay
                                                                : block->fadeDelay;
      EXPECT_EQ(value, c.ticks) << c.field << " " << c.ms;
      EXPECT_EQ(console.has("Scaled value must be between 0 and 4095"), c.reported) << c.field << " " << c.ms;
      // Each pass declares a datablock named Timed, so the old one is deleted to free the name.
      block->deleteObject();
   }
}

TEST_F(ProjectileDataTest, DefaultsAndClampedFloats)
{
   PrintCapture console;
   // Elasticity 1 and radius 30 lie above their limits and are cut to 0.999 and 20, while
   // gravityMod 0.5 is kept. The other values checked are defaults; 625 ticks are 20000 ms.
   ProjectileData *block = data("Bouncy", "bounceElasticity = 1; lightRadius = 30; gravityMod = 0.5;");
   ASSERT_TRUE(block);
   EXPECT_FLOAT_EQ(block->bounceElasticity, 0.999f);
   EXPECT_FLOAT_EQ(block->lightRadius, 20.0f);
   EXPECT_FLOAT_EQ(block->gravityMod, 0.5f);
   EXPECT_EQ(block->lifetime, 625);
   EXPECT_EQ(block->fadeDelay, 625);
   EXPECT_EQ(block->armingDelay, 0);
   EXPECT_FLOAT_EQ(block->bounceFriction, 0.3f);
   EXPECT_FLOAT_EQ(block->muzzleVelocity, 50.0f);
   EXPECT_TRUE(console.has("Must be between 0 and 0.999"));
}

TEST_F(ProjectileDataTest, LightColoursAreClampedOnAdd)
{
   // Each component is limited by itself: 2 -1 0.5 3 becomes 1 0 0.5 1, alpha included.
   ProjectileData *block = data("Glow", "lightColor = \"2 -1 0.5 3\"; waterLightColor = \"0 4 0 1\";");
   ASSERT_TRUE(block);
   EXPECT_FLOAT_EQ(block->lightColor.red, 1.0f);
   EXPECT_FLOAT_EQ(block->lightColor.green, 0.0f);
   EXPECT_FLOAT_EQ(block->lightColor.blue, 0.5f);
   EXPECT_FLOAT_EQ(block->lightColor.alpha, 1.0f);
   EXPECT_FLOAT_EQ(block->waterLightColor.green, 1.0f);
}

TEST_F(ProjectileDataTest, ClientReadsTheNetworkForm)
{
   putShape("bullet");
   ProjectileData *sent = data("Sent", "hasLight = true; lightRadius = 10; lightColor = \"1 0.5 0 1\";"
                                       " hasWaterLight = true; waterLightColor = \"0 0 1 1\"; scale = \"2 2 3\";"
                                       " lifetime = 3200; armingDelay = 640; fadeDelay = 1600;"
                                       " projectileShapeName = \"game/shapes/bullet.dts\"; muzzleVelocity = 80;");
   ASSERT_TRUE(sent);
   // Starts from the constructor's defaults, so a field that isn't sent still shows its default
   // after the transfer.
   ProjectileData received;
   transfer(sent, received);
   EXPECT_STREQ(received.projectileShapeName, "game/shapes/bullet.dts");
   EXPECT_TRUE(received.hasLight);
   // 10 / 20 as 8 bits is 127, read back as 127 / 255 x 20.
   EXPECT_NEAR(received.lightRadius, 127.0f / 255.0f * 20.0f, 1e-4f);
   // 0.5 x 127 = 63.5 is cut to 63 in 7 bits and read back as 63 / 127, about 0.496.
   EXPECT_NEAR(received.lightColor.green, 63.0f / 127.0f, 1e-4f);
   EXPECT_TRUE(received.hasWaterLight);
   EXPECT_FLOAT_EQ(received.waterLightColor.blue, 1.0f);
   EXPECT_FLOAT_EQ(received.scale.z, 3.0f);
   // The stream carries ticks, which the client takes as they are: 3200 / 32 = 100, 640 / 32 = 20
   // and 1600 / 32 = 50.
   EXPECT_EQ(received.lifetime, 100);
   EXPECT_EQ(received.armingDelay, 20);
   EXPECT_EQ(received.fadeDelay, 50);
   // Only the launching script reads the muzzle velocity.
   EXPECT_FLOAT_EQ(received.muzzleVelocity, 50.0f);
}

TEST_F(ProjectileDataTest, FlightValuesTravelOnlyWhenBallistic)
{
   // The two blocks differ only in isBallistic. The straight one's values stay behind, so its copy
   // keeps the defaults 1, 0.999 and 0.3.
   ProjectileData *straight = data("Straight", "gravityMod = 0.25; bounceElasticity = 0.5; bounceFriction = 0.1;");
   ProjectileData *ballistic =
      data("Lobbed", "isBallistic = true; gravityMod = 0.25; bounceElasticity = 0.5; bounceFriction = 0.1;");
   ASSERT_TRUE(straight && ballistic);
   ProjectileData first, second;
   transfer(straight, first);
   transfer(ballistic, second);
   EXPECT_FALSE(first.isBallistic);
   EXPECT_FLOAT_EQ(first.gravityMod, 1.0f);
   EXPECT_FLOAT_EQ(first.bounceElasticity, 0.999f);
   EXPECT_FLOAT_EQ(first.bounceFriction, 0.3f);
   EXPECT_TRUE(second.isBallistic);
   EXPECT_FLOAT_EQ(second.gravityMod, 0.25f);
   EXPECT_FLOAT_EQ(second.bounceElasticity, 0.5f);
   EXPECT_FLOAT_EQ(second.bounceFriction, 0.1f);
}

TEST_F(ProjectileDataTest, ClientPacksItsDecalsToTheFront)
{
   DecalData *a = new DecalData, *b = new DecalData;
   for (DecalData *decal : {a, b})
   {
      decal->assignId();
      ASSERT_TRUE(decal->registerObject());
   }
   a->assignName("MarkA");
   b->assignName("MarkB");
   // Slots 1 and 4 leave gaps before and between the decals, so both have to move when they are
   // packed.
   ProjectileData *sent = data("Marked", "decals[1] = MarkA; decals[4] = MarkB;");
   ASSERT_TRUE(sent);
   ProjectileData received;
   transfer(sent, received);
   // Until preload runs, the ids sit in the slots they were sent from; preload turns them into
   // pointers and closes the gaps, keeping the order.
   EXPECT_EQ(received.decalIds[1], S32(a->getId()));
   EXPECT_EQ(received.decalIds[4], S32(b->getId()));
   char error[256] = "";
   ASSERT_TRUE(received.preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(received.decalCount, 2u);
   EXPECT_EQ(received.decals[0], a);
   EXPECT_EQ(received.decals[1], b);
   for (U32 i = 2; i < ProjectileData::DecalCount; i++)
      EXPECT_EQ(received.decals[i], nullptr);
}

TEST_F(ProjectileDataTest, ClientReportsReferencesOfTheWrongClass)
{
   ExplosionData *boom = new ExplosionData;
   boom->assignId();
   ASSERT_TRUE(boom->registerObject());
   PrintCapture console;
   ProjectileData *received = new ProjectileData;
   // One live explosion's id serves three fields: it resolves as an explosion but has the wrong
   // class for a splash or a decal.
   received->explosionId = S32(boom->getId());
   received->splashId = S32(boom->getId());   // an explosion is no splash
   received->soundId = 1000;
   received->decalIds[0] = S32(boom->getId());
   received->assignId();
   ASSERT_TRUE(received->registerObject());
   char error[256] = "";
   // A bad reference is reported and its pointer left null, but it doesn't make preload fail.
   EXPECT_TRUE(received->preload(false, error, sizeof(error)));
   EXPECT_EQ(received->explosion, boom);
   EXPECT_EQ(received->splash, nullptr);
   EXPECT_EQ(received->sound, nullptr);
   EXPECT_EQ(received->decals[0], nullptr);
   EXPECT_EQ(received->decalCount, 0u);
   EXPECT_TRUE(console.has("ProjectileData::onAdd: Invalid packet, bad datablockId(splash): " +
                           std::to_string(boom->getId())));
   EXPECT_TRUE(console.has("ProjectileData::onAdd: Invalid packet, bad datablockid(sound): 1000"));
   // The decal message prints the id in hexadecimal, unlike the decimal splash and sound messages,
   // so it is formatted here.
   char decalMessage[128];
   snprintf(decalMessage, sizeof(decalMessage), "ProjectileData::preload Invalid packet, bad datablockId(decals): 0x%x",
            boom->getId());
   EXPECT_TRUE(console.has(decalMessage));
}

TEST_F(ProjectileDataTest, MissingShapeFailsPreload)
{
   ProjectileData block;
   block.projectileShapeName = StringTable->insert("shapes/none.dts");
   char error[256] = "";
   EXPECT_FALSE(block.preload(true, error, sizeof(error)));
   EXPECT_STREQ(error, "ProjectileData::load: Couldn't load shape \"shapes/none.dts\"");
}

TEST_F(ProjectileDataTest, ShapeSequencesAreFound)
{
   // The standard shape's second sequence renamed "maintain": no "activate".
   shapeWriter::Shape shape = shapeBaseShapes::standardShape();
   // A sequence refers to its name by index, so the entry in the name table is changed and the
   // sequence keeps its place, index 1.
   shape.names[size_t(shape.sequences[1].name)] = "maintain";
   const std::vector<uint8_t> bytes = shapeWriter::write(shape);
   TempDirectory::writeFile("game/shapes/shot.dts", std::string(bytes.begin(), bytes.end()));
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   ProjectileData block;
   block.projectileShapeName = StringTable->insert("game/shapes/shot.dts");
   char error[256] = "";
   ASSERT_TRUE(block.preload(true, error, sizeof(error))) << error;
   ASSERT_TRUE(bool(block.projectileShape));
   // -1 stands for a sequence the shape doesn't have; preload succeeds all the same.
   EXPECT_EQ(block.activateSeq, -1);
   EXPECT_EQ(block.maintainSeq, 1);
}
