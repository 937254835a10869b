// FileStream: a buffered stream over a platform File.
//
// Small reads and writes go through one 8192-byte buffer that mirrors the
// aligned 8192-byte block of the file holding the position; a transfer that
// would not fit in the current block bypasses the buffer. A read that reaches
// the end of the file returns true with the bytes that exist; the next read
// delivers nothing, sets EndOfStream and returns true; reads after that fail
// until setPosition. Dirty bytes are written back by flush, a seek outside
// the buffer, and close (also from the destructor).
#pragma once
#include "core/stream.h"
#include "platform/file.h"

class FileStream : public Stream
{
public:
   enum
   {
      BufferSize = 8192,
   };

   FileStream();
   ~FileStream() override;

   // Read gives read + position, Write and WriteAppend write + position,
   // ReadWrite all three. On failure the file's status is kept.
   bool open(const char *path, File::AccessMode mode);
   void close();
   // Flushes and closes a file that was written; false when a write failed
   // (a failed write leaves the status at IOError and later writes are
   // refused) or the flush did, so the file on disk is short.
   bool closeAfterWriting();
   bool flush();

   bool readBytes(U32 size, void *buffer) override;
   bool writeBytes(U32 size, const void *buffer) override;
   bool supports(U32 capabilities) const override;
   U32  getPosition() const override;
   bool setPosition(U32 position) override;
   U32  getSize() const override;

private:
   static const U32 EmptyBuffer = 0xFFFFFFFFu;

   bool bufferInUse() const { return mBufferStart != EmptyBuffer; }
   void emptyBuffer();
   void copyFileStatus();
   static U32 blockEnd(U32 position) { return (position & ~U32(BufferSize - 1)) + BufferSize - 1; }

   File mFile;
   U32  mCapabilities;
   U8   mBuffer[BufferSize];
   U32  mBufferStart;
   U32  mPosition;
   U32  mBufferEnd;
   bool mDirty;
   bool mEndOfFile;

   FileStream(const FileStream &) = delete;
   FileStream &operator=(const FileStream &) = delete;
};
