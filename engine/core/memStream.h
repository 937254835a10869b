// MemStream: a stream over a caller's memory buffer, which it does not own.
//
// Positioning is always allowed; reading and writing as the constructor says.
// No transfer goes outside the buffer: a read or write that would pass the
// end moves what fits, sets EndOfStream and returns false. A failed
// setPosition past the end leaves the position where it was.
#pragma once
#include "core/stream.h"

class MemStream : public Stream
{
public:
   MemStream(U32 size, void *buffer, bool allowRead = true, bool allowWrite = true);
   ~MemStream() override;

   bool readBytes(U32 size, void *buffer) override;
   bool writeBytes(U32 size, const void *buffer) override;
   bool supports(U32 capabilities) const override;
   U32  getPosition() const override { return mPosition; }
   bool setPosition(U32 position) override;
   U32  getSize() const override { return mBufferSize; }

   void *getBuffer() const { return mBuffer; }

private:
   U32  mBufferSize;
   U8  *mBuffer;
   U32  mCapabilities;
   U32  mPosition;
};
