// Fuzzes a client's vehicle datablock: its network form read
// (VehicleData::unpackData), then its preload without a shape (the shape
// part is the shape datablock's, fuzzed on its own). Checks that the read
// stays inside the input and leaves finite numbers, and that a preload that
// succeeds leaves a positive mass, integration within 0..64 and at most two
// damage areas; what was read packs again.
#include "fuzzCheck.h"
#include "fuzzConsole.h"

#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/vehicles/vehicleData.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   U8 buffer[2048] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   if (length)
      memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   VehicleData vehicle;
   vehicle.unpackData(&stream);
   check(stream.getBitPosition() <= S32(length * 8) || !stream.isValid());
   check(std::isfinite(vehicle.bodyRestitution) && std::isfinite(vehicle.collisionTol) &&
         std::isfinite(vehicle.contactTol) && std::isfinite(vehicle.massCenter.z) &&
         std::isfinite(vehicle.damageEmitterOffset[1].x) && std::isfinite(vehicle.collDamageMultiplier));

   vehicle.shapeName = StringTable->insert("");
   char error[256] = "";
   if (vehicle.preload(false, error, sizeof(error)))
   {
      check(vehicle.mass > 0);
      check(vehicle.integration >= 0 && vehicle.integration <= VehicleData::MaxIntegration);
      check(vehicle.numDmgEmitterAreas >= 0 && vehicle.numDmgEmitterAreas <= 2);
   }
   check(strlen(error) < sizeof(error));
   U8 out[2048];
   BitStream again(out, sizeof(out));
   vehicle.packData(&again);
   check(again.isValid());
   return 0;
}
