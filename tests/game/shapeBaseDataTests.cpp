// ShapeBaseData's network form: a client reads what the server's script set,
// a value at its class default costs one bit, the default field of view is
// clamped into its limits before it goes, and what arrives is always usable.
#include "game/shapeBase.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
   // Everything here runs over one in-memory stream: the datablock that packs plays the server,
   // the one that unpacks plays the client, and no connection is needed.
   class ShapeBaseDataTest : public SimTest
   {
   protected:
      /// Packs from and reads the bits into to; the bit count written.
      static S32 roundTrip(ShapeBaseData &from, ShapeBaseData &to)
      {
         // The reader is given the whole zeroed buffer, not just the written part, so reading too
         // far yields zeros rather than a stream error. The comparison of the two positions below
         // is what catches a mismatch.
         U8 buffer[1024] = {};
         BitStream out(buffer, sizeof(buffer));
         from.packData(&out);
         const S32 bits = out.getBitPosition();
         BitStream in(buffer, sizeof(buffer));
         to.unpackData(&in);
         EXPECT_EQ(in.getBitPosition(), bits) << "the reader reads what the writer wrote";
         return bits;
      }
   };
}

TEST_F(ShapeBaseDataTest, WhatTheServerSetArrives)
{
   ShapeBaseData sent;
   sent.computeCRC = true;
   // The value uses the top bit, so a field narrower than 32 bits would lose part of it.
   sent.computedCRC = 0xDEADBEEF;
   sent.shadowCanMove = true;
   sent.shapeName = StringTable->insert("shapes/mover.dts");
   sent.cloakTexName = StringTable->insert("textures/cloak");
   sent.debrisShapeName = StringTable->insert("shapes/bits.dts");
   sent.mass = 3;
   sent.drag = 0.5f;
   sent.density = 2;
   sent.maxEnergy = 60;
   sent.cameraMaxDist = 8;
   sent.cameraMinDist = 1;
   sent.cameraMinFov = 10;
   sent.cameraMaxFov = 100;
   sent.cameraDefaultFov = 70;
   sent.observeThroughObject = true;
   sent.renderWhenDestroyed = false;
   sent.isInvincible = true;
   sent.useEyePoint = true;
   sent.firstPersonOnly = true;
   ShapeBaseData received;
   // The bit count is dropped here, but the helper's own position check still runs.
   roundTrip(sent, received);
   EXPECT_TRUE(received.computeCRC);
   EXPECT_EQ(received.computedCRC, 0xDEADBEEFu);
   // This flag, emap and inheritEnergyFromMount were left alone on the sender. Reading them as
   // false between flags that are true shows that no flag is read in another's place.
   EXPECT_FALSE(received.shadowEnable);
   EXPECT_TRUE(received.shadowCanMove);
   EXPECT_STREQ(received.shapeName, "shapes/mover.dts");
   EXPECT_STREQ(received.cloakTexName, "textures/cloak");
   EXPECT_STREQ(received.debrisShapeName, "shapes/bits.dts");
   EXPECT_EQ(received.mass, 3.0f);
   EXPECT_EQ(received.drag, 0.5f);
   EXPECT_EQ(received.density, 2.0f);
   EXPECT_EQ(received.maxEnergy, 60.0f);
   EXPECT_EQ(received.cameraMaxDist, 8.0f);
   EXPECT_EQ(received.cameraMinDist, 1.0f);
   EXPECT_EQ(received.cameraMinFov, 10.0f);
   EXPECT_EQ(received.cameraMaxFov, 100.0f);
   EXPECT_EQ(received.cameraDefaultFov, 70.0f);
   EXPECT_TRUE(received.observeThroughObject);
   EXPECT_FALSE(received.renderWhenDestroyed);
   EXPECT_TRUE(received.isInvincible);
   EXPECT_FALSE(received.emap);
   EXPECT_TRUE(received.useEyePoint);
   EXPECT_TRUE(received.firstPersonOnly);
   EXPECT_FALSE(received.inheritEnergyFromMount);
   EXPECT_TRUE(received.isPacked());
}

TEST_F(ShapeBaseDataTest, AValueAtItsClassDefaultCostsOneBit)
{
   ShapeBaseData plain, massOne, heavy;
   massOne.mass = 1.0f;   // the class default, set on purpose
   heavy.mass = 2.0f;
   // One receiver serves all the reads, so the last one starts from a mass of 2 and has to bring
   // it back to 1.
   ShapeBaseData received;
   const S32 plainBits = roundTrip(plain, received);
   EXPECT_EQ(roundTrip(massOne, received), plainBits);
   // The one bit that says whether a value follows is already counted in plainBits, so a mass of 2
   // adds only the 32 bits of the number itself.
   EXPECT_EQ(roundTrip(heavy, received), plainBits + 32);
   EXPECT_EQ(received.mass, 2.0f);
   // A datablock read over one that held other values gets the defaults.
   EXPECT_EQ(roundTrip(plain, received), plainBits);
   EXPECT_EQ(received.mass, 1.0f);
}

TEST_F(ShapeBaseDataTest, TheDefaultFovIsClampedIntoItsLimitsBeforeItGoes)
{
   struct Case
   {
      F32 defaultFov, minFov, maxFov, expected;
   };
   // 150 comes down to 120, 2 goes up to 5, and 90 is within 5 to 120 and stays. The last case has
   // narrow limits, 70 to 80, so 60 goes up to 70 although it would pass the other cases' limits.
   for (const Case &c : {Case{150, 5, 120, 120}, Case{2, 5, 120, 5}, Case{90, 5, 120, 90}, Case{60, 70, 80, 70}})
   {
      // Packing writes the clamped value back into the sender, so each case needs a fresh pair.
      ShapeBaseData sent, received;
      sent.cameraDefaultFov = c.defaultFov;
      sent.cameraMinFov = c.minFov;
      sent.cameraMaxFov = c.maxFov;
      roundTrip(sent, received);
      EXPECT_EQ(received.cameraDefaultFov, c.expected) << c.defaultFov;
      EXPECT_EQ(sent.cameraDefaultFov, c.expected) << "kept on the server too";
   }
}

TEST_F(ShapeBaseDataTest, ANumberThatIsNoNumberArrivesAsTheDefaultAndACutFormReadsSafely)
{
   ShapeBaseData sent, received;
   // Comparisons with a NaN are false, so a plain range test can let it through.
   sent.cameraMaxFov = std::numeric_limits<F32>::quiet_NaN();
   sent.mass = std::numeric_limits<F32>::infinity();
   roundTrip(sent, received);
   EXPECT_EQ(received.cameraMaxFov, 120.0f);
   EXPECT_EQ(received.mass, 1.0f);

   // Every shorter form stops with the stream's error, never past its end.
   ShapeBaseData full;
   full.shapeName = StringTable->insert("shapes/mover.dts");
   full.mass = 5;
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   full.packData(&out);
   // Rounds up to whole bytes: 17 bits would give (17 + 7) / 8 = 3.
   const S32 bytes = (out.getBitPosition() + 7) / 8;
   // Runs from an empty stream up to one byte short of the full form, so each size lacks something
   // the reader needs.
   for (S32 size = 0; size < bytes; size++)
   {
      // The array stays larger than the size the stream is told, and zeroed after the cut, so no
      // bytes of the real form lie behind the end.
      U8 cut[256] = {};
      memcpy(cut, buffer, size_t(size));
      BitStream in(cut, size);
      ShapeBaseData partial;
      partial.unpackData(&in);
      EXPECT_FALSE(in.isValid()) << size;
   }
}
