// Arbitrary bytes read as the network stream of one of the four audio
// datablocks (the first byte picks which): the reader never reads past the
// input, and what it read packs again without a refusal.
#include "audio/audioDataBlock.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   if (size < 1 || size > 1024)
      return 0;
   std::vector<U8> buffer(data + 1, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(size - 1));
   SimDataBlock *block = nullptr;
   switch (data[0] & 3)
   {
      case 0: block = new AudioDescription; break;
      case 1: block = new AudioProfile; break;
      case 2: block = new AudioEnvironment; break;
      default: block = new AudioSampleEnvironment; break;
   }
   block->unpackData(&stream);
   if (stream.getBitPosition() > S32((size - 1) * 8))
      abort();
   if (AudioProfile *profile = dynamic_cast<AudioProfile *>(block))
      if (!profile->mFilename || strlen(profile->mFilename) > 255)
         abort();
   U8 out[512];
   BitStream again(out, sizeof(out));
   block->packData(&again);
   if (!again.isValid())
      abort();
   delete block;
   return 0;
}
