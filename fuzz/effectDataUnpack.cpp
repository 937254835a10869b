// Arbitrary bytes read as an explosion, debris or splash datablock's network
// stream (the first byte picks which): the readers never read past the
// input, refuse a key count over four and floats that are not numbers, and
// what they keep packs again.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "game/fx/splash.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
   void readAndRepack(SimDataBlock &block, BitStream &stream, size_t size)
   {
      block.unpackData(&stream);
      check(stream.getBitPosition() <= S32(size * 8));
      if (!stream.isValid())
         return;
      U8 out[8192];
      BitStream again(out, sizeof(out));
      block.packData(&again);
      check(again.isValid());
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
      ExplosionData block;
      readAndRepack(block, stream, buffer.size());
      if (stream.isValid())
      {
         check(std::isfinite(block.particleRadius) && std::isfinite(block.offset));
         check(std::isfinite(block.camShakeDuration) && std::isfinite(block.camShakeFalloff));
         check(block.keyCount() <= ExplosionData::KeyCount);
      }
      break;
   }
   case 1:
   {
      DebrisData block;
      readAndRepack(block, stream, buffer.size());
      if (stream.isValid())
         check(std::isfinite(block.lifetime) && std::isfinite(block.terminalVelocity));
      break;
   }
   default:
   {
      SplashData block;
      readAndRepack(block, stream, buffer.size());
      if (stream.isValid())
         check(std::isfinite(block.ejectionFreq) && std::isfinite(block.ringLifetime));
      break;
   }
   }
   return 0;
}
