// Arbitrary bytes read as a projectile datablock's network form
// (ProjectileData::unpackData), then preloaded as a client copy: the reader
// stays within the input, leaves finite values, times within 12 bits and a
// light radius within 0..20, and the preload packs at most six decals to the
// front.
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "game/projectileData.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   if (size > 1024)
      return 0;
   std::vector<U8> buffer(data, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(size));
   ProjectileData block;
   block.unpackData(&stream);
   check(stream.getBitPosition() <= S32(size * 8) || !stream.isValid());
   check(block.projectileShapeName && strlen(block.projectileShapeName) <= 255);
   check(isFinite(block.scale));
   check(std::isfinite(block.gravityMod) && std::isfinite(block.bounceElasticity) &&
         std::isfinite(block.bounceFriction));
   check(block.lightRadius >= 0 && block.lightRadius <= 20);
   for (S32 ticks : {block.lifetime, block.armingDelay, block.fadeDelay})
      check(ticks >= 0 && ticks <= ProjectileData::MaxTicks);

   // No shape is loaded here: the client's decal resolution alone.
   block.projectileShapeName = StringTable->insert("");
   char error[256] = "";
   check(block.preload(false, error, sizeof(error)));
   check(block.decalCount <= ProjectileData::DecalCount);
   for (U32 i = 0; i < ProjectileData::DecalCount; i++)
      check((block.decals[i] != nullptr) == (i < block.decalCount));

   U8 out[512];
   BitStream again(out, sizeof(out));
   block.packData(&again);
   check(again.isValid());
   return 0;
}
