// Datablocks: id assignment, modification keys and "deleteDataBlocks".
#include "simTestFixture.h"
#include "console/consoleTypes.h"

#include <vector>

namespace
{
   // Ids are added in the order in which blocks are destroyed, which lets a test check the order
   // of a mass delete. SetUp empties the list after the base set-up, so ids recorded before that
   // point don't count.
   std::vector<SimObjectId> gDestroyed;

   class TestBlockData : public SimDataBlock
   {
      DeclareConsoleClass(TestBlockData, SimDataBlock);

   public:
      static void declareFields()
      {
         Parent::declareFields();
         addField("speed", TypeS32, FieldOffset(mSpeed, TestBlockData));
      }
      // The derived destructor runs before those of the base classes, so the object's id can still
      // be read here.
      ~TestBlockData() override { gDestroyed.push_back(getId()); }
      S32 mSpeed = 0;
   };
   ImplementDataBlockClass(TestBlockData);

   class SimDatablockTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         gDestroyed.clear();
      }

      // Gives a block its datablock id and then registers it. A preset id has to be set before
      // assignId, which either keeps it or replaces it. The check is an EXPECT because a gtest
      // ASSERT can't be used in a function that returns a value.
      static TestBlockData *declare(SimObjectId presetId = 0)
      {
         TestBlockData *block = new TestBlockData;
         if (presetId)
            block->setId(presetId);
         block->assignId();
         EXPECT_TRUE(block->registerObject());
         return block;
      }
   };
}

TEST_F(SimDatablockTest, DatablockClassesAreNetworkedDatablocks)
{
   EXPECT_EQ(SimDataBlock::smClassRep.getClassType(), S32(AbstractClassRep::DataBlockType));
   EXPECT_EQ(SimDataBlock::smClassRep.getClassGroupMask(), 1u);
   EXPECT_GE(SimDataBlock::smClassRep.getClassId(0), 0);
   EXPECT_STREQ(Sim::getDataBlockGroup()->getClassName(), "SimGroup");
}

TEST_F(SimDatablockTest, IdsCountFromThreeAndRestartAfterDeleteDataBlocks)
{
   TestBlockData *first = declare();
   TestBlockData *second = declare();
   EXPECT_EQ(first->getId(), 3u);
   EXPECT_EQ(second->getId(), 4u);
   EXPECT_EQ(Sim::getDataBlockGroup()->size(), 2u);
   EXPECT_EQ(first->getGroup(), Sim::getDataBlockGroup());

   // Emptying the group also restarts the numbering: the next block gets 3 again, not 5.
   call({ "deleteDataBlocks" });
   EXPECT_TRUE(Sim::getDataBlockGroup()->empty());
   EXPECT_EQ(declare()->getId(), 3u);
}

TEST_F(SimDatablockTest, PresetIdsInsideTheRangeStay)
{
   struct Case
   {
      SimObjectId preset;
      SimObjectId expected;
   };
   // The range is 3 to 1026. 1026 is its last id and stays, while 1027 is one too high and becomes
   // 3, the first free id. 2 is too low and becomes 4, because 3 has just been taken.
   const Case cases[] = { { 1026, 1026 }, { 1027, 3 }, { 2, 4 }, { 500, 500 } };
   for (const Case &c : cases)
      EXPECT_EQ(declare(c.preset)->getId(), c.expected) << c.preset;
}

TEST_F(SimDatablockTest, DatablocksPastTheLastIdTakeNoObjectsId)
{
   consoleTest::Capture capture;
   // Uses up the whole range: 3 to 1026 inclusive makes 1024 ids.
   for (SimObjectId id = 3; id <= 1026; id++)
      ASSERT_EQ(declare()->getId(), id);
   TestBlockData *extra = new TestBlockData;
   extra->assignName("OneTooMany");
   extra->assignId();
   EXPECT_TRUE(capture.contains(
      "SimDataBlock::assignId - all 1024 datablock ids are taken; OneTooMany is not a shared datablock."));
   ASSERT_TRUE(extra->registerObject());
   // Without a datablock id the block gets the next ordinary object id at registration, 1043, the
   // first one after the start-up objects.
   EXPECT_EQ(extra->getId(), 1043u);
   EXPECT_EQ(extra->getGroup(), nullptr);
   // 1027 follows directly on the last datablock id, so a counter that simply ran on would have
   // taken this set's id.
   EXPECT_EQ(Sim::findObject("1027"), Sim::gActiveActionMapSet);
   EXPECT_EQ(Sim::getDataBlockGroup()->size(), 1024u);
   extra->deleteObject();
}

TEST_F(SimDatablockTest, DatablockOutsideTheRangeStaysOutOfTheGroup)
{
   TestBlockData *block = new TestBlockData;
   ASSERT_TRUE(block->registerObject());
   EXPECT_EQ(block->getId(), 1043u);
   EXPECT_EQ(block->getGroup(), nullptr);
   block->deleteObject();
}

TEST_F(SimDatablockTest, ModificationKeys)
{
   EXPECT_EQ(SimDataBlock::getKeyCounter(), 0u);
   TestBlockData *block = declare();
   EXPECT_EQ(block->getModifiedKey(), 1u);
   // A field set after registration raises the shared counter from 1 to 2 but leaves the block's
   // own key at 1.
   block->setDataField(StringTable->insert("speed"), nullptr, "5");
   EXPECT_EQ(block->getModifiedKey(), 1u);
   EXPECT_EQ(SimDataBlock::getKeyCounter(), 2u);

   // Fields set before registration raise the counter one step each.
   TestBlockData *second = new TestBlockData;
   second->assignId();
   second->setDataField(StringTable->insert("speed"), nullptr, "1");
   second->setDataField(StringTable->insert("speed"), nullptr, "2");
   EXPECT_EQ(SimDataBlock::getKeyCounter(), 4u);
   // Registration takes the next step of the counter as the block's key: two field changes brought
   // it from 2 to 4, so the key is 5.
   ASSERT_TRUE(second->registerObject());
   EXPECT_EQ(second->getModifiedKey(), 5u);
}

TEST_F(SimDatablockTest, DeleteDataBlocksGoesFromTheLastToTheFirst)
{
   declare();
   declare();
   declare();
   call({ "deleteDataBlocks" });
   EXPECT_EQ(gDestroyed, std::vector<SimObjectId>({ 5, 4, 3 }));
   EXPECT_EQ(SimDataBlock::getKeyCounter(), 0u);
   EXPECT_EQ(SimDataBlock::getNextDataBlockId(), 3u);
}
