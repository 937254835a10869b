// The lighting cache file: what a run writes reads back whole, its bytes
// follow the version-17 layout, and damaged or foreign files are refused.
#include "lightingSystem/persistInfo.h"
#include "lightingSystem/persistInfoSamples.h"

#include "core/memStream.h"
#include "dgl/gBitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

using namespace persistSamples;

// Checks the cache's write and read against each other and against fixed byte offsets, all in
// memory. Every test but the terrain-size one starts from the same three-chunk sample: its bytes
// are read back and compared field by field, picked apart word by word, or patched, cut and
// bit-flipped before a new reader gets them. The refusal cases patch words at offsets the layout
// test spells out, so a change to the leading fields or to the sample moves both. The colour
// equality here, alpha included, is what lets whole colour vectors be compared.
static bool operator==(const ColorI &a, const ColorI &b)
{
   return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

namespace
{
   // Reads four bytes lowest first, whatever the host's byte order: EF BE 00 00 gives 0xBEEF. The
   // caller must keep offset + 4 within the vector, as nothing is checked here.
   U32 wordAt(const std::vector<U8> &bytes, size_t offset)
   {
      // Each byte is widened to U32 before its shift; left as a promoted int, a top byte of 0x80
      // or more would be shifted into the sign bit.
      return U32(bytes[offset]) | U32(bytes[offset + 1]) << 8 | U32(bytes[offset + 2]) << 16 |
             U32(bytes[offset + 3]) << 24;
   }

   // The inverse of wordAt: it overwrites four bytes in place and leaves the length of the file
   // alone.
   void setWordAt(std::vector<U8> &bytes, size_t offset, U32 value)
   {
      for (U32 i = 0; i < 4; i++)
         bytes[offset + i] = U8(value >> (8 * i));
   }

   std::vector<U8> rawInflate(const U8 *data, size_t size)
   {
      // One megabyte is the ceiling for the unpacked block. With Z_FINISH, a larger one would not
      // reach Z_STREAM_END, and the expectation below would fail.
      std::vector<U8> out(1 << 20);
      z_stream z;
      memset(&z, 0, sizeof(z));
      // Negative window bits select a bare deflate stream, with no zlib header or checksum around
      // it. EXPECT is used because ASSERT needs a function that returns void.
      EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
      z.next_in = const_cast<U8 *>(data);
      z.avail_in = uInt(size);
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
      out.resize(z.total_out);
      inflateEnd(&z);
      return out;
   }

   void expectSameBitmap(const GBitmap &a, const GBitmap &b)
   {
      // The sizes are asserted first so that memcmp, which takes its length from a alone, cannot
      // run past a smaller b. A failed ASSERT leaves only this helper; the calling test goes on.
      ASSERT_EQ(a.getWidth(), b.getWidth());
      ASSERT_EQ(a.getHeight(), b.getHeight());
      EXPECT_EQ(memcmp(a.getBits(0), b.getBits(0), a.getWidth() * a.getHeight() * 3), 0);
   }
}

class PersistInfoTest : public ::testing::Test
{
protected:
   // Runs before each test, but start() does its work only once per process.
   void SetUp() override { start(); }
};

TEST_F(PersistInfoTest, AMissionWithAnInteriorAndATerrainReadsBackWhole)
{
   // The option is set alike on writer and reader, so each storage form is read back by a reader
   // expecting that form.
   for (bool bitmapFiles : {false, true})
   {
      SCOPED_TRACE(bitmapFiles ? "bitmap files" : "PNG");
      PersistInfo written;
      written.options.bitmapFiles = bitmapFiles;
      fillSample(written);
      std::vector<U8> bytes = writeToBytes(written);

      PersistInfo read;
      read.options.bitmapFiles = bitmapFiles;
      ASSERT_TRUE(readFromBytes(read, bytes));
      ASSERT_EQ(read.chunks.size(), 3u);
      EXPECT_EQ(read.chunks[0]->chunkType, 0u);
      EXPECT_EQ(read.chunks[0]->chunkCRC, 17u ^ 0x1234u);

      // The casts are unchecked; the chunk type is asserted before any interior field of b is
      // touched.
      auto *a = static_cast<PersistInfo::InteriorChunk *>(written.chunks[1]);
      auto *b = static_cast<PersistInfo::InteriorChunk *>(read.chunks[1]);
      ASSERT_EQ(b->chunkType, 1u);
      EXPECT_EQ(b->chunkCRC, a->chunkCRC);
      EXPECT_EQ(b->lightmapCounts, a->lightmapCounts);
      EXPECT_EQ(b->lightmapIndices, a->lightmapIndices);
      ASSERT_EQ(b->lightmaps.size(), a->lightmaps.size());
      for (size_t i = 0; i < a->lightmaps.size(); i++)
         expectSameBitmap(*a->lightmaps[i], *b->lightmaps[i]);
      EXPECT_TRUE(b->hasAlarmColors);
      EXPECT_EQ(b->vertexColorCounts, a->vertexColorCounts);
      EXPECT_EQ(b->vertexColorsNormal, a->vertexColorsNormal);
      EXPECT_EQ(b->vertexColorsAlarm, a->vertexColorsAlarm);

      auto *t = static_cast<PersistInfo::TerrainChunk *>(read.chunks[2]);
      ASSERT_EQ(t->chunkType, 2u);
      EXPECT_EQ(t->lightmap, static_cast<PersistInfo::TerrainChunk *>(written.chunks[2])->lightmap);
   }
}

TEST_F(PersistInfoTest, TheBytesFollowTheLayoutWithSizeWordsAndSameFlags)
{
   PersistInfo written;
   fillSample(written);
   std::vector<U8> bytes = writeToBytes(written);
   EXPECT_EQ(wordAt(bytes, 0), 17u);
   EXPECT_EQ(wordAt(bytes, 4), 3u);
   EXPECT_EQ(wordAt(bytes, 8), 0u) << "mission chunk type";
   EXPECT_EQ(wordAt(bytes, 12), 17u ^ 0x1234u);
   EXPECT_EQ(wordAt(bytes, 16), 1u) << "interior chunk type";
   EXPECT_EQ(wordAt(bytes, 20), 0xCAFEu);
   // Size word of the light-map block, counting the bytes after itself: the block starts at 28, so
   // the next word lies at 28 + lightmapBlock.
   const U32 lightmapBlock = wordAt(bytes, 24);
   // Levels: 3 counts (1, 0, 1); indices: 2 (4, 0); bitmaps: 2.
   EXPECT_EQ(wordAt(bytes, 28), 3u);
   EXPECT_EQ(wordAt(bytes, 32), 1u);
   EXPECT_EQ(wordAt(bytes, 36), 0u);
   EXPECT_EQ(wordAt(bytes, 40), 1u);
   EXPECT_EQ(wordAt(bytes, 44), 2u);
   EXPECT_EQ(wordAt(bytes, 48), 4u);
   EXPECT_EQ(wordAt(bytes, 52), 0u);
   EXPECT_EQ(wordAt(bytes, 56), 2u);
   EXPECT_EQ(memcmp(&bytes[60], "\x89PNG", 4), 0);

   const size_t vertexWord = 28 + lightmapBlock;
   const U32 vertexBlock = wordAt(bytes, vertexWord);
   const size_t terrainType = vertexWord + 4 + vertexBlock;
   EXPECT_EQ(wordAt(bytes, terrainType), 2u) << "the size words end their blocks";
   EXPECT_EQ(wordAt(bytes, terrainType + 4), 0xBEEFu);

   // Level 0: two colours whose alarm colours are the same (flag 1); level 1
   // none (flag 1 alone); level 2: one colour with its own alarm colour.
   std::vector<U8> v = rawInflate(&bytes[vertexWord + 4], vertexBlock);
   // The unpacked block opens with the alarm flag (1), the level count (3) and the colours per
   // level (2, 0, 1).
   const std::vector<U32> expected = {1, 3, 2, 0, 1};
   // Five words, then level 0's two colours and flag, level 1's flag, and level 2's colour, flag
   // and alarm colour: 20 + 8 + 4 + 4 + 4 + 4 + 4 = 48 bytes. Alarm colours take space only where
   // the flag is 0.
   ASSERT_EQ(v.size(), 4u * 5 + 8 + 4 + 4 + 4 + 4 + 4);
   for (size_t i = 0; i < expected.size(); i++)
      EXPECT_EQ(wordAt(v, 4 * i), expected[i]) << i;
   // Level 0's colours fill bytes 20 to 27, so its flag is at 28. Level 1 has only its flag, at
   // 32; level 2's colour at 36 puts its flag at 40.
   EXPECT_EQ(wordAt(v, 28), 1u) << "level 0 same";
   EXPECT_EQ(wordAt(v, 32), 1u) << "level 1 same";
   EXPECT_EQ(wordAt(v, 40), 0u) << "level 2 differs";
   EXPECT_EQ(v[44], 9) << "level 2's alarm colour follows";
}

TEST_F(PersistInfoTest, WithVertexLightingTheLightMapsAreSkippedAndTheColoursStillRead)
{
   PersistInfo written;
   written.options.vertexLighting = true;   // the writer stores them all the same
   fillSample(written);
   std::vector<U8> bytes = writeToBytes(written);

   PersistInfo read;
   // The reader's own option decides the skipping. The colours lie behind the light maps, so they
   // match only if the reader lands exactly on the end of the skipped block.
   read.options.vertexLighting = true;
   ASSERT_TRUE(readFromBytes(read, bytes));
   auto *b = static_cast<PersistInfo::InteriorChunk *>(read.chunks[1]);
   EXPECT_TRUE(b->lightmapCounts.empty());
   EXPECT_TRUE(b->lightmaps.empty());
   EXPECT_EQ(b->vertexColorsNormal, static_cast<PersistInfo::InteriorChunk *>(written.chunks[1])->vertexColorsNormal);

   // Read with the snapshot off, the same file brings its light maps too.
   PersistInfo full;
   ASSERT_TRUE(readFromBytes(full, bytes));
   EXPECT_EQ(static_cast<PersistInfo::InteriorChunk *>(full.chunks[1])->lightmaps.size(), 2u);
}

TEST_F(PersistInfoTest, ForeignAndMalformedFilesAreRefused)
{
   PersistInfo written;
   fillSample(written);
   const std::vector<U8> good = writeToBytes(written);
   // Each case replaces one word of a good file. The huge counts also probe size arithmetic:
   // 0x40000000 indices of 4 bytes make 2^32, which is 0 in 32 bits.
   struct Case
   {
      const char *what;
      size_t offset;
      U32 value;
   } cases[] = {
      {"version 16", 0, 16},
      {"version 18", 0, 18},
      {"no chunks", 4, 0},
      {"more chunks than bytes", 4, 0xFFFFFFFF},
      {"first chunk not a mission", 8, 1},
      {"second chunk a mission", 16, 0},
      {"unknown chunk type", 16, 3},
      {"light-map block past the end", 24, 0x7FFFFFFF},
      {"huge level count", 28, 0xFFFFFFFF},
      {"huge index count", 44, 0x40000000},
      {"huge bitmap count", 56, 0xFFFFFFF0},
   };
   for (const Case &c : cases)
   {
      // A new copy each time, so a refusal comes from this case's word alone.
      std::vector<U8> bytes = good;
      setWordAt(bytes, c.offset, c.value);
      PersistInfo read;
      EXPECT_FALSE(readFromBytes(read, bytes)) << c.what;
   }
}

TEST_F(PersistInfoTest, ATerrainImageOfAnotherSizeIsRefusedAndNoTexelsCannotBeWritten)
{
   // A terrain chunk whose PNG is 256 x 256.
   GBitmap small(256, 256, false, GBitmap::RGB);
   memset(small.getBits(0), 7, 256 * 256 * 3);
   std::vector<U8> bytes(1 << 20);
   MemStream out(U32(bytes.size()), bytes.data());
   // Six header words by hand: version 17, two chunks, a mission (type 0, CRC 5), a terrain (type
   // 2, CRC 6); the image follows directly, with no size word.
   ASSERT_TRUE(out.write(U32(17)) && out.write(U32(2)) && out.write(U32(0)) && out.write(U32(5)) &&
               out.write(U32(2)) && out.write(U32(6)) && small.writePNG(out));
   bytes.resize(out.getPosition());
   PersistInfo read;
   EXPECT_FALSE(readFromBytes(read, bytes));
   EXPECT_EQ(read.chunks.size(), 2u) << "what was read stays in the list, deleted with it";

   PersistInfo empty;
   empty.chunks.push_back(new PersistInfo::MissionChunk);
   empty.chunks.push_back(new PersistInfo::TerrainChunk);
   // 64 bytes are more than the six header words need, so the write fails for the missing texels
   // and not for lack of room.
   std::vector<U8> buffer(64);
   MemStream sink(U32(buffer.size()), buffer.data());
   EXPECT_FALSE(empty.write(sink));
   // Version, chunk count, and a type and CRC for each of the two chunks: 6 x 4 = 24.
   EXPECT_EQ(sink.getPosition(), 24u) << "the CRC is written, then the write fails";
}

TEST_F(PersistInfoTest, CutAndBitFlippedFilesNeverReadOutsideTheirBytes)
{
   PersistInfo written;
   fillSample(written);
   const std::vector<U8> good = writeToBytes(written);
   // Every cut short of the whole file fails.
   for (size_t length = 0; length < good.size(); length += (length < 200 ? 1 : 997))
   {
      // The cut is a vector of its own, so a read past its end leaves the allocation instead of
      // landing in the rest of the good file.
      std::vector<U8> cut(good.begin(), good.begin() + length);
      PersistInfo read;
      EXPECT_FALSE(readFromBytes(read, cut)) << length;
   }
   // Flipped bits in the headers and the interior chunk (the terrain
   // chunk's PNG reader has its own fuzzer): read or refused, never outside
   // the buffer (the sanitizer build watches).
   delete written.chunks.back();
   // The deleted chunk must leave the list at once, since the list deletes what it still holds.
   written.chunks.pop_back();
   const std::vector<U8> interior = writeToBytes(written);
   // A step of 3 shares no factor with 8, so every three bytes see each bit position once: bits 0,
   // 3, 6, then 1, 4, 7, then 2, 5.
   for (size_t bit = 0; bit < 8 * interior.size(); bit += 3)
   {
      std::vector<U8> bytes = interior;
      bytes[bit / 8] ^= U8(1 << (bit % 8));
      PersistInfo read;
      // The result is ignored on purpose: some flips still leave a readable file.
      readFromBytes(read, bytes);
   }
}
