/*
 * Lends OpenAL buffers to a feeder, takes them back filled and keeps the source going through
 * them. The feeder calls getFreeBuffer, fillBuffer and queueBuffer in that order with the same
 * buffer id; until initStream has succeeded they return 0 or false. mQueue mirrors the order of
 * the buffers on the source, so a count of processed buffers can be turned into an id. mInUse
 * marks a slot from the time it is lent until a dry restart or freeStream clears it.
 */
#include "audio/oggMixedStreamSource.h"

#include <cstring>

OggMixedStreamSource::OggMixedStreamSource() : mReady(false)
{
   std::memset(mBuffers, 0, sizeof(mBuffers));
   std::memset(mInUse, 0, sizeof(mInUse));
}

OggMixedStreamSource::~OggMixedStreamSource()
{
   AudioLock lock;
   if (initialized)
      freeStream();
}

bool OggMixedStreamSource::initStream()
{
   AudioLock lock;
   // freeStream takes the lock again on this thread, so AudioLock has to be re-entrant.
   freeStream();
   mPlayedOut = true;   // until its buffers exist
   alSourceStop(source);
   alSourcei(source, AL_BUFFER, 0);
   // Drops any stale error, so that the check below speaks for alGenBuffers alone.
   alGetError();
   alGenBuffers(BufferCount, mBuffers);
   if (alGetError() != AL_NO_ERROR)
   {
      std::memset(mBuffers, 0, sizeof(mBuffers));
      return false;
   }
   mReady = true;
   mPlayedOut = false;
   alSourcei(source, AL_LOOPING, AL_FALSE);
   initialized = true;
   return true;
}

bool OggMixedStreamSource::updateBuffers()
{
   // True even with an empty queue: a feeder that has fallen behind must not look like a sound
   // that has played out.
   return true;
}

void OggMixedStreamSource::freeStream()
{
   AudioLock lock;
   if (!mReady)
      return;
   // Stop, detach, delete: OpenAL refuses to change the buffer of a playing source or to delete a
   // buffer still attached to one.
   alSourceStop(source);
   alSourcei(source, AL_BUFFER, 0);
   alDeleteBuffers(BufferCount, mBuffers);
   alGetError();
   std::memset(mBuffers, 0, sizeof(mBuffers));
   std::memset(mInUse, 0, sizeof(mInUse));
   mQueue.clear();
   mReady = false;
}

void OggMixedStreamSource::forget(ALuint buffer)
{
   for (auto it = mQueue.begin(); it != mQueue.end(); ++it)
      if (*it == buffer)
      {
         mQueue.erase(it);
         return;
      }
}

ALuint OggMixedStreamSource::getFreeBuffer()
{
   AudioLock lock;
   if (!mReady)
      return 0;
   for (U32 i = 0; i < BufferCount; i++)
      if (!mInUse[i])
      {
         mInUse[i] = true;
         return mBuffers[i];
      }
   // Every buffer is out: take back one the source has played.
   alGetError();
   ALint processed = 0;
   alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
   if (processed <= 0)
      return 0;
   ALuint buffer = 0;
   alSourceUnqueueBuffers(source, 1, &buffer);
   if (alGetError() != AL_NO_ERROR)
      return 0;
   // The slot's mInUse stays true, because the buffer goes straight out again to the caller.
   forget(buffer);
   return buffer;
}

bool OggMixedStreamSource::fillBuffer(ALuint buffer, ALenum format, const void *data, U32 bytes, U32 rate)
{
   AudioLock lock;
   if (!mReady || buffer == 0)
      return false;
   alGetError();
   alBufferData(buffer, format, data, ALsizei(bytes), ALsizei(rate));
   return alGetError() == AL_NO_ERROR;
}

bool OggMixedStreamSource::queueBuffer(ALuint buffer)
{
   AudioLock lock;
   if (!mReady || buffer == 0)
      return false;
   alGetError();
   ALint state = AL_INITIAL;
   alGetSourcei(source, AL_SOURCE_STATE, &state);
   // AL_INITIAL is not dry: a source that was never started only collects its queue here and waits
   // for the layer to play it.
   const bool dry = state == AL_STOPPED;
   if (dry)
   {
      // Played buffers come off first: a stopped source that starts again
      // plays its queue from the front.
      ALint processed = 0;
      alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
      for (; processed > 0; processed--)
      {
         ALuint played = 0;
         alSourceUnqueueBuffers(source, 1, &played);
         forget(played);
         for (U32 i = 0; i < BufferCount; i++)
            if (mBuffers[i] == played && played != buffer)
               mInUse[i] = false;
      }
      alGetError();
   }
   alSourceQueueBuffers(source, 1, &buffer);
   const bool queued = alGetError() == AL_NO_ERROR;
   if (queued)
      mQueue.push_back(buffer);
   if (queued && dry)
      alSourcePlay(source);
   return queued;
}

ALuint OggMixedStreamSource::getCurrentBuffer()
{
   AudioLock lock;
   if (!mReady || mQueue.empty())
      return 0;
   // Not every OpenAL reports the buffer a streaming source plays: the
   // first one not yet processed is it (the last once all are).
   ALint processed = 0;
   alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
   // The processed count is the index of the first unplayed buffer: with 5 queued and 2 processed
   // it is mQueue[2], the third; with all 5 processed the last one is returned.
   const size_t index = processed > 0 ? size_t(processed) : 0;
   return index < mQueue.size() ? mQueue[index] : mQueue.back();
}
