// Decals without drawing: where placement puts the corners, the limit and
// which decal it pushes out, fading over the last quarter of life, removal
// by owner and by datablock, records reused from their blocks; and the
// decal datablock's fields, preload messages, stream and pointer type.
#include "sim/decalManager.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "platform/platformTime.h"
#include "sim/decalData.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// Gives each test a fresh manager, published through gDecalManager, and puts the static settings
// back to known values, since those outlive a test.
class DecalTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      DecalManager::smDecalsOn = true;
      DecalManager::smMaxNumDecals = 256;
      DecalManager::smDecalTimeout = 5000;
      manager = new DecalManager;
      gDecalManager = manager;
   }
   void TearDown() override
   {
      // The simulation goes down first: datablocks deleted with it take their decals out of the
      // manager, which therefore has to be alive still. Only then is the global cleared and the
      // manager freed.
      SimTest::TearDown();
      gDecalManager = nullptr;
      delete manager;
      DecalManager::smMaxNumDecals = 256;
   }

   // Makes a registered datablock and hands it to the root group, so tests do not delete it
   // themselves. The life span is in milliseconds, the sizes are half the width and height of the
   // quad at scale 1.
   static DecalData *data(S32 lifeSpan = 5000, F32 sizeX = 1, F32 sizeY = 1)
   {
      DecalData *block = new DecalData;
      block->lifeSpan = lifeSpan;
      block->sizeX = sizeX;
      block->sizeY = sizeY;
      EXPECT_TRUE(block->registerObject());
      Sim::getRootGroup()->addObject(block);
      return block;
   }

   // Places a decal on level ground, facing +z with its direction along +y. Owner 0 is the
   // default, which lets removeObjectDecals(0) clear whatever was placed without an owner.
   void flat(DecalData *block, U32 owner = 0, const Point3F &at = Point3F(0, 0, 0))
   {
      manager->placeOwnedDecal(at, Point3F(0, 1, 0), Point3F(0, 0, 1), Point3F(1, 1, 1), block, owner);
   }

   static void expectPoint(const Point3F &p, F32 x, F32 y, F32 z, const std::string &what)
   {
      EXPECT_NEAR(p.x, x, 1e-5f) << what;
      EXPECT_NEAR(p.y, y, 1e-5f) << what;
      EXPECT_NEAR(p.z, z, 1e-5f) << what;
   }

   DecalManager *manager = nullptr;
};

TEST_F(DecalTest, PlacedCornersFollowDirectionNormalScaleAndSizes)
{
   DecalData *block = data(5000, 2, 3);
   // a = d x n = +x, b = n x a = +y; scaled by (1, 2, 1) and the sizes.
   manager->placeDecal(Point3F(10, 20, 30), Point3F(0, 1, 0), Point3F(0, 0, 1), Point3F(1, 2, 1), block);
   ASSERT_EQ(manager->getDecalCount(), 1u);
   const DecalRecord *decal = manager->getDecal(0);
   // The quad is lifted 0.008 along the normal from the centre's z of 30. In the plane, a reaches
   // 1 * 2 = 2 along x and b reaches 2 * 3 = 6 along y, so corner 0 is (10 + 2, 20 + 6) and the
   // corners follow one another around the edge.
   const F32 z = 30.008f;
   expectPoint(decal->corners[0], 12, 26, z, "corner 0 = centre + a + b");
   expectPoint(decal->corners[1], 12, 14, z, "corner 1 = centre + a - b");
   expectPoint(decal->corners[2], 8, 14, z, "corner 2 = centre - a - b");
   expectPoint(decal->corners[3], 8, 26, z, "corner 3 = centre - a + b");
   EXPECT_EQ(decal->owner, 0u);
   EXPECT_EQ(decal->data, block);
}

TEST_F(DecalTest, OnlyDirectionsAwayFromTheNormalAndFiniteInputPlaceDecals)
{
   DecalData *block = data();
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   // The axes come from direction x normal, which shrinks to nothing as the two line up, so a dot
   // product of 0.98 is already refused. The exactly opposite direction also has a zero cross
   // product but is accepted, and so needs axes from elsewhere.
   struct Case
   {
      const char *name;
      Point3F position, direction, normal, scale;
      bool placed;
   } cases[] = {
      {"along the normal (dot 1)", {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 1, 1}, false},
      {"dot 0.98", {0, 0, 0}, {0, 0.198997f, 0.98f}, {0, 0, 1}, {1, 1, 1}, false},
      {"opposite the normal", {0, 0, 0}, {0, 0, -1}, {0, 0, 1}, {1, 1, 1}, true},
      {"across the normal", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, true},
      {"zero normal", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, false},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 1}, false},
      {"NaN position", {nan, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, false},
      {"infinite normal", {0, 0, 0}, {1, 0, 0}, {0, inf, 1}, {1, 1, 1}, false},
      {"NaN scale", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, nan, 1}, false},
   };
   for (const Case &c : cases)
   {
      // Accepted decals pile up over the loop, so each case is measured against the count just
      // before it. Two cases place one, and the first of them, opposite the normal, is decal 0
      // below.
      const U32 before = manager->getDecalCount();
      manager->placeDecal(c.position, c.direction, c.normal, c.scale, block);
      EXPECT_EQ(manager->getDecalCount(), before + (c.placed ? 1 : 0)) << c.name;
   }

   // The decal placed against the normal is a real quad, not a line.
   const DecalRecord *opposite = manager->getDecal(0);
   const Point3F diagonal = opposite->corners[0].minus(opposite->corners[2]);
   const Point3F other = opposite->corners[1].minus(opposite->corners[3]);
   // The diagonals are 2(a + b) and 2(a - b). For unit axes at right angles their cross product
   // has length 8; for a quad collapsed to a line it is 0.
   EXPECT_GT(mathCross(diagonal, other).length(), 1.0f);
   EXPECT_NEAR(opposite->corners[0].z, 0.008f, 1e-6f);

   manager->placeDecalOnSurface(Point3F(0, 0, 0), Point3F(0, 0, 0), block);
   manager->placeDecalOnSurface(Point3F(0, 0, 0), Point3F(nan, 0, 1), block);
   // A zero normal and a NaN normal are refused on this route too, leaving the two decals from the
   // table.
   EXPECT_EQ(manager->getDecalCount(), 2u);
}

TEST_F(DecalTest, SurfaceDecalsTakeTheirAxesFromTheNormal)
{
   DecalData *block = data(5000, 2, 1);
   // Flat ground: the first axis (corner 3 to corner 0) lies along x.
   manager->placeDecalOnSurface(Point3F(0, 0, 0), Point3F(0, 0, 1), block);
   // A wall facing +x: the second axis (corner 1 to corner 0) is vertical.
   manager->placeDecalOnSurface(Point3F(5, 0, 0), Point3F(1, 0, 0), block);
   ASSERT_EQ(manager->getDecalCount(), 2u);

   const DecalRecord *ground = manager->getDecal(0);
   // (a - b) - (-a - b) = 2a, so with sizeX 2 the length is 4. Which way along x it points is left
   // open, hence the fabs.
   const Point3F firstAxis = ground->corners[1].minus(ground->corners[2]);   // 2a
   EXPECT_NEAR(std::fabs(firstAxis.x), 4.0f, 1e-5f);
   EXPECT_NEAR(firstAxis.y, 0.0f, 1e-5f);
   EXPECT_NEAR(firstAxis.z, 0.0f, 1e-5f);

   const DecalRecord *wall = manager->getDecal(1);
   // (a + b) - (a - b) = 2b, so with sizeY 1 the length is 2. The wall's lift goes along its own
   // normal, from x = 5 to 5.008.
   const Point3F secondAxis = wall->corners[0].minus(wall->corners[1]);   // 2b
   EXPECT_NEAR(secondAxis.x, 0.0f, 1e-5f);
   EXPECT_NEAR(secondAxis.y, 0.0f, 1e-5f);
   EXPECT_NEAR(std::fabs(secondAxis.z), 2.0f, 1e-5f);
   EXPECT_NEAR(wall->corners[0].x, 5.008f, 1e-5f);
}

// Fills a limit of two, lets time pass and adds a third. In the first case 4990 ms and 990 ms
// remain, so the second decal goes. In the last, 100 - 500 = -400 has to count as less than 1000 -
// 500 = 500; taken as unsigned it would look like the longest life.
TEST_F(DecalTest, AtTheLimitTheDecalWithLeastLifeLeftGoesExpiredOnesFirst)
{
   DecalManager::smMaxNumDecals = 2;
   DecalData *shortLife = data(100);
   DecalData *longLife = data(5000);
   DecalData *middle = data(1000);

   struct Case
   {
      const char *name;
      DecalData *first, *second;
      U32 wait;
      DecalData *survivor;
   } cases[] = {
      {"least remaining life", longLife, middle, 10, longLife},
      {"least remaining, listed second", middle, longLife, 10, longLife},
      {"an expired one before a living one", shortLife, middle, 500, middle},
   };
   for (const Case &c : cases)
   {
      // flat() places with owner 0 here, so this empties the list between cases.
      manager->removeObjectDecals(0);
      flat(c.first);
      flat(c.second);
      // ageDecals is not called, so an expired decal is still listed when the third one arrives,
      // and placement itself has to choose it.
      Platform::advanceTime(c.wait);
      DecalData *third = data(5000);
      flat(third);
      ASSERT_EQ(manager->getDecalCount(), 2u) << c.name;
      EXPECT_TRUE(manager->getDecal(0)->data == c.survivor || manager->getDecal(1)->data == c.survivor) << c.name;
      EXPECT_TRUE(manager->getDecal(0)->data == third || manager->getDecal(1)->data == third) << c.name;
   }

   // A limit of 0 turns both ways of placing into no-ops; it does not push out the two decals
   // already there.
   DecalManager::smMaxNumDecals = 0;
   flat(longLife);
   manager->placeDecalOnSurface(Point3F(0, 0, 0), Point3F(0, 0, 1), longLife);
   EXPECT_EQ(manager->getDecalCount(), 2u);
}

// Alpha is the remaining life over a quarter of the life span, capped at 1. With 4000 the quarter
// is 1000, so at age 3500 it is 500 / 1000 = 0.5. At exactly 4000 the decal is still listed with
// alpha 0, and one millisecond later it is gone. For a life of 3 the whole-number quarter is 0,
// which must not be divided by.
TEST_F(DecalTest, ADecalFadesOverTheLastQuarterOfItsLife)
{
   struct Case
   {
      S32 lifeSpan;
      U32 age;
      F32 alpha;   // negative: gone
   } cases[] = {
      {4000, 0, 1.0f},     {4000, 3000, 1.0f}, {4000, 3500, 0.5f}, {4000, 3900, 0.1f},
      {4000, 4000, 0.0f},  {4000, 4001, -1},
      {3, 0, 1.0f},        {3, 3, 1.0f},       {3, 4, -1},   // no fading quarter: whole until it expires
      {0, 0, 1.0f},        {0, 1, -1},
   };
   for (const Case &c : cases)
   {
      manager->removeObjectDecals(0);
      DecalData *block = data(c.lifeSpan);
      flat(block);
      Platform::advanceTime(c.age);
      manager->ageDecals();
      const std::string what = std::to_string(c.lifeSpan) + " at " + std::to_string(c.age);
      // A negative alpha in the table stands for an expired decal, so there is no record left to
      // read.
      if (c.alpha < 0)
      {
         EXPECT_EQ(manager->getDecalCount(), 0u) << what;
         continue;
      }
      ASSERT_EQ(manager->getDecalCount(), 1u) << what;
      EXPECT_NEAR(manager->getDecal(0)->alpha, c.alpha, 1e-6f) << what;
   }
}

TEST_F(DecalTest, RemovalByOwnerAndByDatablockKeepsTheOthersInOrder)
{
   DecalData *a = data();
   DecalData *b = data();
   // Owners 1 1 2 1 3 on positions x = 0..4, datablocks a b a b a.
   const U32 owners[] = {1, 1, 2, 1, 3};
   for (U32 i = 0; i < 5; i++)
      flat(i % 2 ? b : a, owners[i], Point3F(F32(i * 10), 0, 0));
   // Takes out indexes 0, 1 and 3. The two left, owners 2 and 3, sat at even indexes and so both
   // use datablock a.
   manager->removeObjectDecals(1);
   ASSERT_EQ(manager->getDecalCount(), 2u);
   EXPECT_EQ(manager->getDecal(0)->owner, 2u);
   EXPECT_EQ(manager->getDecal(1)->owner, 3u);

   // Two decals of b behind two of a: removing a must leave exactly these, still in the order they
   // were placed.
   flat(b, 4);
   flat(b, 5);
   manager->removeDataDecals(a);
   ASSERT_EQ(manager->getDecalCount(), 2u);
   EXPECT_EQ(manager->getDecal(0)->owner, 4u);
   EXPECT_EQ(manager->getDecal(1)->owner, 5u);

   // Deleting a datablock takes its decals with it.
   b->deleteObject();
   EXPECT_EQ(manager->getDecalCount(), 0u);
}

TEST_F(DecalTest, RecordsComeFromBlocksOf256AndAreReused)
{
   // Raised above the 512 placed below, so that the limit never pushes a decal out and the block
   // count depends on allocation alone.
   DecalManager::smMaxNumDecals = 1000;
   DecalData *block = data();
   for (U32 i = 0; i < 300; i++)
      flat(block);
   // 300 records need one full block of 256 and 44 from a second.
   EXPECT_EQ(manager->getBlockCount(), 2u);
   manager->removeDataDecals(block);
   // 512 is exactly two blocks. If even one of the 300 removed records had not come back for
   // reuse, a third block would be needed.
   for (U32 i = 0; i < 512; i++)
      flat(block);
   EXPECT_EQ(manager->getBlockCount(), 2u);
   EXPECT_EQ(manager->getDecalCount(), 512u);
}

TEST_F(DecalTest, TheAgingPassSortsDecalsByDatablock)
{
   DecalData *a = data();
   DecalData *b = data();
   // Placed alternately, neighbours differ four times. After sorting, one run of each datablock is
   // left and so a single change, whichever of the two comes first.
   for (DecalData *block : {a, b, a, b, a})
      flat(block);
   manager->ageDecals();
   U32 changes = 0;
   for (U32 i = 1; i < manager->getDecalCount(); i++)
      changes += manager->getDecal(i)->data != manager->getDecal(i - 1)->data;
   EXPECT_EQ(changes, 1u);
}

TEST_F(DecalTest, DatablockFieldsDefaultsAndPreloadMessages)
{
   // A datablock takes its default life span from this setting when it is created, so it has to be
   // set before the script runs.
   Con::setVariableInt("$pref::Decal::decalTimeout", 1234);
   Con::evaluateText("datablock DecalData(Plain) { textureName = \"decal\"; };");
   DecalData *plain = dynamic_cast<DecalData *>(Sim::findObject("Plain"));
   ASSERT_NE(plain, nullptr);
   EXPECT_EQ(plain->lifeSpan, 1234);
   EXPECT_FLOAT_EQ(plain->sizeX, 1.0f);
   EXPECT_FALSE(plain->selfIlluminated);
   Con::setVariableInt("$pref::Decal::decalTimeout", 5000);

   // Negative sizes and life spans are corrected and the datablock still loads, with at most a
   // printed warning; texture problems make preload fail and fill the error buffer. The message
   // column is therefore compared with the console or with the buffer, depending on loads.
   struct Case
   {
      const char *name;
      F32 sizeX, sizeY;
      S32 lifeSpan;
      const char *texture;
      bool server;
      bool loads;
      const char *message;   // the warning printed, or the error text
   } cases[] = {
      {"negative sizeX", -1, 2, 100, "decal", true, true, "DecalData::preload: sizeX < 0"},
      {"negative sizeY", 1, -2, 100, "decal", true, true, nullptr},
      {"negative life", 1, 1, -5, "decal", true, true, "DecalData::preload: LifeSpan < 0"},
      {"no texture name", 1, 1, 100, "", true, false, "No texture name for decal!"},
      {"texture missing on the client", 1, 1, 100, "nowhere/none", false, false,
       "Unable to load texture: nowhere/none for decal!"},
   };
   for (const Case &c : cases)
   {
      DecalData block;
      block.sizeX = c.sizeX;
      block.sizeY = c.sizeY;
      block.lifeSpan = c.lifeSpan;
      block.textureName = StringTable->insert(c.texture);
      PrintCapture capture;
      char error[256] = "";
      EXPECT_EQ(block.preload(c.server, error, sizeof(error)), c.loads) << c.name;
      // preload must leave none of these fields negative, whether it succeeds or not.
      EXPECT_GE(block.sizeX, 0.0f) << c.name;
      EXPECT_GE(block.sizeY, 0.0f) << c.name;
      EXPECT_GE(block.lifeSpan, 0) << c.name;
      if (c.message && c.loads)
      {
         EXPECT_TRUE(capture.has(c.message)) << c.name;
      }
      if (c.message && !c.loads)
      {
         EXPECT_STREQ(error, c.message) << c.name;
      }
   }
}

TEST_F(DecalTest, TheDatablockStreamRoundTripsAndKeepsWhatItCannotRead)
{
   DecalData sent;
   sent.sizeX = 2.5f;
   sent.sizeY = 0.75f;
   sent.textureName = StringTable->insert("game/data/footprint");
   sent.selfIlluminated = true;
   sent.lifeSpan = 7000;
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   sent.packData(&out);
   ASSERT_TRUE(out.isValid());

   DecalData received;
   // The reader gets only the bytes that were written, so an unpackData that read more than
   // packData wrote would run off the end and turn the stream invalid.
   BitStream in(buffer, S32(out.getPosition()));
   received.unpackData(&in);
   EXPECT_TRUE(in.isValid());
   EXPECT_FLOAT_EQ(received.sizeX, 2.5f);
   EXPECT_FLOAT_EQ(received.sizeY, 0.75f);
   EXPECT_STREQ(received.textureName, "game/data/footprint");
   EXPECT_TRUE(received.selfIlluminated);
   EXPECT_EQ(received.lifeSpan, 7000);
   EXPECT_TRUE(received.isPacked());

   // Cut after the texture name: the flag keeps its value.
   BitStream header(buffer, sizeof(buffer));
   // Repeats the start of packData's layout by hand, in the same order: both sizes, then the
   // texture name.
   header.write(2.5f);
   header.write(0.75f);
   header.writeText("t", 255);
   // Bits rounded up to whole bytes, so the end of the name is not cut off: 65 bits would give 9
   // bytes.
   const S32 cut = (header.getBitPosition() + 7) >> 3;
   DecalData partial;
   // The default is false, so true can only remain if unpackData leaves the flag alone when the
   // stream ends early.
   partial.selfIlluminated = true;
   BitStream shortStream(buffer, cut);
   partial.unpackData(&shortStream);
   EXPECT_STREQ(partial.textureName, "t");
   EXPECT_TRUE(partial.selfIlluminated);
}

TEST_F(DecalTest, TheDatablockPointerTypeNamesChecksAndRefuses)
{
   Con::evaluateText("datablock DecalData(Mark) { textureName = \"decal\"; };"
                     "new SimObject(NotADecal);");
   // Longer than a 256-byte buffer, so a name cut on its way in or out would no longer match.
   const std::string longName(300, 'q');
   DecalData *named = data();
   named->assignName(longName.c_str());
   DecalData *mark = dynamic_cast<DecalData *>(Sim::findObject("Mark"));
   ASSERT_NE(mark, nullptr);
   ASSERT_EQ(Sim::findObject(longName.c_str()), named);

   ConsoleBaseType *type = ConsoleBaseType::findType(TypeDecalDataPtr);
   ASSERT_NE(type, nullptr);
   EXPECT_STREQ(type->getTypeClassName(), "DecalData");
   EXPECT_TRUE(type->isDatablock());
   DecalData *pointer = nullptr;
   struct Case
   {
      std::vector<const char *> values;
      DecalData *expected;
      const char *message;
   } cases[] = {
      {{"Mark"}, mark, nullptr},
      {{"NotADecal"}, nullptr, "Object 'NotADecal' is not a member of the 'DecalData' data block class"},
      {{""}, nullptr, nullptr},
      {{longName.c_str()}, named, nullptr},
   };
   for (const Case &c : cases)
   {
      // Starts from a valid datablock each time, so a null result shows that setData cleared the
      // pointer and did not merely leave it alone.
      pointer = mark;
      PrintCapture capture;
      type->setData(&pointer, S32(c.values.size()), const_cast<const char **>(c.values.data()), nullptr, 0);
      EXPECT_EQ(pointer, c.expected) << c.values[0];
      if (c.message)
      {
         EXPECT_TRUE(capture.has(c.message)) << c.values[0];
      }
   }
   // A name of 300 characters reads back whole; no datablock reads as empty.
   pointer = named;
   EXPECT_EQ(std::string(type->getData(&pointer, nullptr, 0)), longName);
   pointer = nullptr;
   EXPECT_STREQ(type->getData(&pointer, nullptr, 0), "");
   pointer = mark;
   const char *two[] = {"Mark", "Mark"};
   PrintCapture capture;
   // More than one value is refused with a message before the pointer is touched, so it still
   // holds mark afterwards.
   type->setData(&pointer, 2, two, nullptr, 0);
   EXPECT_TRUE(capture.has("Cannot set multiple args to a single pointer."));
   EXPECT_EQ(pointer, mark);
}
