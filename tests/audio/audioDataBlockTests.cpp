// The audio datablocks: validation when added, the wire forms, refusals and
// the datablock pointer types.
#include "audio/audioDataBlock.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   // Gives audio datablocks values in and out of range, registers them and checks what validation
   // made of the values, then sends them through a bit stream and checks what a second object
   // receives and how many bits that took. dataBlock makes the sender; travel packs it and unpacks
   // it into a receiver that is neither registered nor validated. Registered objects are left to
   // the simulation. Receivers belong to arrivals, and one that a test registers has to be taken
   // out of that list.
   class AudioDataBlockTest : public SimTest
   {
   protected:
      /// A datablock (id 3 to 1026) of the class, registered after set.
      template <class T>
      T *dataBlock(void (*set)(T *) = nullptr)
      {
         // The order matters: the id taken first makes this a datablock rather than a local
         // object, and set runs before registerObject because registering is what validates the
         // values. Without set the defaults are registered.
         T *block = new T;
         block->assignId();
         if (set)
            set(block);
         EXPECT_TRUE(block->registerObject());
         return block;
      }

      /// Packs one datablock and unpacks it into a fresh object; bits is the
      /// length of its packed form.
      template <class T>
      T *travel(T *block, S32 *bits = nullptr)
      {
         U8 buffer[512] = {};
         BitStream out(buffer, sizeof(buffer));
         block->packData(&out);
         EXPECT_TRUE(out.isValid());
         if (bits)
            *bits = out.getBitPosition();
         BitStream in(buffer, sizeof(buffer));
         // It gets no id and is not registered, so its fields show what came over the wire, with
         // defaults where nothing was sent.
         T *received = new T;
         received->unpackData(&in);
         EXPECT_TRUE(in.isValid());
         arrivals.push_back(received);
         return received;
      }

      // Receivers are deleted here because nothing else owns them, and before the simulation they
      // were made under ends.
      void TearDown() override
      {
         for (SimObject *object : arrivals)
            delete object;
         SimTest::TearDown();
      }

      std::vector<SimObject *> arrivals;
   };
}

TEST_F(AudioDataBlockTest, BadDescriptionValuesAreCorrectedSilently)
{
   PrintCapture capture;
   AudioDescription *d = dataBlock<AudioDescription>([](AudioDescription *b) {
      b->mDescription.is3D = true;
      b->mDescription.referenceDistance = -5;
      b->mDescription.maxDistance = 0;
      // The outside angle may not be below the inside one: 400 is cut to 360, which then lifts the
      // 90 to 360.
      b->mDescription.coneInsideAngle = 400;
      b->mDescription.coneOutsideAngle = 90;
      b->mDescription.coneOutsideVolume = 3;
      // Normalized on registering: the length is 5, so it becomes (0, 0.6, 0.8).
      b->mDescription.coneVector = Point3F(0, 3, 4);
      b->mDescription.environmentLevel = -1;
      b->mDescription.volume = 1.5f;
      b->mDescription.loopCount = -7;
      b->mDescription.minLoopGap = -5;
      b->mDescription.maxLoopGap = -10;
      b->mDescription.type = 40;
   });
   const AudioSourceDescription &s = d->mDescription;
   EXPECT_EQ(s.referenceDistance, 0.0f);
   EXPECT_FLOAT_EQ(s.maxDistance, 0.01f);
   EXPECT_EQ(s.coneInsideAngle, 360);
   EXPECT_EQ(s.coneOutsideAngle, 360);
   EXPECT_EQ(s.coneOutsideVolume, 1.0f);
   EXPECT_FLOAT_EQ(s.coneVector.y, 0.6f);
   EXPECT_FLOAT_EQ(s.coneVector.z, 0.8f);
   EXPECT_EQ(s.environmentLevel, 0.0f);
   EXPECT_EQ(s.volume, 1.0f);
   EXPECT_EQ(s.loopCount, -1);
   EXPECT_EQ(s.minLoopGap, 0);
   // The maximum gap is raised to the minimum as it was given, -5, and not to the corrected 0.
   EXPECT_EQ(s.maxLoopGap, -5);
   // 40 becomes 0 without a line printed, while the 12 of the next test draws a warning.
   EXPECT_EQ(s.type, 0);
   EXPECT_TRUE(capture.lines.empty());

   // Without is3D the distances and cones stay as given.
   AudioDescription *flat = dataBlock<AudioDescription>([](AudioDescription *b) {
      b->mDescription.referenceDistance = -5;
      b->mDescription.coneInsideAngle = 0;
      b->mDescription.coneOutsideAngle = -3;
   });
   EXPECT_EQ(flat->mDescription.referenceDistance, -5.0f);
   // -3 stays although it is below the inside angle of 0.
   EXPECT_EQ(flat->mDescription.coneOutsideAngle, -3);
}

TEST_F(AudioDataBlockTest, ADataBlockChannelAboveSevenWarnsAndBecomesZero)
{
   PrintCapture capture;
   AudioDescription *high = dataBlock<AudioDescription>([](AudioDescription *b) {
      // Named before registering, because the warning quotes the name.
      b->assignName(StringTable->insert("HighChannel"));
      b->mDescription.type = 12;
   });
   EXPECT_EQ(high->mDescription.type, 0);
   EXPECT_TRUE(capture.has("AudioDescription 'HighChannel': channel type 12"));
   EXPECT_EQ(travel(high)->mDescription.type, 0);

   AudioDescription *seven = dataBlock<AudioDescription>([](AudioDescription *b) { b->mDescription.type = 7; });
   // The channel is sent in 3 bits, so 7 is the highest that can travel.
   EXPECT_EQ(travel(seven)->mDescription.type, 7);

   // A local description keeps any channel of the 32.
   AudioDescription *local = new AudioDescription;
   // No assignId here, so registering gives it an id outside the datablock range.
   local->mDescription.type = 31;
   ASSERT_TRUE(local->registerObject());
   Sim::getRootGroup()->addObject(local);
   EXPECT_EQ(local->mDescription.type, 31);
}

TEST_F(AudioDataBlockTest, ANonThreeDDescriptionSendsNoDistances)
{
   AudioDescription *flat = dataBlock<AudioDescription>([](AudioDescription *b) {
      b->mDescription.maxDistance = 55;
      b->mDescription.coneInsideAngle = 90;
      b->mDescription.volume = 0.5f;
   });
   S32 flatBits = 0;
   AudioDescription *received = travel(flat, &flatBits);
   // Volume in 6 bits, three flags and the channel in 3 bits: 12 in all. The distance and cone set
   // above are not among them, so the receiver keeps its defaults of 100 and 360.
   EXPECT_EQ(flatBits, 6 + 1 + 1 + 1 + 3);
   EXPECT_EQ(received->mDescription.maxDistance, 100.0f);
   EXPECT_EQ(received->mDescription.coneInsideAngle, 360);
   EXPECT_NEAR(received->mDescription.volume, 0.5f, 1.0f / 63);

   AudioDescription *spatial = dataBlock<AudioDescription>([](AudioDescription *b) {
      b->mDescription.is3D = true;
      b->mDescription.isLooping = true;
      b->mDescription.loopCount = 4;
      b->mDescription.maxLoopGap = 300;
      b->mDescription.maxDistance = 55;
      b->mDescription.coneInsideAngle = 90;
      b->mDescription.coneOutsideAngle = 200;
      b->mDescription.coneVector = Point3F(1, 0, 0);
   });
   S32 bits = 0;
   received = travel(spatial, &bits);
   // 245 bits: looping and 3D add 233 to the 12 of the flat form.
   EXPECT_EQ(bits, 6 + 1 + 96 + 1 + 1 + 32 + 32 + 9 + 9 + 6 + 17 + 32 + 3);
   EXPECT_EQ(received->mDescription.maxDistance, 55.0f);
   EXPECT_EQ(received->mDescription.coneInsideAngle, 90);
   EXPECT_EQ(received->mDescription.coneOutsideAngle, 200);
   EXPECT_EQ(received->mDescription.loopCount, 4);
   EXPECT_EQ(received->mDescription.maxLoopGap, 300);
   EXPECT_NEAR(received->mDescription.coneVector.x, 1.0f, 0.02f);
}

TEST_F(AudioDataBlockTest, AProfileNamesItsDescriptionEnvironmentAndFile)
{
   AudioDescription *description = dataBlock<AudioDescription>();
   AudioSampleEnvironment *environment = dataBlock<AudioSampleEnvironment>();
   AudioProfile *profile = dataBlock<AudioProfile>([](AudioProfile *p) {
      p->mFilename = StringTable->insert("game/sounds/Beep.wav", true);
   });
   // Set after registering, so packData has to take the ids from these pointers; the receiver gets
   // the ids alone.
   profile->mDescriptionObject = description;
   profile->mSampleEnvironment = environment;
   AudioProfile *received = travel(profile);
   EXPECT_EQ(received->mDescriptionId, description->getId());
   EXPECT_EQ(received->mEnvironmentId, environment->getId());
   EXPECT_STREQ(received->mFilename, "game/sounds/Beep.wav");
   EXPECT_TRUE(received->mPreload);
   // Not added yet, it packs the ids it received.
   AudioProfile *again = travel(received);
   EXPECT_EQ(again->mDescriptionId, description->getId());

   // The datablocks it names are found when it is added: they may arrive
   // in the same packet, after it.
   arrivals.erase(arrivals.begin());
   ASSERT_TRUE(received->registerObject());
   Sim::getRootGroup()->addObject(received);
   EXPECT_EQ(received->getDescription(), description);
   EXPECT_EQ(received->mSampleEnvironment, environment);
}

TEST_F(AudioDataBlockTest, ADataBlockProfileWithALocalDescriptionIsRefused)
{
   AudioDescription *local = new AudioDescription;
   ASSERT_TRUE(local->registerObject());
   Sim::getRootGroup()->addObject(local);
   AudioProfile *profile = new AudioProfile;
   profile->assignId();
   // A datablock profile sends its description as an id, and a local object's id would mean
   // nothing to the receiver.
   profile->mDescriptionObject = local;
   PrintCapture capture;
   EXPECT_FALSE(profile->registerObject());
   EXPECT_TRUE(capture.hasError("AudioProfile: data dataBlock not networkable (use datablock to create)."));
   // Refused, the profile was not taken over by the simulation and is still the test's to delete.
   delete profile;

   // A local profile may use it.
   AudioProfile *localProfile = new AudioProfile;
   localProfile->mDescriptionObject = local;
   EXPECT_TRUE(localProfile->registerObject());
   Sim::getRootGroup()->addObject(localProfile);
}

TEST_F(AudioDataBlockTest, AnEnvironmentWithItsRoomSendsOnlyThePreset)
{
   AudioEnvironment *room = dataBlock<AudioEnvironment>([](AudioEnvironment *e) { e->mRoom = 8; });
   S32 bits = 0;
   AudioEnvironment *received = travel(room, &bits);
   // One flag bit and a 5-bit preset number, which can hold 0 to 31.
   EXPECT_EQ(bits, 1 + 5);
   EXPECT_EQ(received->mRoom, 8);

   AudioEnvironment *custom = dataBlock<AudioEnvironment>([](AudioEnvironment *e) {
      // With the preset off the single fields travel instead, 149 bits in all.
      e->mUseRoom = false;
      e->mRoomHF = -20000;   // beyond its range: clamped, not refused
      e->mReflections = 500;
      e->mDecayTime = 5;
      e->mEnvironmentSize = 50;
      e->mAirAbsorption = -50;
      e->mFlags = 99;
   });
   received = travel(custom, &bits);
   EXPECT_EQ(bits, 1 + 14 + 15 + 14 + 8 + 8 + 8 + 9 + 7 + 14 + 8 + 9 + 10 + 8 + 10 + 6);
   EXPECT_EQ(received->mRoomHF, -10000);
   EXPECT_EQ(received->mReflections, 500);
   EXPECT_NEAR(received->mDecayTime, 5, 20.0f / 255);
   EXPECT_NEAR(received->mEnvironmentSize, 50, 0.1f);
   EXPECT_NEAR(received->mAirAbsorption, -50, 0.1f);
   // Clamped to the most that 6 bits can hold; masking would have given 99 & 63 = 35.
   EXPECT_EQ(received->mFlags, 63);
}

TEST_F(AudioDataBlockTest, ASampleEnvironmentTravelsInItsRanges)
{
   AudioSampleEnvironment *sample = dataBlock<AudioSampleEnvironment>([](AudioSampleEnvironment *e) {
      e->mDirect = 500;
      e->mDirectHF = -300;
      e->mRoom = -10000;
      e->mOcclusion = 0.5f;
      e->mOcclusionRoomRatio = 7;
      e->mOutsideVolumeHF = 5;   // above its range: 0
      e->mFlags = 5;
   });
   S32 bits = 0;
   AudioSampleEnvironment *received = travel(sample, &bits);
   EXPECT_EQ(bits, 14 * 4 + 9 + 8 + 9 + 8 + 9 + 9 + 9 + 14 + 3);
   EXPECT_EQ(received->mDirect, 500);
   EXPECT_EQ(received->mDirectHF, -300);
   EXPECT_EQ(received->mRoom, -10000);
   // Nine bits give 511 steps, so the tolerance is one step over the range: 1 / 511 here, 10 / 511
   // for the ratio.
   EXPECT_NEAR(received->mOcclusion, 0.5f, 1.0f / 511);
   EXPECT_NEAR(received->mOcclusionRoomRatio, 7, 10.0f / 511);
   EXPECT_EQ(received->mOutsideVolumeHF, 0);
   EXPECT_EQ(received->mFlags, 5);
}

TEST_F(AudioDataBlockTest, PointerFieldsTakeOnlyTheirClass)
{
   Con::evaluateText("datablock AudioDescription(PtrDescription) { volume = 0.5; };"
                     "datablock AudioEnvironment(PtrRoom) { room = \"CAVE\"; };");
   PrintCapture capture;
   Con::evaluateText("datablock AudioProfile(PtrProfile) { description = PtrRoom; filename = \"~/a.wav\"; };");
   EXPECT_TRUE(capture.has("Object 'PtrRoom' is not a member of the 'AudioDescription' data block class"));
   // The refused assignment leaves the description null, but the profile itself is still created
   // and can be found by name.
   AudioProfile *profile = nullptr;
   ASSERT_TRUE(Sim::findObject("PtrProfile", profile));
   EXPECT_EQ(profile->getDescription(), nullptr);
   Con::evaluateText("PtrProfile.description = PtrDescription;");
   ASSERT_NE(profile->getDescription(), nullptr);
   EXPECT_EQ(profile->getDescription()->mDescription.volume, 0.5f);
   // The field reads back as the object's name, not as its id.
   EXPECT_EQ(std::string(profile->getDataField(StringTable->insert("description"), nullptr)), "PtrDescription");
   AudioEnvironment *room = nullptr;
   ASSERT_TRUE(Sim::findObject("PtrRoom", room));
   // The script gave the name "CAVE", which the field turned into the number 8.
   EXPECT_EQ(room->mRoom, 8);
}
