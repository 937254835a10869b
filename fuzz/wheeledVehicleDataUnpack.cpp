// Fuzzes a client's wheeled vehicle datablocks: the network forms of the
// tire, the spring and the vehicle (each read from the same input), then the
// vehicle's preload without a shape. Checks that every read stays inside the
// input and leaves finite numbers, that a shapeless vehicle has no wheels,
// and that what was read packs again.
#include "fuzzCheck.h"
#include "fuzzConsole.h"

#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/vehicles/wheeledVehicleData.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   template <class T> void packAgain(T &data)
   {
      U8 out[2048];
      BitStream again(out, sizeof(out));
      data.packData(&again);
      check(again.isValid());
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   U8 buffer[2048] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   if (length)
      memcpy(buffer, data, length);

   BitStream tireStream(buffer, S32(length));
   WheeledVehicleTire tire;
   tire.unpackData(&tireStream);
   check(tireStream.getBitPosition() <= S32(length * 8) || !tireStream.isValid());
   check(std::isfinite(tire.mass) && std::isfinite(tire.radius) && std::isfinite(tire.logitudinalRelaxation));
   check(tire.shapeName && strlen(tire.shapeName) < 256);
   packAgain(tire);

   BitStream springStream(buffer, S32(length));
   WheeledVehicleSpring spring;
   spring.unpackData(&springStream);
   check(std::isfinite(spring.length) && std::isfinite(spring.antiSwayForce));
   packAgain(spring);

   BitStream vehicleStream(buffer, S32(length));
   WheeledVehicleData vehicle;
   vehicle.unpackData(&vehicleStream);
   check(vehicleStream.getBitPosition() <= S32(length * 8) || !vehicleStream.isValid());
   check(std::isfinite(vehicle.maxWheelSpeed) && std::isfinite(vehicle.brakeCrelix));
   vehicle.shapeName = StringTable->insert("");
   char error[256] = "";
   if (vehicle.preload(false, error, sizeof(error)))
      check(vehicle.wheelCount == 0);
   check(strlen(error) < sizeof(error));
   packAgain(vehicle);
   return 0;
}
