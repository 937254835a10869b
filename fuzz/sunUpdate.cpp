// Fuzzes a ghost sun's reading of its update (Sun::unpackUpdate): any
// packet leaves a directional light record, and registering it hands the
// light manager that record.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "lightingSystem/lightManager.h"
#include "sim/netConnection.h"
#include "terrain/sun.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
   class FuzzGhost : public Sun
   {
   public:
      FuzzGhost() { mNetFlags |= IsGhost; }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static NetConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      return new NetConnection;
   }();
   static LightManager manager;
   std::vector<U8> buffer(data, data + size);
   BitStream stream(buffer.data(), S32(buffer.size()));
   FuzzGhost ghost;
   ghost.unpackUpdate(connection, &stream);
   check(ghost.getLight().type == qnLightRecord::Directional);
   ghost.registerLights(&manager, false);
   check(manager.getSpecialLight(0) == &ghost.getRegisteredLight());
   manager.setSpecialLight(nullptr);
   return 0;
}
