// The terrain renderer's block-texture cache: entries per slot and
// repetition, the cache size, the spare pool, the lighting-mode switch and
// the flushes that editing and material reloads make.
#include "core/scratchArena.h"
#include "platform/platformGL.h"
#include "terrain/terrRender.h"
#include "terrainTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   using terrainWriter::Terrain;

   struct Block
   {
      // x and y are the block's first terrain square and level sets its size, 1 << level squares
      // each way: (4, 4, 2) covers squares 4 to 7 in both directions. The tests keep x and y
      // multiples of that size.
      S32 x, y, level;
   };

   // Walks the texture manager's own list, so material textures and pool spares count too; the
   // tests compare two calls instead of expecting a fixed number.
   U32 textureCount()
   {
      U32 count = 0;
      for (CachedTexture *entry = TextureManager::firstEntry(); entry; entry = entry->next)
         count++;
      return count;
   }
}

class TerrainTextureCacheTest : public TerrainTest
{
protected:
   // The scene graph, arena, texture manager and renderer are set up before the ghost is made. An
   // ASSERT that fails here skips the test body, but TearDown still runs.
   void SetUp() override
   {
      TerrainTest::SetUp();
      gClientSceneGraph = new SceneGraph(true);
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      TextureManager::create();
      TerrainRender::init();
      // Tests change this global to choose a lighting mode, so each one starts from a
      // default-constructed state and TearDown puts the saved one back.
      savedGL = gGLState;
      gGLState = GLExtensionState();

      Terrain t;
      t.names[0] = "ground";
      t.alpha[0].assign(terrainWriter::Count, 255);
      const std::string path = writeTerrain("cache", t);
      writeTexture("game/terrains/ground.png", 150, 150, 150);
      openGame();
      ghost = ghostOf(path);
      ASSERT_TRUE(ghost);
      TerrainRender::setCurrentBlock(ghost);
      TerrainRender::setRepetition(0, 0);
   }

   void TearDown() override
   {
      gGLState = savedGL;
      // Console variables are global: without these two lines a cache size of 0 or a switched-off
      // preference would carry over into the next test.
      Con::setVariableBool("$pref::LightManager::qnBlendedTerrainDynamicLighting", true);
      Con::setVariableInt("$pref::Terrain::textureCacheSize", TerrainRender::DefaultCacheSize);
      TerrainTest::TearDown();
      TerrainRender::shutdown();
      TextureManager::destroy();
      delete gClientSceneGraph;
      gClientSceneGraph = nullptr;
   }

   // One frame that requests the blocks (x, y, level) in the current
   // repetition and draws them all.
   void frame(const std::vector<Block> &blocks)
   {
      // Has to come before the requests, because a change of mode flushes the cache and would drop
      // entries just requested.
      TerrainRender::updateLightingMode();
      for (const Block &b : blocks)
         TerrainRender::getBlockTexture(b.x, b.y, b.level);
      // Trimming waits until the requests are in; that is how it tells the entries this frame uses
      // from the idle ones it may free.
      TerrainRender::trimTextureCache();
      while (TerrainRender::takeFrameEntry())
         ;
      TerrainRender::endTextureFrame();
   }

   // The card applies the light map: combining units to spare.
   static void useCardWithFourUnits()
   {
      // These values count only together with the qnBlendedTerrainDynamicLighting preference: with
      // it off, or with 2 units instead of 4, the block's own light map is blended into the
      // textures. The choice takes effect at the next updateLightingMode.
      gGLState.ARBMultitexture = true;
      gGLState.maxTextureUnits = 4;
   }

   GhostBlock *ghost = nullptr;
   GLExtensionState savedGL;
};

TEST_F(TerrainTextureCacheTest, ABlockSeenInMoreRepetitionsInOneFrameGetsExtraEntries)
{
   BlockTextureEntry *first = TerrainRender::getBlockTexture(8, 8, 3);
   ASSERT_TRUE(first);
   EXPECT_EQ(TerrainRender::getSlot(8, 8, 3), first);
   // A non-null chunk list marks the entry as in use at its repetition, so it cannot be moved to
   // another. The chunk may live on the stack because endTextureFrame clears the pointer.
   TerrainChunk chunk;
   first->chunks = &chunk;

   TerrainRender::setRepetition(1, 0);
   BlockTextureEntry *second = TerrainRender::getBlockTexture(8, 8, 3);
   ASSERT_NE(second, first);
   EXPECT_EQ(first->extra, second);
   // A repetition shifts a block by 256 squares: 8 + 1 x 256 = 264, while y stays at 8 in
   // repetition row 0.
   EXPECT_EQ(second->x, 264);
   EXPECT_EQ(second->y, 8);
   EXPECT_EQ(TerrainRender::getCurrentEntry(), second);
   EXPECT_EQ(TerrainRender::getBlockTexture(8, 8, 3), second) << "the same coordinates again";

   TerrainRender::setRepetition(0, 1);
   BlockTextureEntry *third = TerrainRender::getBlockTexture(8, 8, 3);
   // New extra entries go to the front, so the list from first now runs third, second.
   EXPECT_EQ(first->extra, third);
   EXPECT_EQ(third->next, second);
   EXPECT_EQ(third->y, 264);
   EXPECT_EQ(TerrainRender::getFrameCount(), 1u) << "extra entries are in no list";

   // A frame's extra entries end with it; the slot's entry stays.
   ASSERT_EQ(TerrainRender::takeFrameEntry(), first);
   EXPECT_FALSE(first->texture.isNull());
   EXPECT_TRUE(second->texture.isNull()) << "extra entries draw with their slot's texture";
   TerrainRender::endTextureFrame();
   EXPECT_EQ(first->extra, nullptr);
   EXPECT_EQ(first->chunks, nullptr);
   EXPECT_EQ(TerrainRender::getCachedCount(), 1u);
}

// With chunks left null the entry is free to move: the same pointer comes back with new
// coordinates and no extra entry is made.
TEST_F(TerrainTextureCacheTest, AnEntryWithoutChunksMovesToTheRepetitionItIsRequestedFor)
{
   BlockTextureEntry *entry = TerrainRender::getBlockTexture(8, 8, 3);
   TerrainRender::setRepetition(-1, 2);
   EXPECT_EQ(TerrainRender::getBlockTexture(8, 8, 3), entry);
   EXPECT_EQ(entry->x, 8 - 256);
   EXPECT_EQ(entry->y, 8 + 512);
   EXPECT_EQ(entry->extra, nullptr);
   TerrainRender::endTextureFrame();
}

TEST_F(TerrainTextureCacheTest, ACacheSizeOfZeroFreesUnusedFineEntriesAfterTheWalkAndKeepsCoarseOnes)
{
   frame({{0, 0, 2}, {4, 0, 2}, {8, 0, 3}, {32, 0, 5}, {64, 0, 6}});
   EXPECT_EQ(TerrainRender::getCachedCount(), 4u);
   EXPECT_EQ(TerrainRender::getCoarseCount(), 1u);
   const U32 spares = TerrainRender::getSparePoolSize();

   Con::setVariableInt("$pref::Terrain::textureCacheSize", 0);
   frame({{0, 0, 2}});
   EXPECT_TRUE(TerrainRender::getSlot(0, 0, 2)) << "used this frame";
   EXPECT_FALSE(TerrainRender::getSlot(4, 0, 2));
   EXPECT_FALSE(TerrainRender::getSlot(8, 0, 3));
   EXPECT_FALSE(TerrainRender::getSlot(32, 0, 5));
   EXPECT_TRUE(TerrainRender::getSlot(64, 0, 6)) << "level 6 is never trimmed";
   EXPECT_EQ(TerrainRender::getSparePoolSize(), spares + 3) << "freed textures wait in the pool";
   EXPECT_EQ(TerrainRender::getCachedCount(), 1u);

   Con::setVariableInt("$pref::Terrain::textureCacheSize", 1);
   // The limit counts entries that the frame does not use. This frame leaves (0, 0, 2) idle, which
   // a limit of 1 allows; the next leaves (0, 0, 2) and (4, 4, 2) idle, one too many, and the
   // older one goes.
   frame({{4, 4, 2}});
   frame({{8, 8, 2}});
   EXPECT_TRUE(TerrainRender::getSlot(4, 4, 2)) << "the most recently drawn one stays";
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 2));
}

TEST_F(TerrainTextureCacheTest, AnEmptyPoolRegistersANewTextureThatFreeingReturnsToThePool)
{
   ASSERT_EQ(TerrainRender::getSparePoolSize(), 0u);
   const U32 before = textureCount();
   frame({{0, 0, 2}});
   BlockTextureEntry *entry = TerrainRender::getSlot(0, 0, 2);
   ASSERT_TRUE(entry);
   ASSERT_FALSE(entry->texture.isNull());
   // Kept as a bare pointer for the comparison below; it stays valid because a trimmed texture
   // moves to the pool and is not deleted.
   CachedTexture *texture = entry->texture.getEntry();
   EXPECT_EQ(texture->kind, TextureKind::CallerOwned);
   EXPECT_TRUE(texture->clamp);
   EXPECT_EQ(textureCount(), before + 1);

   Con::setVariableInt("$pref::Terrain::textureCacheSize", 0);
   frame({});
   ASSERT_EQ(TerrainRender::getSparePoolSize(), 1u);
   EXPECT_EQ(textureCount(), before + 1) << "kept for the next build";

   frame({{16, 16, 2}});
   EXPECT_EQ(TerrainRender::getSparePoolSize(), 0u);
   EXPECT_EQ(TerrainRender::getSlot(16, 16, 2)->texture.getEntry(), texture) << "filled again, not registered";
   EXPECT_EQ(textureCount(), before + 1);
}

TEST_F(TerrainTextureCacheTest, TheFirstFrameMakesThirtyTwoSparesOnceAndAFlushReleasesThem)
{
   const U32 before = textureCount();
   TerrainRender::fillSparePool();
   TerrainRender::fillSparePool();
   EXPECT_EQ(TerrainRender::getSparePoolSize(), 32u);
   EXPECT_EQ(textureCount(), before + 32);
   // The counters are compared with their values from before the frames: two blocks in two frames
   // give 2 builds and 4 draws, and the 2 builds take their textures from the 32 spares.
   const S32 built = Con::getVariableInt("$Z4::dynamicTextureCount");
   const S32 drawn = Con::getVariableInt("$Z4::staticTextureCount");
   frame({{0, 0, 2}, {0, 0, 6}});
   frame({{0, 0, 2}, {0, 0, 6}});
   EXPECT_EQ(TerrainRender::getSparePoolSize(), 30u);
   EXPECT_EQ(Con::getVariableInt("$Z4::dynamicTextureCount"), built + 2) << "built once, kept across frames";
   EXPECT_EQ(Con::getVariableInt("$Z4::staticTextureCount"), drawn + 4) << "counted at every draw";

   TerrainRender::flushTextureCache();
   EXPECT_EQ(TerrainRender::getSparePoolSize(), 0u);
   EXPECT_EQ(TerrainRender::getCachedCount() + TerrainRender::getCoarseCount(), 0u);
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 6));
   // The count drops by all 32: the 30 still in the pool and the 2 held by cached blocks.
   EXPECT_EQ(textureCount(), before) << "freed by the texture manager, not recycled";
}

TEST_F(TerrainTextureCacheTest, SwitchingTheLightingModeRebuildsEveryBlockTexture)
{
   useCardWithFourUnits();
   Con::setVariableBool("$pref::LightManager::qnBlendedTerrainDynamicLighting", false);
   frame({{0, 0, 2}, {8, 0, 3}, {0, 0, 6}});
   const S32 built = Con::getVariableInt("$Z4::dynamicTextureCount");
   EXPECT_FALSE(ghost->getFlatLightMap()) << "the block's own light map is blended";

   Con::setVariableBool("$pref::LightManager::qnBlendedTerrainDynamicLighting", true);
   TerrainRender::updateLightingMode();
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 2));
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 6));
   frame({{0, 0, 2}, {8, 0, 3}, {0, 0, 6}});
   EXPECT_EQ(Con::getVariableInt("$Z4::dynamicTextureCount"), built + 3);
   ASSERT_TRUE(ghost->getFlatLightMap());
   // With five-bit fields starting at bits 1, 6 and 11, as the red and blue test packs them,
   // 0x7BDF is 15 in each field with bit 0 set.
   EXPECT_EQ(reinterpret_cast<const U16 *>(ghost->getFlatLightMap()->getBits())[777], 0x7BDF);
   ASSERT_FALSE(ghost->getLightMapTexture().isNull()) << "the card's copy of the light map";
   EXPECT_EQ(ghost->getLightMapTexture().getEntry()->kind, TextureKind::Registered);

   // Two units are too few even with the preference on, so the mode falls back and the cache is
   // flushed again; the one block requested next adds the fourth build.
   gGLState.maxTextureUnits = 2;
   TerrainRender::updateLightingMode();
   EXPECT_FALSE(ghost->getFlatLightMap()) << "the copies go with the mode";
   EXPECT_TRUE(ghost->getLightMapTexture().isNull());
   frame({{0, 0, 2}});
   EXPECT_EQ(Con::getVariableInt("$Z4::dynamicTextureCount"), built + 4);
}

TEST_F(TerrainTextureCacheTest, TheCardsLightMapHasRedAndBlueExchanged)
{
   useCardWithFourUnits();
   GBitmap *map = new GBitmap(512, 512, false, GBitmap::RGB5551);
   U16 *texels = reinterpret_cast<U16 *>(map->getBits());
   // Three different values make the exchange visible: 3 at bit 1 and 29 at bit 11 trade places,
   // while 17 at bit 6 and the low bit stay.
   for (U32 i = 0; i < 512 * 512; i++)
      texels[i] = U16((3 << 1) | (17 << 6) | (29 << 11) | 1);
   ghost->setLightMap(map);
   frame({});
   TerrainRender::getBlendLightmap(ghost);
   ASSERT_FALSE(ghost->getLightMapTexture().isNull());
   const GBitmap *copy = ghost->getLightMapTexture().getBitmap();
   ASSERT_TRUE(copy);
   EXPECT_EQ(reinterpret_cast<const U16 *>(copy->getBits())[1000], U16((29 << 1) | (17 << 6) | (3 << 11) | 1));
}

TEST_F(TerrainTextureCacheTest, ARectFlushFreesTheBlocksThatShareASquareWithTheGrownRectangle)
{
   // Square (10, 10) grows to squares 9-11 each way.
   frame({{8, 8, 2}, {12, 8, 2}, {8, 12, 2}, {4, 4, 2}, {8, 8, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}, {16, 8, 3}});
   // What counts is a shared square: (8, 8, 2) covers 8-11 and so holds 9-11, while (12, 8, 2)
   // starts one past the grown edge. The level 6 block is freed here too, although trimming leaves
   // that level alone.
   TerrainRender::flushTextureCacheRect(RectI(10, 10, 1, 1));
   EXPECT_FALSE(TerrainRender::getSlot(8, 8, 2));
   EXPECT_FALSE(TerrainRender::getSlot(8, 8, 3));
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 4));
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 5));
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 6));
   EXPECT_TRUE(TerrainRender::getSlot(12, 8, 2)) << "touches the grown rectangle only";
   EXPECT_TRUE(TerrainRender::getSlot(8, 12, 2));
   EXPECT_TRUE(TerrainRender::getSlot(4, 4, 2)) << "squares 4-7";
   EXPECT_TRUE(TerrainRender::getSlot(16, 8, 3));
   EXPECT_EQ(TerrainRender::getSparePoolSize(), 5u);
}

TEST_F(TerrainTextureCacheTest, ARectFlushFreesABlockLastDrawnInAnotherRepetition)
{
   TerrainRender::setRepetition(1, -1);
   frame({{8, 8, 2}, {252, 252, 2}});
   // The entry now stands at (264, -248), so the flush has to bring it back to the terrain's own
   // squares before comparing: 264 - 256 = 8 and -248 + 256 = 8.
   ASSERT_EQ(TerrainRender::getSlot(8, 8, 2)->x, 264);
   TerrainRender::flushTextureCacheRect(RectI(10, 10, 1, 1));
   EXPECT_FALSE(TerrainRender::getSlot(8, 8, 2));
   // A rectangle over the terrain's edge wraps onto its first squares.
   TerrainRender::flushTextureCacheRect(RectI(-4, -4, 2, 2));
   EXPECT_FALSE(TerrainRender::getSlot(252, 252, 2)) << "squares 251-254 meet 252-255";
}

TEST_F(TerrainTextureCacheTest, PaintingFlushesTheRegionAndANewMaterialTheWholeCache)
{
   frame({{8, 8, 2}, {40, 40, 2}, {0, 0, 6}});
   ghost->updateMaterials(10, 10, 10, 10);
   EXPECT_FALSE(TerrainRender::getSlot(8, 8, 2));
   EXPECT_TRUE(TerrainRender::getSlot(40, 40, 2));
   EXPECT_FALSE(TerrainRender::getSlot(0, 0, 6)) << "the coarse block holds squares 9-10 too";
   // The first material's name is the path its texture was found at.
   EXPECT_EQ(ghost->addMaterial("GAME/terrains/Ground"), 0) << "present already: nothing changes";
   EXPECT_TRUE(TerrainRender::getSlot(40, 40, 2));
   // No texture called sand was written, yet the material gets the next index, and the reload also
   // drops blocks far from the painted square.
   EXPECT_EQ(ghost->addMaterial("sand"), 1);
   EXPECT_FALSE(TerrainRender::getSlot(40, 40, 2)) << "materials reloaded";
   EXPECT_STREQ(ghost->getFile()->materialFileName[1], "sand");
}

TEST_F(TerrainTextureCacheTest, FreeingTheLightMapCopiesMakesThemAgainAtTheNextBuild)
{
   useCardWithFourUnits();
   frame({{0, 0, 2}});
   ASSERT_TRUE(ghost->getFlatLightMap());
   ghost->freeLightmapTexture();
   EXPECT_FALSE(ghost->getFlatLightMap());
   EXPECT_TRUE(ghost->getLightMapTexture().isNull());
   // Asks for a block that was not drawn before, because it needs a build, and building is what
   // makes the copies again.
   frame({{4, 0, 2}});
   EXPECT_TRUE(ghost->getFlatLightMap());
   EXPECT_FALSE(ghost->getLightMapTexture().isNull());
}
