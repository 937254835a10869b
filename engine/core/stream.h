// Stream: the base of every byte source and sink (files, memory, windows onto
// other streams, zip entries, bit streams).
//
// A stream keeps the outcome of its last operation as a StreamStatus and
// answers booleans from its operations. A read that reaches the end of a file
// returns true with the bytes that exist and the next read reports
// EndOfStream, so loaders check the status (or their own counts) rather than
// every result. Every stream is constructed Closed.
//
// Multi-byte numbers are little-endian on every host: the typed reads and
// writes assemble and split bytes explicitly.
#pragma once
#include "core/stringTable.h"
#include "platform/types.h"

struct Point3F;
struct ColorI;
struct ColorF;

class Stream
{
public:
   enum StreamStatus
   {
      Ok           = 0,
      IOError      = 1,
      EndOfStream  = 2,
      IllegalCall  = 3,
      Closed       = 4,
      UnknownError = 5,
   };

   enum Capability
   {
      StreamWrite    = 1,
      StreamRead     = 2,
      StreamPosition = 4,
   };

   Stream();
   virtual ~Stream();

   virtual bool readBytes(U32 size, void *buffer) = 0;
   virtual bool writeBytes(U32 size, const void *buffer) = 0;
   // True when any bit of the mask is a capability of the stream.
   virtual bool supports(U32 capabilities) const = 0;
   virtual U32  getPosition() const = 0;
   virtual bool setPosition(U32 position) = 0;
   virtual U32  getSize() const = 0;

   // One length byte, that many bytes, then a terminating 0 is stored; the
   // buffer holds 256 bytes.
   virtual void readText(char *buffer);
   // min(strlen(text), maxLen) as one byte (0 for null text), then the bytes.
   virtual void writeText(const char *text, U32 maxLen = 255);

   StreamStatus getStatus() const { return mStatus; }
   void setStatus(StreamStatus status) { mStatus = status; }
   static const char *getStatusString(StreamStatus status);

   // Little-endian numbers.
   bool read(U8 *value);
   bool read(S8 *value);
   bool read(bool *value);
   bool read(U16 *value);
   bool read(S16 *value);
   bool read(U32 *value);
   bool read(S32 *value);
   bool read(F32 *value);
   bool read(F64 *value);
   bool write(U8 value);
   bool write(S8 value);
   bool write(bool value);
   bool write(U16 value);
   bool write(S16 value);
   bool write(U32 value);
   bool write(S32 value);
   bool write(F32 value);
   bool write(F64 value);

   // x, y, z as three F32; true only if all three transfers succeeded.
   bool readPoint3F(Point3F *point);
   bool writePoint3F(const Point3F &point);

   // Four bytes: red, green, blue, alpha. A ColorF goes through
   // ColorF::toColorI on the way out and ColorI::toColorF on the way in.
   bool readColorI(ColorI *color);
   bool writeColorI(const ColorI &color);
   bool readColorF(ColorF *color);
   bool writeColorF(const ColorF &color);

   // readText, then interned in the global StringTable.
   InternedString readInternedString(bool caseSensitive = false);

   // U32 length, then the bytes. readLargeText refuses (IOError, nothing more
   // read, buffer untouched) a length above maxLen; the buffer holds maxLen + 1.
   void writeLargeText(U32 maxLen, const char *text);
   void readLargeText(U32 maxLen, char *buffer);

   // Reads up to a line feed; carriage returns are dropped. A line longer than
   // bufSize - 1 characters is returned in pieces of bufSize - 1.
   void readLine(char *buffer, U32 bufSize);
   // The text, then carriage return and line feed.
   void writeLine(const char *text);

protected:
   // One byte for readLine: false when nothing was delivered.
   bool readByte(U8 *c);

   StreamStatus mStatus;
};

typedef Stream::StreamStatus StreamStatus;
