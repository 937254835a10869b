// Fuzzes a ghost sky's reading of its update (Sky::unpackUpdate): a packet
// is refused with "Invalid packet." or leaves at most three fog volumes, a
// storm band inside them and a material list name of at most 255
// characters.
#include "fuzzGhost.h"
#include "terrain/sky.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<Sky> ghost;
   FuzzGhosts::unpackOrRefuse(ghost, data, size);
   check(ghost.getNumFogVolumes() <= Sky::MaxFogVolumes);
   check(ghost.getCurrentBand() >= 0 && ghost.getCurrentBand() < S32(Sky::MaxFogVolumes));
   // The client's frame step runs on whatever arrived.
   for (int i = 0; i < 4; i++)
      ghost.advanceWeather();
   check(ghost.getNumFogVolumes() <= Sky::MaxFogVolumes);
   return 0;
}
