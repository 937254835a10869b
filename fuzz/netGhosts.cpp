// Fuzzes the ghost stream reader and the ghost-always exchange at a client:
// the bytes after the first are a packet body (event stream, then ghost
// stream), read twice; the event stream may carry ghost-always objects and
// connection messages of every kind. With bit 2 of the first byte the bytes
// are instead a run of ghost-always events and connection messages unpacked
// and processed one after another; with bit 3 they are also read as a
// recording's ghost state into a fresh connection. The fuzzer's ghost classes read texts
// and numbers, and one refuses registration now and then. Checks that the
// active count matches the ghosts in their slots, that every ghost goes
// with the connection and that the note pool empties.
#include "console/simManager.h"
#include "fuzzCheck.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "sim/connectionMessageEvent.h"
#include "sim/ghostAlwaysObjectEvent.h"
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "sim/netObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   int liveGhosts = 0;

   class FuzzGhost : public NetObject
   {
      DeclareConsoleClass(FuzzGhost, NetObject);

   public:
      FuzzGhost() { liveGhosts++; }
      ~FuzzGhost() override { liveGhosts--; }
      static void declareFields() {}
      bool onAdd() override { return refuse ? false : Parent::onAdd(); }
      void unpackUpdate(NetConnection *, BitStream *stream) override
      {
         if (stream->readBit())
            stream->readText(text);
         value = stream->readUInt(20);
         refuse = stream->readBit() && stream->readBit() && stream->readBit();
      }
      char text[256] = {};
      U32 value = 0;
      bool refuse = false;
   };

   class FuzzGhostPoint : public FuzzGhost
   {
      DeclareConsoleClass(FuzzGhostPoint, FuzzGhost);

   public:
      static void declareFields() {}
      void unpackUpdate(NetConnection *connection, BitStream *stream) override
      {
         Point3F point;
         stream->readNormalAsAngles(&point, 8);
         Parent::unpackUpdate(connection, stream);
      }
   };

   class FuzzGhostConnection : public NetConnection
   {
      DeclareConsoleClass(FuzzGhostConnection, NetConnection);

   public:
      void onConnectionError(const char *) override {}
   };
}

ImplementNetObjectClass(FuzzGhost);
ImplementNetObjectClass(FuzzGhostPoint);
ImplementConsoleClass(FuzzGhostConnection);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      return true;
   }();
   (void)ready;
   if (size < 1 || size > 1501)
      return 0;

   FuzzGhostConnection *connection = new FuzzGhostConnection;
   if (!connection->registerObject())
   {
      delete connection;
      return 0;
   }
   connection->setIsConnectionToServer();
   connection->setGhostTo(true);
   // A side that also ghosts from here meets the server's messages.
   if (data[0] & 1)
      connection->setGhostFrom(true);
   U8 buffer[1500];
   memcpy(buffer, data + 1, size - 1);
   if (data[0] & 4)
   {
      BitStream stream(buffer, S32(size - 1));
      connection->setPacketError("%s", "");
      while (stream.isValid() && !NetConnection::getPacketError()[0] && stream.readBit())
      {
         NetEvent *event = stream.readBit() ? static_cast<NetEvent *>(new GhostAlwaysObjectEvent)
                                            : static_cast<NetEvent *>(new ConnectionMessageEvent);
         event->incRef();
         event->unpack(connection, &stream);
         if (stream.isValid() && !NetConnection::getPacketError()[0])
            event->process(connection);
         event->decRef();
      }
   }
   for (int pass = 0; pass < 2; pass++)
   {
      BitStream stream(buffer, S32(size - 1));
      connection->setPacketError("%s", "");
      if (data[0] & 2)
         connection->readGhosts(stream);
      else
         connection->readPacketBody(stream);
      S32 occupied = 0;
      for (S32 i = 0; i < NetConnection::MaxGhostCount; i++)
         if (NetObject *ghost = connection->ghostForIndex(i))
         {
            check(ghost->isGhost() && ghost->getNetIndex() == i && ghost->getGroup() == connection);
            occupied++;
         }
      check(occupied == connection->getGhostsActive());
   }
   // The same bytes as a recording's ghost state, into a fresh connection.
   if (data[0] & 8)
   {
      FuzzGhostConnection *replay = new FuzzGhostConnection;
      if (replay->registerObject())
      {
         replay->setGhostTo(true);
         BitStream state(buffer, S32(size - 1));
         replay->setPacketError("%s", "");
         bool restored = replay->readGhostDemoState(state);
         check(restored || NetConnection::getPacketError()[0]);
         S32 occupied = 0;
         for (S32 i = 0; i < NetConnection::MaxGhostCount; i++)
            occupied += replay->ghostForIndex(i) != nullptr;
         check(occupied == replay->getGhostsActive());
         replay->deleteObject();
      }
      else
         delete replay;
   }
   connection->deleteObject();
   check(liveGhosts == 0);
   check(EventNote::getInUseCount() == 0);
   return 0;
}
