// SoundData: a whole decoded sound in the layout an OpenAL buffer takes
// (interleaved PCM samples, 8-bit unsigned or 16-bit signed little-endian),
// as the sound-file readers hand it over.
#pragma once
#include "platform/platformAL.h"

struct SoundData
{
   SoundData() : format(0), frequency(0), data(nullptr), size(0) {}
   ~SoundData();

   /// Frees the samples and gives the buffer room for size bytes; false
   /// (and empty) when the memory cannot be had.
   bool allocate(U32 bytes);
   void release();

   ALenum format;   ///< AL_FORMAT_MONO8 .. AL_FORMAT_STEREO16
   U32 frequency;   ///< samples per second
   U8 *data;
   U32 size;   ///< bytes of data

   SoundData(const SoundData &) = delete;
   SoundData &operator=(const SoundData &) = delete;
};
