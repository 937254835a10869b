// AudioBuffer: the resource instance that stands for one sound file (".wav"
// or Ogg Vorbis ".ogg") and owns the OpenAL buffer holding the whole sound,
// made and filled from the file the first time a source needs it.
//
// The resource manager constructs nothing for these extensions: find adds
// the instance itself. A ".wav" name whose file is missing is looked for
// again as ".ogg", so content can ship compressed under the same names.
// The OpenAL buffer belongs to the device generation that made it; after
// the device reopens it is made again. Main thread only.
#pragma once
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformAL.h"

class Stream;

class AudioBuffer : public ResourceInstance
{
public:
   explicit AudioBuffer(InternedString fileName);
   ~AudioBuffer() override;

   /// A locked handle on the sound's resource, loaded when the file (or its
   /// ".ogg" twin) exists; empty otherwise.
   static ResourceHandle<AudioBuffer> find(const char *fileName);
   /// Releases a handle; when no lock is left its instance is dropped, which
   /// deletes its OpenAL buffer.
   static void releaseHandle(ResourceHandle<AudioBuffer> &handle);
   /// Registers, once per resource manager, the create functions of ".wav"
   /// and ".ogg" (both create nothing).
   static void registerFileTypes();

   /// The filled OpenAL buffer, made on first use; 0 without a current
   /// context or when the file cannot be read.
   ALuint getALBuffer();

   InternedString getFileName() const { return mFileName; }

private:
   bool readWAV(ResourceObject *object);
   bool readOgg(ResourceObject *object);
   bool fillFrom(ResourceObject *object, bool (*reader)(Stream &, struct SoundData &));

   InternedString mFileName;   ///< case-sensitive, the full resource path
   ALuint mALBuffer;
   U32 mGeneration;   ///< the device generation mALBuffer belongs to
};

/// The length of a filled buffer in milliseconds; 0 and the error
/// "alxGetWaveLen: invalid buffer" for one without frequency, depth or
/// channels.
S32 alxGetBufferDurationMs(ALuint alBuffer);
