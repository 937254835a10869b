// Network events per second through a local pair: small unordered and small
// in-order events (a 16-bit value each) queued on the client and carried in
// forced data packets until the server has processed them all, and the
// five-argument remote command (commandToServer with a tagged name, texts
// and numbers, run as a script function on the server), each beside copying
// the same number of bytes.
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/platformNet.h"
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "sim/netStringTable.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
   const int Events = 1000000;
   // Raised as events are processed and polled by eventRate to know when all have arrived; each
   // run sets it back to zero.
   long processedEvents = 0;
   // Sums the body bytes written by BenchConnection objects. Each run resets it, so main copies
   // the value before starting the next.
   long eventBytes = 0;

   // The shared payload of both event kinds. pack and unpack must agree on 16 bits, or whatever
   // follows in the stream would be misread.
   class SmallEvent : public NetEvent
   {
   public:
      void pack(NetConnection *, BitStream *stream) override { stream->writeUInt(value, 16); }
      void unpack(NetConnection *, BitStream *stream) override { value = stream->readUInt(16); }
      void process(NetConnection *) override { processedEvents++; }
      U32 value = 0;
   };

   // Declares NetEvent as its console parent although it derives from SmallEvent, because
   // SmallEvent is not itself a console class.
   class SmallUnorderedEvent : public SmallEvent
   {
      DeclareConsoleClass(SmallUnorderedEvent, NetEvent);

   public:
      SmallUnorderedEvent() { guarantee = GuaranteedAnyOrder; }
      static void declareFields() {}
   };

   // Sets no guarantee of its own, so it keeps the one NetEvent starts with; that is its only
   // difference in behaviour from the unordered event.
   class SmallOrderedEvent : public SmallEvent
   {
      DeclareConsoleClass(SmallOrderedEvent, NetEvent);

   public:
      static void declareFields() {}
   };

   class BenchConnection : public NetConnection
   {
      DeclareConsoleClass(BenchConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      // Measures the base class's body by the stream position before and after it. Bits are
      // rounded up to whole bytes for each packet, so 21 bits count as 3 bytes.
      void writePacketBody(BitStream &stream, PacketNote *note) override
      {
         S32 start = stream.getBitPosition();
         NetConnection::writePacketBody(stream, note);
         eventBytes += (stream.getBitPosition() - start + 7) / 8;
      }
   };

   double seconds(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Returns events per second, or 0 if the local connection fails. The time covers creating and
   // queueing the events as well as carrying and processing them.
   template <class EventClass>
   double eventRate()
   {
      BenchConnection *client = new BenchConnection;
      client->registerObject();
      Sim::getRootGroup()->addObject(client);
      if (client->connectLocal())
         return 0;
      NetConnection *host = client->getRemoteConnection();
      Sim::getRootGroup()->addObject(host);
      processedEvents = 0;
      eventBytes = 0;
      auto start = std::chrono::steady_clock::now();
      // The inner loop advances the count. Each pass queues up to 600 events and then sends one
      // packet each way: 1,666 full passes and a last one of 400 make the million.
      for (int queued = 0; queued < Events;)
      {
         // Keep a few packets' worth queued, as a busy server would.
         for (int i = 0; i < 600 && queued < Events; i++, queued++)
         {
            EventClass *event = new EventClass;
            // Keeps the value within the 16 bits that pack writes, so event 65536 carries 0 again.
            event->value = U32(queued & 0xFFFF);
            client->queueEvent(event);
         }
         client->trySendPacket(true);
         host->trySendPacket(true);
      }
      // Events may still be queued once the last has been added, so packets go on until the
      // processed count reaches the total. An event that never arrived would keep this loop
      // running.
      while (processedEvents < Events)
      {
         client->trySendPacket(true);
         host->trySendPacket(true);
      }
      double rate = Events / seconds(start);
      // Both halves are deleted so that the next run starts with a fresh pair and nothing left in
      // its queues.
      client->deleteObject();
      host->deleteObject();
      return rate;
   }

   /// Five-argument remote commands per second, client to server; the
   /// server's script function counts them.
   double commandRate(int commands)
   {
      BenchConnection *client = new BenchConnection;
      client->registerObject();
      Sim::getRootGroup()->addObject(client);
      if (client->connectLocal())
         return 0;
      NetConnection *host = client->getRemoteConnection();
      Sim::getRootGroup()->addObject(host);
      // Set on both halves before any command is sent, since the command's name travels as a
      // tagged string and not as plain text.
      client->setTranslatesStrings(true);
      host->setTranslatesStrings(true);
      // The command's arguments name no connection, so the client is registered here as the one
      // that leads to the server.
      NetConnection::setServerConnection(client);
      // The function's name is serverCmd followed by the tagged name. It receives the client and
      // then the five arguments, and its counter tells the loop below how many commands have run.
      Con::evaluateText("$benchCommands = 0;"
                        "function serverCmdBenchMove(%client, %a, %b, %c, %d, %e) { $benchCommands++; }");
      char tag[16];
      // Builds a tagged string: a byte of value 1 followed by the string's number in decimal, so
      // number 5 becomes that byte and "5". The longest 32-bit number needs 12 bytes with the
      // terminator, which fits.
      snprintf(tag, sizeof(tag), "%c%u", 1, NetStringTable::internGlobal("BenchMove"));
      // Seven entries: the function's name, the tag and the five arguments. The count passed to
      // executeCommand must match.
      const char *argv[] = {"commandToServer", tag, "forward", "-300", "12", "a longer text argument", "7"};
      eventBytes = 0;
      auto start = std::chrono::steady_clock::now();
      for (int sent = 0; sent < commands;)
      {
         // Up to 200 commands per pass, so 200,000 take 1,000 passes before the draining loop
         // below.
         for (int i = 0; i < 200 && sent < commands; i++, sent++)
            Con::executeCommand(7, argv);
         client->trySendPacket(true);
         host->trySendPacket(true);
      }
      while (Con::getVariableInt("benchCommands") < commands)
      {
         client->trySendPacket(true);
         host->trySendPacket(true);
      }
      double rate = commands / seconds(start);
      // Cleared before the client is deleted, so that the server connection does not point to a
      // dead object.
      NetConnection::setServerConnection(nullptr);
      client->deleteObject();
      host->deleteObject();
      return rate;
   }

   // Expresses a plain copy in the same unit as the rates above: count divided by the time to copy
   // all the bytes. It returns 0 if the clock shows no time passed.
   double copyRate(long bytes, int count = Events)
   {
      // The extra byte keeps both vectors from being empty when bytes is 0. Filling them before
      // the clock starts keeps first-touch memory costs out of the time.
      std::vector<U8> from(size_t(bytes) + 1, 1), to(size_t(bytes) + 1);
      auto start = std::chrono::steady_clock::now();
      // The last piece may be shorter: 450 bytes are copied as 200, 200 and 50.
      for (long at = 0; at < bytes; at += 200)
         memcpy(&to[size_t(at)], &from[size_t(at)], size_t(bytes - at < 200 ? bytes - at : 200));
      double elapsed = seconds(start);
      return elapsed > 0 ? count / elapsed : 0;
   }
}

ImplementNetEventClass(SmallUnorderedEvent, AbstractClassRep::EventEitherWay);
ImplementNetEventClass(SmallOrderedEvent, AbstractClassRep::EventEitherWay);
ImplementConsoleClass(BenchConnection);

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   NetConnection::initVariables();
   double unordered = eventRate<SmallUnorderedEvent>();
   // Saved now because the next eventRate call sets the counter back to zero.
   long unorderedBytes = eventBytes;
   double ordered = eventRate<SmallOrderedEvent>();
   long orderedBytes = eventBytes;
   printf("Events per second through a local pair (forced packets, 16-bit events)\n");
   printf("  small unordered:   %.0f (%ld event-stream bytes)\n", unordered, unorderedBytes);
   printf("  small in-order:    %.0f (%ld event-stream bytes)\n", ordered, orderedBytes);
   printf("  copying the in-order stream's bytes in 200-byte pieces: %.0f events' worth per second\n",
          copyRate(orderedBytes));
   const int Commands = 200000;
   // Must exist before commandRate interns the command's name. The event runs above use no tagged
   // strings, so it is created only here.
   NetStringTable::create();
   double commands = commandRate(Commands);
   long commandBytes = eventBytes;
   printf("Remote commands per second through a local pair (five arguments: texts and numbers)\n");
   printf("  commandToServer:   %.0f (%ld event-stream bytes)\n", commands, commandBytes);
   printf("  copying those bytes in 200-byte pieces: %.0f commands' worth per second\n",
          copyRate(commandBytes, Commands));
   NetStringTable::destroy();
   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
