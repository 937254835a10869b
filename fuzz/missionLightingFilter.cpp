// Arbitrary bytes read as a mission lighting filter's datablock (first byte
// even) or as a client copy's update (odd): the datablock reader stays in
// the input and leaves finite numbers or an error; an update is refused with
// the filter's or GameBase's message or leaves a finite place.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "game/gameConnection.h"
#include "lightingSystem/qnMissionLightingFilter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
   class FuzzGhost : public qnMissionLightingFilter
   {
   public:
      FuzzGhost() { mNetFlags |= IsGhost; }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      qnMissionLightingFilterData *db = new qnMissionLightingFilterData;
      db->assignId();
      db->registerObject();
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1 || size > 1024)
      return 0;
   const bool update = data[0] & 1;
   std::vector<U8> buffer(data + 1, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   if (!update)
   {
      qnMissionLightingFilterData block;
      block.unpackData(&stream);
      check(stream.getBitPosition() <= S32(buffer.size() * 8));
      if (stream.isValid())
         check(std::isfinite(block.lightingIntensity) && std::isfinite(block.cinematicFilterAmount) &&
               std::isfinite(block.cinematicFilterReferenceIntensity));
      return 0;
   }
   FuzzGhost ghost;
   connection->setPacketError("%s", "");
   ghost.unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0 ||
            strcmp(error, "Invalid packet qnMissionLightingFilter::unpackUpdate()") == 0);
   else
   {
      const Point3F position = ghost.getPosition();
      check(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
   }
   return 0;
}
