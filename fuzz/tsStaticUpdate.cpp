// Fuzzes a ghost scenery shape's reading of its update
// (TSStatic::unpackUpdate): any packet is read or refused with
// "Invalid packet.", a place that is read is finite, and no more than seven
// light-group ghosts are ever taken.
#include "fuzzGhost.h"
#include "game/tsStatic.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<TSStatic> ghost;
   FuzzGhosts::unpackOrRefuse(ghost, data, size);
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   check(ghost.getLightGroupGhosts().size() <= 7);
   return 0;
}
