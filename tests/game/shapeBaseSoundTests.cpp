// Sound slots of shape-based objects: the script methods' refusals, a
// one-shot sound over on the server after 500 ms (an update about it not yet
// sent is dropped, so clients never start it), a looping sound that stays,
// and the sound section of the ghost update.
#include "shapeBaseTestSupport.h"

#include "audio/audioDataBlock.h"

#include <gtest/gtest.h>

namespace
{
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
         object->clearDirtyMask();
      }

      ShapeBaseData *data = nullptr;
      ShapeBase *object = nullptr;
      AudioProfile *beep = nullptr;
   };
}

TEST_F(ShapeBaseSoundTest, ScriptMethodsRefuseBadSlotsAndProfiles)
{
   EXPECT_EQ(method(object, "playAudio", {"4", "Beep"}), "0");
   EXPECT_EQ(method(object, "playAudio", {"-1", "Beep"}), "0");
   EXPECT_EQ(method(object, "playAudio", {"0", "Nothing"}), "0");
   EXPECT_EQ(method(object, "playAudio", {"0", "SoundData"}), "0") << "a datablock, but no profile";
   EXPECT_EQ(method(object, "stopAudio", {"9"}), "0");
   EXPECT_EQ(object->getDirtyMask(), 0u);
   EXPECT_EQ(method(object, "playAudio", {"2", "Beep"}), "1");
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
   EXPECT_EQ(object->getSoundSlot(0).timeout, Sim::getCurrentTime() + 500);
   EXPECT_EQ(object->getSoundSlot(1).timeout, 0u) << "a looping sound has no end";
   Sim::advanceTime(500);
   object->processTick(nullptr);
   EXPECT_TRUE(object->getSoundSlot(0).play) << "500 ms, not yet over";
   Sim::advanceTime(1);
   object->processTick(nullptr);
   EXPECT_FALSE(object->getSoundSlot(0).play);
   EXPECT_TRUE(object->getSoundSlot(1).play);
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

   object->playAudio(3, beep);
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection, ShapeBase::SoundBit << 3, &out);
   BitStream in(buffer, sizeof(buffer));
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_TRUE(ghost->getSoundSlot(3).play);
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
   for (int slot = 0; slot < 4; slot++)
      bad.writeBit(slot == 0);
   bad.writeBit(true);
   SimDataBlock::writeId(&bad, data->getId());
   bad.writeBit(false);   // images
   bad.writeBit(false);   // the group of names and effects
   bad.writeBit(false);   // mount
   BitStream badIn(buffer, sizeof(buffer));
   ghost->unpackUpdate(connection, &badIn);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_FALSE(ghost->getSoundSlot(0).play);
   ghost->deleteObject();
}
