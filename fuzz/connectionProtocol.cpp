// Fuzzes the connection packet header: random datagrams into one end of a
// connection that keeps sending, checking after each that every own packet
// is settled exactly once, in order, and that the protocol's invariants hold.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "sim/connectionProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   class Endpoint : public ConnectionProtocol
   {
   public:
      void transmitPacket(BitStream &) override {}
      void resetTimeout() override {}
      void onEstablished() override {}
      void onPacketNotify(bool) override { settled++; }
      void onDataPacket(BitStream &stream) override
      {
         // Whatever the body holds, reading it stays inside the datagram.
         char text[256];
         stream.readText(text);
      }

      void checkInvariants() const
      {
         check(mLastSentSequence - mHighestAckedSequence <= MaxWindow);
         check(mLastReceivedSequence - mAckFloor <= 32);
         check(settled == mHighestAckedSequence);
      }

      U32 settled = 0;
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   Endpoint endpoint;
   endpoint.setConnectSequence(size ? data[0] : 0);
   size_t at = 1;
   while (at < size)
   {
      // A length byte, then that many bytes of datagram.
      size_t length = data[at++] % 48;
      if (length > size - at)
         length = size - at;
      U8 *packet = static_cast<U8 *>(malloc(length ? length : 1));
      memcpy(packet, data + at, length);
      at += length;
      BitStream stream(packet, S32(length));
      endpoint.receiveDatagram(stream);
      free(packet);
      endpoint.checkInvariants();

      if (!endpoint.windowFull() && (length & 1))
      {
         U8 buffer[64];
         BitStream out(buffer, sizeof(buffer));
         endpoint.writePacketHeader(out, ConnectionProtocol::DataPacket);
         check(out.isValid());
      }
      endpoint.checkInvariants();
   }
   return 0;
}
