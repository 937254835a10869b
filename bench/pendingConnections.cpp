// Server memory per pending connection: 1,000 game clients (each its own
// port on 127.0.0.1) go through the connect handshake's request, as a flood
// from one host would, and the server's heap grows by what each connection
// holds until it times out or ghosting starts. Then ghosting starts on every
// one, which makes its 4,096 ghost records: what each connection held from
// its handshake before the records waited for ghosting (about 360 KB).
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "platform/event.h"
#include "platform/memoryManager.h"
#include "platform/platformNet.h"
#include "sim/netConnection.h"
#include "sim/netInterface.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
   const int Connections = 1000;

   /// The bytes allocated now: from the system, less what the engine heap
   /// holds free in its pools (under AddressSanitizer, from its allocator).
   size_t heapBytes()
   {
#if defined(__SANITIZE_ADDRESS__)
      return __sanitizer_get_current_allocated_bytes();
#else
      const struct mallinfo2 info = mallinfo2();
      size_t free = 0;
      MemoryManager::withHeapLocked(
         [](MemoryHeap &heap, void *user) {
            heap.visitFreeBlocks([](U32 size, void *total) { *static_cast<size_t *>(total) += size; }, user);
         },
         &free);
      return info.uordblks + info.hblkhd - free;
#endif
   }

   /// A connect request from the address, with the right cookie, as a game
   /// client sends it (no password, no arguments).
   void sendRequest(const NetAddress &address, U32 sequence)
   {
      U32 cookie[4];
      GNet->computeNetMD5(address, sequence, cookie);
      PacketReceiveEvent event;
      BitStream stream(event.data, S32(PacketReceiveEvent::MaxData));
      stream.write(U8(NetInterface::ConnectRequest));
      stream.write(sequence);
      for (U32 word : cookie)
         stream.write(word);
      stream.writeText("GameConnection");
      stream.write(U32(0));
      stream.write(AbstractClassRep::getClassCheck(0));
      stream.writeText(GameConnection::GameString);
      stream.write(U32(GameConnection::CurrentProtocolVersion));
      stream.write(U32(GameConnection::MinRequiredProtocolVersion));
      stream.writeText("");
      stream.write(U32(0));
      event.sourceAddress = address;
      event.size = U16(PacketReceiveEvent::HeaderBytes + stream.getPosition());
      GNet->routeDatagram(&event);
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   Net::init();
   NetConnection::initVariables();
   GameConnection::consoleInit();
   // The accepts go to ports nobody listens on.
   Net::openPort(0);
   Con::setLogMode(0);

   // One connection first, so that what every connection shares is made.
   NetAddress address;
   Net::stringToAddress("127.0.0.1:20000", &address);
   sendRequest(address, 1);

   const size_t before = heapBytes();
   for (int i = 1; i <= Connections; i++)
   {
      Net::stringToAddress(("127.0.0.1:" + std::to_string(20000 + i)).c_str(), &address);
      sendRequest(address, U32(i + 1));
   }
   const size_t pending = heapBytes();
   int live = 0;
   for (NetConnection *walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      live++;

   std::vector<NetConnection *> all;
   for (NetConnection *walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      all.push_back(walk);
   for (NetConnection *connection : all)
      connection->activateGhosting();
   const size_t ghosting = heapBytes();

   const double perPending = double(pending - before) / Connections / 1024.0;
   const double perRecords = double(ghosting - pending) / live / 1024.0;
   std::printf("Server memory per connection, %d handshakes from one host (%d connections live)\n", Connections,
               live);
   std::printf("  pending (handshake done, ghosting not started): %8.1f KB (%.1f MB per 1,000)\n", perPending,
               perPending * 1000 / 1024);
   std::printf("  its ghost records, made when ghosting starts:   %8.1f KB more\n", perRecords);
   std::printf("  before the records waited for ghosting each pending connection held %.1f KB"
               " (anchor: about 360 KB)\n",
               perPending + perRecords);
   Net::shutdown();
   return 0;
}
