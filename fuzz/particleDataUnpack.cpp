// Arbitrary bytes read as a particle, particle emitter or emitter node
// datablock's network stream (the first byte picks which): the readers never
// read past the input, never hold more than 50 texture names or 128
// particle ids, and what they keep packs again.
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "game/fx/particleData.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particleEmitterNode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
   void readAndRepack(SimDataBlock &block, BitStream &stream, size_t size)
   {
      block.unpackData(&stream);
      if (stream.getBitPosition() > S32(size * 8))
         abort();
      if (!stream.isValid())
         return;
      U8 out[8192];
      BitStream again(out, sizeof(out));
      block.packData(&again);
      if (!again.isValid())
         abort();
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   if (size < 1 || size > 4096)
      return 0;
   std::vector<U8> buffer(data + 1, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   switch (data[0] % 3)
   {
   case 0:
   {
      ParticleData block;
      readAndRepack(block, stream, buffer.size());
      for (const InternedString name : block.animTexName)
         if (name && strlen(name) > 255)
            abort();
      break;
   }
   case 1:
   {
      ParticleEmitterNodeData block;
      readAndRepack(block, stream, buffer.size());
      if (stream.isValid() && !(block.timeMultiple >= 0.01f && block.timeMultiple <= 100.0f))
         abort();
      break;
   }
   default:
   {
      ParticleEmitterData block;
      readAndRepack(block, stream, buffer.size());
      if (block.dataBlockIds.size() > ParticleEmitterData::MaxParticleIds)
         abort();
      break;
   }
   }
   return 0;
}
