/*
 * Checks the buffered file stream against real files in a temporary directory: reads at the end,
 * refused calls, transfers that cross blocks or skip the buffer, and line reading. Most tests
 * prepare or verify the file through TempDirectory, outside the stream, so a stream error cannot
 * hide itself. Written data is compared on disk only after the stream is closed or destroyed,
 * since it may still be in the buffer before that.
 */
#include "core/fileStream.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

namespace
{
   std::string pattern(U32 count)
   {
      // The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes, so
      // data taken from the wrong block does not match.
      std::string bytes;
      for (U32 i = 0; i < count; i++)
         bytes += char(i * 7 + i / 251);
      return bytes;
   }
}

TEST(FileStream, ReadAtTheEndDeliversWhatExistsThenEndOfStream)
{
   TempDirectory temp;
   TempDirectory::writeFile("hundred.bin", pattern(100));
   FileStream stream;
   ASSERT_TRUE(stream.open("hundred.bin", File::Read));
   EXPECT_TRUE(stream.setPosition(95));
   char buffer[10] = {};
   // Ten bytes are asked for and five remain. The short read succeeds with status Ok, and the
   // position shows how much came: 95 + 5 = 100.
   EXPECT_TRUE(stream.readBytes(10, buffer));
   EXPECT_EQ(std::string(buffer, 5), pattern(100).substr(95));
   EXPECT_EQ(stream.getStatus(), Stream::Ok);
   EXPECT_EQ(stream.getPosition(), 100u);

   // A read that starts at the end still returns true but sets EndOfStream; only the read after
   // that is refused.
   EXPECT_TRUE(stream.readBytes(10, buffer));
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);
   EXPECT_FALSE(stream.readBytes(10, buffer));

   // Seeking back makes the stream readable again.
   EXPECT_TRUE(stream.setPosition(0));
   EXPECT_TRUE(stream.readBytes(10, buffer));
   EXPECT_EQ(std::string(buffer, 10), pattern(10));
}

TEST(FileStream, LargeReadBypassesTheBuffer)
{
   TempDirectory temp;
   TempDirectory::writeFile("hundred.bin", pattern(100));
   FileStream stream;
   ASSERT_TRUE(stream.open("hundred.bin", File::Read));
   std::string buffer(100000, '\0');
   // Even a request far larger than the file counts as a success, and the end is reported by the
   // following read.
   EXPECT_TRUE(stream.readBytes(100000, &buffer[0]));
   EXPECT_EQ(buffer.substr(0, 100), pattern(100));
   EXPECT_EQ(stream.getStatus(), Stream::Ok);
   EXPECT_TRUE(stream.readBytes(1, &buffer[0]));
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);
}

TEST(FileStream, ReadOnlyStreamRefusesWrites)
{
   TempDirectory temp;
   TempDirectory::writeFile("r.bin", "abc");
   FileStream stream;
   ASSERT_TRUE(stream.open("r.bin", File::Read));
   // A combined mask passes when one of its capabilities is available, so write support has to be
   // asked for alone.
   EXPECT_TRUE(stream.supports(Stream::StreamRead | Stream::StreamWrite));
   EXPECT_FALSE(stream.supports(Stream::StreamWrite));
   EXPECT_FALSE(stream.writeBytes(1, "x"));
   EXPECT_EQ(stream.getStatus(), Stream::IllegalCall);
}

TEST(FileStream, MissingFileKeepsTheFileStatus)
{
   TempDirectory temp;
   FileStream stream;
   EXPECT_FALSE(stream.open("absent.bin", File::Read));
   // The failed open leaves IOError, not Closed, so a caller can tell the two apart.
   EXPECT_EQ(stream.getStatus(), Stream::IOError);
   EXPECT_FALSE(stream.supports(Stream::StreamRead));
   char c;
   EXPECT_FALSE(stream.readBytes(1, &c));
}

TEST(FileStream, ManySmallTransfersRoundTripAcrossBlocks)
{
   TempDirectory temp;
   const U32 count = 5000;
   {
      // The inner scope destroys the stream, which flushes it, before the file is read back.
      FileStream out;
      ASSERT_TRUE(out.open("numbers.bin", File::Write));
      for (U32 i = 0; i < count; i++)
         EXPECT_TRUE(out.write(U32(i * 2654435761u)));
      // The size already counts bytes that may still be in the buffer.
      EXPECT_EQ(out.getSize(), count * 4);
   }
   EXPECT_EQ(TempDirectory::readFile("numbers.bin").size(), count * 4);

   FileStream in;
   ASSERT_TRUE(in.open("numbers.bin", File::Read));
   for (U32 i = 0; i < count; i++)
   {
      U32 value = 0;
      ASSERT_TRUE(in.read(&value));
      // The multiplication wraps in 32 bits, giving values that differ in all their bytes, so a
      // shifted read is noticed.
      ASSERT_EQ(value, U32(i * 2654435761u)) << i;
   }
   U32 extra;
   in.read(&extra);
   EXPECT_EQ(in.getStatus(), Stream::EndOfStream);
}

TEST(FileStream, MixedTransfersMatchTheFile)
{
   TempDirectory temp;
   std::string expected = pattern(30000);
   TempDirectory::writeFile("mixed.bin", expected);
   {
      FileStream stream;
      ASSERT_TRUE(stream.open("mixed.bin", File::ReadWrite));
      // Overwrite inside the first block, across a block boundary, and a
      // large run that bypasses the buffer.
      struct Write
      {
         U32 at;
         U32 size;
         char fill;
      };
      // The second run covers 8180 to 8209 and so crosses 8192. The last one starts 10 bytes
      // before the old end and extends the file to 29990 + 20 = 30010.
      const Write writes[] = { { 10, 20, 'A' }, { 8180, 30, 'B' }, { 9000, 12000, 'C' }, { 29990, 20, 'D' } };
      for (const Write &w : writes)
      {
         ASSERT_TRUE(stream.setPosition(w.at));
         std::string bytes(w.size, w.fill);
         ASSERT_TRUE(stream.writeBytes(w.size, bytes.data()));
         // The same edits are made to a string, which then serves as the reference for the stream
         // and the file.
         expected.replace(w.at, w.size, bytes);
         if (expected.size() < w.at + w.size)
            expected.resize(w.at + w.size);
      }
      EXPECT_EQ(stream.getSize(), 30010u);

      // Reads see the written bytes before any flush.
      ASSERT_TRUE(stream.setPosition(8170));
      char buffer[50];
      // This range holds the whole second run with untouched bytes on both sides.
      ASSERT_TRUE(stream.readBytes(50, buffer));
      EXPECT_EQ(std::string(buffer, 50), expected.substr(8170, 50));
   }
   EXPECT_EQ(TempDirectory::readFile("mixed.bin"), expected);
}

TEST(FileStream, CloseFlushesAndReturnsToClosed)
{
   TempDirectory temp;
   FileStream stream;
   ASSERT_TRUE(stream.open("out.txt", File::Write));
   stream.writeLine("line");
   stream.close();
   EXPECT_EQ(stream.getStatus(), Stream::Closed);
   EXPECT_EQ(TempDirectory::readFile("out.txt"), "line\r\n");
   // Closing twice is allowed and leaves the status as it was.
   stream.close();
   EXPECT_EQ(stream.getStatus(), Stream::Closed);
}

TEST(FileStream, ReadLineSplitsLongLinesWithoutLosingCharacters)
{
   TempDirectory temp;
   TempDirectory::writeFile("lines.txt", "abcdefghij\r\nxy");
   FileStream stream;
   ASSERT_TRUE(stream.open("lines.txt", File::Read));
   char buffer[5];
   // A buffer of five takes four characters and the terminator. The remainder of a long line comes
   // with the next call, and the last line needs no line end.
   const char *expected[] = { "abcd", "efgh", "ij", "xy" };
   for (const char *line : expected)
   {
      stream.readLine(buffer, sizeof(buffer));
      EXPECT_STREQ(buffer, line);
   }
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);
}
