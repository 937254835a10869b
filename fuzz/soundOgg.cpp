// Arbitrary bytes read as an Ogg Vorbis sound file: decoding never reads
// past the input and a sound it accepts is whole 16-bit frames of one or two
// channels.
#include "audio/oggVorbisFile.h"
#include "audio/soundData.h"
#include "core/memStream.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size > 65536)
      return 0;
   std::vector<U8> bytes(data, data + size);
   MemStream stream(U32(size), bytes.empty() ? nullptr : bytes.data(), true, false);
   SoundData sound;
   if (!readOggSound(stream, sound))
   {
      if (sound.data)
         abort();
      return 0;
   }
   if (!sound.data || sound.size == 0 || sound.size % 2 != 0)
      abort();
   if (sound.format != AL_FORMAT_MONO16 && sound.format != AL_FORMAT_STEREO16)
      abort();
   return 0;
}
