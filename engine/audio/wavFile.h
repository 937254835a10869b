// The reader of ".wav" sound files: RIFF files holding PCM samples, 8 or 16
// bits, one or two channels.
//
// Layout (little-endian):
//   offset  size  field
//   0       4     RIFF tag (any value accepted)
//   4       4     riffSize: bytes after this field
//   8       4     form tag (any value accepted)
//   12      ...   chunks: 4-byte id, U32 size, size bytes, one pad byte when
//                 size is odd
// Chunks read:
//   "fmt "  U16 formatTag (1 = PCM), U16 channels, U32 sampleRate,
//           U32 byteRate, U16 blockAlign, U16 bitsPerSample (16 bytes at least)
//   "data"  the samples (only after a PCM "fmt "; a later one replaces it)
//   "smpl"  60 bytes at least, read and not used
// Every other chunk ("LIST", "fact", ...) is skipped.
//
// A chunk too short for its kind, one reaching past the RIFF size or past
// the file, a format other than PCM, or a depth other than 8 and 16 bits or a
// channel count other than 1 and 2 fail the whole file; nothing is read past
// the file.
#pragma once
#include "platform/platformAL.h"

class Stream;
struct SoundData;

/// Where a file's samples lie and how they play.
struct WavLayout
{
   WavLayout() : format(0), frequency(0), dataStart(0), dataSize(0) {}
   ALenum format;   ///< AL_FORMAT_MONO8 .. AL_FORMAT_STEREO16
   U32 frequency;
   U32 dataStart;   ///< file position of the first sample
   U32 dataSize;   ///< bytes of samples, all inside the file
};

/// Walks the chunks from the stream's position; false when the file holds
/// no PCM samples this reader plays (the rules above). Reads no samples.
bool readWAVLayout(Stream &stream, WavLayout &layout);

/// Reads the whole file from the stream's position into sound; false when
/// it holds no sound that can be played.
bool readWAVSound(Stream &stream, SoundData &sound);
