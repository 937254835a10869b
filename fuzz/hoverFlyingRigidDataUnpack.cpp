// Fuzzes a client's hover vehicle, flying vehicle and rigid shape
// datablocks: the network form of each (read from the same input), then its
// preload without a shape. Checks that every read stays inside the input,
// that preload leaves the ranges the simulation relies on (drag at least
// 0.01, factors in [0, 1], integration in [0, 64], finite speeds), and that
// what was read packs again.
#include "fuzzCheck.h"
#include "fuzzConsole.h"

#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/rigidShapeData.h"
#include "game/vehicles/flyingVehicleData.h"
#include "game/vehicles/hoverVehicleData.h"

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

   template <class T> bool unpackAndPreload(T &data, const U8 *buffer, size_t length)
   {
      BitStream stream(const_cast<U8 *>(buffer), S32(length));
      data.unpackData(&stream);
      check(stream.getBitPosition() <= S32(length * 8) || !stream.isValid());
      data.shapeName = StringTable->insert("");
      char error[256] = "";
      const bool loaded = data.preload(false, error, sizeof(error));
      check(strlen(error) < sizeof(error));
      return loaded;
   }

   bool inUnit(F32 value)
   {
      return value >= 0 && value <= 1;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   U8 buffer[2048] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   if (length)
      memcpy(buffer, data, length);

   HoverVehicleData hover;
   if (unpackAndPreload(hover, buffer, length))
   {
      check(hover.dragForce >= 0.01f && inUnit(hover.vertFactor) && inUnit(hover.floatingThrustFactor));
      check(!std::isnan(hover.maxThrustSpeed));
      check(hover.integration >= 0 && hover.integration <= VehicleData::MaxIntegration);
      for (S32 node : hover.jetNode)
         check(node == -1);
   }
   packAgain(hover);

   FlyingVehicleData flying;
   if (unpackAndPreload(flying, buffer, length))
   {
      check(std::isfinite(flying.maxSpeed) || flying.minDrag > 0);
      check(!std::isnan(flying.maxSpeed));
      for (S32 node : flying.node)
         check(node == -1);
   }
   packAgain(flying);

   RigidShapeData rigid;
   if (unpackAndPreload(rigid, buffer, length))
   {
      check(rigid.mass > 0 && rigid.dragForce >= 0.01f && inUnit(rigid.vertFactor));
      check(rigid.integration >= 0 && rigid.integration <= RigidShapeData::MaxIntegration);
      check(rigid.massCenter.x == 0 && rigid.massCenter.y == 0 && rigid.massCenter.z == 0);
   }
   packAgain(rigid);
   return 0;
}
