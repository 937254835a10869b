// Chunked textures without GL: the chunk grid and piece sizes, sharing by
// name, freeing at the last release, and the pieces dropped and rebuilt by a
// flush (the pixels of the pieces are read back in the chunked bitmap
// control's tests).
#include "textureTestSupport.h"

#include "dgl/chunkedTexture.h"

#include <utility>
#include <vector>

namespace
{
   // Goes row by row from the left, the order in which the expected lists are written. Each piece
   // is held only while its sides are read, so the reference counts are back to what they were at
   // the end.
   std::vector<std::pair<U32, U32>> pieceSizes(const ChunkedTextureRef &texture)
   {
      std::vector<std::pair<U32, U32>> sizes;
      for (U32 row = 0; row < texture.getRows(); row++)
         for (U32 column = 0; column < texture.getColumns(); column++)
         {
            TextureRef piece = texture.getChunk(column, row);
            sizes.emplace_back(piece.getWidth(), piece.getHeight());
         }
      return sizes;
   }
}

TEST_F(TextureFilesTest, AChunkedBitmapIsCutIntoPiecesOfAtMost256)
{
   typedef std::vector<std::pair<U32, U32>> Sizes;
   // The grid is each side divided by 256, rounded up: 640 gives 3 columns, the last 640 - 512 =
   // 128 wide, and 480 gives 2 rows, the last 224 high. A side of exactly 256 must add no empty
   // piece, and 257 must add one of a single pixel.
   const struct
   {
      U32 width, height, columns, rows;
      Sizes pieces;
   } cases[] = {
      {640, 480, 3, 2, Sizes{{256, 256}, {256, 256}, {128, 256}, {256, 224}, {256, 224}, {128, 224}}},
      {256, 256, 1, 1, Sizes{{256, 256}}},
      {257, 1, 2, 1, Sizes{{256, 1}, {1, 1}}},
   };
   for (const auto &c : cases)
   {
      // The last argument says whether the record holds on to the bitmap; with false its bitmap is
      // null once the pieces are made.
      ChunkedTextureRef texture(TextureManager::registerChunkedTexture(nullptr, gradient(c.width, c.height), false));
      ASSERT_FALSE(texture.isNull());
      EXPECT_EQ(texture.getColumns(), c.columns) << c.width;
      EXPECT_EQ(texture.getRows(), c.rows) << c.height;
      EXPECT_EQ(texture.getWidth(), c.width);
      EXPECT_EQ(texture.getHeight(), c.height);
      EXPECT_EQ(pieceSizes(texture), c.pieces) << c.width << "x" << c.height;
      EXPECT_EQ(texture.getRecord()->bitmap, nullptr) << "not kept";
      // c.columns is one past the last column, the nearest index that must give a null piece.
      EXPECT_TRUE(texture.getChunk(c.columns, 0).isNull()) << "outside the grid";
      // Each piece is an unnamed clamped texture of its own.
      TextureRef first = texture.getChunk(0, 0);
      EXPECT_EQ(first.getName(), nullptr);
      EXPECT_TRUE(first.getEntry()->clamp);
   }
}

TEST_F(TextureFilesTest, AChunkedNameLoadsOnceAndGoesAtTheLastRelease)
{
   putPng("art/backdrop.png", 300, 20);
   ChunkedTexture *record = TextureManager::loadChunkedTexture("art/backdrop");
   ASSERT_NE(record, nullptr);
   // The count starts at 0 and rises only as handles take the record, so a bare pointer from a
   // load holds nothing.
   EXPECT_EQ(record->refCount, 0) << "loading adds no reference";
   ChunkedTextureRef first(record);
   // Another letter case must lead to the same record, not to a second copy.
   ChunkedTextureRef second(TextureManager::loadChunkedTexture("ART/Backdrop"));
   EXPECT_EQ(second.getRecord(), record);
   EXPECT_EQ(record->refCount, 2);
   // Loaded from a subfolder that does not hold it: the parent's file.
   EXPECT_EQ(pieceSizes(ChunkedTextureRef(TextureManager::loadChunkedTexture("art/backdrop"))),
             (std::vector<std::pair<U32, U32>>{{256, 20}, {44, 20}}));

   first.release();
   EXPECT_TRUE(first.isNull());
   EXPECT_EQ(TextureManager::firstChunkedTexture(), record) << "one reference left";
   second.release();
   // The record is gone by now, so only the head of the manager's list may be looked at, not the
   // old pointer.
   EXPECT_EQ(TextureManager::firstChunkedTexture(), nullptr);
   second.release();   // a null handle: nothing

   EXPECT_EQ(TextureManager::loadChunkedTexture("art/none"), nullptr);
   EXPECT_EQ(TextureManager::loadChunkedTexture(nullptr), nullptr);
   EXPECT_EQ(TextureManager::loadChunkedTexture(""), nullptr);
}

TEST_F(TextureFilesTest, AFlushGivesEveryPieceANewTextureAndKeepsTheRecord)
{
   putPng("art/big.png", 600, 300);
   // The two records cover both sources of a rebuild: this one has to read its file again, the
   // other has its kept bitmap.
   ChunkedTextureRef loaded(TextureManager::loadChunkedTexture("art/big"));
   ChunkedTextureRef kept(TextureManager::registerChunkedTexture("kept", gradient(300, 10), true));
   ASSERT_FALSE(loaded.isNull());
   ASSERT_FALSE(kept.isNull());
   ChunkedTexture *record = loaded.getRecord();
   // Holding the old pieces keeps their entries apart from the new ones.
   TextureRef oldLoaded = loaded.getChunk(2, 1), oldKept = kept.getChunk(1, 0);
   ASSERT_FALSE(oldLoaded.isNull());
   // One reference is the record's own and one is oldLoaded's. Zombifying drops the record's,
   // which leaves the 1 checked below.
   EXPECT_EQ(oldLoaded.getEntry()->refCount, 2);

   TextureManager::zombify();
   EXPECT_TRUE(loaded.getChunk(0, 0).isNull()) << "no pieces while zombified";
   EXPECT_EQ(oldLoaded.getEntry()->refCount, 1);
   TextureManager::resurrect();

   EXPECT_EQ(loaded.getRecord(), record);
   EXPECT_EQ(record->columns, 3u);
   EXPECT_EQ(record->rows, 2u);
   TextureRef newLoaded = loaded.getChunk(2, 1), newKept = kept.getChunk(1, 0);
   ASSERT_FALSE(newLoaded.isNull());
   ASSERT_FALSE(newKept.isNull());
   EXPECT_NE(newLoaded.getEntry(), oldLoaded.getEntry());
   EXPECT_NE(newKept.getEntry(), oldKept.getEntry());
   // The last piece of 600 x 300 is 600 - 512 = 88 wide and 300 - 256 = 44 high.
   EXPECT_EQ(newLoaded.getWidth(), 88u);
   EXPECT_EQ(newLoaded.getHeight(), 44u);
   EXPECT_EQ(newKept.getWidth(), 44u);
}

TEST_F(TextureFilesTest, AChunkedRecordWhoseFileIsGoneStaysWithoutPieces)
{
   putPng("art/lost.png", 40, 40);
   ChunkedTextureRef texture(TextureManager::loadChunkedTexture("art/lost"));
   ASSERT_FALSE(texture.getChunk(0, 0).isNull());
   ASSERT_EQ(std::remove("art/lost.png"), 0);
   // A new manager starts without anything the old one had loaded, so the flush has to look for
   // the file again and cannot find it.
   ResourceManager::destroyGlobal();
   ResourceManager::createGlobal();
   TextureManager::flush();
   EXPECT_FALSE(texture.isNull());
   EXPECT_TRUE(texture.getChunk(0, 0).isNull());
   // The grid stays as it was computed at the first load, so a caller can meet a record with
   // columns but null pieces.
   EXPECT_EQ(texture.getColumns(), 1u);
}

TEST_F(TextureFilesTest, RegisteringAKeptNameAgainReplacesItsBitmap)
{
   ChunkedTextureRef first(TextureManager::registerChunkedTexture("shared", gradient(300, 10), true));
   ChunkedTexture *record = first.getRecord();
   // The record is changed in place, so the handle taken earlier sees the new grid: 300 x 10 had 2
   // columns and 1 row, 100 x 600 has 1 column and 3 rows, the last 600 - 512 = 88 high.
   ChunkedTexture *again = TextureManager::registerChunkedTexture("shared", gradient(100, 600), true);
   EXPECT_EQ(again, record);
   EXPECT_EQ(record->columns, 1u);
   EXPECT_EQ(record->rows, 3u);
   EXPECT_EQ(record->bitmap->getHeight(), 600u);
   EXPECT_EQ(pieceSizes(first).back(), (std::pair<U32, U32>{100, 88}));
   // A record that keeps no bitmap is not replaced: a new one comes first.
   ChunkedTextureRef plain(TextureManager::registerChunkedTexture("plain", gradient(8, 8), false));
   ChunkedTextureRef other(TextureManager::registerChunkedTexture("plain", gradient(8, 8), false));
   EXPECT_NE(plain.getRecord(), other.getRecord());
   EXPECT_EQ(TextureManager::firstChunkedTexture(), other.getRecord());
}

TEST_F(TextureFilesTest, AChunkedBitmapWithASideOfZeroIsRefused)
{
   // The refusal must come before a record joins the list, which is why the list is checked to be
   // empty afterwards.
   EXPECT_EQ(TextureManager::registerChunkedTexture("flat", new GBitmap(0, 16), false), nullptr);
   EXPECT_TRUE(mConsole.hasError("TextureManager::registerChunkedTexture - flat has a side of 0 pixels"));
   EXPECT_EQ(TextureManager::firstChunkedTexture(), nullptr);
   EXPECT_EQ(TextureManager::registerChunkedTexture(nullptr, nullptr, true), nullptr);
}

TEST_F(TextureFilesTest, ChunkedRecordsGoWithTheManager)
{
   ChunkedTextureRef survivor(TextureManager::registerChunkedTexture(nullptr, gradient(300, 300), true));
   TextureManager::destroy();
   // The handle outlives the records: releasing it touches nothing.
   survivor.release();
   // Leaves an active manager behind, as the test found it.
   TextureManager::create();
}
