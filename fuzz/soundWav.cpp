// Arbitrary bytes read as a ".wav" sound file: the reader never reads past
// the input, and a sound it accepts holds no more bytes than the input in a
// format OpenAL takes.
#include "audio/soundData.h"
#include "audio/wavFile.h"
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
   if (!readWAVSound(stream, sound))
   {
      if (sound.data)
         abort();
      return 0;
   }
   if (!sound.data || sound.size > size)
      abort();
   if (sound.format < AL_FORMAT_MONO8 || sound.format > AL_FORMAT_STEREO16)
      abort();
   return 0;
}
