/*
 * Inflates and deflates zip entry data through zlib, and compares what is read with the CRC-32 the
 * archive stores. A reader is attached to a source standing at the entry's data, then given the
 * inflated size and, if wanted, the check. Reads pull compressed bytes through mInput, inflate
 * straight into the caller's buffer and pass the result to ZipEntryCheck::add. Seeking in the
 * inflating reader is built on the same reads, so skipped bytes enter the CRC too. The writer
 * gathers deflate output in mOutput and hands it on when that buffer is full or the stream is
 * detached.
 */
#include "core/zipSubStream.h"

#include "console/console.h"
#include "core/crc.h"
#include "platform/platformMemory.h"

#include <zlib.h>

namespace
{
   // The zlib interface version the streams are initialised against.
   const char *const ZlibInterfaceVersion = "1.2.3";

   enum
   {
      // A negative value makes zlib handle bare deflate data without its own header and trailer,
      // as zip entries hold it; 15 stands for a window of 2^15 = 32768 bytes.
      RawDeflateWindowBits = -15,
      DeflateMemoryLevel = 9,
   };

   inline U32 minimum(U32 a, U32 b)
   {
      return a < b ? a : b;
   }
}

//-----------------------------------------------------------------------------

ZipEntryCheck::ZipEntryCheck()
   : enabled(false), failed(false), storedCrc(0), runningCrc(InitialCrc), covered(0), entryName(nullptr)
{
}

// Keeps the pointer, not a copy, so the name must stay valid while errors can still be printed.
// Call it before the entry is read, since the running CRC starts over here.
void ZipEntryCheck::set(U32 crc, const char *name)
{
   enabled = true;
   failed = false;
   storedCrc = crc;
   entryName = name;
   restart();
}

// Leaves failed as it is, so a reader that rewinds goes on refusing an entry already found
// damaged.
void ZipEntryCheck::restart()
{
   runningCrc = InitialCrc;
   covered = 0;
}

const char *ZipEntryCheck::name() const
{
   return entryName ? entryName : "";
}

// Reads may repeat or overlap, but each byte may enter the CRC only once and in order. With
// covered at 100, a read of 80 bytes at position 60 adds just the last 40, starting at offset 40
// of the buffer. A read that starts beyond covered leaves a gap and adds nothing.
bool ZipEntryCheck::add(U32 position, const void *bytes, U32 count, U32 entrySize)
{
   if (!enabled || position > covered || position + count <= covered)
      return true;

   const U32 fresh = position + count - covered;
   runningCrc = crc32OfBuffer(static_cast<const U8 *>(bytes) + (covered - position), fresh, runningCrc);
   covered += fresh;
   if (covered < entrySize || ~runningCrc == storedCrc)
      return true;

   failed = true;
   Con::printError("Zip entry '%s' is damaged: CRC-32 %08x, the archive stores %08x.", name(), ~runningCrc,
                   storedCrc);
   return false;
}

//-----------------------------------------------------------------------------

ZipSubRStream::ZipSubRStream()
   : mSource(nullptr), mUncompressedSize(0), mPosition(0), mEnded(false), mInflater(nullptr), mInput(nullptr),
     mSourceStart(0)
{
}

ZipSubRStream::~ZipSubRStream()
{
   detach();
}

// After a first attach the size is still 0, so reads report the end of the stream until
// setUncompressedSize is called.
bool ZipSubRStream::attach(Stream *source)
{
   if (!source)
      return false;
   mSource = source;
   mSourceStart = source->getPosition();
   mPosition = 0;
   mEnded = false;
   mCheck.restart();

   mInflater = static_cast<z_stream *>(memoryAlloc(sizeof(z_stream), false));
   // Zeroed allocator fields make zlib use its default allocation functions.
   memSet(mInflater, 0, sizeof(z_stream));
   mInput = static_cast<U8 *>(memoryAlloc(InputBufferSize, true));
   mInflater->next_in = mInput;
   mInflater->avail_in = fillInput();
   if (inflateInit2_(mInflater, RawDeflateWindowBits, ZlibInterfaceVersion, int(sizeof(z_stream))) != Z_OK)
   {
      // Freed here because detach would call inflateEnd on a state that was never initialised.
      memoryFree(mInflater);
      mInflater = nullptr;
      detach();
      return false;
   }
   setStatus(Ok);
   return true;
}

void ZipSubRStream::detach()
{
   if (mInflater)
   {
      inflateEnd(mInflater);
      memoryFree(mInflater);
      mInflater = nullptr;
   }
   memoryFree(mInput);
   mInput = nullptr;
   mSource = nullptr;
   mUncompressedSize = 0;
   mPosition = 0;
   mEnded = false;
   setStatus(Closed);
}

Stream *ZipSubRStream::getSource()
{
   return mSource;
}

void ZipSubRStream::setUncompressedSize(U32 size)
{
   mUncompressedSize = size;
}

void ZipSubRStream::setEntryCheck(U32 storedCrc, const char *entryName)
{
   mCheck.set(storedCrc, entryName);
}

// Continues from wherever the source stands, so nothing else may move the source between reads.
// Only the source's size limits a fill, so the buffer can also take in bytes that follow the
// entry's compressed data. Returns 0 at the source's end or when its read fails.
U32 ZipSubRStream::fillInput()
{
   const U32 position = mSource->getPosition();
   const U32 size = mSource->getSize();
   if (position >= size)
      return 0;
   const U32 wanted = minimum(InputBufferSize, size - position);
   if (!mSource->readBytes(wanted, mInput))
      return 0;
   const U32 got = mSource->getPosition() - position;
   return minimum(got, wanted);
}

// Sets failed even when no CRC check is enabled, so later reads are refused in that case too.
bool ZipSubRStream::fail(const char *what)
{
   mCheck.failed = true;
   Con::printError("Zip entry '%s' is damaged: %s.", mCheck.name(), what);
   setStatus(IOError);
   return false;
}

bool ZipSubRStream::readBytes(U32 size, void *buffer)
{
   if (size == 0)
      return true;
   if (getStatus() != Ok || !mInflater)
      return false;
   if (mCheck.failed)
   {
      setStatus(IOError);
      return false;
   }
   // Reading at the end succeeds once without touching the buffer; the status it sets makes the
   // next read return false.
   if (mEnded || mPosition >= mUncompressedSize)
   {
      setStatus(EndOfStream);
      return true;
   }

   // A read across the end is cut short: at 900 of 1000, a request for 256 bytes yields 100.
   // Callers learn the real count from getPosition.
   const U32 wanted = minimum(size, mUncompressedSize - mPosition);
   mInflater->next_out = static_cast<Bytef *>(buffer);
   mInflater->avail_out = wanted;
   while (mInflater->avail_out > 0)
   {
      if (mInflater->avail_in == 0)
      {
         mInflater->next_in = mInput;
         mInflater->avail_in = fillInput();
         if (mInflater->avail_in == 0)
            return fail("the compressed data ends early");
      }
      const uInt outBefore = mInflater->avail_out;
      const uInt inBefore = mInflater->avail_in;
      const int result = inflate(mInflater, Z_SYNC_FLUSH);
      if (result == Z_STREAM_END)
      {
         mEnded = true;
         break;
      }
      // A call that neither consumes nor produces anything would repeat forever, so it counts as
      // corrupt data.
      if (result != Z_OK || (mInflater->avail_out == outBefore && mInflater->avail_in == inBefore))
         return fail("the compressed data is corrupt");
   }

   const U32 produced = wanted - mInflater->avail_out;
   const U32 start = mPosition;
   mPosition += produced;
   if (!mCheck.add(start, buffer, produced, mUncompressedSize))
   {
      setStatus(IOError);
      return false;
   }
   if (mEnded && mPosition < mUncompressedSize && mCheck.enabled)
      return fail("the compressed data ends before the entry's size");
   setStatus(Ok);
   return true;
}

bool ZipSubRStream::writeBytes(U32, const void *)
{
   setStatus(IllegalCall);
   return false;
}

bool ZipSubRStream::supports(U32 capabilities) const
{
   return (capabilities & (StreamRead | StreamPosition)) != 0;
}

U32 ZipSubRStream::getPosition() const
{
   return mPosition;
}

U32 ZipSubRStream::getSize() const
{
   return mUncompressedSize;
}

// The source, size and start are saved first because detach clears the members that attach does
// not restore. If any step fails, the stream stays detached.
bool ZipSubRStream::restart()
{
   Stream *source = mSource;
   const U32 size = mUncompressedSize;
   const U32 start = mSourceStart;
   detach();
   if (!source || !source->setPosition(start) || !attach(source))
      return false;
   setUncompressedSize(size);
   return true;
}

bool ZipSubRStream::skip(U32 count)
{
   U8 piece[SkipPieceSize];
   while (count > 0)
   {
      const U32 n = minimum(count, SkipPieceSize);
      const U32 before = mPosition;
      // readBytes also returns true for a short read, so the position has to confirm that all n
      // bytes came.
      if (!readBytes(n, piece) || mPosition != before + n)
         return false;
      count -= n;
   }
   return true;
}

bool ZipSubRStream::setPosition(U32 position)
{
   if (!mSource || position > mUncompressedSize)
      return false;
   if (position == 0)
      return restart();
   // Inflation cannot run backwards: going from 5000 to 3000 starts over and discards pieces of
   // 2048 and 952 bytes.
   if (position < mPosition)
      return restart() && skip(position);
   return skip(position - mPosition);
}

//-----------------------------------------------------------------------------

void ZipStoredRStream::setEntryCheck(U32 storedCrc, const char *entryName)
{
   mCheck.set(storedCrc, entryName);
}

bool ZipStoredRStream::readBytes(U32 size, void *buffer)
{
   if (mCheck.failed && size > 0)
   {
      setStatus(IOError);
      return false;
   }
   // The distance the position moves gives the number of bytes delivered, which may be less than
   // size.
   const U32 start = getPosition();
   const bool result = ResizeFilterStream::readBytes(size, buffer);
   const U32 end = getPosition();
   if (end > start && !mCheck.add(start, buffer, end - start, getSize()))
   {
      setStatus(IOError);
      return false;
   }
   return result;
}

//-----------------------------------------------------------------------------

ZipSubWStream::ZipSubWStream() : mDestination(nullptr), mDeflater(nullptr), mOutput(nullptr), mCompressedCount(0)
{
}

ZipSubWStream::~ZipSubWStream()
{
   detach();
}

bool ZipSubWStream::attach(Stream *destination)
{
   if (!destination)
      return false;
   mDeflater = static_cast<z_stream *>(memoryAlloc(sizeof(z_stream), false));
   memSet(mDeflater, 0, sizeof(z_stream));
   if (deflateInit2_(mDeflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, RawDeflateWindowBits, DeflateMemoryLevel,
                     Z_DEFAULT_STRATEGY, ZlibInterfaceVersion, int(sizeof(z_stream))) != Z_OK)
   {
      memoryFree(mDeflater);
      mDeflater = nullptr;
      return false;
   }
   mOutput = static_cast<U8 *>(memoryAlloc(OutputBufferSize, true));
   mDeflater->next_out = mOutput;
   mDeflater->avail_out = OutputBufferSize;
   mDestination = destination;
   mCompressedCount = 0;
   setStatus(Ok);
   return true;
}

// Resets the output window before writing; the bytes in mOutput stay intact until the next deflate
// call.
bool ZipSubWStream::flushOutput(U32 count)
{
   mDeflater->next_out = mOutput;
   mDeflater->avail_out = OutputBufferSize;
   if (count == 0)
      return true;
   mCompressedCount += count;
   return mDestination->writeBytes(count, mOutput);
}

// mCompressedCount is left standing, so the total can still be read after detaching.
void ZipSubWStream::detach()
{
   if (mDeflater)
   {
      bool writing = true;
      while (writing)
      {
         const int result = deflate(mDeflater, Z_FINISH);
         if (result == Z_STREAM_END || result != Z_OK)
            writing = false;
         if (mDeflater->avail_out == 0 || !writing)
         {
            // The used part is computed before flushOutput resets avail_out: with 2000000 of
            // 2097152 bytes free, 97152 are written.
            if (!flushOutput(OutputBufferSize - mDeflater->avail_out))
               writing = false;
         }
      }
      deflateEnd(mDeflater);
      memoryFree(mDeflater);
      mDeflater = nullptr;
   }
   memoryFree(mOutput);
   mOutput = nullptr;
   mDestination = nullptr;
   setStatus(Closed);
}

Stream *ZipSubWStream::getSource()
{
   return mDestination;
}

bool ZipSubWStream::readBytes(U32, void *)
{
   setStatus(IllegalCall);
   return false;
}

bool ZipSubWStream::writeBytes(U32 size, const void *buffer)
{
   if (size == 0)
      return true;
   if (getStatus() == Closed || !mDeflater)
      return false;

   mDeflater->next_in = static_cast<Bytef *>(const_cast<void *>(buffer));
   mDeflater->avail_in = size;
   while (mDeflater->avail_in > 0)
   {
      // Room must be made first, because deflate without output space returns an error code, which
      // the check below would take for a failure.
      if (mDeflater->avail_out == 0 && !flushOutput(OutputBufferSize))
      {
         setStatus(IOError);
         return false;
      }
      if (deflate(mDeflater, Z_NO_FLUSH) != Z_OK)
      {
         setStatus(IOError);
         return false;
      }
   }
   setStatus(Ok);
   return true;
}

bool ZipSubWStream::supports(U32 capabilities) const
{
   return (capabilities & StreamWrite) != 0;
}

// Counts compressed bytes handed to the destination, not bytes passed to writeBytes, so it stays 0
// until the first flush.
U32 ZipSubWStream::getPosition() const
{
   return mCompressedCount;
}

bool ZipSubWStream::setPosition(U32)
{
   return false;
}

U32 ZipSubWStream::getSize() const
{
   return 0;
}
