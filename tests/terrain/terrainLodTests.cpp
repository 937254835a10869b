// The terrain renderer's level-of-detail walk: which chunks a frame draws,
// with which block texture, at which detail level and morph, across
// repetitions, holes, the far distance and a full scratch arena.
#include "terrainDrawTestSupport.h"

#include <cmath>

namespace
{
   // Searches by absolute square, since a tiled walk can hold the same chunk once for each
   // repetition and x and y alone would not tell the copies apart. Returns null when the chunk was
   // not drawn.
   TerrainChunk *chunkAt(const std::vector<TerrainChunk *> &chunks, S32 absX, S32 absY)
   {
      for (TerrainChunk *chunk : chunks)
         if (chunk->absX == absX && chunk->absY == absY)
            return chunk;
      return nullptr;
   }
}

TEST_F(TerrainDrawTest, ThePreferencesStartAtTheirDefaults)
{
   // Values are compared as text, as the console returns them, so "4" and "4.0" would not match.
   struct Case
   {
      const char *name, *value;
   } cases[] = {{"$pref::Terrain::screenError", "4"},     {"$pref::Terrain::texDetail", "0"},
                {"$pref::Terrain::textureCacheSize", "512"}, {"$farDistance", "500"},
                {"$screenSize", "45"},                     {"$pref::Terrain::enableDetails", "1"},
                {"$pref::Terrain::enableEmbossBumps", "1"}, {"$pref::Terrain::dynamicLights", "1"}};
   for (const Case &c : cases)
      EXPECT_STREQ(Con::getVariableString(c.name), c.value) << c.name;
}

TEST_F(TerrainDrawTest, TheChunkUnderTheCameraIsTexturedAtTheFinestAllowedLevel)
{
   makeBlock(flatFile());
   // texDetail below 0 is taken as 0, so every chunk still has a texture.
   struct Case
   {
      // The expected level is 2 plus the preference, with negative values counted as 0.
      S32 texDetail, level;
   } cases[] = {{0, 2}, {1, 3}, {2, 4}, {-1, 2}, {-5, 2}};
   for (const Case &c : cases)
   {
      TerrainRender::prefs().texDetail = c.texDetail;
      const std::vector<TerrainChunk *> drawn = walk(Point3F(100, 100, 0), 60.0f);
      // 100 / 8 = 12.5 puts the camera in square 12, which is also the first square of a chunk
      // covering 96 to 128 units.
      TerrainChunk *under = chunkAt(drawn, 12, 12);
      ASSERT_TRUE(under) << c.texDetail;
      ASSERT_TRUE(under->texture) << c.texDetail;
      EXPECT_EQ(under->texture->level, c.level) << c.texDetail;
      EXPECT_EQ(under->detailLevel, -1);   // distance 0
      for (TerrainChunk *chunk : drawn)
         EXPECT_TRUE(chunk->texture) << c.texDetail;
      TerrainRender::endTextureFrame();
      // The chunks live in the scratch arena, so the pointers in the list must not be used once
      // the fill level is set back.
      ScratchArena::setFillLevel(mFillLevel);
   }
}

TEST_F(TerrainDrawTest, ChunkDetailFollowsTheErrorsAndTheDistance)
{
   makeBlock(flatFile());
   setupFrame(Point3F(0, 0, 0), 500.0f, 400.0f);   // k = 4 / 400 = 0.01
   const U16 flat[3] = {0, 0, 0};
   const U16 rough[3] = {32, 32, 32};   // 1 unit each: w = 100, then 75, then 56.25
   // Each switching distance is three quarters of the one before. Morph is the position between
   // two of them: at 90, (90 - 75) / (100 - 75) = 0.6, and at 60, (60 - 56.25) / 18.75 = 0.2. Flat
   // ground is coarsest from distance 1 on, but at 0.5 it too gets full detail.
   struct Case
   {
      const U16 *errors;
      F32 distance;
      S32 level;
      F32 morph;
   } cases[] = {
      {flat, 0.5f, -1, 0.0f},  {flat, 1.0f, 2, 0.0f},        {flat, 5000.0f, 2, 0.0f},
      {rough, 150.0f, 2, 0.0f}, {rough, 100.0f, 2, 0.0f},     {rough, 90.0f, 1, 0.6f},
      {rough, 75.0f, 1, 0.0f},  {rough, 60.0f, 0, 0.2f},      {rough, 50.0f, -1, 0.5555556f},
      {rough, 0.5f, -1, 0.0f},
   };
   for (const Case &c : cases)
   {
      // Neither starting value is a possible answer, so a result that was not written would show.
      S32 level = 99;
      F32 morph = -1.0f;
      TerrainRender::chunkDetail(c.errors, c.distance, &level, &morph);
      EXPECT_EQ(level, c.level) << c.distance;
      EXPECT_NEAR(morph, c.morph, 1e-4f) << c.distance;
   }

   // Below 0.001 pixels the error factor is a millionth: any error keeps
   // full detail far out, flat ground stays coarse.
   TerrainRender::prefs().screenError = 0.0005f;
   // The frame keeps the error factor worked out from the preference, so a changed preference
   // takes effect only after this call.
   TerrainRender::setupDistances();
   EXPECT_FLOAT_EQ(TerrainRender::frame().errorFactor, 0.000001f);
   S32 level = 99;
   F32 morph = 0;
   // One unit of error over a millionth gives a first switching distance of 1,000,000. The last is
   // 0.75 cubed of that, about 422,000, so 100,000 is still within full detail.
   TerrainRender::chunkDetail(rough, 100000.0f, &level, &morph);
   EXPECT_EQ(level, -1);
   TerrainRender::chunkDetail(flat, 700000.0f, &level, &morph);
   EXPECT_EQ(level, 2);
}

TEST_F(TerrainDrawTest, WithoutTileOnlyTheTerrainItselfIsWalked)
{
   for (bool tile : {false, true})
   {
      makeBlock(flatFile(), tile);
      // The camera is 300 units outside the terrain and sees 400, so it reaches the first columns
      // in both cases. Only with tiling is there also ground around it.
      const std::vector<TerrainChunk *> drawn = walk(Point3F(-300, 100, 0), 400.0f);
      ASSERT_FALSE(drawn.empty());
      bool outside = false;
      for (TerrainChunk *chunk : drawn)
         outside = outside || chunk->absX != chunk->x || chunk->absY != chunk->y;
      EXPECT_EQ(outside, tile);
      TerrainRender::endTextureFrame();
      // The cache is emptied while the block still exists. The block is deleted here because
      // makeBlock() overwrites the pointer without freeing the old one, and null keeps TearDown()
      // from deleting it twice.
      TerrainRender::flushTextureCache();
      ScratchArena::setFillLevel(mFillLevel);
      delete mBlock;
      mBlock = nullptr;
   }
}

TEST_F(TerrainDrawTest, ANodeExactlyAtTheFarDistanceIsDropped)
{
   makeBlock(flatFile());
   // The terrain's nearest point lies 100 units off along x.
   EXPECT_TRUE(walk(Point3F(-100, 1000, 0), 100.0f).empty());
   TerrainRender::endTextureFrame();
   const std::vector<TerrainChunk *> drawn = walk(Point3F(-100, 1000, 0), 101.0f);
   ASSERT_FALSE(drawn.empty());
   for (TerrainChunk *chunk : drawn)
   {
      // The second column of chunks starts 132 units away, beyond 101, so only the first can be
      // drawn, and the far distance cuts through it.
      EXPECT_EQ(chunk->x, 0);
      EXPECT_TRUE(chunk->clipFar);
   }
}

TEST_F(TerrainDrawTest, AnEmptyChunkIsDroppedAtHomeAndDrawnInOtherRepetitions)
{
   TerrainFile *file = flatFile();
   // All sixteen squares of chunk (0, 124) become empty; a chunk with any ground left would still
   // have to be drawn.
   for (S32 y = 124; y < 128; y++)
      for (S32 x = 0; x < 4; x++)
         file->materialMap[TerrainFile::indexOf(x, y)].flags |= TerrainMaterial::Empty;
   makeBlock(file, true);
   // The walk relies on flags gathered from the squares, so they are rebuilt after the material
   // flags change.
   file->rebuildEmptyFlags();
   // Only the row of chunks at squares 124-127 passes the side planes.
   setupFrame(Point3F(10, 1008, 0), 2100.0f);
   // The two planes keep y from 1000 to 1016. The row spans 992 to 1024, so its neighbours stay a
   // full square's width outside. They are set after setupFrame(), which resets every plane, and
   // so walk() cannot be used here.
   TerrainRender::frame().planes[0] = Plane3F(0, 1, 0, -1000);
   TerrainRender::frame().planes[1] = Plane3F(0, -1, 0, 1016);
   TerrainRender::traverseRepetitions();
   const std::vector<TerrainChunk *> drawn = chunks();
   EXPECT_FALSE(chunkAt(drawn, 0, 124));
   // The neighbour in the same row is drawn, so the missing chunk was dropped for being empty and
   // not by the planes.
   ASSERT_TRUE(chunkAt(drawn, 4, 124));
   // One repetition is 256 squares or 2048 units, so both copies begin within the far distance of
   // 2100. Their empty mask is 0: the hole exists only at home and the copies are drawn whole.
   for (S32 column : {-256, 256})
   {
      TerrainChunk *copy = chunkAt(drawn, column, 124);
      ASSERT_TRUE(copy) << column;
      EXPECT_EQ(copy->emptyMask, 0) << column;
   }
}

TEST_F(TerrainDrawTest, SidePlanesCullWhatLiesOutside)
{
   makeBlock(flatFile());
   setupFrame(Point3F(1024, 1024, 10), 3000.0f);
   // Everything left of x = 1024 (minus a square's reach) goes.
   TerrainRender::frame().planes[0] = Plane3F(1, 0, 0, -1024);
   TerrainRender::traverseRepetitions();
   const std::vector<TerrainChunk *> drawn = chunks();
   ASSERT_FALSE(drawn.empty());
   // A chunk is 32 units wide, so this is its right edge. The cull allows one square of 8 units,
   // hence 1016 and not 1024.
   for (TerrainChunk *chunk : drawn)
      EXPECT_GT(chunk->x * 8 + 32, 1016) << chunk->x;
   EXPECT_LT(drawn.size(), 4096u);
}

TEST_F(TerrainDrawTest, AFullArenaEndsTheWalkWithTheChunksItHolds)
{
   makeBlock(flatFile());
   const std::vector<TerrainChunk *> all = walk(Point3F(1024, 1024, 10), 3000.0f);
   // 256 / 4 = 64 chunks a side makes 4096, the whole terrain; its corners are about 1450 units
   // away, well within 3000.
   EXPECT_EQ(all.size(), 4096u);
   EXPECT_FALSE(TerrainRender::frame().arenaFull);
   TerrainRender::endTextureFrame();
   // The arena is about to be reused, so from here on only the size of the first list may be read,
   // not its chunks.
   ScratchArena::setFillLevel(mFillLevel);

   // Leave room for a part of the walk only.
   const U32 room = 200000;
   // This check makes sure the new fill level lies above the present one and that the unsigned
   // subtraction cannot wrap.
   ASSERT_GT(ScratchArena::getFreeBytes(), room);
   ScratchArena::setFillLevel(ScratchArena::getCapacity() - room);
   const std::vector<TerrainChunk *> some = walk(Point3F(1024, 1024, 10), 3000.0f);
   EXPECT_TRUE(TerrainRender::frame().arenaFull);
   EXPECT_GT(some.size(), 0u);
   EXPECT_LT(some.size(), all.size());
   EXPECT_LE(ScratchArena::getFillLevel(), ScratchArena::getCapacity());
}

TEST_F(TerrainDrawTest, AnEmbossSampleOnAnEmptySquareCountsAsHeightZero)
{
   TerrainFile *file = flatFile(20 * 32);
   makeBlock(file);
   file->rebuildEmptyFlags();
   // The sun straight down: only the slope between the samples tilts it.
   TerrainRender::setupEmbossOffsets(mBlock);
   // On level ground nothing shortens the offset, so its full length of 0.01 falls on y.
   EXPECT_FLOAT_EQ(TerrainRender::getEmbossOffsets().x, 0.0f);
   EXPECT_FLOAT_EQ(TerrainRender::getEmbossOffsets().y, 0.01f);

   // (0, 255) lies on square (0, 31): empty, so height 0 against 20.
   file->materialMap[TerrainFile::indexOf(0, 31)].flags |= TerrainMaterial::Empty;
   file->rebuildEmptyFlags();
   F32 height = -1.0f;
   // Confirms that the sample point really is a hole before the offset is worked out again.
   ASSERT_FALSE(mBlock->getHeight(Point2F(0.0f, 255.0f), &height));
   TerrainRender::setupEmbossOffsets(mBlock);
   // The samples are 8 apart and now differ by 20 in height, so the offset shrinks by 8 /
   // sqrt(464), to about 0.0037.
   EXPECT_NEAR(TerrainRender::getEmbossOffsets().y, 0.01f * 8.0f / std::sqrt(20.0f * 20.0f + 64.0f), 1e-6f);
}

TEST_F(TerrainDrawTest, WithNoLightNearNoChunkCarriesALightAndNoTriangleIsLit)
{
   makeBlock(flatFile());
   TerrainRender::prefs().dynamicLights = true;
   TerrainRender::buildLightArray();   // no client scene: no lights
   ASSERT_EQ(TerrainRender::getLightCount(), 0u);
   const std::vector<TerrainChunk *> drawn = walk(Point3F(100, 100, 5), 100.0f);
   ASSERT_FALSE(drawn.empty());
   std::vector<TerrainVertex> vertices(TerrainRender::VertexCapacity);
   // Indices are two bytes each, so the size in bytes is halved to get the number of elements.
   std::vector<U16> indices(TerrainRender::IndexListBytes / 2);
   TerrainRender::clearLightTriangles();
   for (TerrainChunk *chunk : drawn)
   {
      EXPECT_EQ(chunk->lightMask, 0u);
      // Each chunk starts a new batch at the front of the same buffers, so they never need to hold
      // more than one chunk's geometry.
      TerrainRender::beginBatch(vertices.data(), indices.data());
      TerrainRender::emitChunkGeometry(chunk, chunk->texture);
   }
   // The lit triangles form a list, and a null head after all chunks are emitted means that none
   // was added.
   EXPECT_EQ(TerrainRender::getLightTriangles(), nullptr);
}
