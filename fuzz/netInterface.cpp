// Fuzzes the datagram router and the connect handshake: a run of datagrams
// from a few addresses into the router, with one pending client connection
// waiting for each. A flag bit makes the harness put the right cookie into
// connect requests, so that class names and connect data are reached too.
// Afterwards every connection is deleted and the pending list must be empty.
#include "console/simManager.h"
#include "fuzzCheck.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "platform/platformNet.h"
#include "sim/netConnection.h"
#include "sim/netInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
   class FuzzHandshakeConnection : public NetConnection
   {
      DeclareConsoleClass(FuzzHandshakeConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      bool onAdd() override
      {
         if (!NetConnection::onAdd())
            return false;
         Sim::getRootGroup()->addObject(this);
         return true;
      }
      bool readConnectAccept(BitStream &stream, const char **error) override
      {
         char text[256];
         stream.readText(text);
         if (text[0] == 'x')
         {
            *error = "refused";
            return false;
         }
         return true;
      }
   };
}

ImplementConsoleClass(FuzzHandshakeConnection);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   static NetInterface *router = GNet ? GNet : new NetInterface;
   router->reset();

   NetAddress addresses[3];
   for (U32 i = 0; i < 3; i++)
      Net::stringToAddress(i == 0 ? "127.0.0.1:9" : i == 1 ? "127.0.0.1:10" : "127.0.0.2:9", &addresses[i]);
   FuzzHandshakeConnection *client = new FuzzHandshakeConnection;
   client->registerObject();
   client->connect(addresses[0]);
   SimObjectId clientId = client->getId();

   size_t at = 0;
   while (at + 2 <= size)
   {
      // A control byte (address, cookie flag), a length byte, the datagram.
      U8 control = data[at++];
      size_t length = data[at++];
      if (length > size - at)
         length = size - at;
      PacketReceiveEvent event;
      event.sourceAddress = addresses[(control & 3) % 3];
      memcpy(event.data, data + at, length);
      at += length;
      if ((control & 4) && length >= 21 && event.data[0] == NetInterface::ConnectRequest)
      {
         U32 sequence = U32(event.data[1]) | U32(event.data[2]) << 8 | U32(event.data[3]) << 16 |
                        U32(event.data[4]) << 24;
         U32 cookie[4];
         router->computeNetMD5(event.sourceAddress, sequence, cookie);
         for (U32 w = 0; w < 4; w++)
            for (U32 b = 0; b < 4; b++)
               event.data[5 + w * 4 + b] = U8(cookie[w] >> (8 * b));
      }
      if ((control & 8) && length >= 5)
      {
         // Aim it at the pending client's sequence.
         U32 sequence = client->getConnectSequence();
         for (U32 b = 0; b < 4; b++)
            event.data[1 + b] = U8(sequence >> (8 * b));
      }
      event.size = U16(PacketReceiveEvent::HeaderBytes + length);
      router->routeDatagram(&event);
      // A pending client that ended is replaced by a new one.
      client = dynamic_cast<FuzzHandshakeConnection *>(Sim::findObject(clientId));
      if (!client)
      {
         client = new FuzzHandshakeConnection;
         client->registerObject();
         client->connect(addresses[0]);
         clientId = client->getId();
      }
   }

   std::vector<SimObjectId> ids;
   for (NetConnection *walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      ids.push_back(walk->getId());
   ids.push_back(clientId);
   for (SimObjectId id : ids)
      if (SimObject *object = Sim::findObject(id))
         object->deleteObject();
   check(router->getPendingConnectionCount() == 0);
   check(NetConnection::getConnectionList() == nullptr);
   return 0;
}
