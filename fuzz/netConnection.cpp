// Fuzzes a connection's receive path: random datagrams into one half of a
// network connection whose body reader reads a string, with sends between
// them, checking the protocol's invariants and that notes and settlements
// agree after each datagram.
#include "console/simManager.h"
#include "fuzzCheck.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "sim/netConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   class FuzzConnection : public NetConnection
   {
      DeclareConsoleClass(FuzzConnection, NetConnection);

   public:
      void readPacketBody(BitStream &stream) override
      {
         char text[256];
         stream.readText(text);
         // A body starting with 'x' is refused, so the input can also drive the packet error path.
         if (text[0] == 'x')
            setPacketError("Invalid packet.");
      }
      void writePacketBody(BitStream &stream, PacketNote *) override
      {
         stream.writeText("body");
         sent++;
      }
      void onPacketDelivered(PacketNote *) override { settled++; }
      void onPacketLost(PacketNote *) override { settled++; }
      void onConnectionError(const char *) override { errors++; }

      void checkInvariants() const
      {
         check(getLastSentSequence() - getHighestAckedSequence() <= MaxWindow);
         check(getLastReceivedSequence() - getAckFloor() <= 32);
         // Both counters move only in the callbacks above. Packets still in flight keep settled
         // below sent, while a note reported twice could push it past.
         check(settled <= sent);
         check(getCurrentRate().updateDelay >= MinPeriod && getCurrentRate().updateDelay <= MaxPeriod);
         check(getCurrentRate().packetSize >= MinPacketSize && getCurrentRate().packetSize <= MaxPacketSize);
      }

      U32 sent = 0;
      U32 settled = 0;
      U32 errors = 0;
   };
}

ImplementConsoleClass(FuzzConnection);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // The static initializer runs once per process, so later inputs reuse the started console.
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      return true;
   }();
   (void)ready;

   FuzzConnection *connection = new FuzzConnection;
   if (!connection->registerObject())
   {
      delete connection;
      return 0;
   }
   // The first byte seeds the connect sequence. Empty input gives 0 and skips the loop, since at
   // starts at 1.
   connection->setConnectSequence(size ? data[0] : 0);
   size_t at = 1;
   while (at < size)
   {
      // With 5 bytes left, a length byte of 200 gives 200 % 64 = 8, cut to 5.
      size_t length = data[at++] % 64;
      if (length > size - at)
         length = size - at;
      // The heap block ends where the packet does, so a memory checker can catch a read past it. A
      // zero length still allocates one byte.
      U8 *packet = static_cast<U8 *>(malloc(length ? length : 1));
      memcpy(packet, data + at, length);
      at += length;
      BitStream stream(packet, S32(length));
      connection->receiveDatagram(stream);
      free(packet);
      connection->checkInvariants();
      // Odd lengths trigger a send, so the input itself decides how sends and receives interleave.
      if (length & 1)
         connection->trySendPacket(true);
      connection->checkInvariants();
   }
   connection->deleteObject();
   return 0;
}
