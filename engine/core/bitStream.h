// Bit-level streams: every network packet, datablock packing and chunk-file
// record header is written and read through these.
//
// Stream bit i is bit (i & 7), counted from the least significant, of byte
// i >> 3, and a multi-bit value goes least significant bit first, so the
// bytes of a little-endian number appear in order.
//
// A read or write that would pass its limit sets the error flag and moves
// nothing (a read then yields 0 or false), so a caller checks the flag once
// at the end of a packet rather than after every field. The flag stays set
// until a buffer is attached again. A value that does not fit the bits it is
// written in (an integer above its width or outside its range, a string
// longer than its 8-bit length field) is refused the same way: the error flag
// is set and nothing is written, so a stream never carries a value other than
// the one asked for.
//
// Packed forms, as written:
//   writeUInt(v, n)              the low n bits (v must fit them)
//   writeUIntInRange(v, lo, hi)  v - lo in floorLog2(nextPowerOfTwo(hi - lo + 1)) bits
//   writeSignMagnitudeInt(v, n)  1 sign bit (set: negative), |v| in n - 1 bits
//   writeUnitFloat(f, n)         (int)(f * (2^n - 1)), f clamped to [0, 1]
//   writeSignedUnitFloat(f, n)   (int)((f + 1) / 2 * (2^n - 1)), f clamped to [-1, 1]
//   writeVarUInt(v)              flag bits then the value, by range:
//                                0: "1"; 1..15: "01" + 4; 16..255: "001" + 8;
//                                256..65535: "0001" + 16; 65536..2^24-1: "00001" + 24;
//                                2^24..2^31-1: "00000" + 31 (values from 2^31 are refused)
//   writeNormalAsAngles(n, b)    theta / pi in b + 1 bits, phi / (pi / 2) in b bits
//                                (both signed unit floats)
//   writeTransform(m)            position (3 x F32), quaternion x, y, z (3 x F32),
//                                1 bit set when w < 0
//   writePackedPoint(p, scale)   2-bit class; class 3: 3 x F32 absolute; classes
//                                0, 1, 2 (relative points on, distance / scale below
//                                32768, 131072, 524288): each component of
//                                (p - reference) / scale as a sign-magnitude integer
//                                of 16, 18 or 20 bits
//   writeClassIndex(i, t, g)     i in the class registry's bit width for (g, t)
//   writeText(s, max)            [history prefix bit, and when set the 8-bit
//                                prefix length] then the Huffman string
//                                (huffmanStringCoder.h)
#pragma once
#include "core/stream.h"

struct Point3F;
class MatrixF;
struct NetAddress;

class BitStream : public Stream
{
public:
   BitStream(void *buffer, S32 size, S32 maxWriteSize = -1);
   ~BitStream() override;

   // Position 0, error clear, read limit size x 8, write limit maxWriteSize
   // (size when negative) x 8, relative points off.
   void attachBuffer(void *buffer, S32 size, S32 maxWriteSize = -1);

   // Stream: bytes are bit runs of 8 x n; position and size are in bytes.
   bool readBytes(U32 size, void *buffer) override;
   bool writeBytes(U32 size, const void *buffer) override;
   bool supports(U32 capabilities) const override;
   U32 getPosition() const override;
   bool setPosition(U32 position) override;
   U32 getSize() const override;
   void readText(char *buffer) override;
   void writeText(const char *text, U32 maxLen = 255) override;

   virtual void writeBits(S32 bitCount, const void *bits);
   virtual void readBits(S32 bitCount, void *bits);
   virtual bool writeBit(bool value);
   virtual bool readBit();

   S32 getBitPosition() const { return mBitNum; }
   // Moves to a bit; false (and the error flag) beyond the buffer.
   bool setBitPosition(S32 bitPosition);
   S32 getReadLimit() const { return mMaxReadBitNum; }
   S32 getWriteLimit() const { return mMaxWriteBitNum; }
   bool isValid() const { return !mError; }
   bool getError() const { return mError; }
   void setError() { mError = true; }
   // For a writer that takes back a write that did not fit (after
   // setBitPosition to where it began).
   void clearError() { mError = false; }
   U8 *getBuffer() const { return mDataPtr; }
   S32 getBufferSize() const { return mBufSize; }
   // Bytes from the byte position to the read limit.
   S32 bytesLeftToRead() const;
   // The bytes from 0 to the byte position, into another stream.
   bool writeToStream(Stream &stream) const;

   void writeUInt(U32 value, S32 bitCount);
   U32 readUInt(S32 bitCount);
   void writeUIntInRange(U32 value, U32 minValue, U32 maxValue);
   U32 readUIntInRange(U32 minValue, U32 maxValue);
   void writeSignMagnitudeInt(S32 value, S32 bitCount);
   S32 readSignMagnitudeInt(S32 bitCount);
   void writeUnitFloat(F32 value, S32 bitCount);
   F32 readUnitFloat(S32 bitCount);
   void writeSignedUnitFloat(F32 value, S32 bitCount);
   F32 readSignedUnitFloat(S32 bitCount);
   void writeVarUInt(U32 value);
   U32 readVarUInt();
   void writeNormalAsAngles(const Point3F &normal, S32 bitCount);
   void readNormalAsAngles(Point3F *normal, S32 bitCount);
   void writeTransform(const MatrixF &matrix);
   void readTransform(MatrixF *matrix);
   void setReferencePoint(const Point3F &point);
   void clearReferencePoint();
   void writePackedPoint(const Point3F &point, F32 scale);
   void readPackedPoint(Point3F *point, F32 scale);
   void writeClassIndex(U32 index, U32 type, U32 group);
   // -1 when the index read is not below the class count of (group, type).
   S32 readClassIndex(U32 type, U32 group);

   // A buffer of at least 256 bytes owned by the caller, holding the last
   // string written or read; null turns prefix sharing off.
   void setStringHistory(char *history) { mStringHistory = history; }
   char *getStringHistory() const { return mStringHistory; }

   // Bits a range needs: floorLog2(nextPowerOfTwo(max - min + 1)).
   static S32 rangeBits(U32 minValue, U32 maxValue);

   // The one packet stream over its 1500-byte buffer, re-attached with the
   // given read size (1500 when 0) and a write limit of 1500 bytes.
   static BitStream *getSharedPacketStream(U32 readSize = 0);
   // Sends the shared stream's bytes up to its byte position as one datagram.
   static void sendSharedPacketStream(const NetAddress &address);

   enum
   {
      MaxPacketBytes = 1500,
   };

   // What the class registry tells the stream about network class ids;
   // filled in by the console's class registry when it starts.
   struct ClassIndexWidths
   {
      U32 (*bitSize)(U32 group, U32 type);
      U32 (*count)(U32 group, U32 type);
   };
   static void setClassIndexWidths(const ClassIndexWidths *widths);

protected:
   // Checks bitCount more bits against a limit; sets the error flag when
   // they do not fit.
   bool fitsWrite(S32 bitCount);
   bool fitsRead(S32 bitCount);

   U8 *mDataPtr;
   S32 mBitNum;
   S32 mBufSize;
   bool mError;
   S32 mMaxReadBitNum;
   S32 mMaxWriteBitNum;
   char *mStringHistory;
   bool mCompressRelative;
   F32 mCompressPoint[3];

private:
   BitStream(const BitStream &) = delete;
   BitStream &operator=(const BitStream &) = delete;
};

// A bit stream that owns its buffer and grows it through ensureSpace.
class ResizeBitStream : public BitStream
{
public:
   // initialSize 0 means 2 x growthStep bytes.
   ResizeBitStream(U32 growthStep = 1024, U32 initialSize = 0);
   ~ResizeBitStream() override;

   // When fewer than growthStep bytes remain beyond the byte position, the
   // buffer grows to byte position + 2 x growthStep bytes; both limits
   // follow the new size.
   void ensureSpace();

protected:
   void resize(U32 newSize);
   U32 mGrowthStep;
};

// A resizing bit stream that makes room before every write, so writes never
// fail for lack of space (chunk-file headers are built in these).
class InfiniteBitStream : public ResizeBitStream
{
public:
   InfiniteBitStream();

   // When the buffer is smaller than byte position + growth step + n bytes,
   // it becomes exactly that large.
   void ensureSpaceFor(U32 bytes);
   // The buffer becomes byte position + 2 x growth step bytes.
   void shrinkToPosition();

   void writeBits(S32 bitCount, const void *bits) override;
   bool writeBit(bool value) override;
};
