// Fuzzes a ghost map interior's reading of its update
// (InteriorMap::unpackUpdate): a packet is refused with "Invalid packet." or
// leaves a finite transform and scale and a file name of at most 255
// characters.
#include "fuzzGhost.h"
#include "interior/interiorMap.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<InteriorMap> ghost;
   FuzzGhosts::unpackOrRefuse(ghost, data, size);
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   check(!ghost.getFile() || std::strlen(ghost.getFile()) <= 255);
   return 0;
}
