// The non-virtual stream operations, all built on readBytes and writeBytes.
#include "core/stream.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

// Converts between typed values and the raw bytes that a derived stream moves through readBytes
// and writeBytes. Integers are built from a small byte array, floats travel as the integer holding
// the same bits, and points and colours are runs of those. The number, point and colour operations
// pass failure up as false, while the text and line operations return no success flag. No type
// tags are stored, so data must be read back with the same calls in the order it was written.
Stream::Stream()
   : mStatus(Closed)
{
}

Stream::~Stream()
{
}

const char *Stream::getStatusString(StreamStatus status)
{
   switch (status)
   {
   case Ok:
      return "StreamOk";
   case IOError:
      return "IOError";
   case EndOfStream:
      return "EndOfStream";
   case IllegalCall:
      return "IllegalCall";
   case Closed:
      return "Closed";
   default:
      return "UnknownError";
   }
}

namespace
{
   // N is deduced from the caller's array, so the byte count can't disagree with the buffer.
   // Shifting works on the value rather than its memory, so host order doesn't matter: 0x1234 in
   // two bytes gives 34 12.
   template <U32 N>
   void storeLittleEndian(U8 (&bytes)[N], U64 value)
   {
      for (U32 i = 0; i < N; i++)
         bytes[i] = U8(value >> (8 * i));
   }

   template <U32 N>
   U64 loadLittleEndian(const U8 (&bytes)[N])
   {
      U64 value = 0;
      for (U32 i = 0; i < N; i++)
         value |= U64(bytes[i]) << (8 * i);
      return value;
   }
}

// The read buffer starts zeroed because a read that reaches the end may succeed with fewer bytes;
// a U32 with only 34 12 left then reads as 0x1234. On failure *value keeps its old contents.
// Negative values are sign-extended to 64 bits and cut to the low bytes, so an S16 of -2 is stored
// as FE FF and the cast back restores it.
#define CRELIX_STREAM_INTEGER(Type, Bytes)                                                         \
   bool Stream::read(Type *value)                                                                  \
   {                                                                                               \
      U8 bytes[Bytes] = {};                                                                        \
      if (!readBytes(Bytes, bytes))                                                                \
         return false;                                                                             \
      *value = Type(loadLittleEndian(bytes));                                                      \
      return true;                                                                                 \
   }                                                                                               \
   bool Stream::write(Type value)                                                                  \
   {                                                                                               \
      U8 bytes[Bytes];                                                                             \
      storeLittleEndian(bytes, U64(value));                                                        \
      return writeBytes(Bytes, bytes);                                                             \
   }

CRELIX_STREAM_INTEGER(U8, 1)
CRELIX_STREAM_INTEGER(S8, 1)
CRELIX_STREAM_INTEGER(U16, 2)
CRELIX_STREAM_INTEGER(S16, 2)
CRELIX_STREAM_INTEGER(U32, 4)
CRELIX_STREAM_INTEGER(S32, 4)
#undef CRELIX_STREAM_INTEGER

bool Stream::read(bool *value)
{
   U8 byte = 0;
   if (!read(&byte))
      return false;
   *value = byte != 0;
   return true;
}

bool Stream::write(bool value)
{
   return write(U8(value ? 1 : 0));
}

bool Stream::read(F32 *value)
{
   U32 bits = 0;
   if (!read(&bits))
      return false;
   // The bits are copied, not converted: a cast would turn 0x3F800000 into a large number instead
   // of 1.0.
   memCopy(value, &bits, sizeof(bits));
   return true;
}

bool Stream::write(F32 value)
{
   U32 bits;
   memCopy(&bits, &value, sizeof(bits));
   return write(bits);
}

bool Stream::read(F64 *value)
{
   // There is no 64-bit integer overload to delegate to, so the eight bytes are handled here.
   U8 bytes[8] = {};
   if (!readBytes(8, bytes))
      return false;
   U64 bits = loadLittleEndian(bytes);
   memCopy(value, &bits, sizeof(bits));
   return true;
}

bool Stream::write(F64 value)
{
   U64 bits;
   memCopy(&bits, &value, sizeof(bits));
   U8 bytes[8];
   storeLittleEndian(bytes, bits);
   return writeBytes(8, bytes);
}

bool Stream::readPoint3F(Point3F *point)
{
   // Each result is stored before they are combined. Joining the calls themselves with && would
   // skip the later components after a failure; the point and colour operations here all attempt
   // every component.
   bool x = read(&point->x);
   bool y = read(&point->y);
   bool z = read(&point->z);
   return x && y && z;
}

bool Stream::writePoint3F(const Point3F &point)
{
   bool x = write(point.x);
   bool y = write(point.y);
   bool z = write(point.z);
   return x && y && z;
}

bool Stream::readColorI(ColorI *color)
{
   bool r = read(&color->red);
   bool g = read(&color->green);
   bool b = read(&color->blue);
   bool a = read(&color->alpha);
   return r && g && b && a;
}

bool Stream::writeColorI(const ColorI &color)
{
   bool r = write(color.red);
   bool g = write(color.green);
   bool b = write(color.blue);
   bool a = write(color.alpha);
   return r && g && b && a;
}

bool Stream::readColorF(ColorF *color)
{
   ColorI bytes;
   bool ok = readColorI(&bytes);
   *color = bytes.toColorF();
   return ok;
}

bool Stream::writeColorF(const ColorF &color)
{
   return writeColorI(color.toColorI());
}

void Stream::readText(char *buffer)
{
   U8 length = 0;
   // Set first, so a failed length read leaves an empty string.
   buffer[0] = 0;
   if (!read(&length))
      return;
   // If fewer bytes arrive than the length promised, the zeros behind them end the string there.
   // The length is at most 255, so the final terminator still fits in 256 bytes.
   memSet(buffer, 0, length);
   if (!readBytes(length, buffer))
      length = 0;
   buffer[length] = 0;
}

void Stream::writeText(const char *text, U32 maxLen)
{
   U32 length = text ? U32(strLength(text)) : 0;
   if (length > maxLen)
      length = maxLen;
   // The count has to fit its single byte: a 300-character text with maxLen 1000 is cut to 255.
   if (length > 255)
      length = 255;
   write(U8(length));
   if (length)
      writeBytes(length, text);
}

InternedString Stream::readInternedString(bool caseSensitive)
{
   char buffer[256];
   readText(buffer);
   // The table stores its own copy of a new text, so a stack buffer is enough.
   return StringTable->insert(buffer, caseSensitive);
}

void Stream::writeLargeText(U32 maxLen, const char *text)
{
   U32 length = text ? U32(strLength(text)) : 0;
   if (length > maxLen)
      length = maxLen;
   write(length);
   if (length)
      writeBytes(length, text);
}

void Stream::readLargeText(U32 maxLen, char *buffer)
{
   // When the length can't be read the buffer is left as it was, unlike in readText, so a caller
   // who needs an empty string must clear it beforehand.
   U32 length = 0;
   if (!read(&length))
      return;
   if (length > maxLen)
   {
      mStatus = IOError;
      return;
   }
   memSet(buffer, 0, length);
   if (!readBytes(length, buffer))
      length = 0;
   buffer[length] = 0;
}

bool Stream::readByte(U8 *c)
{
   // A file read at the end returns true with nothing; the status tells.
   return readBytes(1, c) && mStatus != EndOfStream;
}

void Stream::readLine(char *buffer, U32 bufSize)
{
   if (bufSize == 0)
      return;
   U32 stored = 0;
   // One place is kept for the terminator: a bufSize of 4 holds three characters.
   while (stored + 1 < bufSize)
   {
      U8 c = 0;
      // A failed read ends the line too, so a last line without a line feed is still returned.
      if (!readByte(&c) || c == '\n')
      {
         buffer[stored] = 0;
         return;
      }
      if (c != '\r')
         buffer[stored++] = char(c);
   }
   buffer[stored] = 0;

   // The buffer is full. Consume a line end that follows at once; any other
   // character is left for the next call where the stream can step back.
   U8 c = 0;
   // With bufSize 4 and "abc\r\nd", this consumes the line end so that the next call starts at d
   // instead of returning an empty line. With "abcd", d is read and the position moves back one.
   do
   {
      if (!readByte(&c))
         return;
   } while (c == '\r');
   // (A one-byte buffer holds no characters: stepping back would make no
   // progress, so that character is consumed.)
   if (c != '\n' && stored > 0 && supports(StreamPosition))
      setPosition(getPosition() - 1);
}

void Stream::writeLine(const char *text)
{
   writeBytes(U32(strLength(text)), text);
   // The size covers the two characters and not the literal's terminating 0.
   writeBytes(2, "\r\n");
}
