// Fuzzes a ghost sun's reading of its update (Sun::unpackUpdate): any
// packet leaves a directional light record, and registering it hands the
// light manager that record.
#include "fuzzGhost.h"
#include "lightingSystem/lightManager.h"
#include "terrain/sun.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   static LightManager manager;
   FuzzGhost<Sun> ghost;
   FuzzGhosts::unpack(ghost, data, size);
   check(ghost.getLight().type == qnLightRecord::Directional);
   ghost.registerLights(&manager, false);
   check(manager.getSpecialLight(0) == &ghost.getRegisteredLight());
   manager.setSpecialLight(nullptr);
   return 0;
}
