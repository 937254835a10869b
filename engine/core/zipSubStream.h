// Streams over the data of one zip archive entry, and the raw deflate writer.
//
// ZipSubRStream inflates a deflated entry while it is read (raw deflate, no
// zlib header), 4096 compressed bytes at a time; seeking backwards restarts
// the inflation from the entry's start. ZipStoredRStream is the window onto a
// stored entry. ZipSubWStream compresses everything written to it into raw
// deflate data in its destination; detaching finishes the data.
//
// When an entry's stored CRC-32 is given (setEntryCheck), the CRC of the bytes
// read is checked once the entry has been read to its end: a mismatch, damaged
// deflate data or compressed data that ends early sets the status IOError,
// prints a console error naming the entry and makes the read return false,
// as does every read of that stream after it.
#pragma once
#include "core/filterStream.h"
#include "core/resizeFilterStream.h"
#include "platform/types.h"

struct z_stream_s;

// Running CRC-32 of an entry's bytes read in order from its first byte.
struct ZipEntryCheck
{
   bool enabled;
   bool failed;
   U32 storedCrc;
   U32 runningCrc;
   U32 covered;
   const char *entryName;

   ZipEntryCheck();
   void set(U32 crc, const char *name);
   void restart();
   // Adds bytes read at position; false when the entry is now read whole and
   // its CRC differs from the stored one (the error has been printed).
   bool add(U32 position, const void *bytes, U32 count, U32 entrySize);
   const char *name() const;
};

class ZipSubRStream : public FilterStream
{
public:
   enum
   {
      InputBufferSize = 4096,
      SkipPieceSize = 2048,
   };

   ZipSubRStream();
   ~ZipSubRStream() override;

   // The source stands at the entry's compressed data.
   bool attach(Stream *source) override;
   void detach() override;
   Stream *getSource() override;

   // Called right after attach: the entry's size once inflated.
   void setUncompressedSize(U32 size);
   // Turns on the CRC check of the entry (stored CRC in the usual form).
   void setEntryCheck(U32 storedCrc, const char *entryName);

   bool readBytes(U32 size, void *buffer) override;
   bool writeBytes(U32 size, const void *buffer) override;
   bool supports(U32 capabilities) const override;
   U32 getPosition() const override;
   bool setPosition(U32 position) override;
   U32 getSize() const override;

protected:
   Stream *source() const override { return mSource; }

private:
   U32 fillInput();
   bool restart();
   bool skip(U32 count);
   bool fail(const char *what);

   Stream *mSource;
   U32 mUncompressedSize;
   U32 mPosition;
   bool mEnded;
   z_stream_s *mInflater;
   U8 *mInput;
   U32 mSourceStart;
   ZipEntryCheck mCheck;
};

class ZipStoredRStream : public ResizeFilterStream
{
public:
   void setEntryCheck(U32 storedCrc, const char *entryName);
   bool readBytes(U32 size, void *buffer) override;

private:
   ZipEntryCheck mCheck;
};

class ZipSubWStream : public FilterStream
{
public:
   enum
   {
      OutputBufferSize = 2 * 1024 * 1024,
   };

   ZipSubWStream();
   ~ZipSubWStream() override;

   bool attach(Stream *destination) override;
   // Finishes the deflate data and writes what is left.
   void detach() override;
   Stream *getSource() override;

   bool readBytes(U32 size, void *buffer) override;
   bool writeBytes(U32 size, const void *buffer) override;
   bool supports(U32 capabilities) const override;
   U32 getPosition() const override;
   bool setPosition(U32 position) override;
   U32 getSize() const override;

   // Compressed bytes produced so far.
   U32 getCompressedCount() const { return mCompressedCount; }

protected:
   Stream *source() const override { return mDestination; }

private:
   bool flushOutput(U32 count);

   Stream *mDestination;
   z_stream_s *mDeflater;
   U8 *mOutput;
   U32 mCompressedCount;
};
