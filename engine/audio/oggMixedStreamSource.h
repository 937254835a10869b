// OggMixedStreamSource: the streamed sound "oggMixedStream", a queue of 128
// OpenAL buffers that another part of the engine fills: the video texture
// decodes its Vorbis soundtrack on its own thread and queues the samples
// here.
//
// The feeding calls (getFreeBuffer, fillBuffer, queueBuffer,
// getCurrentBuffer) take the audio layer's lock, so they may come from any
// thread. Processed buffers are recycled only when all 128 are in use. A
// source that ran dry starts again with the next buffer queued, its played
// buffers taken off first so nothing is heard twice.
#pragma once
#include "audio/audioStreamSource.h"

#include <deque>

class OggMixedStreamSource : public AudioStreamSource
{
public:
   enum
   {
      BufferCount = 128,
   };

   OggMixedStreamSource();
   ~OggMixedStreamSource() override;

   bool initStream() override;
   /// Nothing to refill: the feeder queues.
   bool updateBuffers() override;
   void freeStream() override;
   F32 getElapsedTime() override { return 0.0f; }
   F32 getTotalTime() override { return 1.0f; }

   /// A buffer to fill, or 0 when none is free and none has been played
   /// (or the stream is not ready).
   ALuint getFreeBuffer();
   /// Fills a buffer from getFreeBuffer with samples; false on an OpenAL
   /// error.
   bool fillBuffer(ALuint buffer, ALenum format, const void *data, U32 bytes, U32 rate);
   /// Queues it on the source; true when OpenAL took it.
   bool queueBuffer(ALuint buffer);
   /// The buffer the source plays now (0 when none).
   ALuint getCurrentBuffer();

private:
   /// Takes a buffer the source gave back off the queue record.
   void forget(ALuint buffer);

   bool mReady;
   std::deque<ALuint> mQueue;   ///< queued on the source, oldest first
   ALuint mBuffers[BufferCount];
   bool mInUse[BufferCount];
};
