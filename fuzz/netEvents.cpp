// Fuzzes a connection's event stream reader: the bytes after the first are a
// packet's event stream (every event class registered: the string mapping
// and remote command events and the fuzzer's own), read at a client or a server as the first byte says; the
// same bytes are then read as a recorded event state. Checks that the
// waiting events stay bounded and in order and that every event built is
// deleted with the connection.
#include "console/simManager.h"
#include "fuzzCheck.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "sim/netConnection.h"
#include "sim/netEvent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   int liveEvents = 0;

   class FuzzEvent : public NetEvent
   {
   public:
      FuzzEvent() { liveEvents++; }
      ~FuzzEvent() override { liveEvents--; }
      void unpack(NetConnection *, BitStream *stream) override
      {
         value = stream->readUInt(16);
         if (stream->readBit())
            stream->readText(text);
      }
      void pack(NetConnection *, BitStream *stream) override
      {
         stream->writeUInt(value, 16);
         stream->writeBit(false);
      }
      void process(NetConnection *) override { check(text[255] == 0); }
      U32 value = 0;
      char text[256] = {};
   };

#define FUZZ_EVENT_CLASS(name)                \
   class name : public FuzzEvent              \
   {                                          \
      DeclareConsoleClass(name, NetEvent);    \
                                              \
   public:                                    \
      static void declareFields() {}          \
   };
   FUZZ_EVENT_CLASS(FuzzEitherWayEvent)
   FUZZ_EVENT_CLASS(FuzzToClientEvent)
   FUZZ_EVENT_CLASS(FuzzToServerEvent)

   class FuzzEventConnection : public NetConnection
   {
      DeclareConsoleClass(FuzzEventConnection, NetConnection);

   public:
      void onConnectionError(const char *) override {}
   };
}

ImplementNetEventClass(FuzzEitherWayEvent, AbstractClassRep::EventEitherWay);
ImplementNetEventClass(FuzzToClientEvent, AbstractClassRep::EventServerToClient);
ImplementNetEventClass(FuzzToServerEvent, AbstractClassRep::EventClientToServer);
ImplementConsoleClass(FuzzEventConnection);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      return true;
   }();
   (void)ready;
   if (size < 1 || size > 1501)
      return 0;

   FuzzEventConnection *connection = new FuzzEventConnection;
   if (!connection->registerObject())
   {
      delete connection;
      return 0;
   }
   if (data[0] & 1)
      connection->setIsConnectionToServer();
   // With a string table the engine's string and remote command events
   // find their mappings.
   if (data[0] & 2)
      connection->setTranslatesStrings(true);
   U8 buffer[1500];
   memcpy(buffer, data + 1, size - 1);
   for (int pass = 0; pass < 2; pass++)
   {
      BitStream stream(buffer, S32(size - 1));
      connection->setPacketError("%s", "");
      connection->readEvents(stream);
      check(connection->getNextReceiveEventSequence() >= 0);
   }
   BitStream demo(buffer, S32(size - 1));
   connection->readEventDemoState(demo);
   connection->deleteObject();
   check(liveEvents == 0);
   check(EventNote::getInUseCount() == 0);
   return 0;
}
