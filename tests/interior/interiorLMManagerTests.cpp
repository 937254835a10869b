// The lightmap manager: registration and the swap removal that rewrites the
// moved record's handle, the fall-back of empty slots to the base textures,
// per-instance copies, purging, and the texture manager's events.
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "interior/interior.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

namespace
{
   // The fixture owns the levels and the instance handles for one test. Handles are plain indexes
   // that the manager writes into variables it was given by reference, so those variables must
   // outlive their registration.
   class InteriorLMManagerTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         interiorTest::start();
         // The manager is global and may still be active from an earlier test, so it is created
         // just once. Registering a level needs it for the base textures.
         if (!TextureManager::isActive())
            TextureManager::create();
      }

      void TearDown() override
      {
         levels.clear(); // each unregisters itself
         // A level left behind would shift the next test's numbers, as many tests count on their
         // first level having handle 0.
         ASSERT_EQ(gInteriorLMManager.getInteriorCount(), 0u);
      }

      // A level with lightmaps of the given grey levels, registered.
      Interior *level(std::initializer_list<U8> greys, bool keepSecond = false)
      {
         Interior *interior = new Interior;
         for (U8 grey : greys)
         {
            GBitmap *bitmap = new GBitmap(4, 4);
            // Three bytes for each of the 4 x 4 pixels, all the same grey, so one byte is enough
            // to tell which bitmap a slot holds.
            std::memset(bitmap->getBits(), grey, 4 * 4 * 3);
            interior->lightmaps.pushBack(bitmap);
            // The size is read before this push: 0 for the first bitmap and 1 for the second, so
            // just the second can be marked as kept.
            interior->keepLightmapBitmap.pushBack(keepSecond && interior->keepLightmapBitmap.size() == 1);
         }
         // Writes the level's handle and takes its bitmaps, leaving the level's own list empty.
         gInteriorLMManager.addInterior(interior->lightmapHandle, interior->lightmaps.size(), interior);
         levels.emplace_back(interior);
         return interior;
      }

      // A missing bitmap reads as 0, so the tests use greys from 1 up.
      static U8 firstByte(GBitmap *bitmap) { return bitmap ? bitmap->getBits()[0] : 0; }

      // A handle variable for an instance, which the manager rewrites until
      // the levels go: it lives as long as the fixture, as a building's own
      // handle lives as long as the building.
      S32 &instanceHandle()
      {
         handles.push_back(-1);
         return handles.back();
      }

      std::vector<std::unique_ptr<Interior>> levels;
      // A deque, because adding to its end leaves references to earlier elements valid. In a
      // vector the second handle could move the first while the manager and the test still refer
      // to it.
      std::deque<S32> handles;
   };
}

TEST_F(InteriorLMManagerTest, RegisteringHandsTheBitmapsToBaseTextures)
{
   Interior *interior = level({10, 20});
   EXPECT_EQ(interior->lightmapHandle, 0);
   EXPECT_TRUE(interior->lightmaps.empty());
   EXPECT_EQ(gInteriorLMManager.getInstanceCount(0), 1u);
   EXPECT_EQ(firstByte(gInteriorLMManager.getBitmap(0, 0, 1)), 20);
   TextureRef *texture = gInteriorLMManager.getHandle(0, 0, 0);
   ASSERT_NE(texture, nullptr);
   char expected[64];
   // The level's address is part of the name, so textures with the same indexes in two levels do
   // not clash.
   std::snprintf(expected, sizeof(expected), "%p_0_lm_0.png", static_cast<void *>(interior));
   EXPECT_STREQ(texture->getName(), expected);
}

TEST_F(InteriorLMManagerTest, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
   level({1});
   Interior *second = level({2});
   Interior *third = level({3});
   // Destroying the level unregisters it. The last record drops into the gap at 0 and its handle
   // is rewritten from 2 to 0, while the second stays at 1.
   levels.erase(levels.begin());
   EXPECT_EQ(gInteriorLMManager.getInteriorCount(), 2u);
   EXPECT_EQ(third->lightmapHandle, 0);
   EXPECT_EQ(second->lightmapHandle, 1);
   EXPECT_EQ(gInteriorLMManager.getInterior(0), third);
   EXPECT_EQ(firstByte(gInteriorLMManager.getBitmap(0, 0, 0)), 3);
}

TEST_F(InteriorLMManagerTest, InstanceRemovalRewritesTheMovedHandleOrClearsTheOnlyOne)
{
   Interior *interior = level({5});
   S32 &a = instanceHandle();
   S32 &b = instanceHandle();
   gInteriorLMManager.addInstance(interior->lightmapHandle, a, nullptr);
   gInteriorLMManager.addInstance(interior->lightmapHandle, b, nullptr);
   EXPECT_EQ(a, 1);
   EXPECT_EQ(b, 2);
   // The records are base 0, a 1 and b 2. Removing 1 moves b's record down and writes 1 into b.
   // From here a is stale and index 1 means b.
   gInteriorLMManager.removeInstance(interior->lightmapHandle, 1);
   EXPECT_EQ(a, 1); // the removed one's variable is left as it was
   EXPECT_EQ(b, 1);

   // The last record left is the base; removing it empties the interior.
   gInteriorLMManager.removeInstance(interior->lightmapHandle, 1);
   EXPECT_EQ(b, 1);
   // With no record left to move, the interior is left with none, and lookups answer null instead
   // of falling back to a base.
   gInteriorLMManager.removeInstance(interior->lightmapHandle, 0);
   EXPECT_EQ(gInteriorLMManager.getInstanceCount(interior->lightmapHandle), 0u);
   EXPECT_EQ(gInteriorLMManager.getHandle(interior->lightmapHandle, 0, 0), nullptr);
}

TEST_F(InteriorLMManagerTest, EmptySlotsFallBackToTheBaseAndCopiesAreTheInstancesOwn)
{
   Interior *interior = level({40, 50});
   const S32 handle = interior->lightmapHandle;
   S32 &instance = instanceHandle();
   gInteriorLMManager.addInstance(handle, instance, nullptr);
   EXPECT_EQ(gInteriorLMManager.getHandle(handle, instance, 1), gInteriorLMManager.getHandle(handle, 0, 1));

   TextureRef *copy = gInteriorLMManager.duplicateBaseLightmap(handle, instance, 1);
   ASSERT_NE(copy, nullptr);
   EXPECT_NE(copy->getBitmap(), gInteriorLMManager.getBitmap(handle, 0, 1));
   EXPECT_EQ(firstByte(copy->getBitmap()), 50);
   // Writes into the copy to show that it has its own pixels: the base must still read 50.
   copy->getBitmap()->getBits()[0] = 99;
   EXPECT_EQ(firstByte(gInteriorLMManager.getBitmap(handle, 0, 1)), 50);
   // A second request returns the copy already in the slot, so edits made to it are not lost.
   EXPECT_EQ(gInteriorLMManager.duplicateBaseLightmap(handle, instance, 1), copy);

   // With the slot empty again the lookup falls back to the base and reads 50, not the 99 written
   // to the copy.
   gInteriorLMManager.clearInstanceLightmaps(handle, instance);
   EXPECT_EQ(firstByte(gInteriorLMManager.getBitmap(handle, instance, 1)), 50);

   gInteriorLMManager.useBaseTextures(handle, instance);
   // Looks into the slot directly, as getHandle would fall back to the base and pass even if the
   // slot were empty.
   EXPECT_EQ((*gInteriorLMManager.getLightmapList(handle, instance))[0]->getEntry(),
             gInteriorLMManager.getHandle(handle, 0, 0)->getEntry());
}

TEST_F(InteriorLMManagerTest, PurgingKeepsOnlyKeptBitmapsAndCopiesOfPurgedOnesShare)
{
   Interior *interior = level({7, 8}, true);
   const S32 handle = interior->lightmapHandle;
   S32 &instance = instanceHandle();
   gInteriorLMManager.addInstance(handle, instance, nullptr);
   // The second bitmap was marked as kept at registration, so the purge frees just the first.
   gInteriorLMManager.purgeBitmaps();
   EXPECT_EQ(gInteriorLMManager.getBitmap(handle, 0, 0), nullptr);
   EXPECT_NE(gInteriorLMManager.getBitmap(handle, 0, 1), nullptr);

   // Instance 0 has no file to read again through; another instance with
   // no building behind it cannot either, so its copy shares the base.
   EXPECT_FALSE(gInteriorLMManager.loadBaseLightmaps(handle, 0));
   EXPECT_FALSE(gInteriorLMManager.loadBaseLightmaps(handle, instance));
   PrintCapture capture;
   TextureRef *shared = gInteriorLMManager.duplicateBaseLightmap(handle, instance, 0);
   ASSERT_NE(shared, nullptr);
   // The same entry means the same texture, so what is drawn into this one would also show on the
   // base.
   EXPECT_EQ(shared->getEntry(), gInteriorLMManager.getHandle(handle, 0, 0)->getEntry());
   EXPECT_TRUE(capture.has("sharing the base texture"));
}

TEST_F(InteriorLMManagerTest, ClearingAllEmptiesEverySlotBaseIncluded)
{
   Interior *interior = level({1, 2});
   // Empties the slots but leaves the level registered, so its handle still works and the lookups
   // answer null.
   gInteriorLMManager.clearAllLightmaps();
   EXPECT_EQ(gInteriorLMManager.getHandle(interior->lightmapHandle, 0, 0), nullptr);
   EXPECT_EQ(gInteriorLMManager.getHandle(interior->lightmapHandle, 0, 1), nullptr);
}

TEST_F(InteriorLMManagerTest, VertexBuffersAreNoneWithoutTheExtensionAndZombifyFreesNothing)
{
   level({1});
   gInteriorLMManager.init();
   EXPECT_NE(gInteriorLMManager.getListenerId(), -1);
   for (U32 format : {0x8702u, 0x8704u, 0x8705u, 0x1234u})
      EXPECT_EQ(gInteriorLMManager.getVertexBuffer(format), -1) << format;
   // The event arrives with the manager as its argument, as the listener would get it. With no
   // vertex buffers made there is nothing to release, and the bitmaps must survive.
   InteriorLMManager::handleTextureEvent(TextureManager::Zombified, &gInteriorLMManager);
   for (U32 slot = 0; slot < InteriorLMManager::VertexFormatCount; slot++)
      EXPECT_EQ(gInteriorLMManager.getVertexBufferId(slot), -1);
   EXPECT_NE(gInteriorLMManager.getBitmap(0, 0, 0), nullptr);
   // Gives up the listener and resets its id to -1, so the texture manager no longer calls this
   // manager.
   gInteriorLMManager.destroy();
   EXPECT_EQ(gInteriorLMManager.getListenerId(), -1);
}
