// MemStream transfers, bounded by the buffer size.
#include "core/memStream.h"
#include "platform/platformMemory.h"

// A null buffer counts as size 0, so a non-empty transfer moves nothing and fails.
MemStream::MemStream(U32 size, void *buffer, bool allowRead, bool allowWrite)
   : mBufferSize(buffer ? size : 0), mBuffer(static_cast<U8 *>(buffer)), mCapabilities(0), mPosition(0)
{
   if (allowRead)
      mCapabilities |= StreamRead;
   if (allowWrite)
      mCapabilities |= StreamWrite;
   mStatus = Ok;
}

MemStream::~MemStream()
{
   mBuffer = nullptr;
   mBufferSize = 0;
   mStatus = Closed;
}

bool MemStream::readBytes(U32 size, void *buffer)
{
   if (size == 0)
      return true;
   if (!(mCapabilities & StreamRead))
   {
      mStatus = IllegalCall;
      return false;
   }
   // Cannot wrap, since each change of mPosition keeps it at or below mBufferSize.
   U32 left = mBufferSize - mPosition;
   // With 10 bytes and position 8, a read of 4 copies 2, moves to 10 and fails; the change in
   // position tells how much arrived.
   if (size > left)
   {
      memCopy(buffer, mBuffer + mPosition, left);
      mPosition = mBufferSize;
      mStatus = EndOfStream;
      return false;
   }
   memCopy(buffer, mBuffer + mPosition, size);
   mPosition += size;
   mStatus = Ok;
   return true;
}

bool MemStream::writeBytes(U32 size, const void *buffer)
{
   if (size == 0)
      return true;
   if (!(mCapabilities & StreamWrite))
   {
      mStatus = IllegalCall;
      return false;
   }
   U32 left = mBufferSize - mPosition;
   U32 count = size < left ? size : left;
   memCopy(mBuffer + mPosition, buffer, count);
   mPosition += count;
   // A write that exactly fills the buffer returns true yet sets EndOfStream, whereas a read that
   // exactly reaches the end leaves Ok.
   mStatus = mPosition == mBufferSize ? EndOfStream : Ok;
   return count == size;
}

bool MemStream::supports(U32 capabilities) const
{
   if (mStatus == Closed)
      return false;
   // One matching bit is enough; asking for read and write together does not prove both.
   return (capabilities & (mCapabilities | StreamPosition)) != 0;
}

bool MemStream::setPosition(U32 position)
{
   if (position > mBufferSize)
   {
      mStatus = UnknownError;
      return false;
   }
   mPosition = position;
   mStatus = position == mBufferSize ? EndOfStream : Ok;
   return true;
}
