// Fuzzes a client's mounted image datablock: its network form read
// (ShapeBaseImageData::unpackData), then its preload over the demonstration's
// gun shape (written at start from game/shapes/gun.txt into a temporary
// directory) when the first byte is odd, else over the shape the form names.
// Checks that the read leaves finite values and transitions within -1..30,
// and that a preload leaves every state's sequences and emitter node within
// the shape, a light time of at least 1 ms and, when it succeeds, every
// enum within its values.
#include "fuzzCheck.h"
#include "fuzzDirectory.h"
#include "fuzzGameShape.h"

#include "core/bitStream.h"
#include "game/shapeImage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGameShape::start("gun");
   if (size < 1)
      return 0;
   const bool onGun = data[0] & 1;
   data++, size--;
   U8 buffer[2048] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   ShapeBaseImageData image;
   image.unpackData(&stream);
   check(std::isfinite(image.mass) && std::isfinite(image.minEnergy) && std::isfinite(image.shellVelocity));
   for (const ShapeBaseImageData::StateData &state : image.state)
   {
      check(state.transition.timeout >= -1 && state.transition.timeout < ShapeBaseImageData::MaxStates);
      check(state.transition.trigger[1] >= -1 && state.transition.trigger[1] < ShapeBaseImageData::MaxStates);
      check(std::isfinite(state.timeoutValue) && std::isfinite(state.energyDrain));
   }
   if (onGun)
      image.shapeName = StringTable->insert("shapes/gun.dts");
   char error[256] = "";
   FuzzDirectory::InDirectory inside;
   const bool loaded = image.preload(false, error, sizeof(error));
   check(strlen(error) < sizeof(error));
   if (!loaded)
      return 0;
   check(image.lightTime >= 1);
   const S32 sequences = S32(image.shape->sequences.size());
   const S32 nodes = S32(image.shape->nodes.size());
   for (const ShapeBaseImageData::StateData &state : image.state)
   {
      check(state.sequence >= -1 && state.sequence < sequences);
      check(state.sequenceVis >= -1 && state.sequenceVis < sequences);
      check(state.emitterNode >= -1 && state.emitterNode < nodes);
      check(state.loaded < 3 && state.spin < 5 && state.recoil < 4);
   }
   return 0;
}
