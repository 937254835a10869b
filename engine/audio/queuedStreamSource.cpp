#include "audio/queuedStreamSource.h"
#include "core/resManager.h"

#include <cstring>

namespace
{
   /// One piece of samples at a time passes through here; every stream is
   /// filled under the layer's lock, so one buffer serves them all.
   U8 pieceBuffer[QueuedStreamSource::PieceBytes];
}

QueuedStreamSource::QueuedStreamSource()
   : mFormat(AL_FORMAT_MONO16), mRate(0), mTotal(0), mStream(nullptr), mReady(false), mAtEnd(false),
     mBuffersMade(false), mRemaining(0), mQueued(0)
{
   std::memset(mBuffers, 0, sizeof(mBuffers));
}

QueuedStreamSource::~QueuedStreamSource()
{
   // The subclass has closed its data already.
   releaseQueue();
}

void QueuedStreamSource::closeFile()
{
   if (mStream && ResourceManager)
      ResourceManager->closeStream(mStream);
   mStream = nullptr;
}

bool QueuedStreamSource::initStream()
{
   freeStream();
   mAtEnd = false;
   // Until it has started there is nothing to play: a stream that cannot
   // start is done, and its source goes back to the layer.
   mPlayedOut = true;
   alSourceStop(source);
   alSourcei(source, AL_BUFFER, 0);

   mStream = ResourceManager ? ResourceManager->openStream(fileName.c_str()) : nullptr;
   if (!mStream || !openData(*mStream))
      return false;
   mRemaining = mTotal;

   alGetError();
   alGenBuffers(BufferCount, mBuffers);
   if (alGetError() != AL_NO_ERROR)
   {
      std::memset(mBuffers, 0, sizeof(mBuffers));
      return false;
   }
   mBuffersMade = true;

   U32 filled = 0;
   while (filled < BufferCount && !mAtEnd && fillBuffer(mBuffers[filled]))
      filled++;
   if (filled > 0)
   {
      alSourceQueueBuffers(source, ALsizei(filled), mBuffers);
      if (alGetError() != AL_NO_ERROR)
         return false;
   }
   mQueued = filled;
   alSourcei(source, AL_LOOPING, AL_FALSE);
   mPlayedOut = false;
   mReady = true;
   initialized = true;
   return true;
}

bool QueuedStreamSource::fillBuffer(ALuint buffer)
{
   const U32 piece = mRemaining < U32(PieceBytes) ? mRemaining : U32(PieceBytes);
   mAtEnd = piece == mRemaining;
   const S32 read = piece > 0 ? readData(pieceBuffer, piece) : 0;
   if (read <= 0)
   {
      mAtEnd = true;
      return false;
   }
   mRemaining -= U32(read) < mRemaining ? U32(read) : mRemaining;
   alBufferData(buffer, mFormat, pieceBuffer, ALsizei(read), ALsizei(mRate));
   return alGetError() == AL_NO_ERROR;
}

void QueuedStreamSource::rewind()
{
   if (!rewindData())
      return;
   mRemaining = mTotal;
   mAtEnd = false;
}

bool QueuedStreamSource::updateBuffers()
{
   if (!initialized || !mReady)
      return false;
   if (mAtEnd && description.isLooping)
      rewind();

   alGetError();
   ALint state = AL_STOPPED, processed = 0;
   alGetSourcei(source, AL_SOURCE_STATE, &state);
   alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
   for (; processed > 0; processed--)
   {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(source, 1, &buffer);
      if (alGetError() != AL_NO_ERROR)
         return false;
      if (mQueued > 0)
         mQueued--;
      if (!mAtEnd && fillBuffer(buffer))
      {
         alSourceQueueBuffers(source, 1, &buffer);
         if (alGetError() != AL_NO_ERROR)
            return false;
         mQueued++;
      }
      if (mAtEnd && description.isLooping)
         rewind();
   }
   if (mQueued == 0 && mAtEnd)
   {
      mPlayedOut = true;
      return false;
   }
   // A source that played every buffer before this update stopped: its
   // queue is full again, so it goes on.
   if (state == AL_STOPPED)
      alSourcePlay(source);
   return true;
}

void QueuedStreamSource::freeStream()
{
   if (!mReady && !mBuffersMade && !mStream)
      return;
   mReady = false;
   closeData();
   releaseQueue();
}

void QueuedStreamSource::releaseQueue()
{
   closeFile();
   if (mBuffersMade)
   {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      alDeleteBuffers(BufferCount, mBuffers);
      std::memset(mBuffers, 0, sizeof(mBuffers));
      mBuffersMade = false;
   }
   mQueued = 0;
}
