// Streamed sounds: a sound whose description has isStreaming plays from a
// queue of OpenAL buffers that its stream source refills while it plays,
// instead of one buffer holding the whole file.
//
// Three kinds: VorbisStreamSource (".ogg"), WavStreamSource (".wav") and
// OggMixedStreamSource ("oggMixedStream"), a queue another part of the
// engine fills (the video texture's soundtrack). The audio layer makes,
// updates and deletes them, always under its lock (AudioLock); the mixed
// stream's feeding calls take that lock themselves, so the video's decode
// thread may call them.
#pragma once
#include "audio/audio.h"
#include "audio/audioSourceDescription.h"
#include "math/mathPoint.h"

#include <string>

class AudioSampleEnvironment;

/// What the layer keeps of a sound that may lose its source: looping
/// records and streams.
struct AudioSoundState
{
   AudioSoundState() { resetState(); }
   void resetState();

   AudioHandle handle;   ///< bit 29 set while parked or culled
   AudioSourceDescription description;
   AudioSampleEnvironment *environment;
   Point3F position;
   Point3F direction;
   F32 pitch;
   F32 score;
   U32 cullTime;   ///< real milliseconds when it lost its source
};

class AudioStreamSource : public AudioSoundState
{
public:
   /// The stream for a file name: "oggMixedStream" (any case) the mixed
   /// stream, ".wav" and ".ogg" names a file stream; null for anything else.
   static AudioStreamSource *create(const char *fileName);
   virtual ~AudioStreamSource() {}

   /// Opens the data and queues the first buffers on the source.
   virtual bool initStream() = 0;
   /// Refills processed buffers; false once the data has played out (or
   /// cannot go on).
   virtual bool updateBuffers() = 0;
   /// Stops the source and lets go of the buffers and the file.
   virtual void freeStream() = 0;
   /// Seconds played and seconds in all; -1 where a kind cannot tell.
   virtual F32 getElapsedTime() = 0;
   virtual F32 getTotalTime() = 0;

   /// True once a stream that does not loop has played all its data: the
   /// layer then reclaims its source and forgets it.
   bool hasPlayedOut() const { return mPlayedOut; }

   ALuint source;   ///< the OpenAL source it plays on
   bool initialized;
   std::string fileName;

protected:
   AudioStreamSource() : source(0), initialized(false), mPlayedOut(false) {}
   bool mPlayedOut;
};
