// The vehicle datablock: what the server sends arrives unchanged, references
// resolve (or are refused with their message) on the client, and values
// that would break the simulation are refused or put in range.
#include "game/vehicles/vehicleData.h"

#include "audio/audioDataBlock.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/fx/particleData.h"
#include "game/fx/particleEmitterData.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
   // The helpers are static and keep nothing between calls. A test usually declares its blocks by
   // script, fetches them by name with find, pushes them through roundTrip or a stream of its own,
   // and then looks at the receiving block.
   class VehicleDataTest : public SimTest
   {
   protected:
      template <class T> static T *find(const char *name)
      {
         // Starts null, so a lookup that fails without writing to it yields null and not an
         // indeterminate pointer.
         T *object = nullptr;
         Sim::findObject(name, object);
         return object;
      }

      /// Packs from into to; true when the reader read exactly what was
      /// written.
      static bool roundTrip(VehicleData &from, VehicleData &to, U8 *buffer, U32 size)
      {
         BitStream out(buffer, size);
         from.packData(&out);
         // The write position is the length in bits the reader must reach. Comparing the two
         // catches a field that one side packs and the other skips or reads with another width,
         // which in.isValid() alone would miss in a buffer with room to spare.
         const S32 bits = out.getBitPosition();
         // A second stream over the same bytes, because out now stands at the end of what it
         // wrote.
         BitStream in(buffer, size);
         to.unpackData(&in);
         return in.isValid() && in.getBitPosition() == bits;
      }

      static size_t count(const PrintCapture &capture, const std::string &text)
      {
         // Only whole lines that match exactly are counted, so a message with anything added to it
         // counts as 0.
         size_t n = 0;
         for (const PrintCapture::Line &line : capture.lines)
            n += line.text == text;
         return n;
      }
   };

   /// Every number of the vehicle part compared as raw bits.
   void expectSameNumbers(const VehicleData &a, const VehicleData &b)
   {
      // Pointers to members let one loop compare all these fields and print the values that
      // differ. A new F32 field is not compared until it is added here; members of other types
      // have their own checks below the loop.
      const F32 VehicleData::*floats[] = {
         &VehicleData::jetForce, &VehicleData::jetEnergyDrain, &VehicleData::minJetEnergy,
         &VehicleData::bodyRestitution, &VehicleData::bodyFriction, &VehicleData::minImpactSpeed,
         &VehicleData::softImpactSpeed, &VehicleData::hardImpactSpeed, &VehicleData::minRollSpeed,
         &VehicleData::maxSteeringAngle, &VehicleData::maxDrag, &VehicleData::minDrag, &VehicleData::collisionTol,
         &VehicleData::contactTol, &VehicleData::cameraLag, &VehicleData::cameraDecay, &VehicleData::cameraOffset,
         &VehicleData::triggerDustHeight, &VehicleData::dustHeight, &VehicleData::numDmgEmitterAreas,
         &VehicleData::splashFreqMod, &VehicleData::splashVelEpsilon, &VehicleData::exitSplashSoundVelocity,
         &VehicleData::softSplashSoundVelocity, &VehicleData::mediumSplashSoundVelocity,
         &VehicleData::hardSplashSoundVelocity, &VehicleData::collDamageThresholdVel,
         &VehicleData::collDamageMultiplier,
      };
      // memcmp is stricter than ==: it tells 0 from -0 and also accepts a NaN that arrived with
      // the same bits.
      for (const F32 VehicleData::*field : floats)
         EXPECT_EQ(std::memcmp(&(a.*field), &(b.*field), sizeof(F32)), 0) << a.*field << " vs " << b.*field;
      EXPECT_EQ(a.integration, b.integration);
      EXPECT_EQ(a.cameraRoll, b.cameraRoll);
      EXPECT_EQ(std::memcmp(&a.massCenter, &b.massCenter, sizeof(Point3F)), 0);
      EXPECT_EQ(std::memcmp(&a.massBox, &b.massBox, sizeof(Point3F)), 0);
      // sizeof of the member arrays spans all their entries, so the ones a test never set are
      // compared as well.
      EXPECT_EQ(std::memcmp(a.damageEmitterOffset, b.damageEmitterOffset, sizeof(a.damageEmitterOffset)), 0);
      EXPECT_EQ(std::memcmp(a.damageLevelTolerance, b.damageLevelTolerance, sizeof(a.damageLevelTolerance)), 0);
   }
}

TEST_F(VehicleDataTest, UnsetBlockArrivesWithEveryNumberBitIdenticalAndNoReferences)
{
   // Fractions such as 0.1 and 0.3 have no exact binary form, so packing them with fewer bits
   // would show up in the comparison. maxDrag and minDrag differ widely, so a reader that swapped
   // them would fail too.
   Con::evaluateText("datablock VehicleData(Tuned) { bodyRestitution = 0.123456789; bodyFriction = 0.3;"
                     "maxSteeringAngle = 0.1; integration = 7; massCenter = \"0.1 0.2 -0.3\";"
                     "massBox = \"1 2 3\"; cameraRoll = false; cameraLag = 0.77; numDmgEmitterAreas = 1.5;"
                     "damageEmitterOffset[1] = \"1e-7 2 3\"; damageLevelTolerance[0] = 0.25;"
                     "collDamageMultiplier = 3.3333333; maxDrag = 9; minDrag = 0.001; };",
                     false, nullptr);
   VehicleData *sent = find<VehicleData>("Tuned");
   ASSERT_NE(sent, nullptr);
   // The second block comes straight from the constructor, which checks that the defaults survive
   // the trip as well as the scripted values.
   for (VehicleData *from : {sent, new VehicleData})
   {
      // Only the block made in the loop header is owned here. The scripted one must not be
      // deleted, as it is read again after the loop.
      std::unique_ptr<VehicleData> owned(from == sent ? nullptr : from);
      VehicleData received;
      // Cleared on each pass, so bits left by the first block cannot pass for data of the second.
      U8 buffer[1024] = {};
      ASSERT_TRUE(roundTrip(*from, received, buffer, sizeof(buffer)));
      expectSameNumbers(*from, received);
      EXPECT_EQ(received.softImpactSound, nullptr);
      EXPECT_EQ(received.hardImpactSound, nullptr);
      EXPECT_EQ(received.dustEmitterId, 0);
      for (AudioProfile *sound : received.waterSound)
         EXPECT_EQ(sound, nullptr);
      for (S32 id : received.damageEmitterId)
         EXPECT_EQ(id, 0);
   }
   // A damage offset nobody set starts at 0 0 0, so no stale bytes travel.
   EXPECT_TRUE(sent->damageEmitterOffset[0].equals(Point3F()));
}

// A round trip cannot notice two fields swapped in both the writer and the reader, so this test
// reads the stream by hand, field by field.
TEST_F(VehicleDataTest, MaxDragTravelsBeforeMinDrag)
{
   VehicleData data;
   // Two values that cannot be confused: if minDrag went first, the loop at the end would read 22
   // where it expects 11.
   data.maxDrag = 11.0f;
   data.minDrag = 22.0f;
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   // Packs the base part alone, just to learn where the vehicle's own fields begin. This relies on
   // VehicleData::packData writing the same base part first; the rewind then lets the full pack
   // overwrite it.
   data.ShapeBaseData::packData(&out);
   const S32 vehiclePart = out.getBitPosition();
   out.setBitPosition(0);
   data.packData(&out);

   BitStream in(buffer, sizeof(buffer));
   in.setBitPosition(vehiclePart);
   F32 value = 0;
   in.read(&value);
   EXPECT_EQ(value, data.bodyRestitution);
   in.read(&value);
   EXPECT_EQ(value, data.bodyFriction);
   // With no references set, two clear bits stand between bodyFriction and minImpactSpeed with no
   // id behind them. The reads below depend on that, since an extra id would put them out of step.
   EXPECT_FALSE(in.readBit());
   EXPECT_FALSE(in.readBit());
   // The order of this list is the order on the wire, ending with maxDrag and then minDrag.
   for (F32 expected : {data.minImpactSpeed, data.softImpactSpeed, data.hardImpactSpeed, data.minRollSpeed,
                        data.maxSteeringAngle, 11.0f, 22.0f})
   {
      in.read(&value);
      EXPECT_EQ(value, expected);
   }
}

TEST_F(VehicleDataTest, ReferencesResolveOnTheClient)
{
   // Each block is declared before the one that names it. The emitters go to entries 2 and 1, not
   // to entry 0, so that an index shifted on the way would be seen.
   Con::evaluateText("datablock AudioProfile(Crash) { filename = \"crash.wav\"; };"
                     "datablock ParticleData(Speck) { lifetimeMS = 100; };"
                     "datablock ParticleEmitterData(Dust) { particles = \"Speck\"; };"
                     "datablock VehicleData(Referring) { softImpactSound = Crash; impactWaterHard = Crash;"
                     "dustEmitter = Dust; damageEmitter[2] = Dust; splashEmitter[1] = Dust; };",
                     false, nullptr);
   VehicleData *sent = find<VehicleData>("Referring");
   ASSERT_NE(sent, nullptr);
   VehicleData received;
   U8 buffer[1024] = {};
   ASSERT_TRUE(roundTrip(*sent, received, buffer, sizeof(buffer)));
   // Water sounds at once; the rest by id until preload.
   EXPECT_EQ(received.waterSound[VehicleData::ImpactHard], find<AudioProfile>("Crash"));
   // Still null although the block was sent with a sound: unpackData has kept just the id, and
   // preload turns it into the pointer checked below.
   EXPECT_EQ(received.softImpactSound, nullptr);
   char error[256] = "";
   ASSERT_TRUE(received.preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(received.softImpactSound, find<AudioProfile>("Crash"));
   // A reference that was never set stays null and does not make preload fail.
   EXPECT_EQ(received.hardImpactSound, nullptr);
   ParticleEmitterData *dust = find<ParticleEmitterData>("Dust");
   EXPECT_EQ(received.dustEmitter, dust);
   EXPECT_EQ(received.damageEmitterList[2], dust);
   EXPECT_EQ(received.damageEmitterList[0], nullptr);
   EXPECT_EQ(received.splashEmitterList[1], dust);
}

TEST_F(VehicleDataTest, SoundThatIsNotAProfileArrivesAsNoneSilently)
{
   Con::evaluateText("datablock AudioProfile(Splash) { filename = \"splash.wav\"; };"
                     "datablock ParticleData(NotASound) { lifetimeMS = 100; };"
                     "datablock VehicleData(Wet) { exitingWater = Splash; };",
                     false, nullptr);
   AudioProfile *profile = find<AudioProfile>("Splash");
   ParticleData *other = find<ParticleData>("NotASound");
   ASSERT_NE(profile, nullptr);
   ASSERT_NE(other, nullptr);
   VehicleData *sent = find<VehicleData>("Wet");
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   // Packed while the profile still exists, so the stream carries its real id.
   sent->packData(&out);
   // The id sent now names something else.
   const SimObjectId id = profile->getId();
   // The order matters: the id was read before the profile goes, the profile must give it up, and
   // the other block must leave its own registration before it can be registered again under that
   // id.
   profile->deleteObject();
   other->unregisterObject();
   ASSERT_TRUE(other->registerObjectWithId(id));

   // Starts after the packing and the id swap, so the final check for no output covers unpackData
   // and preload alone.
   PrintCapture capture;
   VehicleData received;
   BitStream in(buffer, sizeof(buffer));
   received.unpackData(&in);
   // exitingWater is looked up while unpacking and softImpactSound in preload. Planting the id
   // here sends the same wrong kind of object through both lookups.
   received.softImpactSoundId = S32(id);
   char error[256] = "";
   ASSERT_TRUE(received.preload(false, error, sizeof(error)));
   EXPECT_EQ(received.waterSound[VehicleData::ExitWater], nullptr);
   EXPECT_EQ(received.softImpactSound, nullptr);
   EXPECT_TRUE(capture.lines.empty());
}

TEST_F(VehicleDataTest, EmitterIdThatNamesNoEmitterIsReportedOncePerEntry)
{
   VehicleData data;
   // Four different ids, so each expected message can be traced to one entry. Both arrays also
   // keep entries at 0, which means no reference.
   data.dustEmitterId = 0x3ff;
   data.damageEmitterId[0] = 0x300;
   data.damageEmitterId[2] = 0x301;
   data.splashEmitterId[1] = 0x302;
   PrintCapture capture;
   char error[256] = "";
   // An emitter that cannot be found costs the effect, not the block: preload still succeeds and
   // leaves the pointer null.
   EXPECT_TRUE(data.preload(true, error, sizeof(error)));
   EXPECT_EQ(data.dustEmitter, nullptr);
   EXPECT_EQ(data.damageEmitterList[0], nullptr);
   EXPECT_EQ(count(capture, "VehicleData::preload Invalid packet, bad datablockId(dustEmitter): 0x3ff"), 1u);
   EXPECT_EQ(count(capture, "VehicleData::preload Invalid packet, bad datablockId(damageEmitter): 0x300"), 1u);
   EXPECT_EQ(count(capture, "VehicleData::preload Invalid packet, bad datablockId(damageEmitter): 0x301"), 1u);
   EXPECT_EQ(count(capture, "VehicleData::preload Invalid packet, bad datablockId(splashEmitter): 0x302"), 1u);
   // Four lines for four bad ids, so the entries left at 0 printed nothing and no id was reported
   // twice.
   EXPECT_EQ(capture.lines.size(), 4u);
}

TEST_F(VehicleDataTest, ValuesThatWouldBreakTheSimulationAreRefusedOrPutInRange)
{
   // Each row gives the values set before preload and what must hold after it. Values on the
   // limit, such as integration 64 with 2 areas, pass without a message.
   struct Case
   {
      F32 mass;
      S32 integration;
      F32 areas;
      bool loads;
      // Checked just for rows that load: -3 becomes 0 and 65 becomes 64.
      S32 integrationAfter;
      // 2.5 areas become 2 and -1 becomes 0.
      F32 areasAfter;
      // Null when preload may print nothing, in which case the captured line count must be 0.
      const char *message;
   } cases[] = {
      {0.0f, 1, 0, false, 1, 0, nullptr},
      {-5.0f, 1, 0, false, 1, 0, nullptr},
      {1.0f, -3, 0, true, 0, 0, "VehicleData: integration must be between 0 and 64"},
      {1.0f, 65, 0, true, 64, 0, "VehicleData: integration must be between 0 and 64"},
      {1.0f, 64, 2, true, 64, 2, nullptr},
      {1.0f, 0, 2.5f, true, 0, 2, "VehicleData: numDmgEmitterAreas must be between 0 and 2"},
      {1.0f, 1, -1, true, 1, 0, "VehicleData: numDmgEmitterAreas must be between 0 and 2"},
   };
   for (const Case &c : cases)
   {
      VehicleData data;
      data.mass = c.mass;
      data.integration = c.integration;
      data.numDmgEmitterAreas = c.areas;
      // A new block and a new capture for each row keep the messages of one row out of the count
      // of the next.
      PrintCapture capture;
      char error[256] = "";
      EXPECT_EQ(data.preload(false, error, sizeof(error)), c.loads) << c.mass;
      if (!c.loads)
      {
         EXPECT_STREQ(error, "VehicleData: mass must be above 0");
         // A refused block is not used, so its other values are left unchecked.
         continue;
      }
      EXPECT_EQ(data.integration, c.integrationAfter);
      EXPECT_EQ(data.numDmgEmitterAreas, c.areasAfter);
      EXPECT_EQ(capture.lines.size(), c.message ? 1u : 0u);
      if (c.message)
      {
         EXPECT_EQ(count(capture, c.message), 1u);
      }
   }
}
