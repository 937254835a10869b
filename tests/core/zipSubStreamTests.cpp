/*
 * Reads and writes zip entry data through the entry streams and checks the bytes, the stream
 * status and the printed errors. readEntry follows the full path: the directory entry gives the
 * offset of a local header, the data after it is read through ZipStoredRStream or inflated by
 * ZipSubRStream, and size and CRC are taken from the directory entry. Other tests attach the
 * streams straight to raw deflate data. A stream is attached before it is used and detached before
 * the one below it goes away.
 */
#include "core/fileStream.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "core/zipAggregate.h"
#include "core/zipHeaders.h"
#include "core/zipSubStream.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"
#include "testing/zipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   class ZipSubStreamTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         if (!StringTable)
            StringTable::createGlobal();
      }

      const ZipEntry *entryNamed(const ZipAggregate &zip, const char *path, const char *name)
      {
         for (const ZipEntry &entry : zip.entries())
            if (entry.path == StringTable->insert(path) && entry.name == StringTable->insert(name))
               return &entry;
         // Callers assert that the result is not null before they use it.
         return nullptr;
      }

      // Reads a whole entry the way the resource manager opens it.
      bool readEntry(Stream &archive, const ZipEntry &entry, std::string &data, U32 pieceSize = 1000)
      {
         // The directory gives the offset of the local header, not of the data. Reading the header
         // leaves the archive at the first data byte, where both kinds of stream begin.
         ZipLocalFileHeader header;
         if (!archive.setPosition(entry.localHeaderOffset) || !header.read(archive))
            return false;

         FilterStream *stream;
         if (entry.compression == ZipEntry::Stored)
         {
            ZipStoredRStream *window = new ZipStoredRStream;
            window->attach(&archive);
            // Stored data has the same size packed and unpacked, so the uncompressed size also
            // bounds the window. EXPECT is used because ASSERT needs a function that returns void.
            EXPECT_TRUE(window->setWindow(archive.getPosition(), entry.uncompressedSize));
            window->setEntryCheck(entry.crc32, entry.name);
            stream = window;
         }
         else
         {
            ZipSubRStream *inflater = new ZipSubRStream;
            EXPECT_TRUE(inflater->attach(&archive));
            inflater->setUncompressedSize(entry.uncompressedSize);
            inflater->setEntryCheck(entry.crc32, entry.name);
            stream = inflater;
         }

         data.clear();
         bool ok = true;
         std::string piece(pieceSize, '\0');
         // An empty entry skips the loop, so its result rests on the stream's status alone.
         while (data.size() < entry.uncompressedSize)
         {
            // A read that gets fewer bytes than it asked for still returns true, so the real count
            // is the distance the position moved. With 200000 bytes in pieces of 777, the last
            // read brings only 311.
            const U32 before = stream->getPosition();
            if (!stream->readBytes(pieceSize, &piece[0]))
            {
               ok = false;
               break;
            }
            const U32 got = stream->getPosition() - before;
            // Without this, a stream that reports success but brings nothing would keep the loop
            // going for ever.
            if (got == 0)
               break;
            data.append(piece, 0, got);
         }
         // The status has to be taken before the stream is detached and deleted.
         ok = ok && stream->getStatus() == Stream::Ok;
         // Only the entry stream is given up here. The archive belongs to the caller, who reads
         // further entries from it.
         stream->detach();
         delete stream;
         return ok;
      }

      // Makes the same text for the same seed, so a failure can be repeated. With only ten
      // different characters the text compresses, yet it is irregular enough to give the inflater
      // real work.
      static std::string pattern(size_t size, unsigned seed)
      {
         std::string text(size, '\0');
         unsigned value = seed;
         for (size_t i = 0; i < size; i++)
         {
            value = value * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short cycles, so the choice is made
            // from the higher ones.
            text[i] = char("abcdefgh \n"[(value >> 16) % 10]);
         }
         return text;
      }

      PrintCapture mConsole;
   };
}

TEST_F(ZipSubStreamTest, InfoZipArchivesListAndReadAtEveryLevel)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p ui/sub"), 0);
   const std::string big = pattern(200000, 1);
   TempDirectory::writeFile("ui/x.png", big);
   TempDirectory::writeFile("ui/sub/small.txt", "tiny");
   TempDirectory::writeFile("ui/empty.txt", "");

   const char *levels[] = {"-0", "-1", "-6", "-9"};
   for (const char *level : levels)
   {
      // zip adds to an archive that already exists, so the one from the previous level is removed
      // first.
      const std::string command = std::string("rm -f art.zip && zip -q -r ") + level + " art.zip ui";
      ASSERT_EQ(std::system(command.c_str()), 0);

      ZipAggregate zip;
      ASSERT_TRUE(zip.open("art.zip")) << level;
      // The directory entries "ui/" and "ui/sub/" are left out.
      EXPECT_EQ(zip.entries().size(), 3u) << level;
      const ZipEntry *x = entryNamed(zip, "art/ui", "x.png");
      ASSERT_NE(x, nullptr);
      EXPECT_EQ(x->uncompressedSize, big.size());
      EXPECT_EQ(x->compression, strcmp(level, "-0") == 0 ? U32(ZipEntry::Stored) : U32(ZipEntry::Deflate));
      ASSERT_NE(entryNamed(zip, "art/ui/sub", "small.txt"), nullptr);
      ASSERT_NE(entryNamed(zip, "art/ui", "empty.txt"), nullptr);

      FileStream archive;
      ASSERT_TRUE(archive.open("art.zip", File::Read));
      std::string data;
      // A piece size that does not divide the entry's size makes the last read a short one.
      EXPECT_TRUE(readEntry(archive, *x, data, 777)) << level;
      EXPECT_TRUE(data == big) << level;
      EXPECT_TRUE(readEntry(archive, *entryNamed(zip, "art/ui/sub", "small.txt"), data));
      EXPECT_EQ(data, "tiny");
   }
   // Damaged entries print an error, so a count of 0 also says that the checks passed at every
   // level.
   EXPECT_EQ(mConsole.errorCount(), 0u);
}

TEST_F(ZipSubStreamTest, ShortDeflatedEntryReadsWhatExistsThenEndOfStream)
{
   // Raw deflate data has no header or checksum of its own, just as it lies inside a zip entry.
   const std::string compressed = TestZipWriter::rawDeflate("0123456789");
   std::string bytes = compressed;
   MemStream source(U32(bytes.size()), &bytes[0], true, false);
   ZipSubRStream stream;
   ASSERT_TRUE(stream.attach(&source));
   stream.setUncompressedSize(10);

   char buffer[16] = {};
   // Asking for 16 bytes when 10 exist succeeds with status Ok and position 10. Only the next read
   // reports EndOfStream, and it too returns true, so a caller has to look at the position or the
   // status.
   EXPECT_TRUE(stream.readBytes(16, buffer));
   EXPECT_EQ(std::string(buffer, 10), "0123456789");
   EXPECT_EQ(stream.getPosition(), 10u);
   EXPECT_EQ(stream.getStatus(), Stream::Ok);
   EXPECT_TRUE(stream.readBytes(16, buffer));
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);
   EXPECT_EQ(stream.getPosition(), 10u);
   EXPECT_TRUE(stream.supports(Stream::StreamRead));
   EXPECT_FALSE(stream.supports(Stream::StreamWrite));
   EXPECT_FALSE(stream.writeBytes(1, buffer));
   stream.detach();
}

TEST_F(ZipSubStreamTest, SeekingInDeflatedEntryRestartsAndSkips)
{
   const std::string text = pattern(50000, 7);
   std::string bytes = TestZipWriter::rawDeflate(text);
   MemStream source(U32(bytes.size()), &bytes[0], true, false);
   ZipSubRStream stream;
   ASSERT_TRUE(stream.attach(&source));
   stream.setUncompressedSize(U32(text.size()));

   char buffer[64];
   ASSERT_TRUE(stream.readBytes(64, buffer));
   ASSERT_TRUE(stream.readBytes(64, buffer));
   // Deflate data can only be unpacked from its beginning, so going back from 128 to 0 means
   // starting the inflater again.
   ASSERT_TRUE(stream.setPosition(0));
   ASSERT_TRUE(stream.readBytes(64, buffer));
   EXPECT_EQ(std::string(buffer, 64), text.substr(0, 64));

   // Going forward from 64 means inflating the bytes in between and throwing them away.
   ASSERT_TRUE(stream.setPosition(30000));
   ASSERT_TRUE(stream.readBytes(64, buffer));
   EXPECT_EQ(std::string(buffer, 64), text.substr(30000, 64));
   // This lies behind the current position of 30064, so the stream restarts and then skips 10001
   // bytes.
   ASSERT_TRUE(stream.setPosition(10001));
   ASSERT_TRUE(stream.readBytes(64, buffer));
   EXPECT_EQ(std::string(buffer, 64), text.substr(10001, 64));
   // A position past the declared uncompressed size is refused.
   EXPECT_FALSE(stream.setPosition(U32(text.size()) + 1));
   stream.detach();
}

TEST_F(ZipSubStreamTest, WrittenDeflateDataInflatesBack)
{
   const std::string text = pattern(5 * 1024 * 1024, 3);
   // Ten different characters need fewer than four bits each, so the packed text stays well below
   // this size.
   std::string output(6 * 1024 * 1024, '\0');
   MemStream destination(U32(output.size()), &output[0], false, true);
   ZipSubWStream writer;
   ASSERT_TRUE(writer.attach(&destination));
   EXPECT_FALSE(writer.supports(Stream::StreamRead));
   EXPECT_TRUE(writer.supports(Stream::StreamWrite));
   char dummy;
   EXPECT_FALSE(writer.readBytes(1, &dummy));
   EXPECT_EQ(writer.getStatus(), Stream::IllegalCall);
   // The text goes in as 17 pieces of 300000 bytes and a last one of 142880, so the writer has to
   // carry its state from call to call.
   for (size_t at = 0; at < text.size(); at += 300000)
      ASSERT_TRUE(writer.writeBytes(U32(std::min<size_t>(300000, text.size() - at)), text.data() + at));
   // Detaching finishes the deflate data, so the destination's position is the compressed size
   // only after this call.
   writer.detach();
   const U32 compressedSize = destination.getPosition();
   ASSERT_GT(compressedSize, 0u);

   // The reader is given only the bytes that were written, not the rest of the output buffer.
   MemStream source(compressedSize, &output[0], true, false);
   ZipSubRStream reader;
   ASSERT_TRUE(reader.attach(&source));
   reader.setUncompressedSize(U32(text.size()));
   std::string back(text.size(), '\0');
   ASSERT_TRUE(reader.readBytes(U32(back.size()), &back[0]));
   EXPECT_EQ(reader.getPosition(), text.size());
   EXPECT_TRUE(back == text);
   reader.detach();
}

TEST_F(ZipSubStreamTest, CorruptedEntriesAreReportedNotReturnedAsGood)
{
   const std::string text = pattern(20000, 5);
   // Method 0 is stored and 8 is deflated, so both kinds of entry stream are put through the
   // check.
   for (uint16_t method : {uint16_t(0), uint16_t(8)})
   {
      TestZipWriter writer;
      writer.add("bad.txt", text, method);
      writer.entries.back().corruptCrc = true;
      // A sound entry behind the bad one shows that the archive stream can still be used after a
      // failed read.
      writer.add("good.txt", text, method);
      std::string archive = writer.build();
      MemStream stream(U32(archive.size()), &archive[0], true, false);
      ZipAggregate zip;
      ASSERT_TRUE(zip.readDirectory(stream));
      ASSERT_EQ(zip.entries().size(), 2u);

      // Messages from the first method would otherwise satisfy the check for the second.
      mConsole.clear();
      std::string data;
      EXPECT_FALSE(readEntry(stream, zip.entries()[0], data)) << method;
      EXPECT_TRUE(mConsole.hasError("Zip entry 'bad.txt' is damaged")) << method;
      EXPECT_TRUE(readEntry(stream, zip.entries()[1], data)) << method;
      EXPECT_TRUE(data == text);
   }
}

TEST_F(ZipSubStreamTest, FlippedDataByteFailsTheCheck)
{
   const std::string text = pattern(5000, 9);
   TestZipWriter writer;
   writer.add("a.txt", text, 0);
   std::string archive = writer.build();
   // The entry is stored, so this flips one bit of one character and leaves every size as it was;
   // nothing but the CRC can tell.
   archive[writer.dataOffsets[0] + 100] ^= 0x20;
   MemStream stream(U32(archive.size()), &archive[0], true, false);
   ZipAggregate zip;
   ASSERT_TRUE(zip.readDirectory(stream));
   std::string data;
   EXPECT_FALSE(readEntry(stream, zip.entries()[0], data));
   EXPECT_TRUE(mConsole.hasError("CRC-32"));
}

TEST_F(ZipSubStreamTest, DamagedDeflateDataEndsTheReadWithAnError)
{
   const std::string text = pattern(100000, 11);
   const std::string compressed = TestZipWriter::rawDeflate(text);

   struct Case
   {
      const char *what;
      std::string bytes;
   };
   // The first ten bytes stay intact, so the damage begins inside the data and not at its start.
   std::string garbage = compressed;
   for (size_t i = 10; i < garbage.size(); i += 3)
      garbage[i] = char(garbage[i] ^ 0x5A);
   // In the last case the low three bits of 0x07 mark a final block of type 3, which deflate
   // reserves. Its length is passed explicitly because the literal contains zero bytes.
   const Case cases[] = {
      {"garbage", garbage},
      {"cut short", compressed.substr(0, compressed.size() / 2)},
      {"nothing", std::string()},
      {"invalid block type", std::string("\x07\x00\x00\x00", 4)},
   };
   for (const Case &test : cases)
   {
      std::string bytes = test.bytes;
      MemStream source(U32(bytes.size()), bytes.empty() ? nullptr : &bytes[0], true, false);
      ZipSubRStream stream;
      ASSERT_TRUE(stream.attach(&source));
      stream.setUncompressedSize(U32(text.size()));
      stream.setEntryCheck(0, "broken.bin");
      mConsole.clear();
      std::string back(text.size(), '\0');
      bool allReads = true;
      // Sound data would be used up after 25 reads of 4096 bytes. The limit of 200 only keeps the
      // test from hanging if no error ever comes.
      for (int i = 0; i < 200 && allReads; i++)
         allReads = stream.readBytes(4096, &back[0]) && stream.getStatus() == Stream::Ok;
      EXPECT_FALSE(allReads) << test.what;
      EXPECT_EQ(stream.getStatus(), Stream::IOError) << test.what;
      EXPECT_TRUE(mConsole.hasError("Zip entry 'broken.bin' is damaged")) << test.what;
      // Later reads fail too.
      EXPECT_FALSE(stream.readBytes(16, &back[0])) << test.what;
      stream.detach();
   }
}

TEST_F(ZipSubStreamTest, StreamedInfoZipArchiveWithDataDescriptorsReads)
{
   // Written to a pipe, Info-ZIP leaves sizes and CRC out of the local
   // headers; the central directory holds them.
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p ui"), 0);
   const std::string text = pattern(30000, 13);
   TempDirectory::writeFile("ui/a.txt", text);
   // The dash makes zip write to its standard output, which it treats as a stream it cannot go
   // back in to fill in the headers.
   ASSERT_EQ(std::system("zip -q -r - ui > piped.zip"), 0);

   ZipAggregate zip;
   ASSERT_TRUE(zip.open("piped.zip"));
   ASSERT_EQ(zip.entries().size(), 1u);
   FileStream archive;
   ASSERT_TRUE(archive.open("piped.zip", File::Read));
   std::string data;
   // readEntry takes the size and CRC from the directory entry, so the gaps in the local header do
   // not matter as long as the header itself is accepted.
   EXPECT_TRUE(readEntry(archive, zip.entries()[0], data));
   EXPECT_TRUE(data == text);
   EXPECT_EQ(mConsole.errorCount(), 0u);
}
