// Fuzzes a client's reading of a splash's update (Splash::unpackUpdate after
// GameBase's part) against a splash datablock: a packet is either refused
// with an update's message or leaves a finite position.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "game/fx/splash.h"
#include "game/gameConnection.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   class FuzzSplash : public Splash
   {
   public:
      FuzzSplash() { mNetFlags |= NetObject::IsGhost; }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      SimDataBlock *splash = new SplashData;
      splash->assignId();
      splash->registerObject();
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   U8 buffer[64] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   FuzzSplash *ghost = new FuzzSplash;
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0 ||
            strcmp(error, "Invalid packet Splash::unpackUpdate()") == 0);
   else
      check(isFinite(ghost->getPosition()));
   delete ghost;
   return 0;
}
