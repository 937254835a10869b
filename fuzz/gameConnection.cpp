// Fuzzes the game connection's readers: the first byte picks the reader, the
// rest is its input. 0: a connect request into a server's connection
// (readConnectRequest, after the class group and check); 1: a connect
// accept (readConnectAccept); 2: a packet body from the client (the server's
// control-state reader); 3: a packet body from the server (the client's
// control-state reader); 4: a mover's control state (readPacketData); 5: a
// mover's datablock as a server sends it (DemoMoverData::unpackData, with
// ShapeBaseData's network form).
// Checks that a request that passes holds at most 16 arguments and the
// protocol version 12, that a control state read leaves finite places and
// that a datablock read leaves finite numbers.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "game/gameConnection.h"
#include "game/main/demoMover.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   GameConnection *makeConnection(bool toServer)
   {
      GameConnection *connection = new GameConnection;
      connection->registerObject();
      if (toServer)
         connection->setIsConnectionToServer();
      return connection;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      GameConnection::consoleInit();
      return true;
   }();
   (void)ready;
   if (size < 1 || size > 4096)
      return 0;
   U8 mode = data[0] % 6;
   data++, size--;
   U8 buffer[4200] = {};
   U8 prefix[16] = {};
   S32 start = 0;
   if (mode == 0)
   {
      // The base fields, right, so the game's own fields are reached.
      GameConnection probe;
      BitStream head(prefix, sizeof(prefix));
      probe.NetConnection::writeConnectRequest(head);
      start = head.getPosition();
      memcpy(buffer, prefix, size_t(start));
   }
   memcpy(buffer + start, data, size);
   BitStream stream(buffer, S32(size) + start);

   if (mode == 0)
   {
      Con::setVariableString("Pref::Server::Password", (size & 1) ? "" : "sesame");
      GameConnection *server = makeConnection(false);
      const char *error = nullptr;
      if (server->readConnectRequest(stream, &error))
      {
         check(server->getConnectArgc() <= GameConnection::MaxConnectArgs);
         check(server->getProtocolVersion() == GameConnection::CurrentProtocolVersion);
      }
      else
         check(error != nullptr);
      server->deleteObject();
   }
   else if (mode == 1)
   {
      GameConnection *client = makeConnection(true);
      const char *error = nullptr;
      if (client->readConnectAccept(stream, &error))
         check(client->getProtocolVersion() == GameConnection::CurrentProtocolVersion);
      client->deleteObject();
   }
   else if (mode == 2 || mode == 3)
   {
      GameConnection *connection = makeConnection(mode == 3);
      connection->readPacketBody(stream);
      check(std::isfinite(connection->getDamageFlash()) && connection->getDamageFlash() >= 0 &&
            connection->getDamageFlash() <= 1);
      check(std::isfinite(connection->getWhiteOut()) && connection->getWhiteOut() <= 1.5f);
      check(connection->getMoves().size() <= GameConnection::MaxMoveCredit || mode == 3);
      connection->deleteObject();
   }
   else if (mode == 5)
   {
      DemoMoverData dataBlock;
      dataBlock.unpackData(&stream);
      for (F32 value : {dataBlock.mass, dataBlock.drag, dataBlock.density, dataBlock.maxEnergy,
                        dataBlock.cameraMaxDist, dataBlock.cameraMinDist, dataBlock.cameraDefaultFov,
                        dataBlock.cameraMinFov, dataBlock.cameraMaxFov})
         check(std::isfinite(value));
      check(dataBlock.shapeName && dataBlock.cloakTexName && dataBlock.debrisShapeName && dataBlock.texture);
   }
   else
   {
      GameConnection *connection = makeConnection(true);
      DemoMover *mover = new DemoMover;
      mover->readPacketData(connection, &stream);
      Point3F position = mover->getPosition();
      check(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
      check(std::isfinite(mover->getYaw()));
      delete mover;
      connection->deleteObject();
   }
   return 0;
}
