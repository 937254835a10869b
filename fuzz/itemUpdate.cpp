// Fuzzes a ghost item's reading of its update (Item::unpackUpdate) and an
// item datablock's reading of its network form (ItemData::unpackData): any
// packet is read or refused with "Invalid packet.", what is read is finite,
// and a datablock read from any bytes keeps a light time of at least 1 and
// a finite speed limit.
#include "fuzzGhost.h"
#include "game/item.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   if (size > 0 && (data[0] & 1))
   {
      std::vector<U8> buffer(data + 1, data + size);
      BitStream stream(buffer.data(), S32(buffer.size()));
      ItemData block;
      block.unpackData(&stream);
      check(block.lightTime >= 1 || block.lightType == ItemData::NoLight);
      check(std::isfinite(block.maxVelocity));
      return 0;
   }
   FuzzGhost<Item> ghost;
   const char *error = FuzzGhosts::unpack(ghost, size ? data + 1 : data, size ? size - 1 : 0);
   check(!error[0] || std::strncmp(error, "Invalid packet", 14) == 0);
   check(isFinitePlace(ghost.getTransform(), ghost.getScale()));
   check(isFinite(ghost.getVelocity()));
   return 0;
}
