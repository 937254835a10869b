// ResizeFilterStream reads, bounded by the window.
#include "core/resizeFilterStream.h"

ResizeFilterStream::ResizeFilterStream()
   : mSource(nullptr), mStart(0), mWindowSize(0), mPosition(0)
{
}

ResizeFilterStream::~ResizeFilterStream()
{
   detach();
}

// A null source is refused before any member changes, so an earlier source stays attached. The
// source is only borrowed: detach forgets it without closing or deleting it.
bool ResizeFilterStream::attach(Stream *source)
{
   if (!source)
      return false;
   mSource = source;
   mStart = 0;
   mWindowSize = source->getSize();
   mPosition = 0;
   mStatus = EndOfStream;
   return true;
}

void ResizeFilterStream::detach()
{
   mSource = nullptr;
   mStart = 0;
   mWindowSize = 0;
   mPosition = 0;
   mStatus = Closed;
}

bool ResizeFilterStream::setWindow(U32 start, U32 size)
{
   if (!mSource)
      return false;
   U32 sourceSize = mSource->getSize();
   // The sum is widened to 64 bits because it can wrap in 32: start 100 with size 4294967290 would
   // come to 94 and pass for a 200-byte source. A refused window leaves the old one in force.
   if (start >= sourceSize || U64(start) + size > sourceSize)
      return false;
   mStart = start;
   mWindowSize = size;
   mPosition = 0;
   mStatus = size == 0 ? EndOfStream : Ok;
   return true;
}

bool ResizeFilterStream::readBytes(U32 size, void *buffer)
{
   if (size == 0)
      return true;
   if (mStatus == Closed || !mSource)
      return false;

   U32 saved = mSource->getPosition();
   if (!mSource->setPosition(mStart + mPosition))
      return false;

   // The position never passes the window's end, so this cannot go below zero. With a window of 10
   // and position 8, a request for 5 is cut to 2; the caller sees the cut from getPosition, not
   // from the result.
   U32 left = mWindowSize - mPosition;
   if (size > left)
      size = left;
   if (size == 0)
   {
      mStatus = EndOfStream;
      mSource->setPosition(saved);
      return false;
   }

   // A source that brings fewer bytes (a file cut short since) moves the
   // window only as far as the bytes that came.
   const U32 before = mSource->getPosition();
   bool result = mSource->readBytes(size, buffer);
   const U32 got = mSource->getPosition() - before;
   mPosition += got < size ? got : size;
   // Taken before the source is moved back, since that seek may change its status.
   mStatus = mSource->getStatus();
   mSource->setPosition(saved);
   return result;
}

bool ResizeFilterStream::supports(U32 capabilities) const
{
   return mSource && mSource->supports(capabilities);
}

U32 ResizeFilterStream::getPosition() const
{
   return mSource ? mPosition : 0;
}

bool ResizeFilterStream::setPosition(U32 position)
{
   if (!mSource)
      return false;
   if (position < mWindowSize)
   {
      mPosition = position;
      return true;
   }
   // A position at or past the end stops at the end and reports false.
   mPosition = mWindowSize;
   return false;
}
