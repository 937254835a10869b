// Arbitrary bytes read as a decal datablock's network stream: the reader
// never reads past the input and leaves an interned texture name of at most
// 255 characters.
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "sim/decalData.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   if (size > 1024)
      return 0;
   std::vector<U8> buffer(data, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(size));
   DecalData block;
   block.unpackData(&stream);
   if (!block.textureName || strlen(block.textureName) > 255)
      abort();
   if (stream.getBitPosition() > S32(size * 8))
      abort();
   // What was read packs again within the bytes a datablock may take.
   U8 out[512];
   BitStream again(out, sizeof(out));
   block.packData(&again);
   if (!again.isValid())
      abort();
   return 0;
}
