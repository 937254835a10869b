// FileStream's block buffer. Buffered bytes of file offset p sit at index
// p mod 8192; the buffer holds offsets [mBufferStart, mBufferEnd] of one
// block, and mPosition never passes mBufferEnd + 1.
#include "core/fileStream.h"
#include "platform/platformMemory.h"

FileStream::FileStream()
   : mCapabilities(0), mBufferStart(EmptyBuffer), mPosition(0), mBufferEnd(0), mDirty(false),
     mEndOfFile(false)
{
   mStatus = Closed;
}

FileStream::~FileStream()
{
   close();
}

// Forgets the buffered bytes, dirty ones included, so callers that must keep them flush first.
void FileStream::emptyBuffer()
{
   mBufferStart = EmptyBuffer;
   mPosition = 0;
   mBufferEnd = 0;
   mDirty = false;
}

void FileStream::copyFileStatus()
{
   // The file's status values are the stream's.
   mStatus = StreamStatus(mFile.getStatus());
}

bool FileStream::open(const char *path, File::AccessMode mode)
{
   close();
   emptyBuffer();
   mEndOfFile = false;
   if (mFile.open(path, mode) != File::Ok)
   {
      copyFileStatus();
      mCapabilities = 0;
      return false;
   }
   copyFileStatus();
   switch (mode)
   {
   case File::Read:
      mCapabilities = StreamRead | StreamPosition;
      break;
   case File::ReadWrite:
      mCapabilities = StreamRead | StreamWrite | StreamPosition;
      break;
   default:
      mCapabilities = StreamWrite | StreamPosition;
      break;
   }
   return true;
}

void FileStream::close()
{
   if (mStatus == Closed)
      return;
   // Written back while the file is still open. The result is not passed on here;
   // closeAfterWriting reports it.
   if (mDirty)
      flush();
   mFile.close();
   mCapabilities = 0;
   mStatus = Closed;
   emptyBuffer();
   mEndOfFile = false;
}

bool FileStream::closeAfterWriting()
{
   if (mStatus == Closed)
      return false;
   // Worked out before close, which sets the status to Closed. An error status from an earlier
   // write gives false without another flush here.
   const bool written = (mStatus == Ok || mStatus == EndOfStream) && flush();
   close();
   return written;
}

bool FileStream::flush()
{
   if (!mDirty)
      return true;
   // After a block was loaded by reading, the file stands past it: with offsets 0 to 8191 buffered
   // it is at 8192 and must go back to 0 before the range is rewritten.
   if (mFile.getPosition() != mBufferStart)
   {
      File::FileStatus seek = mFile.setPosition(S32(mBufferStart), true);
      if (seek != File::Ok && seek != File::EOS)
      {
         copyFileStatus();
         return false;
      }
   }
   mFile.write(mBufferEnd - mBufferStart + 1, mBuffer + (mBufferStart & (BufferSize - 1)));
   copyFileStatus();
   // Cleared even when the write failed, so close does not try the same bytes again.
   mDirty = false;
   if (mStatus == EndOfStream)
      mEndOfFile = true;
   return mStatus == Ok || mStatus == EndOfStream;
}

bool FileStream::readBytes(U32 size, void *buffer)
{
   if (!(mCapabilities & StreamRead))
   {
      mStatus = IllegalCall;
      return false;
   }
   if (mStatus != Ok)
      return false;
   if (size == 0)
      return true;

   U8 *destination = static_cast<U8 *>(buffer);
   U32 remaining = size;

   if (bufferInUse())
   {
      U32 available = mBufferEnd + 1 - mPosition;
      U32 count = remaining < available ? remaining : available;
      memCopy(destination, mBuffer + (mPosition & (BufferSize - 1)), count);
      mPosition += count;
      destination += count;
      remaining -= count;
      // A buffer drained exactly by this read stays, so a seek back into it needs no file access.
      // Otherwise flush must precede emptyBuffer, which would drop dirty bytes.
      if (mPosition > mBufferEnd && remaining)
      {
         flush();
         emptyBuffer();
         if (mEndOfFile)
            mStatus = EndOfStream;
      }
   }

   if (mEndOfFile || remaining == 0)
   {
      if (remaining)
         mStatus = EndOfStream;
      return true;
   }

   if (mDirty)
      flush();
   U32 filePosition = mFile.getPosition();

   // At position 8000 a read of 192 bytes ends at 8191 and is buffered, while 193 bytes go
   // directly. The 64-bit sum cannot wrap near the top of the U32 range.
   if (filePosition + U64(remaining) - 1 > blockEnd(filePosition))
   {
      // Too much for the block: straight from the file.
      emptyBuffer();
      U32 got = 0;
      mFile.read(remaining, destination, &got);
      copyFileStatus();
      if (mStatus != Ok && mStatus != EndOfStream)
         return false;
      if (got && mStatus == EndOfStream)
      {
         mStatus = Ok;
         mEndOfFile = true;
      }
      return true;
   }

   // Load the block from the file position to the block's end.
   U32 wanted = blockEnd(filePosition) - filePosition + 1;
   U32 got = 0;
   mFile.read(wanted, mBuffer + (filePosition & (BufferSize - 1)), &got);
   copyFileStatus();
   if (mStatus != Ok && mStatus != EndOfStream)
      return false;
   if (got == 0)
   {
      mStatus = EndOfStream;
      return true;
   }
   // Bytes did arrive, so the status returns to Ok and mEndOfFile remembers the end. In a 10-byte
   // file, a first read of 8 loads all 10; a second read of 8 copies the last 2, drains the buffer
   // and then sets EndOfStream.
   if (mStatus == EndOfStream)
   {
      mStatus = Ok;
      mEndOfFile = true;
   }
   mBufferStart = filePosition;
   mPosition = filePosition;
   mBufferEnd = filePosition + got - 1;

   U32 count = remaining < got ? remaining : got;
   memCopy(destination, mBuffer + (mPosition & (BufferSize - 1)), count);
   mPosition += count;
   return true;
}

bool FileStream::writeBytes(U32 size, const void *buffer)
{
   if (!(mCapabilities & StreamWrite))
   {
      mStatus = IllegalCall;
      return false;
   }
   if (mStatus != Ok && mStatus != EndOfStream)
      return false;
   if (size == 0)
      return true;

   const U8 *source = static_cast<const U8 *>(buffer);
   U32 remaining = size;

   if (bufferInUse())
   {
      // Room runs to the block's end, not to mBufferEnd, so writes can extend the range. With
      // mPosition at 8150 in the first block, 100 bytes split into 42 here and 58 for the next
      // block.
      U32 room = blockEnd(mBufferStart) + 1 - mPosition;
      U32 count = remaining < room ? remaining : room;
      if (count)
      {
         memCopy(mBuffer + (mPosition & (BufferSize - 1)), source, count);
         mPosition += count;
         if (mBufferEnd < mPosition - 1)
            mBufferEnd = mPosition - 1;
         mDirty = true;
         source += count;
         remaining -= count;
      }
   }

   if (remaining == 0)
      return true;

   if (mDirty && !flush())
      return false;
   // Taken before emptyBuffer, which resets mPosition to 0.
   U32 filePosition = bufferInUse() ? mPosition : mFile.getPosition();
   if (mFile.getPosition() != filePosition)
      mFile.setPosition(S32(filePosition), true);
   emptyBuffer();

   if (filePosition + U64(remaining) - 1 > blockEnd(filePosition))
   {
      mFile.write(remaining, source);
      copyFileStatus();
      return mStatus == Ok || mStatus == EndOfStream;
   }

   memCopy(mBuffer + (filePosition & (BufferSize - 1)), source, remaining);
   mBufferStart = filePosition;
   mPosition = filePosition + remaining;
   mBufferEnd = mPosition - 1;
   mDirty = true;
   return true;
}

bool FileStream::supports(U32 capabilities) const
{
   return (capabilities & mCapabilities) != 0;
}

U32 FileStream::getPosition() const
{
   // The file's own position can be ahead after a load or behind after a buffered write.
   return bufferInUse() ? mPosition : mFile.getPosition();
}

bool FileStream::setPosition(U32 position)
{
   if (mStatus == Closed)
      return false;
   // mEndOfFile stays as it was, since it tells whether the file ends with the buffered range, not
   // where mPosition is.
   if (bufferInUse() && position >= mBufferStart && position <= mBufferEnd)
   {
      mPosition = position;
      mStatus = Ok;
      return true;
   }
   if (mDirty)
      flush();
   emptyBuffer();
   mFile.setPosition(S32(position), true);
   copyFileStatus();
   // When the seek reports the end, readBytes refuses until another seek, but writeBytes accepts
   // EndOfStream, so appending works.
   mEndOfFile = mStatus == EndOfStream;
   return mStatus == Ok || mStatus == EndOfStream;
}

U32 FileStream::getSize() const
{
   U32 size = mFile.getSize();
   // Unflushed bytes can lie past the file's end: 100 bytes on disk and a dirty range ending at
   // 149 give 150.
   if (mDirty && mBufferEnd + 1 > size)
      size = mBufferEnd + 1;
   return size;
}
