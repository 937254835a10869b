// Arbitrary bytes read as the network stream of a shape constructor
// datablock: the reader never reads past the input, every entry it keeps is
// at most 255 characters, and what it read packs again without a refusal.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "ts/tsShapeConstructor.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   if (size > 40000)
      return 0;
   std::vector<U8> buffer(data, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(size));
   TSShapeConstructor *constructor = new TSShapeConstructor;
   constructor->unpackData(&stream);
   check(stream.getBitPosition() <= S32(size * 8));
   check(constructor->mBaseShape && strlen(constructor->mBaseShape) <= 255);
   for (InternedString entry : constructor->mSequence)
      check(!entry || strlen(entry) <= 255);
   std::vector<U8> out(TSShapeConstructor::MaxSequences * 260 + 300);
   BitStream again(out.data(), S32(out.size()));
   constructor->packData(&again);
   check(again.isValid());
   delete constructor;
   return 0;
}
