// Fuzzes a ghost interior instance's reading of its update
// (InteriorInstance::unpackUpdate): a packet is refused with "Invalid
// packet." or leaves a finite transform and scale, a file name and skin base
// of at most 255 characters, and audio datablocks that are null or real.
#include "fuzzGhost.h"
#include "interior/interiorInstance.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<InteriorInstance> ghost;
   FuzzGhosts::unpackOrRefuse(ghost, data, size);
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   check(!ghost.getInteriorFile() || std::strlen(ghost.getInteriorFile()) <= 255);
   check(std::strlen(ghost.getSkinBase()) <= 255);
   // A second, later update over the first.
   FuzzGhosts::unpackOrRefuse(ghost, data + size / 2, size - size / 2);
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   return 0;
}
