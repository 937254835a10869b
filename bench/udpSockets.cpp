// UDP datagrams per second on loopback: through the engine's socket layer
// (Net::sendto out, Net::process and event dispatch in) against plain C
// sendto/recvfrom between two sockets. Each round sends a batch one way and
// back, so both directions and the receive path are measured.
#include "console/console.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "testing/loopback.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
   const int Rounds = 4000;
   // Also the most datagrams in flight: 32 x 200 = 6400 payload bytes, far below the receive
   // buffer asked for in boundSocket. Both receive loops wait for a full batch, so a lost datagram
   // would stall the run.
   const int Batch = 32;
   const int Bytes = 200;

   class CountingGame : public GameInterface
   {
   public:
      CountingGame() { setRunning(true); }
      void processPacketReceiveEvent(const PacketReceiveEvent *) override { received++; }
      // Runs on across rounds and is never reset; engineRate compares it with a cumulative target.
      long received = 0;
   };

   int boundSocket(U16 *port)
   {
      int s = boundLoopbackSocket(SOCK_DGRAM, port);
      int size = 1 << 20;
      setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
      return s;
   }

   double seconds(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Each recv blocks until one datagram arrives and takes just that one; the buffer is larger
   // than Bytes, so none is cut short.
   void receiveBatch(int s)
   {
      char buffer[1500];
      for (int i = 0; i < Batch; i++)
         recv(s, buffer, sizeof(buffer), 0);
   }

   double engineRate()
   {
      CountingGame game;
      U16 peerPort = 0, enginePort = 0;
      int peer = boundSocket(&peerPort);
      // Bound only to have the system choose a free port, then closed so that the engine can open
      // that same number.
      int probe = boundSocket(&enginePort);
      close(probe);
      // A port that does not open gives a rate of 0, which main prints as a ratio of 0.
      if (!Net::openPort(enginePort))
         return 0;
      NetAddress peerAddress;
      char text[64];
      snprintf(text, sizeof(text), "127.0.0.1:%d", peerPort);
      Net::stringToAddress(text, &peerAddress);
      sockaddr_in engineAddress = loopbackAddress(enginePort);
      U8 payload[Bytes];
      memset(payload, 0x5A, sizeof(payload));

      auto start = std::chrono::steady_clock::now();
      for (int round = 0; round < Rounds; round++)
      {
         for (int i = 0; i < Batch; i++)
            Net::sendto(peerAddress, payload, Bytes);
         receiveBatch(peer);
         for (int i = 0; i < Batch; i++)
            sendto(peer, payload, Bytes, 0, reinterpret_cast<sockaddr *>(&engineAddress), sizeof(engineAddress));
         // The total due by the end of this round: 32 after the first, 64 after the second.
         long want = long(round + 1) * Batch;
         // One pass may not deliver the whole batch, so socket reading and event dispatch repeat
         // without sleeping until the count is reached.
         while (game.received < want)
         {
            Net::process();
            game.processEvents();
         }
      }
      // The factor 2 counts both directions: 2 x 4000 x 32 = 256000 datagrams, so a run of 2 s
      // gives 128000 per second. Closing the sockets is not timed.
      double rate = 2.0 * Rounds * Batch / seconds(start);
      Net::closePort();
      close(peer);
      return rate;
   }

   // Follows the same pattern as engineRate, with equal payload, batches and buffer sizes, so that
   // the two rates differ only by the engine's side.
   double plainRate()
   {
      U16 portA = 0, portB = 0;
      int a = boundSocket(&portA);
      int b = boundSocket(&portB);
      sockaddr_in toA = loopbackAddress(portA), toB = loopbackAddress(portB);
      char payload[Bytes];
      memset(payload, 0x5A, sizeof(payload));
      auto start = std::chrono::steady_clock::now();
      for (int round = 0; round < Rounds; round++)
      {
         for (int i = 0; i < Batch; i++)
            sendto(a, payload, Bytes, 0, reinterpret_cast<sockaddr *>(&toB), sizeof(toB));
         // Emptied before the answer is sent, so only one batch is ever under way.
         receiveBatch(b);
         for (int i = 0; i < Batch; i++)
            sendto(b, payload, Bytes, 0, reinterpret_cast<sockaddr *>(&toA), sizeof(toA));
         receiveBatch(a);
      }
      double rate = 2.0 * Rounds * Batch / seconds(start);
      close(a);
      close(b);
      return rate;
   }
}

int main()
{
   // The string table is created before the console and destroyed after it; the network layer
   // starts last and stops first.
   StringTable::createGlobal();
   Con::init();
   Net::init();
   double engine = engineRate();
   double plain = plainRate();
   printf("UDP loopback, %d-byte datagrams, batches of %d each way\n", Bytes, Batch);
   printf("  engine socket layer: %.0f datagrams/s\n", engine);
   printf("  plain sendto/recvfrom: %.0f datagrams/s\n", plain);
   printf("  engine / plain: %.2f\n", plain > 0 ? engine / plain : 0.0);
   Net::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
