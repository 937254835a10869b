// OggVorbisFile: the Ogg Vorbis reader of sound buffers and streamed sounds,
// libvorbis's vorbisfile decoder driven over an engine Stream.
//
// The stream belongs to the caller and must outlive the reader (or its
// clear). Samples come out interleaved as 16-bit signed little-endian
// values. Reads seek only when the stream supports positions.
#pragma once
#include "platform/types.h"

class Stream;
struct SoundData;

class OggVorbisFile
{
public:
   enum
   {
      ReadHole = -3,   ///< a gap in the data: read on
   };

   OggVorbisFile();
   ~OggVorbisFile();

   /// 0 when the stream holds an Ogg Vorbis file, negative otherwise.
   S32 open(Stream *stream);
   bool isOpen() const { return mFile != nullptr; }
   /// Channels and sample rate of the first logical stream; false when closed.
   bool getInfo(S32 *channels, S32 *rate) const;
   /// Sample frames of the whole file; negative when unknown.
   S64 totalFrames() const;
   /// Up to size bytes of samples; 0 at the end, ReadHole for a hole, other
   /// negative values for errors.
   S32 read(void *buffer, S32 size);
   bool seekToStart();
   F64 currentTime() const;
   F64 totalTime() const;
   /// Closes the decoder; the stream stays open.
   void clear();

private:
   struct Decoder;
   Decoder *mFile;

   OggVorbisFile(const OggVorbisFile &) = delete;
   OggVorbisFile &operator=(const OggVorbisFile &) = delete;
};

/// Decodes a whole Ogg Vorbis file (one or two channels) into sound as 16-bit
/// samples: at most the file's stated total, and when it ends short of that,
/// what decoded. False for anything else or nothing decoded.
bool readOggSound(Stream &stream, SoundData &sound);
