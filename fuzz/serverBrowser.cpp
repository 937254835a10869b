// Fuzzes the server browser's packet readers: a query (master, LAN or one
// server) is started, then a run of info packets from a few addresses goes
// into the dispatch, with the simulation and platform clocks moved between
// them so that retries and time-outs run too. A control bit puts a likely
// key (the query sequence and a small packet key) into the header, so that
// list packets, ping answers and information answers get past the key check.
#include "console/simManager.h"
#include "fuzzCheck.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "game/net/serverBrowser.h"
#include "game/net/serverQuery.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation, 100000);
   static bool scripted = false;
   if (!scripted)
   {
      scripted = true;
      Con::evaluateText("function onServerQueryStatus(%s, %m, %v) {} function onClearGameTypes() {}"
                        "function onAddGameType(%t) {} function onClearMissionTypes() {}"
                        "function onAddMissionType(%t) {} $pref::Net::RegionMask = 2;"
                        "$Pref::Master0 = \"2:IP:10.0.0.1:28002\"; $pref::Client::ServerFavoriteCount = 1;"
                        "$Pref::Client::ServerFavorite0 = \"Fav\tIP:10.0.0.3:28000\";");
   }
   if (size < 1)
      return 0;
   NetAddress addresses[4];
   const char *texts[4] = {"IP:10.0.0.1:28002", "IP:10.0.0.2:28000", "IP:10.0.0.3:28000", "IP:10.0.0.4:28000"};
   for (U32 i = 0; i < 4; i++)
      Net::stringToAddress(texts[i], &addresses[i]);

   ServerBrowser::reset();
   ServerBrowser::aimBroadcastAt(&addresses[1]);
   ServerBrowser::Filter filter;
   switch (data[0] % 3)
   {
   case 0: ServerBrowser::queryMasterServer(filter); break;
   case 1: ServerBrowser::queryLanServers(28000, filter); break;
   default: ServerBrowser::querySingleServer(addresses[1]); break;
   }

   size_t at = 1;
   while (at + 2 <= size)
   {
      // A control byte (address, key, clock step), a length byte, the packet.
      U8 control = data[at++];
      size_t length = data[at++];
      if (length > size - at)
         length = size - at;
      U8 packet[BitStream::MaxPacketBytes];
      memcpy(packet, data + at, length);
      at += length;
      if ((control & 4) && length >= 6)
      {
         U32 key = (ServerBrowser::getQuerySequence() << 16) | (control >> 5);
         for (U32 b = 0; b < 4; b++)
            packet[2 + b] = U8(key >> (8 * b));
      }
      if (length > 0)
      {
         BitStream stream(packet, S32(length));
         U8 type = 0;
         stream.read(&type);
         if (type <= 22)
            ServerQuery::handleInfoPacket(addresses[control & 3], type, &stream);
      }
      if (control & 8)
      {
         U32 step = U32(control >> 4) * 150;
         Platform::advanceTime(step);
         Sim::advanceTime(step);
      }
      check(ServerBrowser::getPingCount() <= 65536 && ServerBrowser::getQueryCount() <= 65536);
   }
   ServerBrowser::cancelServerQuery();
   check(!ServerBrowser::isQueryInProgress());
   check(ServerBrowser::getPingCount() == 0 && ServerBrowser::getQueryCount() == 0);
   ServerBrowser::reset();
   return 0;
}
