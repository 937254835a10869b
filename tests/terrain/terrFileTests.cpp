// The ".ter" file: versions 0-3 read, version 3 written, and the grid built
// from the heights.
#include "core/fileStream.h"
#include "core/memStream.h"
#include "terrainTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
   using terrainWriter::Terrain;

   // The one line with words among the seven that loading an older version prints; rows of stars
   // frame it.
   const char *Banner = " PLEASE RESAVE THE TERRAIN FILE FOR THIS MISSION!  THANKS!";

   // Reads the writer's bytes through the engine's reader.
   std::unique_ptr<TerrainFile> readBytes(const std::vector<uint8_t> &bytes)
   {
      // The stream takes a mutable pointer, hence the const_cast, but it is opened for reading and
      // not for writing. The bytes must stay alive until create() returns.
      MemStream stream(U32(bytes.size()), const_cast<uint8_t *>(bytes.data()), true, false);
      return std::unique_ptr<TerrainFile>(static_cast<TerrainFile *>(TerrainFile::create(stream)));
   }

   std::vector<uint8_t> fileBytes(const char *path)
   {
      // Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened
      // gives an empty vector, which then fails the caller's checks.
      std::ifstream in(path, std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   }

   std::vector<uint8_t> savedBytes(TerrainFile &file, const char *path)
   {
      // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void.
      EXPECT_TRUE(file.save(path));
      return fileBytes(path);
   }

   // A terrain whose heights and squares vary, with two named materials.
   Terrain sample(uint8_t version)
   {
      Terrain t;
      t.version = version;
      for (int i = 0; i < terrainWriter::Count; i++)
      {
         // A sawtooth of heights below 3000: entry 300 holds 2100, entry 65535 holds 2745. Most
         // squares therefore slope, and values read at a wrong offset show up.
         t.heights[size_t(i)] = uint16_t((i * 7) % 3000);
         // Squares use materials 0, 1 and 2 although only the first two have names, so the base
         // map is kept apart from the names.
         t.squares[size_t(i)] = uint8_t(i % 3);
      }
      t.names[0] = "grass";
      t.names[1] = "rock";
      t.alpha[0].assign(terrainWriter::Count, 200);
      t.alpha[1].assign(terrainWriter::Count, 55);
      t.textureScript = "texture script";
      t.heightfieldScript = "heightfield\nscript";
      return t;
   }
}

// Adds nothing to its base. Each test makes its own bytes with terrainWriter, an independent
// writer, so the engine's reader and its save() are both held against something other than each
// other.
class TerrainFileTest : public TerrainTest
{
};

TEST_F(TerrainFileTest, OlderVersionsPrintTheResaveBannerAndNewerAreRefused)
{
   struct Case
   {
      // Versions 0 to 2 load with a seven-line banner, version 3 loads silently, and anything
      // higher, up to the largest byte, gives one error and no file.
      uint8_t version;
      bool loads;
      size_t errors;
   } cases[] = {{0, true, 7}, {1, true, 7}, {2, true, 7}, {3, true, 0}, {4, false, 1}, {255, false, 1}};
   for (const Case &c : cases)
   {
      PrintCapture capture;
      std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(sample(c.version)));
      EXPECT_EQ(file != nullptr, c.loads) << int(c.version);
      EXPECT_EQ(capture.errorCount(), c.errors) << int(c.version);
      if (c.errors == 7)
      {
         EXPECT_EQ(capture.lines[3].text, Banner);
         // Index 3 is left out, being the message; the other six lines are a blank and 52 stars.
         for (size_t line : {0u, 1u, 2u, 4u, 5u, 6u})
            EXPECT_EQ(capture.lines[line].text, std::string(" ") + std::string(52, '*'));
      }
   }
}

TEST_F(TerrainFileTest, ReadsHeightsSquaresNamesMapsAndScripts)
{
   const Terrain t = sample(3);
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   // The first, second and last entries and one past the first row of 256 catch a wrong offset or
   // a wrong element size.
   for (U32 i : {0u, 1u, 300u, 65535u})
   {
      EXPECT_EQ(file->heightMap[i], t.heights[i]);
      EXPECT_EQ(file->baseMaterialMap[i], t.squares[i]);
   }
   EXPECT_STREQ(file->materialFileName[0], "grass");
   EXPECT_STREQ(file->materialFileName[1], "rock");
   EXPECT_EQ(file->materialFileName[2], nullptr);
   EXPECT_EQ(file->materialAlphaMap[1][1234], 55);
   EXPECT_STREQ(file->getTextureScript(), "texture script");
   EXPECT_STREQ(file->getHeightfieldScript(), "heightfield\nscript");

   // Version 2 has no scripts; a save writes version 3 ending in two zeros.
   std::unique_ptr<TerrainFile> old = readBytes(terrainWriter::write(sample(2)));
   ASSERT_TRUE(old);
   EXPECT_STREQ(old->getTextureScript(), "");
   // The file's bytes and not just its fields are compared, because the upgrade happens while
   // writing: loaded as 2, it goes out as 3.
   const std::vector<uint8_t> saved = savedBytes(*old, "game/terrains/resaved.ter");
   ASSERT_GT(saved.size(), 8u);
   EXPECT_EQ(saved[0], 3);
   // The two zeros are 4-byte script lengths, 8 bytes in all, with no text after them.
   EXPECT_EQ(std::vector<uint8_t>(saved.end() - 8, saved.end()), std::vector<uint8_t>(8, 0));
   // The expected bytes come from the same sample with its version raised and its scripts cleared.
   // Equality of the whole file also proves that the heights, names and alpha maps survived the
   // load.
   EXPECT_EQ(saved, terrainWriter::write([] {
                Terrain expected = sample(2);
                expected.version = 3;
                expected.textureScript.clear();
                expected.heightfieldScript.clear();
                return expected;
             }()));
}

TEST_F(TerrainFileTest, VersionOneGivesEachUsedMaterialAFullCornerPerSquare)
{
   Terrain t;
   t.version = 1;
   t.names[0] = "grass";
   t.names[1] = "rock";
   // Two lone squares of rock in a terrain of material 0. The second is the last entry of the map,
   // where a loop ending early would show.
   t.squares[Terrain::index(5, 5)] = 1;
   t.squares[Terrain::index(255, 255)] = 1;
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   ASSERT_TRUE(file->materialAlphaMap[0]);
   ASSERT_TRUE(file->materialAlphaMap[1]);
   EXPECT_EQ(file->materialAlphaMap[2], nullptr) << "no square uses material 2";
   // The full alpha goes to the one vertex that has the square's index. The neighbour (6, 5) gets
   // nothing, and grass is 0 where rock is 255, so a vertex carries exactly one of them.
   EXPECT_EQ(file->materialAlphaMap[1][TerrainFile::indexOf(5, 5)], 255);
   EXPECT_EQ(file->materialAlphaMap[1][TerrainFile::indexOf(255, 255)], 255);
   EXPECT_EQ(file->materialAlphaMap[1][TerrainFile::indexOf(6, 5)], 0);
   EXPECT_EQ(file->materialAlphaMap[0][TerrainFile::indexOf(5, 5)], 0);
   EXPECT_EQ(file->materialAlphaMap[0][TerrainFile::indexOf(6, 5)], 255);
}

TEST_F(TerrainFileTest, NamesArePackedIntoTheLeadingSlotsWithTheirMaps)
{
   Terrain t;
   // Gaps before, between and after the names: slots 1, 4 and 6 must become 0, 1 and 2 in the same
   // order.
   t.names[1] = "one";
   t.names[4] = "four";
   t.names[6] = "six";
   t.alpha[1].assign(terrainWriter::Count, 11);
   t.alpha[4].assign(terrainWriter::Count, 44);
   t.alpha[6].assign(terrainWriter::Count, 66);
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   const char *names[] = {"one", "four", "six"};
   const U8 alphas[] = {11, 44, 66};
   for (U32 i = 0; i < 3; i++)
   {
      EXPECT_STREQ(file->materialFileName[i], names[i]);
      ASSERT_TRUE(file->materialAlphaMap[i]);
      // A distinct value in each map shows that it moved together with its name; shifting only the
      // names would pair them wrongly.
      EXPECT_EQ(file->materialAlphaMap[i][777], alphas[i]);
   }
   for (U32 i = 3; i < 8; i++)
   {
      // The slots that were emptied by the packing, 4 and 6, must be null too, or a map would be
      // held twice.
      EXPECT_EQ(file->materialFileName[i], nullptr);
      EXPECT_EQ(file->materialAlphaMap[i], nullptr);
   }
}

TEST_F(TerrainFileTest, SquareByteKeepsMaterialAndModifiedOnly)
{
   Terrain t;
   // All bits set, to see which ones survive: the low three are the material, here 7, and the top
   // one is the Modified flag.
   t.squares[42] = 0xFF;
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   EXPECT_EQ(file->baseMaterialMap[42], 7);
   EXPECT_EQ(file->materialMap[42].flags, TerrainMaterial::Modified);
   EXPECT_EQ(file->materialMap[42].index, 0);
   const std::vector<uint8_t> saved = savedBytes(*file, "game/terrains/modified.ter");
   // The squares begin after the version byte and 65536 heights of two bytes, 131072, so entry 42
   // is byte 131115.
   ASSERT_GT(saved.size(), 1u + 131072u + 42u);
   // 0x80 | 7 = 0x87: bits 3 to 6 were dropped on loading and are not written back.
   EXPECT_EQ(saved[1 + 131072 + 42], 0x87);
}

TEST_F(TerrainFileTest, SavingDropsAMaterialWithoutAlphaFromTheFileButNotFromMemory)
{
   Terrain t;
   t.names[0] = "grass";
   t.names[1] = "bare";
   t.names[2] = "rock";
   t.alpha[0].assign(terrainWriter::Count, 1);
   t.alpha[2].assign(terrainWriter::Count, 2);   // "bare" stays all zero
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   const std::vector<uint8_t> saved = savedBytes(*file, "game/terrains/dropped.ter");
   EXPECT_STREQ(file->materialFileName[1], "bare") << "memory keeps the name";

   // The file has to match one written with an empty name in slot 1. Names are not packed on
   // saving, so rock is still third in the file and moves to slot 1 only when that file is read.
   Terrain expected = t;
   expected.names[1].clear();
   EXPECT_EQ(saved, terrainWriter::write(expected));
   std::unique_ptr<TerrainFile> back = readBytes(saved);
   ASSERT_TRUE(back);
   EXPECT_STREQ(back->materialFileName[0], "grass");
   EXPECT_STREQ(back->materialFileName[1], "rock");
   // Value 2 is rock's alpha, so the map followed the name into the freed slot.
   EXPECT_EQ(back->materialAlphaMap[1][5], 2);
   EXPECT_EQ(back->materialFileName[2], nullptr);
}

TEST_F(TerrainFileTest, ShortFilesAndScriptsPastTheEndFailTheLoad)
{
   const std::vector<uint8_t> whole = terrainWriter::write(sample(3));
   // Offset of the first name: one version byte, then three bytes a square, two for the height and
   // one for the material, which makes 196609.
   const long names = 1 + 3 * terrainWriter::Count;
   struct Case
   {
      // Each cut lands in another section. One byte short of the names still counts as heights. A
      // single map's length plus 20 cannot hold both alpha maps. Thirty bytes off the end is more
      // than the last script with its length, so the first script is cut; one byte off cuts only
      // the last.
      long keep;
      const char *error;
   } cases[] = {
      {0, "empty"},
      {1, "heights"},
      {1000, "heights"},
      {names - 1, "heights"},
      {names + 3, "material names"},
      {names + 20 + terrainWriter::Count, "alpha map"},
      {long(whole.size()) - 30, "scripts"},
      {long(whole.size()) - 1, "scripts"},
   };
   for (const Case &c : cases)
   {
      // The sample is written anew for each cut, and truncateAt shortens the bytes on their way
      // out, so everything before the cut is valid.
      Terrain t = sample(3);
      t.truncateAt = c.keep;
      PrintCapture capture;
      EXPECT_FALSE(readBytes(terrainWriter::write(t))) << c.keep;
      EXPECT_TRUE(capture.hasError(c.error)) << c.keep;
   }
   // A length far past the end allocates no more than what arrives.
   Terrain huge = sample(3);
   huge.overrideScriptLength = true;
   // Close to 4 GB is announced while only a short text follows.
   huge.scriptLength = 0xFFFFFFF0u;
   PrintCapture capture;
   EXPECT_FALSE(readBytes(terrainWriter::write(huge)));
   EXPECT_TRUE(capture.hasError("scripts"));
}

TEST_F(TerrainFileTest, FlatTerrainHasNoErrorAndUpperLevelsTakeTheOtherDiagonal)
{
   Terrain t;
   t.heights.assign(terrainWriter::Count, 640);
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   // A plane is met exactly by any pair of triangles, so no record at any level may report an
   // error, whichever diagonal it took.
   for (U32 i = 0; i < TerrainFile::GridRecordCount; i++)
      ASSERT_EQ(file->gridSquares[i].heightDeviance, 0) << i;
   for (const GridChunk &chunk : file->gridChunks)
      ASSERT_EQ(chunk.heightDeviance[0] | chunk.heightDeviance[1] | chunk.heightDeviance[2], 0);
   // With both diagonals equally good the tie leaves Split clear. It is checked from level 4 up,
   // where the diagonal is chosen by error and not by a fixed pattern.
   for (U32 level = 4; level < TerrainFile::GridLevels; level++)
      EXPECT_EQ(file->findSquare(level, 0, 0)->flags & GridSquare::Split, 0) << level;
   // Level 0 alternates: split where x + y is even.
   EXPECT_TRUE(file->findSquare(0, 0, 0)->flags & GridSquare::Split);
   EXPECT_FALSE(file->findSquare(0, 1, 0)->flags & GridSquare::Split);
   EXPECT_TRUE(file->findSquare(0, 3, 7)->flags & GridSquare::Split);
   // Level 8 is a single block of 256 by 256 squares, so its bounds are those of the whole
   // terrain.
   EXPECT_EQ(file->findSquare(8, 0, 0)->minHeight, 640);
   EXPECT_EQ(file->findSquare(8, 0, 0)->maxHeight, 640);
}

TEST_F(TerrainFileTest, LastSquareReadsTheWrappedCorners)
{
   Terrain t;
   t.heights.assign(terrainWriter::Count, 100);
   // Square (255, 255) has its other corners in column 0 and row 0. Its lowest and highest
   // corners, 10 and 900, both lie there, so the bounds come out right only if both coordinates
   // wrap.
   t.heights[Terrain::index(0, 255)] = 10;
   t.heights[Terrain::index(255, 0)] = 20;
   t.heights[Terrain::index(0, 0)] = 900;
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   const GridSquare *last = file->findSquare(0, 255, 255);
   EXPECT_EQ(last->minHeight, 10);
   EXPECT_EQ(last->maxHeight, 900);
}

TEST_F(TerrainFileTest, ChunkErrorsGrowFromLatticeToCentresToEdges)
{
   struct Case
   {
      int x, y;
      // The three errors are cumulative, so none is below the one before it. In the last case the
      // raised vertex is a lattice point: halfway to its neighbour at 0 the line runs at (64 + 0)
      // / 2 = 32 over flat ground, and only the third error adds the vertex itself, 64 off the
      // long edge.
      U16 errors[3];
   } cases[] = {
      {1, 0, {64, 64, 64}},   // halfway along a lattice line
      {1, 1, {0, 64, 64}},    // a quarter's centre
      {2, 0, {32, 32, 64}},   // an outer edge's midpoint, a lattice end
   };
   for (const Case &c : cases)
   {
      Terrain t;
      // Chunks are 4 squares wide, so chunk (1, 2) begins at vertex (4, 8) and the case's x and y
      // are offsets inside it.
      t.heights[Terrain::index(4 + c.x, 8 + c.y)] = 64;
      std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
      ASSERT_TRUE(file);
      const GridChunk &chunk = file->chunkAt(1, 2);
      for (int i = 0; i < 3; i++)
         EXPECT_EQ(chunk.heightDeviance[i], c.errors[i]) << c.x << " " << c.y << " " << i;
   }
}

TEST_F(TerrainFileTest, BlockErrorTakesTheChosenSplitAndRaisesEveryParent)
{
   // A bump in the middle of a level-4 block: both diagonals miss it by
   // its height, and the tie takes the other diagonal.
   Terrain t;
   // Vertex (8, 8) is the centre of the block from 0 to 16. Its four corners are at 0, so either
   // diagonal passes the centre at 0 and is 320 off.
   t.heights[Terrain::index(8, 8)] = 320;
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   const GridSquare *block = file->findSquare(4, 0, 0);
   EXPECT_FALSE(block->flags & GridSquare::Split);
   EXPECT_EQ(block->heightDeviance, 320);
   // The next block starts at x = 16, out of reach of the bump, and stays without error.
   EXPECT_EQ(file->findSquare(4, 16, 0)->heightDeviance, 0);

   // Level-0 errors are 0, so a level-1 block holds its own error, which
   // its parent takes when it is larger.
   std::unique_ptr<TerrainFile> varied = readBytes(terrainWriter::write(sample(3)));
   ASSERT_TRUE(varied);
   // Steps of 2 visit each level-1 block once; the level-2 lookup finds the block that contains
   // it.
   for (S32 y = 0; y < 256; y += 2)
      for (S32 x = 0; x < 256; x += 2)
      {
         // A single square is drawn with its own four corners, so there is nothing to deviate
         // from.
         ASSERT_EQ(varied->findSquare(0, x, y)->heightDeviance, 0);
         // An error must not shrink on the way up: a walk from the top that stops at a small error
         // would otherwise miss a larger one below.
         ASSERT_GE(varied->findSquare(2, x, y)->heightDeviance, varied->findSquare(1, x, y)->heightDeviance)
            << x << " " << y;
      }
}

TEST_F(TerrainFileTest, MaterialBitsMarkSquaresTouchedByAlphaAndTheirLevelOneBlocks)
{
   Terrain t;
   t.names[0] = "grass";
   t.names[1] = "rock";
   t.alpha[0].assign(terrainWriter::Count, 0);
   // The smallest alpha there is, at one vertex: any value above 0 has to mark the squares around
   // it.
   t.alphaAt(1, 10, 10) = 1;
   std::unique_ptr<TerrainFile> file = readBytes(terrainWriter::write(t));
   ASSERT_TRUE(file);
   const U16 rock = 0x8 << 1;
   for (int y = 8; y < 12; y++)
      for (int x = 8; x < 12; x++)
      {
         // Vertex (10, 10) is a corner of squares 9 and 10 in each direction, four in all, and no
         // other square may carry the bit.
         const bool touches = (x == 9 || x == 10) && (y == 9 || y == 10);
         EXPECT_EQ((file->findSquare(0, x, y)->flags & rock) != 0, touches) << x << " " << y;
      }
   // The level-1 block at (8, 8) holds squares 8 and 9, and one marked square out of the four, (9,
   // 9), is enough.
   EXPECT_TRUE(file->findSquare(1, 8, 8)->flags & rock);
   // The flag map has one entry for each level-1 block, 128 to a row: 4 * 128 + 4 = 516. It
   // repeats the block's flags and must be kept in step with them.
   EXPECT_EQ(file->flagMap[(8 / 2) * 128 + 8 / 2], file->findSquare(1, 8, 8)->flags);
   EXPECT_FALSE(file->findSquare(1, 20, 20)->flags & rock);
   EXPECT_FALSE(file->findSquare(0, 10, 10)->flags & 0x8) << "grass has no alpha anywhere";
}
