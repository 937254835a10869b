/*
 * Checks the memory stream, the typed and text transfers that the stream base class builds on raw
 * bytes, and the filter that shows a window of another stream. Most tests write into a small
 * array, move back to the start and read again, or inspect the array directly to fix the stored
 * form. Others run past an end on purpose, because the return value, the status and the position
 * each have their own rule there.
 */
#include "core/memStream.h"
#include "core/resizeFilterStream.h"
#include "math/mathPoint.h"
#include "platform/platformMemory.h"
#include "testing/assertRecorder.h"

#include <gtest/gtest.h>

#include <string>

TEST(MemStream, ReadsStopAtTheBufferEnd)
{
   U8 bytes[4] = { 1, 2, 3, 4 };
   MemStream stream(4, bytes, true, false);
   U8 out[8] = {};
   // Reading exactly to the end is still Ok; the status changes with the next read.
   EXPECT_TRUE(stream.readBytes(4, out));
   EXPECT_EQ(stream.getStatus(), Stream::Ok);
   EXPECT_FALSE(stream.readBytes(1, out));
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);

   // The end itself is a valid position but reports EndOfStream at once. One step further fails
   // with UnknownError, and the position is still 4.
   EXPECT_TRUE(stream.setPosition(4));
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);
   EXPECT_FALSE(stream.setPosition(5));
   EXPECT_EQ(stream.getStatus(), Stream::UnknownError);
   EXPECT_EQ(stream.getPosition(), 4u);

   EXPECT_TRUE(stream.setPosition(2));
   // Two bytes remain of the five requested. They are delivered and the position moves, yet the
   // call returns false, so a failed read may have changed the buffer.
   EXPECT_FALSE(stream.readBytes(5, out));
   EXPECT_EQ(out[0], 3);
   EXPECT_EQ(out[1], 4);
   EXPECT_EQ(stream.getPosition(), 4u);
}

TEST(MemStream, WritesCopyWhatFits)
{
   char bytes[4] = {};
   MemStream stream(4, bytes, false, true);
   EXPECT_TRUE(stream.writeBytes(2, "ab"));
   EXPECT_EQ(stream.getStatus(), Stream::Ok);
   // Only "cd" fits. The part that fits is written even though the call reports failure.
   EXPECT_FALSE(stream.writeBytes(3, "cde"));
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);
   EXPECT_EQ(std::string(bytes, 4), "abcd");
   char c;
   // The stream was opened for writing only, so the read is refused as an illegal call, not as an
   // end of data.
   EXPECT_FALSE(stream.readBytes(1, &c));
   EXPECT_EQ(stream.getStatus(), Stream::IllegalCall);
   EXPECT_TRUE(stream.supports(Stream::StreamPosition));
   EXPECT_FALSE(stream.supports(Stream::StreamRead));
}

TEST(MemStream, NumbersAreLittleEndian)
{
   U8 bytes[32] = {};
   MemStream stream(sizeof(bytes), bytes);
   stream.write(U16(0x1234));
   stream.write(U32(0xA1B2C3D4u));
   stream.write(S32(-2));
   stream.write(F32(1.0f));
   // In order: 0x1234, 0xA1B2C3D4, -2 as 0xFFFFFFFE and 1.0 as 0x3F800000, each with its lowest
   // byte first.
   const U8 expected[] = { 0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F };
   for (U32 i = 0; i < sizeof(expected); i++)
      EXPECT_EQ(bytes[i], expected[i]) << i;

   stream.setPosition(0);
   U16 a;
   U32 b;
   S32 c;
   F32 d;
   EXPECT_TRUE(stream.read(&a) && stream.read(&b) && stream.read(&c) && stream.read(&d));
   EXPECT_EQ(a, 0x1234);
   EXPECT_EQ(b, 0xA1B2C3D4u);
   EXPECT_EQ(c, -2);
   EXPECT_EQ(d, 1.0f);
}

TEST(Stream, WriteTextCutsAtMaxLen)
{
   std::string buffer(400, '\0');
   MemStream stream(U32(buffer.size()), &buffer[0]);
   std::string text(300, 't');
   stream.writeText(text.c_str(), 255);
   // The length takes one byte, so 255 is the longest text: 1 + 255 = 256 bytes are written for
   // the 300 characters offered.
   EXPECT_EQ(U8(buffer[0]), 255);
   EXPECT_EQ(stream.getPosition(), 256u);

   stream.setPosition(0);
   // Room for 255 characters and the terminator, the most a text can need.
   char read[256];
   stream.readText(read);
   EXPECT_EQ(std::string(read), std::string(255, 't'));

   stream.setPosition(0);
   // A null text is stored as an empty one, a single zero length byte.
   stream.writeText(nullptr);
   EXPECT_EQ(buffer[0], 0);
}

TEST(Stream, LargeTextAboveTheLimitIsRefused)
{
   U8 bytes[64] = {};
   MemStream stream(sizeof(bytes), bytes);
   stream.writeLargeText(1000, "twelve chars");
   stream.setPosition(0);
   char buffer[8] = "keep";
   // The stored length of 12 exceeds the limit of 5, so nothing is copied and the buffer keeps its
   // content. The limit leaves out the terminator, which is why 31 goes with a buffer of 32 below.
   stream.readLargeText(5, buffer);
   EXPECT_EQ(stream.getStatus(), Stream::IOError);
   EXPECT_STREQ(buffer, "keep");

   stream.setPosition(0);
   char roomy[32];
   stream.readLargeText(31, roomy);
   EXPECT_STREQ(roomy, "twelve chars");
}

TEST(Stream, ReadTextOfATruncatedStreamGivesTerminatedText)
{
   // The length byte promises ten characters and two follow. The result is an empty text, not the
   // partial "ab".
   U8 bytes[] = { 10, 'a', 'b' };
   MemStream stream(sizeof(bytes), bytes);
   char buffer[256];
   stream.readText(buffer);
   EXPECT_EQ(strLength(buffer), 0u);
   EXPECT_EQ(stream.getStatus(), Stream::EndOfStream);
}

TEST(Stream, ReadLineDropsCarriageReturns)
{
   struct Case
   {
      std::string bytes;
      std::vector<std::string> lines;
   };
   // A carriage return is dropped wherever it stands, an empty line comes back as an empty text,
   // and the last line needs no line end.
   const Case cases[] = {
      { "one\r\ntwo\r\n", { "one", "two" } },
      { "\rlead\nlast", { "lead", "last" } },
      { "a\n\nb", { "a", "", "b" } },
   };
   for (const Case &c : cases)
   {
      std::string bytes = c.bytes;
      MemStream stream(U32(bytes.size()), &bytes[0]);
      for (const std::string &line : c.lines)
      {
         char buffer[64];
         stream.readLine(buffer, sizeof(buffer));
         EXPECT_EQ(std::string(buffer), line) << c.bytes;
      }
      // All bytes must be consumed, including the line ends that are not returned.
      EXPECT_EQ(stream.getPosition(), bytes.size());
   }
}

TEST(Stream, LongLinesComeInPiecesWithoutLosingCharacters)
{
   std::string bytes = "abcdefghij\r\nxyz\n";
   MemStream stream(U32(bytes.size()), &bytes[0]);
   char buffer[5];
   // Four characters fit beside the terminator, so the long line takes three calls, and "xyz"
   // starts cleanly after it.
   const char *expected[] = { "abcd", "efgh", "ij", "xyz" };
   for (const char *line : expected)
   {
      stream.readLine(buffer, sizeof(buffer));
      EXPECT_STREQ(buffer, line);
   }

   // A line of exactly bufSize - 1 characters consumes its line end.
   std::string exact = "abcd\nnext\n";
   MemStream second(U32(exact.size()), &exact[0]);
   // The line end is taken along with the fourth character; otherwise the next call would return
   // an empty line instead of "next".
   second.readLine(buffer, sizeof(buffer));
   EXPECT_STREQ(buffer, "abcd");
   second.readLine(buffer, sizeof(buffer));
   EXPECT_STREQ(buffer, "next");

   // A one-byte buffer still moves through the stream.
   std::string tiny = "ab";
   MemStream third(U32(tiny.size()), &tiny[0]);
   // There is room for the terminator only, so one character is consumed and dropped. Without
   // that, a loop reading until the end would never finish.
   third.readLine(buffer, 1);
   EXPECT_STREQ(buffer, "");
   EXPECT_EQ(third.getPosition(), 1u);
}

TEST(Stream, ReadInternedStringUsesTheGlobalTable)
{
   // The variable has the same name as its class, so the type needs the class keyword. The
   // existing table is set aside and restored at the end, because other code may hold strings from
   // it.
   class StringTable *saved = StringTable;
   StringTable = nullptr;
   StringTable::createGlobal();
   U8 bytes[16] = {};
   MemStream stream(sizeof(bytes), bytes);
   stream.writeText("Name");
   stream.setPosition(0);
   // Equal pointers show that the string went through the table, and that the table ignores case.
   EXPECT_EQ(stream.readInternedString(), StringTable->insert("NAME"));
   StringTable::destroyGlobal();
   StringTable = saved;
}

TEST(ResizeFilterStream, WindowMustLieInsideTheSource)
{
   U8 bytes[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
   MemStream source(sizeof(bytes), bytes);
   ResizeFilterStream window;
   // Without a source there is nothing to place a window in, so this fails.
   EXPECT_FALSE(window.setWindow(0, 1));
   ASSERT_TRUE(window.attach(&source));
   EXPECT_EQ(window.getStatus(), Stream::EndOfStream);
   EXPECT_EQ(window.getSize(), 10u);
   // The start must lie before the end of the source, even for an empty window. Next, 5 + 6 = 11
   // goes past 10, while 9 + 1 = 10 just fits.
   EXPECT_FALSE(window.setWindow(10, 0));
   EXPECT_FALSE(window.setWindow(5, 6));
   EXPECT_TRUE(window.setWindow(9, 1));
   EXPECT_EQ(window.getStatus(), Stream::Ok);
}

TEST(ResizeFilterStream, ReadsAreCutAtTheWindowAndKeepTheSourcePosition)
{
   U8 bytes[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
   MemStream source(sizeof(bytes), bytes);
   source.setPosition(1);
   ResizeFilterStream window;
   window.attach(&source);
   // The window shows source bytes 3 to 6; positions in it count from 0.
   ASSERT_TRUE(window.setWindow(3, 4));
   U8 out[8] = {};
   EXPECT_TRUE(window.readBytes(3, out));
   EXPECT_EQ(out[0], 3);
   EXPECT_EQ(out[2], 5);
   // The source is put back where it was after the read, so others can go on using it.
   EXPECT_EQ(source.getPosition(), 1u);
   // One byte is left in the window. The cut read succeeds with that byte, and only the next one,
   // starting at the end, returns false.
   EXPECT_TRUE(window.readBytes(5, out));
   EXPECT_EQ(out[0], 6);
   EXPECT_EQ(window.getPosition(), 4u);
   EXPECT_FALSE(window.readBytes(1, out));
   EXPECT_EQ(window.getStatus(), Stream::EndOfStream);

   EXPECT_TRUE(window.setPosition(0));
   // Unlike in the memory stream, moving to the end of the window returns false, though the
   // position does become 4.
   EXPECT_FALSE(window.setPosition(4));
   EXPECT_EQ(window.getPosition(), 4u);
   EXPECT_FALSE(window.writeBytes(1, out));

   window.detach();
   EXPECT_EQ(window.getStatus(), Stream::Closed);
   EXPECT_EQ(window.getSource(), nullptr);
   EXPECT_FALSE(window.readBytes(1, out));
}

namespace
{
   // A source that claims sixteen bytes and holds eight, as a file cut short
   // after its size was taken: a read past them brings what there is and
   // succeeds with its end reached.
   class CutShortSource : public Stream
   {
   public:
      CutShortSource() : mPosition(0) { mStatus = Ok; }
      bool readBytes(U32 size, void *buffer) override
      {
         // Delivers what lies before byte 8: at position 6 a request for 4 brings 2, and from 8 on
         // it brings none.
         const U32 count = mPosition >= 8 ? 0 : (size < 8 - mPosition ? size : 8 - mPosition);
         memSet(buffer, 'c', count);
         mPosition += count;
         mStatus = count < size ? EndOfStream : Ok;
         return true;
      }
      bool writeBytes(U32, const void *) override { return false; }
      bool supports(U32 capabilities) const override { return (capabilities & StreamRead) != 0; }
      U32 getPosition() const override { return mPosition; }
      bool setPosition(U32 position) override
      {
         mPosition = position;
         // Accepts positions up to the claimed size, beyond the bytes that exist.
         return position <= 16;
      }
      U32 getSize() const override { return 16; }

   private:
      U32 mPosition;
   };
}

TEST(ResizeFilterStream, ShortSourceReadMovesTheWindowByTheBytesThatCame)
{
   CutShortSource source;
   ResizeFilterStream window;
   window.attach(&source);
   // The window starts at source byte 2, so only 8 - 2 = 6 of its 12 bytes exist.
   ASSERT_TRUE(window.setWindow(2, 12));
   U8 out[12] = {};
   window.readBytes(4, out);
   EXPECT_EQ(window.getPosition(), 4u);
   window.readBytes(8, out);
   // The second read starts at source byte 6 and gets 2 of 8 bytes. The window must move to 4 + 2
   // = 6, not by the amount requested.
   EXPECT_EQ(window.getPosition(), 6u);
   EXPECT_EQ(window.getStatus(), Stream::EndOfStream);
}

TEST(Stream, PointsAreThreeFloats)
{
   U8 bytes[16] = {};
   MemStream stream(sizeof(bytes), bytes);
   EXPECT_TRUE(stream.writePoint3F(Point3F(1.0f, -2.5f, 3.0f)));
   // The y value occupies bytes 4 to 7. As -2.5 is 0xC0200000, its highest byte comes last.
   EXPECT_EQ(bytes[7], 0xC0);
   stream.setPosition(0);
   Point3F point;
   EXPECT_TRUE(stream.readPoint3F(&point));
   EXPECT_EQ(point.y, -2.5f);
   EXPECT_EQ(point.z, 3.0f);

   // Only two floats remain: the read reports failure.
   stream.setPosition(8);
   EXPECT_FALSE(stream.readPoint3F(&point));
}
