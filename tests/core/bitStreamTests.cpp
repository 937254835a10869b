/*
 * Writes values into small bit buffers, rewinds and reads them back, checking bit counts and raw
 * bytes as well as values. Bits fill each byte from its lowest upward, and the stream does not
 * describe its contents, so a read must repeat the order, widths and settings of the write. A
 * failed call sets an error that lasts until a buffer is attached again. Text goes through the
 * Huffman coder, with an optional history of the last string; the closing tests cover streams that
 * grow and the shared packet stream.
 */
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/huffmanStringCoder.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
   struct Buffer
   {
      U8 bytes[64];
      BitStream stream;
      // size is the stream's limit in bytes and may be less than the 64 filled, so bytes past the
      // limit can still be looked at.
      explicit Buffer(U8 fill = 0, S32 size = 64)
         : stream(bytes, size)
      {
         memset(bytes, fill, sizeof(bytes));
      }
   };

   U32 rangeBitsUsed(void (*write)(BitStream &))
   {
      Buffer buffer;
      write(buffer.stream);
      EXPECT_TRUE(buffer.stream.isValid());
      return U32(buffer.stream.getBitPosition());
   }
}

TEST(BitStream, VarUIntRangesTakeTheirFlagBitsAndWidths)
{
   struct Case
   {
      U32 value;
      S32 bits;
   };
   // The values sit at the edges of the widths. 15 needs 4 bits and takes 6, so 2 are flags; 255
   // takes 3 + 8, 65535 takes 4 + 16, 16777215 takes 5 + 24 and the largest value 5 + 31. Zero is
   // a single bit.
   const Case cases[] = {{0, 1},         {1, 6},          {15, 6},        {16, 11},         {255, 11},
                         {256, 20},      {65535, 20},     {65536, 29},    {16777215, 29},   {16777216, 36},
                         {0x7FFFFFFF, 36}};
   for (const Case &c : cases)
   {
      Buffer buffer;
      buffer.stream.writeVarUInt(c.value);
      EXPECT_EQ(buffer.stream.getBitPosition(), c.bits) << c.value;
      buffer.stream.setBitPosition(0);
      EXPECT_EQ(buffer.stream.readVarUInt(), c.value);
      EXPECT_TRUE(buffer.stream.isValid());
   }
}

TEST(BitStream, VarUIntAboveThirtyOneBitsIsRefused)
{
   Buffer buffer;
   buffer.stream.writeVarUInt(0x80000000u);
   EXPECT_FALSE(buffer.stream.isValid());
   EXPECT_EQ(buffer.stream.getBitPosition(), 0);
}

TEST(BitStream, RangedIntegerWritesItsOffsetInTheRangeWidth)
{
   Buffer buffer;
   // The range 3..10 spans 7, which fits in 3 bits, and 5 is stored as 5 - 3 = 2.
   buffer.stream.writeUIntInRange(5, 3, 10);
   EXPECT_EQ(buffer.stream.getBitPosition(), 3);
   EXPECT_EQ(buffer.bytes[0], 2);
   buffer.stream.setBitPosition(0);
   EXPECT_EQ(buffer.stream.readUIntInRange(3, 10), 5u);

   // The width follows max - min: a single value takes no bits, a span of 255 takes 8 and 256
   // takes 9, but the full 32-bit range is held to 31.
   EXPECT_EQ(rangeBitsUsed([](BitStream &s) { s.writeUIntInRange(7, 7, 7); }), 0u);
   EXPECT_EQ(BitStream::rangeBits(0, 0xFFFFFFFFu), 31);
   EXPECT_EQ(BitStream::rangeBits(0, 255), 8);
   EXPECT_EQ(BitStream::rangeBits(0, 256), 9);
}

TEST(BitStream, ValuesOutsideTheirWidthOrRangeAreRefused)
{
   const struct
   {
      const char *what;
      void (*write)(BitStream &);
   } cases[] = {
      {"uint above its bits", [](BitStream &s) { s.writeUInt(8, 3); }},
      {"below the range", [](BitStream &s) { s.writeUIntInRange(2, 3, 10); }},
      {"above the range", [](BitStream &s) { s.writeUIntInRange(11, 3, 10); }},
      {"magnitude above its bits", [](BitStream &s) { s.writeSignMagnitudeInt(-16, 5); }},
      {"negative width", [](BitStream &s) { s.writeUInt(0, -1); }},
   };
   for (const auto &c : cases)
   {
      // The 0xAA fill would show bits written before the refusal. Five bits hold a sign and a
      // magnitude up to 15, so -16 must fail before its sign goes out.
      Buffer buffer(0xAA);
      c.write(buffer.stream);
      EXPECT_FALSE(buffer.stream.isValid()) << c.what;
      EXPECT_EQ(buffer.stream.getBitPosition(), 0) << c.what;
      EXPECT_EQ(buffer.bytes[0], 0xAA) << c.what;
   }
}

TEST(BitStream, UnalignedWriteKeepsLowerBitsAndClearsTheRestOfItsLastByte)
{
   Buffer zeroed;
   zeroed.stream.setBitPosition(6);
   U8 ones = 0x07;
   zeroed.stream.writeBits(3, &ones);
   EXPECT_EQ(zeroed.bytes[0], 0xC0);
   EXPECT_EQ(zeroed.bytes[1], 0x01);

   Buffer filled(0xFF);
   // A write into the middle of old data can lose up to seven bits after it, as bits 1-7 of byte 1
   // are lost here.
   filled.stream.setBitPosition(6);
   U8 value = 0x05;   // 1, 0, 1
   filled.stream.writeBits(3, &value);
   EXPECT_EQ(filled.bytes[0], 0x7F);   // bits 0-5 stay, bit 6 = 1, bit 7 = 0
   EXPECT_EQ(filled.bytes[1], 0x01);   // bit 0 = 1, bits 1-7 cleared
   EXPECT_EQ(filled.bytes[2], 0xFF);   // untouched
   EXPECT_EQ(filled.stream.getBitPosition(), 9);
}

TEST(BitStream, BitRunsRoundTripAtEveryAlignment)
{
   U8 source[20];
   for (U32 i = 0; i < sizeof(source); i++)
      source[i] = U8(i * 37 + 11);
   // The counts 1, 8, 15 and so on to 148 leave every remainder by 8, so each start bit meets each
   // length of tail.
   for (S32 start = 0; start < 8; start++)
      for (S32 count = 1; count <= 150; count += 7)
      {
         Buffer buffer(0x5A);
         buffer.stream.setBitPosition(start);
         buffer.stream.writeBits(count, source);
         buffer.stream.setBitPosition(start);
         U8 read[20] = {};
         buffer.stream.readBits(count, read);
         ASSERT_TRUE(buffer.stream.isValid());
         for (S32 bit = 0; bit < count; bit++)
            ASSERT_EQ((read[bit >> 3] >> (bit & 7)) & 1, (source[bit >> 3] >> (bit & 7)) & 1)
               << "start " << start << " count " << count << " bit " << bit;
      }
}

TEST(BitStream, ReadsAndWritesStopAtTheirLimits)
{
   Buffer buffer(0, 2);
   buffer.stream.setBitPosition(16);
   // Standing at the limit is allowed; reading one more bit is what fails.
   EXPECT_FALSE(buffer.stream.readBit());
   EXPECT_FALSE(buffer.stream.isValid());

   buffer.stream.attachBuffer(buffer.bytes, 2);
   buffer.stream.setBitPosition(10);
   // 10 + 7 passes the 16 bits, so the read gives 0 and does not move.
   EXPECT_EQ(buffer.stream.readUInt(7), 0u);
   EXPECT_FALSE(buffer.stream.isValid());
   EXPECT_EQ(buffer.stream.getBitPosition(), 10);

   // The third argument limits writing to 1 byte, so 9 bits are refused although the buffer has 2.
   buffer.stream.attachBuffer(buffer.bytes, 2, 1);
   buffer.stream.writeUInt(0x1FF, 9);
   EXPECT_FALSE(buffer.stream.isValid());
   EXPECT_EQ(buffer.bytes[1], 0);

   // The flag stays until a buffer is attached again.
   buffer.stream.setBitPosition(0);
   // This bit would fit, but the earlier error still stands, so a caller can check once after many
   // writes.
   buffer.stream.writeBit(true);
   EXPECT_FALSE(buffer.stream.isValid());
   buffer.stream.attachBuffer(buffer.bytes, 2);
   EXPECT_TRUE(buffer.stream.isValid());
}

TEST(BitStream, SignMagnitudeAndUnitFloatsRoundTrip)
{
   Buffer buffer;
   buffer.stream.writeSignMagnitudeInt(-15, 5);
   buffer.stream.writeSignMagnitudeInt(1000, 12);
   buffer.stream.writeUnitFloat(0.5f, 8);
   buffer.stream.writeUnitFloat(2.0f, 8);   // clamped to 1
   buffer.stream.writeSignedUnitFloat(-1.0f, 10);
   buffer.stream.writeSignedUnitFloat(0.25f, 10);
   ASSERT_TRUE(buffer.stream.isValid());
   buffer.stream.setBitPosition(0);
   EXPECT_EQ(buffer.stream.readSignMagnitudeInt(5), -15);
   EXPECT_EQ(buffer.stream.readSignMagnitudeInt(12), 1000);
   // 0.5 * 255 = 127.5 is cut to 127, so 0.5 does not come back exactly.
   EXPECT_FLOAT_EQ(buffer.stream.readUnitFloat(8), 127.0f / 255.0f);
   EXPECT_FLOAT_EQ(buffer.stream.readUnitFloat(8), 1.0f);
   EXPECT_FLOAT_EQ(buffer.stream.readSignedUnitFloat(10), -1.0f);
   // Ten bits make 1023 steps over a width of 2, so the tolerance is one step.
   EXPECT_NEAR(buffer.stream.readSignedUnitFloat(10), 0.25f, 2.0f / 1023.0f);
}

TEST(BitStream, NormalsAndTransformsSurviveTheirPacking)
{
   mathInstall(0);
   Buffer buffer;
   // The squares sum to 1. Angles carry only a direction, so a vector of another length would not
   // come back.
   Point3F normal(0.48f, -0.6f, 0.64f);
   buffer.stream.writeNormalAsAngles(normal, 10);
   EXPECT_EQ(buffer.stream.getBitPosition(), 21);

   MatrixF matrix;
   QuaternionF rotation(0.1f, -0.5f, 0.3f, -0.8f);
   rotation.normalize();
   rotation.toMatrix(matrix);
   matrix.setPosition(Point3F(10.0f, -20.0f, 30.5f));
   buffer.stream.writeTransform(matrix);
   ASSERT_TRUE(buffer.stream.isValid());

   buffer.stream.setBitPosition(0);
   Point3F readNormal;
   buffer.stream.readNormalAsAngles(&readNormal, 10);
   EXPECT_NEAR(readNormal.x, normal.x, 0.01f);
   EXPECT_NEAR(readNormal.y, normal.y, 0.01f);
   EXPECT_NEAR(readNormal.z, normal.z, 0.01f);
   MatrixF readMatrix;
   buffer.stream.readTransform(&readMatrix);
   // Comparing matrices allows for a rotation that comes back as the negated quaternion, which
   // turns the same way.
   for (S32 i = 0; i < 16; i++)
      EXPECT_NEAR(readMatrix.m[i], matrix.m[i], 1e-5f) << i;
}

TEST(BitStream, PackedPointClassFollowsDistanceFromTheReference)
{
   Buffer buffer;
   buffer.stream.setReferencePoint(Point3F(100.0f, 0.0f, 0.0f));
   // The point is 40000 from the reference along y, which gives class 1 in the low two bits and
   // three 18-bit fields, 56 bits in all.
   buffer.stream.writePackedPoint(Point3F(100.0f, 40000.0f, 0.0f), 1.0f);
   EXPECT_EQ(buffer.bytes[0] & 3, 1);
   EXPECT_EQ(buffer.stream.getBitPosition(), 2 + 3 * 18);
   buffer.stream.writePackedPoint(Point3F(105.0f, -3.0f, 7.0f), 0.5f);
   buffer.stream.clearReferencePoint();
   buffer.stream.writePackedPoint(Point3F(1.5f, 2.5f, 3.5f), 1.0f);
   ASSERT_TRUE(buffer.stream.isValid());

   buffer.stream.setBitPosition(0);
   // The reference is not in the stream; the reader must set the same one, or relative points
   // shift.
   buffer.stream.setReferencePoint(Point3F(100.0f, 0.0f, 0.0f));
   Point3F p;
   buffer.stream.readPackedPoint(&p, 1.0f);
   EXPECT_EQ(p.y, 40000.0f);
   buffer.stream.readPackedPoint(&p, 0.5f);
   EXPECT_EQ(p.x, 105.0f);
   EXPECT_EQ(p.y, -3.0f);
   EXPECT_EQ(p.z, 7.0f);
   // The reference is still set, but an absolute point ignores it, and 3.5 is not rounded to the
   // step of 1.
   buffer.stream.readPackedPoint(&p, 1.0f);   // class 3: absolute
   EXPECT_EQ(p.z, 3.5f);
}

TEST(BitStream, ClassIndexAtTheClassCountReadsAsInvalid)
{
   // The first function gives the width of an index, 3 bits, and the second the class count, 5.
   // Index 5 fits the width, so writing it succeeds and only the reader turns it into -1.
   static const BitStream::ClassIndexWidths fiveClasses = {
      [](U32, U32) -> U32 { return 3; },
      [](U32, U32) -> U32 { return 5; },
   };
   BitStream::setClassIndexWidths(&fiveClasses);
   Buffer buffer;
   buffer.stream.writeClassIndex(4, 0, 0);
   buffer.stream.writeClassIndex(5, 0, 0);
   EXPECT_EQ(buffer.stream.getBitPosition(), 6);
   buffer.stream.setBitPosition(0);
   EXPECT_EQ(buffer.stream.readClassIndex(0, 0), 4);
   EXPECT_EQ(buffer.stream.readClassIndex(0, 0), -1);
   // The widths are shared by all streams, so they are taken away before other tests run.
   BitStream::setClassIndexWidths(nullptr);
}

TEST(HuffmanStringCoder, FixedTableHasItsDocumentedShape)
{
   U32 nonZero = 0, total = 0, shortest = 99, longest = 0;
   for (U32 k = 0; k < 256; k++)
   {
      U32 f = HuffmanStringCoder::frequency(U8(k));
      nonZero += f != 0;
      total += f;
      U32 length = HuffmanStringCoder::codeLength(U8(k));
      shortest = length < shortest ? length : shortest;
      longest = length > longest ? length : longest;
      if (f == 0)
      {
         EXPECT_EQ(length, 15u) << k;
      }
   }
   EXPECT_EQ(nonZero, 84u);
   EXPECT_EQ(total, 32526u);
   EXPECT_EQ(shortest, 4u);
   EXPECT_EQ(longest, 15u);
   EXPECT_EQ(HuffmanStringCoder::frequency(' '), 2809u);
   EXPECT_EQ(HuffmanStringCoder::frequency('e'), 2872u);
   EXPECT_EQ(HuffmanStringCoder::frequency('\t'), 329u);
   EXPECT_EQ(HuffmanStringCoder::frequency('\n'), 21u);
   EXPECT_EQ(HuffmanStringCoder::frequency('\r'), 0u);

   // The codes are part of the wire format: any change to the table or the
   // tree shows here.
   U32 crc = InitialCrc;
   for (U32 k = 0; k < 256; k++)
   {
      // Each byte value adds its code length and code bits, and each CRC continues from the one
      // before, so a change to one code reaches the final value. memcpy takes the bits in the
      // host's byte order, so the expected CRC depends on that order.
      U8 entry[5] = {U8(HuffmanStringCoder::codeLength(U8(k)))};
      U32 bits = HuffmanStringCoder::codeBits(U8(k));
      memcpy(entry + 1, &bits, 4);
      crc = crc32OfBuffer(entry, 5, crc);
   }
   EXPECT_EQ(crc, 0x2795981Du) << std::hex << crc;
}

TEST(HuffmanStringCoder, RareBytesGoRawAndWordsGoCoded)
{
   Buffer rare;
   rare.stream.writeText("\x81\x82\x83\x84");
   EXPECT_EQ(rare.bytes[0] & 1, 0);
   // Raw text costs a flag bit, 8 bits of length and 8 per byte. "generation" would take 9 + 80
   // that way, so the smaller count below shows that coding saved space.
   EXPECT_EQ(rare.stream.getBitPosition(), 9 + 32);

   Buffer word;
   word.stream.writeText("generation");
   EXPECT_EQ(word.bytes[0] & 1, 1);
   EXPECT_LT(word.stream.getBitPosition(), 9 + 80);

   for (Buffer *b : {&rare, &word})
   {
      b->stream.setBitPosition(0);
      char text[256];
      b->stream.readText(text);
      EXPECT_TRUE(b->stream.isValid());
      EXPECT_STREQ(text, b == &rare ? "\x81\x82\x83\x84" : "generation");
   }
}

TEST(HuffmanStringCoder, EveryByteAndTheLongestStringRoundTrip)
{
   U8 storage[600];
   BitStream stream(storage, sizeof(storage));
   std::string all;
   // Byte 0 would end the C string, so the values start at 1. That makes 255 characters, the most
   // that the 8-bit length can state.
   for (S32 k = 1; k < 256; k++)
      all += char(k);
   std::string spaces(255, ' ');
   stream.writeText(all.c_str());
   stream.writeText(spaces.c_str());
   // Null is written as an empty string; the 3 on the next line cuts the text to that many
   // characters.
   stream.writeText(nullptr);
   stream.writeText("cut here", 3);
   ASSERT_TRUE(stream.isValid());
   stream.setBitPosition(0);
   char text[256];
   stream.readText(text);
   EXPECT_EQ(all, text);
   stream.readText(text);
   EXPECT_EQ(spaces, text);
   stream.readText(text);
   EXPECT_STREQ(text, "");
   stream.readText(text);
   EXPECT_STREQ(text, "cut");
   EXPECT_TRUE(stream.isValid());
}

TEST(HuffmanStringCoder, LongerThanItsLengthFieldIsRefused)
{
   Buffer buffer;
   std::string text(300, 'a');
   buffer.stream.writeText(text.c_str(), 300);
   EXPECT_FALSE(buffer.stream.isValid());
   EXPECT_EQ(buffer.stream.getBitPosition(), 0);
}

TEST(HuffmanStringCoder, StringThatDoesNotFitWritesNothing)
{
   // Four bytes have room for the flag and the length but not for the text, and still no part of
   // it is kept.
   Buffer buffer(0, 4);
   buffer.stream.writeText("a string too long for four bytes");
   EXPECT_FALSE(buffer.stream.isValid());
   EXPECT_EQ(buffer.stream.getBitPosition(), 0);
}

TEST(HuffmanStringCoder, CutStreamReadsAsAnEmptyStringWithTheErrorSet)
{
   Buffer buffer;
   buffer.stream.writeText("generation");
   S32 bits = buffer.stream.getBitPosition();
   // (bits + 7) / 8 is the number of bytes the text needs, so each size here cuts off at least its
   // last bit.
   for (S32 size = 0; size < (bits + 7) / 8; size++)
   {
      BitStream cut(buffer.bytes, size);
      char text[256] = "junk";
      cut.readText(text);
      EXPECT_FALSE(cut.isValid()) << size;
      EXPECT_STREQ(text, "") << size;
   }
}

TEST(BitStream, HistoryPrefixIsSentFromThreeSharedCharacters)
{
   struct Case
   {
      const char *previous;
      const char *text;
      bool prefixBit;
   };
   // "plaza" shares "pla", 3 characters, and gets a prefix; "plot" shares only "pl" and goes out
   // whole.
   const Case cases[] = {{"playerName", "plaza", true}, {"playerName", "plot", false}, {"", "anything", false}};
   for (const Case &c : cases)
   {
      char writeHistory[256] = {};
      strcpy(writeHistory, c.previous);
      Buffer buffer;
      buffer.stream.setStringHistory(writeHistory);
      buffer.stream.writeText(c.text);
      EXPECT_EQ(buffer.bytes[0] & 1, c.prefixBit ? 1 : 0) << c.text;
      if (c.prefixBit)
      {
         // The 8-bit count follows the flag bit, so seven of its bits lie in byte 0 and the last
         // in byte 1.
         EXPECT_EQ((buffer.bytes[0] >> 1) | ((buffer.bytes[1] & 1) << 7), 3) << c.text;
      }
      EXPECT_STREQ(writeHistory, c.text);

      // Writer and reader keep separate histories, which must start equal and are each replaced by
      // the full text.
      char readHistory[256] = {};
      strcpy(readHistory, c.previous);
      buffer.stream.setBitPosition(0);
      buffer.stream.setStringHistory(readHistory);
      char text[256];
      buffer.stream.readText(text);
      EXPECT_STREQ(text, c.text);
      EXPECT_STREQ(readHistory, c.text);
   }
}

TEST(BitStream, HistoryPrefixTooLongForTheHistoryIsRefused)
{
   Buffer buffer;
   buffer.stream.writeBit(true);      // prefix follows
   buffer.stream.writeUInt(250, 8);   // 250 shared characters
   // No history is set yet, so this writes plain text after the hand-made prefix. The empty
   // history cannot supply 250 characters, and 250 + 10 would not fit in text either.
   buffer.stream.writeText("0123456789");
   char history[256] = {};
   buffer.stream.setBitPosition(0);
   buffer.stream.setStringHistory(history);
   char text[256] = "junk";
   buffer.stream.readText(text);
   EXPECT_FALSE(buffer.stream.isValid());
   EXPECT_STREQ(text, "");
}

TEST(InfiniteBitStream, GrowsBeforeEveryWrite)
{
   InfiniteBitStream stream;
   for (U32 i = 0; i < 5000; i++)
      stream.writeUInt(i & 0x1FFF, 13);
   EXPECT_TRUE(stream.isValid());
   EXPECT_GE(stream.getBufferSize(), S32(5000 * 13 / 8));
   // The 5000 values take 65000 bits, or 8125 bytes; shrinking keeps those and 3000 spare bytes,
   // 11125 in all.
   stream.shrinkToPosition();
   EXPECT_EQ(stream.getBufferSize(), S32(stream.getPosition() + 3000));
   stream.setBitPosition(0);
   for (U32 i = 0; i < 5000; i++)
      ASSERT_EQ(stream.readUInt(13), i & 0x1FFF);
}

TEST(ResizeBitStream, EnsureSpaceKeepsAGrowthStepAhead)
{
   ResizeBitStream stream(16);
   EXPECT_EQ(stream.getBufferSize(), 32);
   U8 bytes[20] = {1, 2, 3};
   stream.writeBytes(20, bytes);
   // 20 of the 32 bytes are used, and the 12 left are fewer than the step of 16, so the buffer
   // grows to 20 + 32. The second call finds 32 free and changes nothing.
   stream.ensureSpace();
   EXPECT_EQ(stream.getBufferSize(), 20 + 32);
   stream.ensureSpace();
   EXPECT_EQ(stream.getBufferSize(), 52);
   EXPECT_EQ(stream.getBuffer()[2], 3);
}

TEST(BitStream, SharedPacketStreamReadsWhatWasReceived)
{
   // 10 received bytes limit reading to 80 bits, while writing keeps all 1500 bytes. Asked for
   // without a size, the stream can be read to 1500 bytes too.
   BitStream *stream = BitStream::getSharedPacketStream(10);
   EXPECT_EQ(stream->getReadLimit(), 80);
   EXPECT_EQ(stream->getWriteLimit(), 1500 * 8);
   EXPECT_EQ(BitStream::getSharedPacketStream()->getReadLimit(), 1500 * 8);
}
