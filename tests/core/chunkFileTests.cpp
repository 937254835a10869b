/*
 * Checks that chunk trees are saved to bytes and loaded back correctly, both through the console
 * commands and from memory. The helpers assemble the expected bytes independently of the code
 * under test: a file header, then one record per chunk, with a parent ahead of its children. Tests
 * either save a tree and compare the file with those bytes, or feed hand-built bytes to the loader
 * and inspect the objects and console messages. The fixture sets up the resource manager and the
 * chunk mappings before each test, so both must succeed before a load is tried.
 */
#include "core/chunkFile.h"

#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "core/simChunk.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <cstdlib>
#include <string>

namespace
{
   // Builds record bytes as a foreign writer would.
   std::string record(U32 version, const std::string &fourCC, const std::string &data, U32 children)
   {
      // The header is bit-packed, so its size is known only after writing. The order of the fields
      // is the file format: version, data length, fourCC, child count and checksum of the data.
      // Changing any step here changes what the byte comparisons expect.
      U8 buffer[64] = {};
      BitStream header(buffer, sizeof(buffer));
      header.writeVarUInt(version);
      header.writeVarUInt(U32(data.size()));
      header.writeText(fourCC.c_str(), 4);
      header.writeVarUInt(children);
      const U32 crc = crc32OfBuffer(data.data(), U32(data.size()));
      header.writeBytes(4, &crc);
      // Rounds the bit count up to whole bytes, because the data that follows starts on a byte
      // boundary: 33 bits give (33 + 7) / 8 = 5 bytes.
      const U32 length = U32(header.getBitPosition() + 7) / 8;
      // The header length is stored in a single byte in front of the header; the 64-byte buffer
      // keeps it well within that range.
      return std::string(1, char(length)) + std::string(reinterpret_cast<char *>(buffer), length) + data;
   }

   std::string u32(U32 value)
   {
      // Copies the value as it lies in memory, so the result has the byte order of the machine
      // running the test.
      return std::string(reinterpret_cast<const char *>(&value), 4);
   }

   std::string textData(const std::string &text)
   {
      // The length appears twice and the text has no terminator: "top" becomes 4 + 4 + 3 = 11
      // bytes.
      return u32(U32(text.size())) + u32(U32(text.size())) + text;
   }

   std::string fileHeader(U32 version = 2)
   {
      // Eight bytes in all. Version 2 is the one the loader accepts; the header fault test passes
      // 1 and 3 to get a refusal on either side.
      return "CCHK" + u32(version);
   }

   // The members are constructed before SetUp runs and destroyed after TearDown, so the temporary
   // directory and the console capture span the whole life of the managers.
   class ChunkFileTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         // The base fixture comes first and is torn down last, as the resource manager is created
         // on top of it.
         SimTest::SetUp();
         ResourceManager::createGlobal();
         SimChunk::initChunkMappings();
         ASSERT_EQ(std::system("mkdir -p game"), 0);
      }

      void TearDown() override
      {
         ResourceManager::destroyGlobal();
         SimTest::TearDown();
      }

      static TextChunk *text(const char *value, SimGroup *parent = nullptr)
      {
         // A chunk made without a parent is left to the test, which deletes it at the end. One
         // given a parent joins it after any earlier children, which fixes the order of the
         // records.
         TextChunk *chunk = registered<TextChunk>();
         chunk->setText(value);
         if (parent)
            parent->addObject(chunk);
         return chunk;
      }

      // Loads bytes as the resource manager would hand them over.
      static ChunkFile *loadBytes(const std::string &bytes)
      {
         // The stream needs writable memory, hence the copy. Copy and stream both end with this
         // function, so the returned file must not depend on them. The caller deletes the result,
         // which is null when the load fails.
         std::string copy = bytes;
         MemStream stream(U32(copy.size()), copy.data(), true, false);
         return static_cast<ChunkFile *>(ChunkFile::createFromStream(stream));
      }

      TempDirectory mDirectory;
      PrintCapture mConsole;
   };
}

TEST_F(ChunkFileTest, RootWithTwoChildrenRoundTripsInOrder)
{
   TextChunk *root = text("root");
   text("first", root);
   text("second", root);
   ASSERT_EQ(call({"saveChunkFile", idText(root).c_str(), "game/tree.chunk"}), "1");

   // The root's record carries the child count 2, and its children follow directly in group order.
   // Each leaf has a count of 0, which is how the loader knows where a subtree ends.
   const std::string expected = fileHeader() + record(2, "TEXT", textData("root"), 2) +
                                record(2, "TEXT", textData("first"), 0) + record(2, "TEXT", textData("second"), 0);
   EXPECT_EQ(TempDirectory::readFile("game/tree.chunk"), expected);

   const std::string id = call({"loadChunkFile", "game/tree.chunk"});
   TextChunk *loaded = dynamic_cast<TextChunk *>(Sim::findObject(id.c_str()));
   ASSERT_NE(loaded, nullptr);
   // The load must build new objects instead of finding the tree that was just saved, which is
   // still registered at this point.
   EXPECT_NE(loaded, root);
   EXPECT_EQ(loaded->getGroup(), Sim::gChunkFileGroup);
   EXPECT_STREQ(loaded->getText(), "root");
   ASSERT_EQ(loaded->size(), 2u);
   EXPECT_STREQ(static_cast<TextChunk *>(loaded->at(0))->getText(), "first");
   EXPECT_STREQ(static_cast<TextChunk *>(loaded->at(1))->getText(), "second");
   // Still cached: the same tree again.
   EXPECT_EQ(call({"loadChunkFile", "game/tree.chunk"}), id);
   root->deleteObject();
}

TEST_F(ChunkFileTest, UnknownRecordsKeepTheirBytesAndSaveBackUnchanged)
{
   // A record of a class nobody registered, one of a version too new for
   // TextChunk, and a normal record after them.
   const std::string bytes = fileHeader() + record(2, "TEXT", textData("top"), 3) +
                             record(7, "ABCD", std::string("\x01\x02\0\xff", 4), 0) +
                             record(3, "TEXT", "future bytes", 0) + record(2, "TEXT", textData("after"), 0);
   // The explicit length of 4 in the first foreign record matters, since its data contains a zero
   // byte that would otherwise end the string early.
   TempDirectory::writeFile("game/foreign.chunk", bytes);
   SimChunk *root = dynamic_cast<SimChunk *>(Sim::findObject(call({"loadChunkFile", "game/foreign.chunk"}).c_str()));
   ASSERT_NE(root, nullptr);
   EXPECT_TRUE(mConsole.has("SimChunk::createChunkFromFourCC - encountered unknown fourCC 'ABCD'"));
   EXPECT_TRUE(mConsole.has("ChunkFile::loadInner - found a 'TEXT' chunk with version 3; highest supported version "
                            "is 2. Treating as unknown chunk..."));
   ASSERT_EQ(root->size(), 3u);
   UnknownChunk *unknown = dynamic_cast<UnknownChunk *>(root->at(0));
   ASSERT_NE(unknown, nullptr);
   // The first letter sits in the lowest byte: 'A' is 0x41 and 'D' is 0x44, so "ABCD" reads as
   // 0x44434241.
   EXPECT_EQ(unknown->getStoredFourCC(), 0x44434241u);
   EXPECT_EQ(unknown->getStoredVersion(), 7u);
   EXPECT_EQ(unknown->getDataLength(), 4u);
   // The object's own fourCC differs from the stored one. Saving has to use the stored code and
   // version, or the comparison at the end of the test would fail.
   EXPECT_EQ(unknown->fourCC(), SimChunk::fourCCFromText("SCHK"));
   EXPECT_NE(dynamic_cast<UnknownChunk *>(root->at(1)), nullptr);
   EXPECT_STREQ(static_cast<TextChunk *>(root->at(2))->getText(), "after");

   ASSERT_EQ(call({"saveChunkFile", idText(root).c_str(), "game/again.chunk"}), "1");
   EXPECT_EQ(TempDirectory::readFile("game/again.chunk"), bytes);
}

TEST_F(ChunkFileTest, HeaderFaultsLoadNothing)
{
   // Covers a version below and one above the supported one, a reversed signature, and a file too
   // short to hold the signature.
   struct Case
   {
      std::string bytes;
      const char *message;
   } cases[] = {
      {fileHeader(1) + record(2, "TEXT", textData("x"), 0),
       "ChunkFile::load - encountered file header version from the past!"},
      {fileHeader(3) + record(2, "TEXT", textData("x"), 0),
       "ChunkFile::load - encountered file header version from the future!"},
      {"KHCC" + u32(2) + record(2, "TEXT", textData("x"), 0), "ChunkFile::load - unexpected header value!"},
      {"CCH", "ChunkFile::load - unexpected header value!"},
   };
   for (const Case &c : cases)
   {
      mConsole.clear();
      // The group size is compared around the load to show that a refused file leaves no object
      // behind.
      const U32 before = Sim::gChunkFileGroup->size();
      EXPECT_EQ(loadBytes(c.bytes), nullptr);
      EXPECT_TRUE(mConsole.hasError(c.message)) << c.message;
      EXPECT_EQ(Sim::gChunkFileGroup->size(), before);
   }
   // The same fault through the console command adds a second message naming the file, and the
   // result is "0" instead of an object id.
   TempDirectory::writeFile("game/old.chunk", cases[0].bytes);
   EXPECT_EQ(call({"loadChunkFile", "game/old.chunk"}), "0");
   EXPECT_TRUE(mConsole.hasError("loadChunkFile - failed to open 'game/old.chunk'"));
}

TEST_F(ChunkFileTest, DamagedRecordEndsTheLoadAndKeepsWhatCameBefore)
{
   // The root announces three children but only one intact record follows, so each damaged piece
   // is read as the second child.
   const std::string good = fileHeader() + record(2, "TEXT", textData("top"), 3) +
                            record(2, "TEXT", textData("one"), 0);
   // A data length far past the end, a child count no file could hold, a
   // header length past the end, and a file cut inside a record.
   const std::string damaged[] = {
      good + record(2, "TEXT", std::string(100000, 'x'), 0).substr(0, 20),
      good + record(2, "TEXT", textData("two"), 200000),
      good + std::string("\xf0", 1),
      good + record(2, "TEXT", textData("two"), 0).substr(0, 6),
   };
   // The load still yields a file in each case. The damaged child is dropped as a whole, leaving
   // the root with one child even though its record promised three.
   for (const std::string &bytes : damaged)
   {
      mConsole.clear();
      ChunkFile *file = loadBytes(bytes);
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(mConsole.hasError("ChunkFile::load - damaged record; the load ends there."));
      TextChunk *root = static_cast<TextChunk *>(file->getRoot());
      ASSERT_NE(root, nullptr);
      EXPECT_STREQ(root->getText(), "top");
      ASSERT_EQ(root->size(), 1u);
      EXPECT_STREQ(static_cast<TextChunk *>(root->at(0))->getText(), "one");
      // The file is deleted only after its root has been examined.
      delete file;
   }
   // Damage in the root itself leaves nothing.
   EXPECT_EQ(loadBytes(fileHeader() + record(2, "TEXT", textData("top"), 0).substr(0, 5)), nullptr);
}

TEST_F(ChunkFileTest, NonChunkChildBecomesAnEmptyRecord)
{
   TextChunk *root = text("root");
   // A plain SimObject can sit in the group but is no chunk. Its place is filled by an empty
   // record, so the root's child count of 2 still agrees with the records that follow and "later"
   // is not misread.
   SimObject *stranger = registered<SimObject>();
   root->addObject(stranger);
   text("later", root);
   ASSERT_EQ(call({"saveChunkFile", idText(root).c_str(), "game/mixed.chunk"}), "1");
   EXPECT_TRUE(mConsole.hasError("ChunkFile::saveInner - got unexpected class 'SimObject' as child of object " +
                                 idText(root) + "!"));

   SimChunk *loaded = dynamic_cast<SimChunk *>(Sim::findObject(call({"loadChunkFile", "game/mixed.chunk"}).c_str()));
   ASSERT_NE(loaded, nullptr);
   ASSERT_EQ(loaded->size(), 2u);
   EXPECT_NE(dynamic_cast<UnknownChunk *>(loaded->at(0)), nullptr);
   EXPECT_STREQ(static_cast<TextChunk *>(loaded->at(1))->getText(), "later");
   root->deleteObject();
}

TEST_F(ChunkFileTest, EmptyTextWritesEightDataBytes)
{
   TextChunk *chunk = text("");
   // Two zero lengths of four bytes each and no text bytes: 4 + 4 + 0 = 8.
   InfiniteBitStream data;
   chunk->writeData(data);
   EXPECT_EQ(data.getPosition(), 8u);
   EXPECT_EQ(std::string(reinterpret_cast<char *>(data.getBuffer()), 8), std::string(8, '\0'));
   chunk->deleteObject();
}

TEST_F(ChunkFileTest, SaveFailuresReportFalse)
{
   EXPECT_EQ(call({"saveChunkFile", "noSuchChunk", "game/x.chunk"}), "0");
   EXPECT_TRUE(mConsole.hasError("writeChunkFile - Unable to locate root chunk 'noSuchChunk'"));
   TextChunk *chunk = text("x");
   // The path must be one the test process cannot open for writing, hence a system directory.
   EXPECT_EQ(call({"saveChunkFile", idText(chunk).c_str(), "/etc/x.chunk"}), "0");
   EXPECT_TRUE(mConsole.hasError("ChunkFile::save - cannot open '/etc/x.chunk' for write."));
   chunk->deleteObject();
}

TEST_F(ChunkFileTest, VersionOneTextIsOneStreamText)
{
   // The data is read through a bit stream, whose text form is the coded one.
   U8 buffer[16] = {};
   BitStream data(buffer, sizeof(buffer));
   data.writeText("old");
   // Only the bytes actually used by the coded text go into the record, not the whole buffer.
   const std::string bytes(reinterpret_cast<char *>(buffer), data.getPosition());
   // The record version is 1 while the file header stays at 2; the two are checked separately.
   ChunkFile *file = loadBytes(fileHeader() + record(1, "TEXT", bytes, 0));
   ASSERT_NE(file, nullptr);
   EXPECT_STREQ(static_cast<TextChunk *>(file->getRoot())->getText(), "old");
   delete file;
}
