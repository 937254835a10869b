// Arbitrary bytes read as an effect light's datablock (first byte % 3 == 0),
// an effect light's update (1) or a sun flare's update (2), as a client
// reads them from its server: the datablock reader stays in the input and
// leaves finite numbers that pack again, or an error; an update is refused
// with its class's or GameBase's message, or leaves a finite place and
// fields a client can animate and draw with.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "game/fx/fxLight.h"
#include "game/fx/fxLightData.h"
#include "game/fx/fxSunLight.h"
#include "game/gameConnection.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
   class FuzzLight : public fxLight
   {
   public:
      FuzzLight() { mNetFlags |= IsGhost; }
   };

   class FuzzSun : public fxSunLight
   {
   public:
      FuzzSun() { mNetFlags |= IsGhost; }
   };

   bool refusedWith(const char *own)
   {
      const char *error = NetConnection::getPacketError();
      return strcmp(error, own) == 0 || strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      fxLightData *db = new fxLightData;
      db->assignId();
      db->registerObject();
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1 || size > 2048)
      return 0;
   std::vector<U8> buffer(data + 1, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   connection->setPacketError("%s", "");
   switch (data[0] % 3)
   {
   case 0:
   {
      fxLightData block;
      block.unpackData(&stream);
      check(stream.getBitPosition() <= S32(buffer.size() * 8));
      if (!stream.isValid())
         break;
      check(std::isfinite(block.fadeTime) && std::isfinite(block.colourTime) && std::isfinite(block.farDistance));
      check(!block.redKeys || strlen(block.redKeys) <= 255);
      block.correct();
      check(U32(block.blendMode) <= 2 && block.nearDistance < block.farDistance + 1.0f);
      U8 out[4096];
      BitStream again(out, sizeof(out));
      block.packData(&again);
      check(again.isValid());
      break;
   }
   case 1:
   {
      FuzzLight ghost;
      ghost.unpackUpdate(connection, &stream);
      if (NetConnection::getPacketError()[0])
         check(refusedWith("Invalid packet fxLight::unpackUpdate()"));
      else
         check(isFinite(ghost.getTransform()));
      break;
   }
   default:
   {
      FuzzSun ghost;
      ghost.unpackUpdate(connection, &stream);
      if (NetConnection::getPacketError()[0])
         check(refusedWith("Invalid packet fxSunLight::unpackUpdate()"));
      else
      {
         check(isFinite(ghost.getTransform()));
         fxSunLight::Fields &fields = ghost.fields();
         check(U32(fields.blendMode) <= 2);
         // A step of animation stays finite whatever the keys and times.
         ghost.animate(1.5f);
         check(std::isfinite(ghost.getPlacedAzimuth()) && std::isfinite(ghost.getPlacedElevation()));
         check(fields.colourTime >= 0.1f && fields.elevationTime >= 0.1f);
      }
      break;
   }
   }
   return 0;
}
