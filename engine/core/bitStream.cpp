/*
 * Packs bit-sized integers, floats, geometry and text into a byte buffer, lowest bit of each byte
 * first, and reads them back. Reading and writing share one bit position but have separate limits,
 * and the integer calls that the other formats build on go through the raw bit routines. The data
 * carries no type marks, so a reader must make matching calls with the same widths in the same
 * order, and hold the same reference point, class widths and text history as the writer. A request
 * that does not fit sets an error flag and leaves the buffer alone. The resizing streams own their
 * buffer and enlarge it.
 */
#include "core/bitStream.h"
#include "core/huffmanStringCoder.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "math/mathQuaternion.h"
#include "platform/platformMemory.h"
#include "platform/platformNet.h"

#include <cmath>
#include <cstring>

namespace
{
   const F32 Pi = 3.14159265358979323846f;

   U8 sharedPacketBuffer[BitStream::MaxPacketBytes];
   BitStream sharedPacketStream(sharedPacketBuffer, BitStream::MaxPacketBytes);

   const BitStream::ClassIndexWidths *classIndexWidths = nullptr;

   U32 lowMask(S32 bitCount)
   {
      return bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
   }

   // NaN has to end up at the low end because callers cast the scaled result to U32, which is
   // undefined for NaN.
   F32 clampFloat(F32 value, F32 low, F32 high)
   {
      if (!(value >= low))   // NaN included
         return low;
      return value > high ? high : value;
   }
}

//------------------------------------------------------------------------------
// Buffers

BitStream::BitStream(void *buffer, S32 size, S32 maxWriteSize)
   : mDataPtr(nullptr), mBitNum(0), mBufSize(0), mError(false), mMaxReadBitNum(0), mMaxWriteBitNum(0),
     mStringHistory(nullptr), mCompressRelative(false), mCompressPoint{0, 0, 0}
{
   attachBuffer(buffer, size, maxWriteSize);
}

BitStream::~BitStream()
{
}

// The buffer is borrowed; BitStream does not free it. A negative or oversized write limit means
// the whole buffer. Attaching also rewinds, clears the error and turns the reference point off,
// but leaves the text history in place.
void BitStream::attachBuffer(void *buffer, S32 size, S32 maxWriteSize)
{
   if (size < 0)
      size = 0;
   if (maxWriteSize < 0 || maxWriteSize > size)
      maxWriteSize = size;
   mDataPtr = static_cast<U8 *>(buffer);
   mBufSize = size;
   mBitNum = 0;
   mError = false;
   mMaxReadBitNum = size << 3;
   mMaxWriteBitNum = maxWriteSize << 3;
   mCompressRelative = false;
   mStatus = Ok;
}

bool BitStream::fitsWrite(S32 bitCount)
{
   // Subtracting from the limit, rather than adding to the position, avoids overflow with a huge
   // count. The position stays put on failure, so a later, smaller request can still succeed.
   if (bitCount < 0 || bitCount > mMaxWriteBitNum - mBitNum)
   {
      mError = true;
      return false;
   }
   return true;
}

bool BitStream::fitsRead(S32 bitCount)
{
   if (bitCount < 0 || bitCount > mMaxReadBitNum - mBitNum)
   {
      mError = true;
      return false;
   }
   return true;
}

bool BitStream::setBitPosition(S32 bitPosition)
{
   if (bitPosition < 0 || bitPosition > (mBufSize << 3))
   {
      mError = true;
      return false;
   }
   mBitNum = bitPosition;
   return true;
}

S32 BitStream::bytesLeftToRead() const
{
   return (mMaxReadBitNum >> 3) - S32(getPosition());
}

bool BitStream::writeToStream(Stream &stream) const
{
   return stream.writeBytes(getPosition(), mDataPtr);
}

//------------------------------------------------------------------------------
// Stream

bool BitStream::readBytes(U32 size, void *buffer)
{
   // Comparing in bytes first keeps size << 3 from overflowing. Failure is reported through
   // mError, not through the result.
   if (size > U32(mMaxReadBitNum) >> 3)
      mError = true;
   else
      readBits(S32(size << 3), buffer);
   return true;
}

bool BitStream::writeBytes(U32 size, const void *buffer)
{
   if (size > U32(mMaxWriteBitNum) >> 3)
      mError = true;
   else
      writeBits(S32(size << 3), buffer);
   return true;
}

bool BitStream::supports(U32) const
{
   return true;
}

U32 BitStream::getPosition() const
{
   // Rounds up so that a partly filled last byte counts: 9 bits give position 2.
   return U32(mBitNum + 7) >> 3;
}

bool BitStream::setPosition(U32 position)
{
   if (position > U32(mBufSize))
   {
      mError = true;
      return false;
   }
   mBitNum = S32(position << 3);
   return true;
}

U32 BitStream::getSize() const
{
   return U32(mBufSize);
}

//------------------------------------------------------------------------------
// Bits

void BitStream::writeBits(S32 bitCount, const void *bits)
{
   if (bitCount == 0)
      return;
   if (!fitsWrite(bitCount))
      return;

   const U8 *src = static_cast<const U8 *>(bits);
   U8 *dst = mDataPtr + (mBitNum >> 3);
   S32 shift = mBitNum & 7;
   S32 remaining = bitCount;
   mBitNum += bitCount;

   if (shift == 0)
   {
      S32 whole = remaining >> 3;
      memcpy(dst, src, size_t(whole));
      remaining &= 7;
      if (remaining)
         dst[whole] = U8(src[whole] & lowMask(remaining));
      return;
   }

   // The bits already in the first byte below the start stay; every byte
   // written is whole, so bits above the last one written come out 0.
   U32 pending = dst[0] & lowMask(shift);
   for (; remaining >= 8; remaining -= 8)
   {
      U32 value = *src++;
      *dst++ = U8(pending | (value << shift));
      pending = value >> (8 - shift);
   }
   if (remaining == 0)
   {
      *dst = U8(pending);
      return;
   }
   U32 value = *src & lowMask(remaining);
   dst[0] = U8(pending | (value << shift));
   // The second byte is touched when bits spill over: 3 bits at shift 6 need it, 2 bits do not.
   // Without the test, a write ending at the limit could reach past the buffer.
   if (shift + remaining > 8)
      dst[1] = U8(value >> (8 - shift));
}

// The last output byte can carry stray bits above bitCount, so a caller that needs an exact number
// masks them, as readUInt does. On failure the destination is left untouched.
void BitStream::readBits(S32 bitCount, void *bits)
{
   if (bitCount == 0)
      return;
   if (!fitsRead(bitCount))
      return;

   U8 *dst = static_cast<U8 *>(bits);
   const U8 *src = mDataPtr + (mBitNum >> 3);
   S32 shift = mBitNum & 7;
   S32 bytes = (bitCount + 7) >> 3;
   mBitNum += bitCount;

   if (shift == 0)
   {
      memcpy(dst, src, size_t(bytes));
      return;
   }
   // Output byte i takes the high bits of source byte i and, while bits are
   // still wanted, the low bits of source byte i + 1: never a byte past the
   // read limit.
   for (S32 i = 0; i < bytes; i++)
   {
      U32 value = U32(src[i]) >> shift;
      // For 10 bits at shift 3, output byte 0 gets 5 bits from its own source byte and needs the
      // next; output byte 1 reaches 13 and does not.
      if (8 * i + (8 - shift) < bitCount)
         value |= U32(src[i + 1]) << (8 - shift);
      dst[i] = U8(value);
   }
}

// Returns the bit written, so a caller can send a condition and branch on it in one step. Unlike
// writeBits, it leaves the higher bits of the byte as they were.
bool BitStream::writeBit(bool value)
{
   if (!fitsWrite(1))
      return false;
   U8 &byte = mDataPtr[mBitNum >> 3];
   U8 mask = U8(1u << (mBitNum & 7));
   byte = value ? U8(byte | mask) : U8(byte & ~mask);
   mBitNum++;
   return value;
}

bool BitStream::readBit()
{
   if (!fitsRead(1))
      return false;
   bool value = (mDataPtr[mBitNum >> 3] >> (mBitNum & 7)) & 1;
   mBitNum++;
   return value;
}

//------------------------------------------------------------------------------
// Integers

void BitStream::writeUInt(U32 value, S32 bitCount)
{
   // A value too wide is refused, not cut: 16 in 4 bits writes nothing. Width 32 is kept away from
   // the shift, which would be undefined.
   if (bitCount < 0 || bitCount > 32 || (bitCount < 32 && (value >> bitCount) != 0))
   {
      mError = true;
      return;
   }
   // Splitting the value low byte first makes the layout independent of the host's byte order.
   U8 bytes[4] = {U8(value), U8(value >> 8), U8(value >> 16), U8(value >> 24)};
   writeBits(bitCount, bytes);
}

U32 BitStream::readUInt(S32 bitCount)
{
   if (bitCount < 0 || bitCount > 32)
   {
      mError = true;
      return 0;
   }
   U8 bytes[4] = {0, 0, 0, 0};
   if (!fitsRead(bitCount))
      return 0;
   readBits(bitCount, bytes);
   U32 value = U32(bytes[0]) | (U32(bytes[1]) << 8) | (U32(bytes[2]) << 16) | (U32(bytes[3]) << 24);
   return value & lowMask(bitCount);
}

S32 BitStream::rangeBits(U32 minValue, U32 maxValue)
{
   // floorLog2(nextPowerOfTwo(span + 1)), where a span of the whole 32-bit
   // range wraps to 0, whose next power of two is 0x80000000: 31 bits.
   U32 count = maxValue - minValue + 1;
   if (count == 0)
      return 31;
   S32 bits = 0;
   // Finds the fewest bits that can number count values: 0 to 5 is 6 values and takes 3 bits,
   // while a range of one value takes none.
   while (bits < 31 && (1u << bits) < count)
      bits++;
   return bits;
}

void BitStream::writeUIntInRange(U32 value, U32 minValue, U32 maxValue)
{
   if (value < minValue || value > maxValue)
   {
      mError = true;
      return;
   }
   writeUInt(value - minValue, rangeBits(minValue, maxValue));
}

U32 BitStream::readUIntInRange(U32 minValue, U32 maxValue)
{
   // With the range 10 to 15, the value 12 travels as 2. A failed read gives minValue, since
   // readUInt then returns 0.
   return readUInt(rangeBits(minValue, maxValue)) + minValue;
}

void BitStream::writeSignMagnitudeInt(S32 value, S32 bitCount)
{
   // Negating as unsigned keeps the lowest S32 from overflowing. A width of n carries magnitudes
   // up to 2^(n-1) - 1, so 8 bits reach from -127 to 127.
   U32 magnitude = value < 0 ? 0u - U32(value) : U32(value);
   if (bitCount < 1 || bitCount > 32 || (bitCount - 1 < 32 && (U64(magnitude) >> (bitCount - 1)) != 0))
   {
      mError = true;
      return;
   }
   writeBit(value < 0);
   writeUInt(magnitude, bitCount - 1);
}

S32 BitStream::readSignMagnitudeInt(S32 bitCount)
{
   if (bitCount < 1 || bitCount > 32)
   {
      mError = true;
      return 0;
   }
   bool negative = readBit();
   U32 magnitude = readUInt(bitCount - 1);
   return negative ? S32(0u - magnitude) : S32(magnitude);
}

// Small values cost less: 0 takes 1 bit, 5 takes 2 flags and 4 bits, 300 takes 4 flags and 16
// bits. The last case gets 31 bits from rangeBits, hence the limit checked first.
void BitStream::writeVarUInt(U32 value)
{
   // Each range is one flag bit: set when the value lies in it.
   if (value >= 0x80000000u)
   {
      mError = true;
      return;
   }
   if (writeBit(value == 0))
      return;
   if (writeBit(value < 16))
   {
      writeUInt(value, 4);
      return;
   }
   if (writeBit(value < 256))
   {
      writeUInt(value, 8);
      return;
   }
   if (writeBit(value < 65536))
   {
      writeUInt(value, 16);
      return;
   }
   if (writeBit(value < 16777216))
   {
      writeUInt(value, 24);
      return;
   }
   writeUIntInRange(value, 0, 0xFFFFFFFFu);
}

// The flags must be tested in the order writeVarUInt sends them. Past the end each flag reads as
// false and the result is 0.
U32 BitStream::readVarUInt()
{
   if (readBit())
      return 0;
   if (readBit())
      return readUInt(4);
   if (readBit())
      return readUInt(8);
   if (readBit())
      return readUInt(16);
   if (readBit())
      return readUInt(24);
   return readUIntInRange(0, 0xFFFFFFFFu);
}

//------------------------------------------------------------------------------
// Floats and geometry

void BitStream::writeUnitFloat(F32 value, S32 bitCount)
{
   if (bitCount < 1 || bitCount > 31)
   {
      mError = true;
      return;
   }
   F32 steps = F32(lowMask(bitCount));
   writeUInt(U32(clampFloat(value, 0.0f, 1.0f) * steps), bitCount);
}

F32 BitStream::readUnitFloat(S32 bitCount)
{
   if (bitCount < 1 || bitCount > 31)
   {
      mError = true;
      return 0.0f;
   }
   return F32(readUInt(bitCount)) / F32(lowMask(bitCount));
}

void BitStream::writeSignedUnitFloat(F32 value, S32 bitCount)
{
   if (bitCount < 1 || bitCount > 31)
   {
      mError = true;
      return;
   }
   F32 steps = F32(lowMask(bitCount));
   // Moves -1..1 onto 0..1 before scaling, and the cast truncates: 0 in 8 bits becomes 127.5, is
   // sent as 127 and reads back as about -0.004.
   writeUInt(U32((clampFloat(value, -1.0f, 1.0f) + 1.0f) * 0.5f * steps), bitCount);
}

F32 BitStream::readSignedUnitFloat(S32 bitCount)
{
   if (bitCount < 1 || bitCount > 31)
   {
      mError = true;
      return 0.0f;
   }
   return F32(readUInt(bitCount)) * 2.0f / F32(lowMask(bitCount)) - 1.0f;
}

// Sends a heading measured from +y and an elevation, so the length is lost and the reader gets a
// unit vector. The heading spans twice the elevation's range and takes one more bit, which keeps
// the two step sizes close; it also limits bitCount to 30. For (1, 0, 0) the fractions are 0.5 and
// 0.
void BitStream::writeNormalAsAngles(const Point3F &normal, S32 bitCount)
{
   F32 theta = atan2f(normal.x, normal.y);
   F32 phi = atan2f(normal.z, sqrtf(normal.x * normal.x + normal.y * normal.y));
   writeSignedUnitFloat(theta / Pi, bitCount + 1);
   writeSignedUnitFloat(phi / (Pi * 0.5f), bitCount);
}

void BitStream::readNormalAsAngles(Point3F *normal, S32 bitCount)
{
   F32 theta = readSignedUnitFloat(bitCount + 1) * Pi;
   F32 phi = readSignedUnitFloat(bitCount) * Pi * 0.5f;
   normal->x = sinf(theta) * cosf(phi);
   normal->y = cosf(theta) * cosf(phi);
   normal->z = sinf(phi);
}

void BitStream::writeTransform(const MatrixF &matrix)
{
   writePoint3F(matrix.getPosition());
   QuaternionF q;
   q.setFromMatrix(matrix);
   // The reader rebuilds w from the unit length of the quaternion, so this must come before x, y
   // and z are written; of w itself just the sign is sent.
   q.normalize();
   write(q.x);
   write(q.y);
   write(q.z);
   writeBit(q.w < 0.0f);
}

void BitStream::readTransform(MatrixF *matrix)
{
   Point3F position;
   readPoint3F(&position);
   QuaternionF q;
   read(&q.x);
   read(&q.y);
   read(&q.z);
   F32 squares = q.x * q.x + q.y * q.y + q.z * q.z;
   // Rounding can push the sum slightly above 1, and the root below would then be NaN. Capped, w
   // becomes 0.
   if (!(squares <= 1.0f))   // NaN included
      squares = 1.0f;
   q.w = sqrtf(1.0f - squares);
   if (readBit())
      q.w = -q.w;
   q.toMatrix(*matrix);
   matrix->setPosition(position);
}

// Both ends need the same point, and it must be set after attachBuffer, which turns it off.
void BitStream::setReferencePoint(const Point3F &point)
{
   mCompressRelative = true;
   mCompressPoint[0] = point.x;
   mCompressPoint[1] = point.y;
   mCompressPoint[2] = point.z;
}

void BitStream::clearReferencePoint()
{
   mCompressRelative = false;
}

void BitStream::writePackedPoint(const Point3F &point, F32 scale)
{
   static const S32 ClassBits[3] = {16, 18, 20};
   F32 inverse = 1.0f / scale;
   F32 delta[3] = {point.x - mCompressPoint[0], point.y - mCompressPoint[1], point.z - mCompressPoint[2]};
   U32 type = 3;
   if (mCompressRelative)
   {
      // The limits are 2^15, 2^17 and 2^19 units, matching the magnitude bits of the three widths;
      // no component is longer than the distance, so each fits. With scale 0.5, an offset of (10,
      // 0, -3) becomes 20, 0, -6 and takes 2 + 3 * 16 bits. A NaN distance fails the tests and
      // keeps the full form.
      F32 distance = sqrtf(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]) * inverse;
      if (distance < 32768.0f)
         type = 0;
      else if (distance < 131072.0f)
         type = 1;
      else if (distance < 524288.0f)
         type = 2;
   }
   writeUInt(type, 2);
   if (type == 3)
   {
      writePoint3F(point);
      return;
   }
   for (F32 component : delta)
      writeSignMagnitudeInt(S32(component * inverse), ClassBits[type]);
}

void BitStream::readPackedPoint(Point3F *point, F32 scale)
{
   static const S32 ClassBits[3] = {16, 18, 20};
   U32 type = readUInt(2);
   if (type == 3)
   {
      readPoint3F(point);
      return;
   }
   F32 values[3];
   for (S32 i = 0; i < 3; i++)
      values[i] = F32(readSignMagnitudeInt(ClassBits[type])) * scale + mCompressPoint[i];
   point->x = values[0];
   point->y = values[1];
   point->z = values[2];
}

//------------------------------------------------------------------------------
// Class ids

void BitStream::setClassIndexWidths(const ClassIndexWidths *widths)
{
   classIndexWidths = widths;
}

void BitStream::writeClassIndex(U32 index, U32 type, U32 group)
{
   if (!classIndexWidths)
   {
      mError = true;
      return;
   }
   writeUInt(index, S32(classIndexWidths->bitSize(group, type)));
}

S32 BitStream::readClassIndex(U32 type, U32 group)
{
   if (!classIndexWidths)
   {
      mError = true;
      return -1;
   }
   U32 index = readUInt(S32(classIndexWidths->bitSize(group, type)));
   // The width can hold more numbers than there are classes: with 3 bits and a count of 5, the
   // values 5 to 7 give -1.
   if (!isValid() || index >= classIndexWidths->count(group, type))
      return -1;
   return S32(index);
}

//------------------------------------------------------------------------------
// Strings

void BitStream::writeText(const char *text, U32 maxLen)
{
   if (!text)
      text = "";
   U32 length = U32(strlen(text));
   if (length > maxLen)
      length = maxLen;
   if (length > HuffmanStringCoder::MaxStringLength)
   {
      // The 8-bit length field cannot carry it.
      mError = true;
      return;
   }

   if (mStringHistory)
   {
      U32 prefix = 0;
      // The history's closing 0 ends the match when the older text is shorter, because text has no
      // 0 before length.
      while (prefix < length && text[prefix] == mStringHistory[prefix])
         prefix++;
      memcpy(mStringHistory, text, length);
      mStringHistory[length] = 0;

      // After "player1", the text "player2" is sent as the flag, the prefix 6 and "2". One or two
      // shared characters are sent again, as the prefix field alone costs 8 bits.
      if (writeBit(prefix > 2))
      {
         writeUInt(prefix, 8);
         HuffmanStringCoder::writeString(*this, text + prefix, length - prefix);
         return;
      }
   }
   HuffmanStringCoder::writeString(*this, text, length);
}

// No size is passed, so the buffer must have room for MaxStringLength characters and the closing
// 0. Texts have to be read in the order they were written, or the two histories drift apart.
void BitStream::readText(char *buffer)
{
   buffer[0] = 0;
   if (!mStringHistory)
   {
      HuffmanStringCoder::readString(*this, buffer);
      return;
   }
   if (readBit())
   {
      U32 prefix = readUInt(8);
      // The rest goes into the history after the shared prefix; together
      // they must fit the 256-byte history.
      if (!isValid() || !HuffmanStringCoder::readString(*this, mStringHistory + prefix,
                                                        HuffmanStringCoder::MaxStringLength - prefix))
         return;
      strcpy(buffer, mStringHistory);
      return;
   }
   if (HuffmanStringCoder::readString(*this, buffer))
      strcpy(mStringHistory, buffer);
}

//------------------------------------------------------------------------------
// The shared packet stream

BitStream *BitStream::getSharedPacketStream(U32 readSize)
{
   // Each call rewinds the same buffer, so a packet must be finished with before the next call. A
   // size of 0 or one too large means the whole buffer.
   if (readSize == 0 || readSize > MaxPacketBytes)
      readSize = MaxPacketBytes;
   sharedPacketStream.attachBuffer(sharedPacketBuffer, S32(readSize), MaxPacketBytes);
   // Writes may use the whole buffer even when the read size is smaller.
   sharedPacketStream.mBufSize = MaxPacketBytes;
   sharedPacketStream.mMaxWriteBitNum = MaxPacketBytes << 3;
   return &sharedPacketStream;
}

void BitStream::sendSharedPacketStream(const NetAddress &address)
{
   Net::sendto(address, sharedPacketBuffer, S32(sharedPacketStream.getPosition()));
}

//------------------------------------------------------------------------------
// Resizing streams

ResizeBitStream::ResizeBitStream(U32 growthStep, U32 initialSize)
   : BitStream(nullptr, 0), mGrowthStep(growthStep)
{
   if (initialSize == 0)
      initialSize = growthStep * 2;
   void *buffer = memoryAlloc(initialSize, true);
   attachBuffer(buffer, S32(initialSize));
}

ResizeBitStream::~ResizeBitStream()
{
   // Frees whatever buffer is attached at this point, so it must have come from memoryAlloc or
   // memoryRealloc.
   memoryFree(mDataPtr);
}

void ResizeBitStream::resize(U32 newSize)
{
   // The fields are set directly because attachBuffer would rewind the stream and clear its error.
   // The block may move, so pointers into the old buffer must not be kept.
   mDataPtr = static_cast<U8 *>(memoryRealloc(newSize, mDataPtr));
   mBufSize = S32(newSize);
   mMaxReadBitNum = S32(newSize << 3);
   mMaxWriteBitNum = S32(newSize << 3);
}

void ResizeBitStream::ensureSpace()
{
   U32 position = getPosition();
   // Leaves at least one growth step free for the writes that follow. With a step of 100, a
   // 200-byte buffer at position 120 has 80 left and grows to 320.
   if (U32(mBufSize) - position < mGrowthStep)
      resize(position + mGrowthStep * 2);
}

InfiniteBitStream::InfiniteBitStream()
   : ResizeBitStream(MaxPacketBytes)
{
}

void InfiniteBitStream::ensureSpaceFor(U32 bytes)
{
   U32 wanted = getPosition() + mGrowthStep + bytes;
   if (U32(mBufSize) < wanted)
      resize(wanted);
}

void InfiniteBitStream::shrinkToPosition()
{
   // Room for two growth steps is kept past the data, so a nearly full buffer grows here instead.
   resize(getPosition() + mGrowthStep * 2);
}

void InfiniteBitStream::writeBits(S32 bitCount, const void *bits)
{
   // The extra byte covers a partial one: 11 bits ask for 2 bytes. Space must be made first, since
   // the base class refuses a write that does not fit.
   if (bitCount > 0)
      ensureSpaceFor(U32(bitCount >> 3) + 1);
   BitStream::writeBits(bitCount, bits);
}

bool InfiniteBitStream::writeBit(bool value)
{
   ensureSpaceFor(1);
   return BitStream::writeBit(value);
}
