// Fuzzes a ghost projectile's reading of its update
// (Projectile::unpackUpdate): any packet is read or refused with one of
// GameBase's refusals or "Invalid packet.", what is read is finite, the tick
// count fits its 12 bits, and a source index on the fuzz connection (which
// holds no ghosts) gives no source.
#include "fuzzGhost.h"
#include "game/projectile.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<Projectile> ghost;
   const char *error = FuzzGhosts::unpack(ghost, data, size);
   check(!error[0] || std::strcmp(error, "Invalid packet.") == 0 ||
         std::strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0);
   check(isFinite(ghost.getCurrentPosition()));
   check(isFinite(ghost.getVelocity()));
   check(isFinite(ghost.getTransform()));
   check(ghost.getTickCount() <= 4095);
   check(ghost.getSourceObject() == nullptr);
   return 0;
}
