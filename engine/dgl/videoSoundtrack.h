// VideoSoundtrack: how the video texture plays a file's Vorbis soundtrack.
//
// The sound layer lies above the graphics library, so it fills this in: at
// start-up it registers a factory, and each video with sound makes one
// soundtrack from it. Without a factory (or without a sound device) videos
// play silent and the tick count paces them. Every call may come from the
// video's decode thread; the sound layer guards itself.
#pragma once
#include "platform/types.h"

class VideoSoundtrack
{
public:
   virtual ~VideoSoundtrack() {}

   /// A new soundtrack, or null while no sound layer has registered.
   static VideoSoundtrack *create();
   static void setFactory(VideoSoundtrack *(*factory)());

   /// Makes the streamed sound; false (with its console error) when it
   /// cannot be had.
   virtual bool open() = 0;
   /// A buffer to fill, or 0 when every buffer is queued and none has
   /// played yet.
   virtual U32 getFreeBuffer() = 0;
   /// Fills the buffer with interleaved 16-bit samples (1 or 2 channels)
   /// and queues it; false when the sound layer refused.
   virtual bool queueSamples(U32 buffer, const S16 *samples, U32 frames, U32 channels, U32 rate) = 0;
   virtual void play() = 0;
   /// Stops the sound and forgets it.
   virtual void stop() = 0;
   /// The buffer playing now (0 when none).
   virtual U32 getCurrentBuffer() = 0;
};
