// Arbitrary bytes read as a client reads the storms' packets from its
// server; the first byte picks the reader (% 6): a lightning strike event
// (0), a weather lightning strike event (1), a lightning's update (2), a
// weather lightning's update (3), a lightning datablock (4) or a weather
// lightning datablock (5). An event that reads cleanly is processed on the
// ghosts in its slots and its bolts are aged away; an update is refused
// with its class's or GameBase's message or leaves a finite place, scale
// and fields; a datablock stays in the input and packs again.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/fx/lightning.h"
#include "game/fx/lightningData.h"
#include "game/fx/lightningStrikeEvent.h"
#include "game/fx/weatherLightning.h"
#include "game/fx/weatherLightningData.h"
#include "game/fx/weatherLightningStrikeEvent.h"
#include "game/gameConnection.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
   /// The client's side with a storm of each kind and a target in slots.
   class Slots : public GameConnection
   {
   public:
      Slots()
      {
         setGhostTo(true);
         mLocalGhosts[5] = &lightning;
         mLocalGhosts[6] = &weather;
         mLocalGhosts[7] = &target;
      }

      FuzzGhost<Lightning> lightning;
      FuzzGhost<WeatherLightning> weather;
      FuzzGhost<SceneObject> target;
   };

   bool refusedWith(const char *own)
   {
      const char *error = NetConnection::getPacketError();
      return strcmp(error, own) == 0 || strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0;
   }

   void repack(SimDataBlock &block)
   {
      U8 out[4096];
      BitStream again(out, sizeof(out));
      block.packData(&again);
      check(again.isValid());
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static Slots *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      GameConnection::consoleInit();
      for (SimDataBlock *block : {static_cast<SimDataBlock *>(new LightningData),
                                  static_cast<SimDataBlock *>(new WeatherLightningData)})
      {
         block->assignId();
         block->registerObject();
      }
      Slots *made = new Slots;
      made->registerObject();
      made->setIsConnectionToServer();
      return made;
   }();
   if (size < 1 || size > 2048)
      return 0;
   std::vector<U8> buffer(data + 1, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   NetConnection::clearPacketError();
   switch (data[0] % 6)
   {
   case 0:
   {
      LightningStrikeEvent event;
      event.incRef();
      event.unpack(connection, &stream);
      if (stream.isValid())
      {
         event.process(connection);
         connection->lightning.advanceTime(0.1f);
         connection->lightning.advanceTime(2.0f);
         check(connection->lightning.getStrikes().empty());
      }
      break;
   }
   case 1:
   {
      WeatherLightningStrikeEvent event;
      event.incRef();
      event.unpack(connection, &stream);
      if (stream.isValid())
      {
         event.process(connection);
         connection->weather.advanceTime(2.0f);
         check(connection->weather.getBolts().empty());
      }
      break;
   }
   case 2:
   {
      FuzzGhost<Lightning> ghost;
      ghost.unpackUpdate(connection, &stream);
      if (NetConnection::getPacketError()[0])
         check(refusedWith("Invalid packet Lightning::unpackUpdate()"));
      else if (stream.isValid())
         check(isFinite(ghost.getTransform()) && isFinite(ghost.getScale()) && std::isfinite(ghost.strikeWidth) &&
               std::isfinite(ghost.chanceToHitTarget) && std::isfinite(ghost.color.red));
      break;
   }
   case 3:
   {
      FuzzGhost<WeatherLightning> ghost;
      ghost.unpackUpdate(connection, &stream);
      if (NetConnection::getPacketError()[0])
         check(refusedWith("Invalid packet WeatherLightning::unpackUpdate()"));
      else if (stream.isValid())
         check(isFinite(ghost.getTransform()) && isFinite(ghost.getScale()));
      break;
   }
   case 4:
   {
      LightningData block;
      block.unpackData(&stream);
      check(stream.getBitPosition() <= S32(buffer.size() * 8));
      if (!stream.isValid())
         break;
      for (InternedString name : block.strikeTextures)
         check(name && strlen(name) <= 255);
      repack(block);
      break;
   }
   default:
   {
      WeatherLightningData block;
      block.unpackData(&stream);
      check(stream.getBitPosition() <= S32(buffer.size() * 8));
      if (!stream.isValid())
         break;
      for (InternedString name : block.strikeTextureNames)
         check(name && strlen(name) <= 255);
      repack(block);
      break;
   }
   }
   return 0;
}
