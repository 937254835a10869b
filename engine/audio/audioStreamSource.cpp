/*
 * Resets the record kept for a sound and picks a stream class from a file name. The object that
 * create returns is only constructed: it knows its fileName but has no source yet, and initStream
 * must succeed before it can play.
 */
#include "audio/audioStreamSource.h"
#include "audio/oggMixedStreamSource.h"
#include "audio/vorbisStreamSource.h"
#include "audio/wavStreamSource.h"
#include "platform/platformString.h"

#include <cstring>

void AudioSoundState::resetState()
{
   handle = 0;
   description = AudioSourceDescription();
   description.coneVector = Point3F(0, 0, 1);
   environment = nullptr;
   position = Point3F(0, 0, 0);
   direction = Point3F(0, 1, 0);
   pitch = 1.0f;
   score = 0.0f;
   cullTime = 0;
}

namespace
{
   bool endsWith(const char *name, size_t length, const char *extension)
   {
      // A length above 3 keeps name + length - 4 inside the string: "a.ogg" has length 5, so the
      // comparison starts at index 1.
      return length > 3 && strCompareNoCase(name + length - 4, extension) == 0;
   }
}

AudioStreamSource *AudioStreamSource::create(const char *fileName)
{
   if (!fileName)
      return nullptr;
   AudioStreamSource *stream = nullptr;
   const size_t length = std::strlen(fileName);
   if (strCompareNoCase(fileName, "oggMixedStream") == 0)
      stream = new OggMixedStreamSource;
   else if (endsWith(fileName, length, ".wav"))
      stream = new WavStreamSource;
   else if (endsWith(fileName, length, ".ogg"))
      stream = new VorbisStreamSource;
   if (stream)
      stream->fileName = fileName;
   return stream;
}
