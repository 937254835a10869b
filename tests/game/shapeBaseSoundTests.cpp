// Sound slots of shape-based objects: the script methods' refusals, a
// one-shot sound over on the server after 500 ms (an update about it not yet
// sent is dropped, so clients never start it), a looping sound that stays,
// and the sound section of the ghost update; a ghost's sound heard through
// OpenAL Soft's wave backend from where the object stands.
#include "shapeBaseTestSupport.h"

#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "testing/soundWriter.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
   // One profile plays once and one loops, which decides whether a slot times out. Their wave
   // files are not written here, so the slot and update tests run without sound data.
   class ShapeBaseSoundTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         data = dataBlock("SoundData", "shapeFile = \"" + putShape("sounds") + "\";");
         ASSERT_NE(data, nullptr);
         eval("datablock AudioDescription(OnceDescription) { volume = 1; is3D = true; };"
              "datablock AudioDescription(LoopDescription) { volume = 1; is3D = true; isLooping = true; };"
              "datablock AudioProfile(Beep) { filename = \"beep.wav\"; description = OnceDescription; };"
              "datablock AudioProfile(Hum) { filename = \"hum.wav\"; description = LoopDescription; };");
         ASSERT_TRUE(Sim::findObject("Beep", beep));
         object = serverObject(data);
         // Setting up the object can leave dirty bits; with them cleared, the tests can compare
         // the whole mask with the sound bits alone.
         object->clearDirtyMask();
      }

      ShapeBaseData *data = nullptr;
      ShapeBase *object = nullptr;
      AudioProfile *beep = nullptr;
   };
}

TEST_F(ShapeBaseSoundTest, ScriptMethodsRefuseBadSlotsAndProfiles)
{
   // There are four slots, 0 to 3, so 4 and -1 are the nearest values outside.
   EXPECT_EQ(method(object, "playAudio", {"4", "Beep"}), "0");
   EXPECT_EQ(method(object, "playAudio", {"-1", "Beep"}), "0");
   EXPECT_EQ(method(object, "playAudio", {"0", "Nothing"}), "0");
   EXPECT_EQ(method(object, "playAudio", {"0", "SoundData"}), "0") << "a datablock, but no profile";
   EXPECT_EQ(method(object, "stopAudio", {"9"}), "0");
   // A refused call must not cause an update, so the mask is still empty after all five.
   EXPECT_EQ(object->getDirtyMask(), 0u);
   EXPECT_EQ(method(object, "playAudio", {"2", "Beep"}), "1");
   // Each slot has its own bit, and slot 2 alone is marked.
   EXPECT_EQ(object->getDirtyMask(), U32(ShapeBase::SoundBit << 2));
   EXPECT_TRUE(object->getSoundSlot(2).play);
   EXPECT_EQ(method(object, "stopAudio", {"2"}), "1");
   EXPECT_FALSE(object->getSoundSlot(2).play);
}

TEST_F(ShapeBaseSoundTest, AOneShotSoundIsOverAfter500MsAndAnUnsentUpdateIsDropped)
{
   object->playAudio(0, beep);
   AudioProfile *hum = nullptr;
   ASSERT_TRUE(Sim::findObject("Hum", hum));
   object->playAudio(1, hum);
   // The end is a point in simulated time, which the test moves by hand, so no real waiting is
   // needed.
   EXPECT_EQ(object->getSoundSlot(0).timeout, Sim::getCurrentTime() + 500);
   EXPECT_EQ(object->getSoundSlot(1).timeout, 0u) << "a looping sound has no end";
   // The limit itself still counts as playing: the sound ends at 501 ms, not at 500. The slot
   // changes only in processTick, so each step in time is followed by a tick.
   Sim::advanceTime(500);
   object->processTick(nullptr);
   EXPECT_TRUE(object->getSoundSlot(0).play) << "500 ms, not yet over";
   Sim::advanceTime(1);
   object->processTick(nullptr);
   EXPECT_FALSE(object->getSoundSlot(0).play);
   EXPECT_TRUE(object->getSoundSlot(1).play);
   // Both slots were marked by playAudio. Slot 0 ended before its update went out, so its bit is
   // taken back, while the looping sound still has to be sent.
   EXPECT_EQ(object->getDirtyMask(), U32(ShapeBase::SoundBit << 1)) << "slot 0's update is never sent";
}

TEST_F(ShapeBaseSoundTest, TheGhostStartsWhatTheServerSends)
{
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   TestGhost *ghost = new TestGhost;
   ghost->setDataBlock(data);
   ASSERT_TRUE(ghost->registerObject());
   U8 buffer[256] = {};

   // The last slot is used, so the ghost must read past three clear slot flags first.
   object->playAudio(3, beep);
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection, ShapeBase::SoundBit << 3, &out);
   BitStream in(buffer, sizeof(buffer));
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_TRUE(ghost->getSoundSlot(3).play);
   // Only the profile's id travels; the ghost has to find the same datablock by it.
   EXPECT_EQ(ghost->getSoundSlot(3).profile, beep) << "resolved from its id";

   // An id that names no profile: the ghost does not play it.
   object->stopAudio(3);
   BitStream bad(buffer, sizeof(buffer));
   bad.writeBit(false);   // GameBase: no scale
   bad.writeBit(false);   // no datablock
   bad.writeBit(true);
   bad.writeBit(false);   // damage
   bad.writeBit(false);   // threads
   bad.writeBit(true);    // sounds
   // Slot 0 alone has an update, and its playing flag and id follow right behind the four slot
   // flags' first one.
   for (int slot = 0; slot < 4; slot++)
      bad.writeBit(slot == 0);
   bad.writeBit(true);
   // The id belongs to an existing datablock of the wrong type, so a lookup by id alone would
   // succeed.
   SimDataBlock::writeId(&bad, data->getId());
   bad.writeBit(false);   // images
   bad.writeBit(false);   // the group of names and effects
   bad.writeBit(false);   // mount
   BitStream badIn(buffer, sizeof(buffer));
   ghost->unpackUpdate(connection, &badIn);
   // Unlike a bad image id, this is no packet error: the connection stays and the slot is silent.
   // The text was last cleared before the first update, so it covers both.
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_FALSE(ghost->getSoundSlot(0).play);
   ghost->deleteObject();
}

TEST_F(ShapeBaseSoundTest, TheGhostsSoundIsHeardFromWhereTheObjectStands)
{
   waveBackend::outputFile();
   ASSERT_EQ(std::system("mkdir -p game/sounds"), 0);
   soundWriter::Tone tone;
   tone.frequency = 1000;
   tone.seconds = 0.3;
   ASSERT_TRUE(soundWriter::writeTone("game/sounds/tone.wav", tone));
   // The ghost will stand 10 units away, between the reference distance 5 and the maximum 100, so
   // the tone is in range.
   eval("datablock AudioDescription(ToneDescription) { volume = 1; is3D = true; referenceDistance = 5;"
        "maxDistance = 100; };"
        "datablock AudioProfile(Tone) { filename = \"game/sounds/tone.wav\"; description = ToneDescription; };");
   AudioProfile *profile = nullptr;
   ASSERT_TRUE(Sim::findObject("Tone", profile));
   ASSERT_TRUE(alxOpenDevice());
   // The identity transform puts the listener at the origin looking along +y, with +x on its
   // right.
   alxSetListenerTransform(MatrixF());

   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   TestGhost *ghost = new TestGhost;
   ghost->setDataBlock(data);
   MatrixF place;
   place.setPosition(Point3F(10, 0, 0));
   // The ghost is placed before the update arrives, so the sound starts from there and not from
   // the origin.
   ghost->setTransform(place);
   ASSERT_TRUE(ghost->registerObject());
   object->playAudio(1, profile);
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection, ShapeBase::SoundBit << 1, &out);
   BitStream in(buffer, sizeof(buffer));
   ghost->unpackUpdate(connection, &in);
   // Unpacking the update is what starts the sound, so the handle exists straight after it.
   const AudioHandle handle = ghost->getSoundSlot(1).handle;
   EXPECT_NE(handle, NullAudioHandle);
   // Waits in real time, for 200 times 10 ms or 2 s at most; the 0.3 s tone normally ends the loop
   // much sooner.
   for (int i = 0; i < 200 && alxIsSourcePlaying(handle); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   // A little more time lets the last mixed samples reach the file.
   std::this_thread::sleep_for(std::chrono::milliseconds(50));
   ghost->deleteObject();
   // The device is closed before the file is read, because the wave file is complete only then.
   alxCloseDevice();

   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   ASSERT_EQ(wav.channels.size(), 2u);
   // The search runs on the right channel, where the tone should be louder; a negative result
   // means silence.
   const long first = wav.onset(1, 0.001f);
   ASSERT_GE(first, 0) << "the tone was heard";
   // The first 1000 samples are skipped to leave out the start of the tone. The window ends 9000
   // samples after the onset, which lies within 0.3 s at rates from 30000 Hz up.
   const size_t from = size_t(first) + 1000, to = from + 8000;
   const double left = wav.rms(0, from, to), right = wav.rms(1, from, to);
   EXPECT_GE(20 * std::log10(right / (left > 0 ? left : 1e-9)), 6) << "louder on the right, where the ghost is";
}
