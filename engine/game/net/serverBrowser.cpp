/*
 * Finds game servers on the LAN or through a master server and keeps the resulting list for
 * script. All the work shares one process-wide state, q: an address waits in pings, moves to
 * queries when its ping is answered, and its row in servers is filled in by the info answer. A
 * master query first collects list packets, whose addresses feed pings. Requests are sent and
 * retried by step functions that re-post themselves as simulation events, while the handle
 * functions take the answers. Keys and events carry querySequence, so those of an earlier query
 * are recognised and dropped.
 */
#include "game/net/serverBrowser.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "game/net/serverQuery.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
   // One address awaiting an answer, used for both pings and info requests. session and key
   // together form the key an answer must echo, time is that of the latest send, and tries counts
   // the sends still allowed. While sent is false the key and time mean nothing.
   struct PingRequest
   {
      NetAddress address;
      U32 session;
      U32 key;
      U32 time;
      U32 tries;
      bool sent;
      bool isBroadcast;
   };

   // One master list packet still awaited; index is its place in the list and key the one its
   // answer must carry.
   struct PacketStatus
   {
      U8 index;
      U32 key;
      U32 time;
      U32 tries;
   };

   // Everything a query needs between steps. Assigning a fresh QueryState forgets it all,
   // including the event ids, so pending events have to be cancelled first, as reset does.
   struct QueryState
   {
      U32 querySequence = 0;
      U32 nextPacketKey = 0;
      bool queryInProgress = false;
      bool gotFirstListPacket = false;
      bool waitingForList = false;   // a master query before its first list packet
      ServerBrowser::Filter filter;
      std::vector<ServerInfo> servers;
      std::vector<PingRequest> pings, queries;
      // Addresses that are done with in this query, whether answered, refused or timed out;
      // queuePing will not take them again.
      std::vector<NetAddress> finished;
      std::vector<PacketStatus> packets;
      std::vector<ServerQuery::MasterServerInfo> masters;
      bool haveMaster = false;
      // A copy, not a pointer into masters, so it stays valid while the failed entry is erased
      // from that vector.
      ServerQuery::MasterServerInfo master = {};
      U32 masterKey = 0;
      U32 masterRequestTime = 0;
      bool masterRequestSent = false;
      U32 masterRetriesLeft = 0;
      NetAddress listAddress = {};
      U32 pingResponses = 0, totalPings = 0;
      U32 pingEvent = 0, packetEvent = 0, masterEvent = 0;
      bool broadcastAimed = false;
      NetAddress broadcastTarget = {};
   };

   QueryState q;

   //---------------------------------------------------------------------------
   // Small helpers

   std::string addressText(const NetAddress &address)
   {
      char text[Net::AddressTextBytes];
      Net::addressToString(&address, text);
      return text;
   }

   bool same(const NetAddress &a, const NetAddress &b)
   {
      return Net::compareAddresses(a, b);
   }

   bool isBroadcastAddress(const NetAddress &address)
   {
      return address.netNum[0] == 255 && address.netNum[1] == 255 && address.netNum[2] == 255 &&
             address.netNum[3] == 255;
   }

   // Sends whatever the caller has just written to the shared packet stream, so nothing else may
   // use that stream in between. A broadcast goes to the address set with aimBroadcastAt, if there
   // is one.
   void send(const NetAddress &address)
   {
      if (q.broadcastAimed && isBroadcastAddress(address))
      {
         NetAddress target = q.broadcastTarget;
         BitStream::sendSharedPacketStream(target);
         return;
      }
      BitStream::sendSharedPacketStream(address);
   }

   // The low 16 bits of the sequence go on top and the low 16 bits of the packet key below:
   // sequence 3 with packet key 0x10005 gives 0x00030005.
   U32 fullKey(U32 packetKey)
   {
      return (q.querySequence << 16) | (packetKey & 0xFFFF);
   }

   U32 takeKey()
   {
      return fullKey(q.nextPacketKey++);
   }

   // Does nothing unless script defines the callback. That callback may start or cancel a query,
   // so callers bring q up to date before reporting the end of one.
   void status(const char *state, const char *message, const char *value)
   {
      if (Con::isFunction("onServerQueryStatus"))
         Con::callFunction(4, "onServerQueryStatus", state, message, value);
   }

   // The pointer is into a vector and holds only until a server is added or removed.
   ServerInfo *findServer(const NetAddress &address)
   {
      for (ServerInfo &server : q.servers)
         if (same(server.address, address))
            return &server;
      return nullptr;
   }

   // Adding a row may move the others, so pointers from earlier lookups must be fetched again
   // afterwards.
   ServerInfo *findOrCreateServer(const NetAddress &address)
   {
      if (ServerInfo *server = findServer(address))
         return server;
      q.servers.emplace_back();
      q.servers.back().address = address;
      return &q.servers.back();
   }

   void removeServer(const NetAddress &address)
   {
      q.servers.erase(std::remove_if(q.servers.begin(), q.servers.end(),
                                     [&](const ServerInfo &s) { return same(s.address, address); }),
                      q.servers.end());
   }

   // Replaces all status flags, not just one, and does nothing for an address that has no row yet.
   void markTimedOut(const NetAddress &address)
   {
      if (ServerInfo *server = findServer(address))
         server->status = ServerInfo::StatusTimedOut;
   }

   bool isFinished(const NetAddress &address)
   {
      for (const NetAddress &done : q.finished)
         if (same(done, address))
            return true;
      return false;
   }

   void finish(const NetAddress &address)
   {
      if (!isFinished(address))
         q.finished.push_back(address);
   }

   S32 findRequest(const std::vector<PingRequest> &list, const NetAddress &address)
   {
      for (size_t i = 0; i < list.size(); i++)
         if (same(list[i].address, address))
            return S32(i);
      return -1;
   }

   // Takes an address at most once per query: finished and already waiting ones are ignored, so
   // overlapping list packets do no harm. A broadcast gets a single try and stays out of
   // totalPings, since it stands for no particular server.
   void queuePing(const NetAddress &address, bool isBroadcast)
   {
      if (isFinished(address) || findRequest(q.pings, address) >= 0)
         return;
      PingRequest request = {address, q.querySequence, 0, 0, isBroadcast ? 1u : U32(ServerBrowser::PingTries), false,
                             isBroadcast};
      q.pings.push_back(request);
      if (!isBroadcast)
         q.totalPings++;
   }

   // Advancing the sequence is what makes earlier step events return at once and earlier answers
   // fail their key check. The progress flags, filter and masters are left for the caller to set.
   void resetQuery()
   {
      q.querySequence++;
      q.servers.clear();
      q.finished.clear();
      q.pings.clear();
      q.queries.clear();
      q.packets.clear();
      q.pingResponses = 0;
      q.totalPings = 0;
   }

   // Leaves the server list in place for script to read; the steps stop because they test
   // queryInProgress.
   void endQuery()
   {
      q.queryInProgress = false;
      q.waitingForList = false;
   }

   //---------------------------------------------------------------------------
   // Progress

   std::string fraction(F32 value)
   {
      char text[32];
      snprintf(text, sizeof(text), "%g", double(value));
      return text;
   }

   // Covers the upper half of the progress bar. With 4 answered pings and 1 query left the value
   // is (4 - 1) / 8 + 0.5 = 0.875; with no answered pings it stays at 0.5. Nothing is reported
   // before the first list packet, when the totals are not yet known.
   void reportQueryProgress()
   {
      if (q.waitingForList)
         return;
      U32 left = U32(q.queries.size());
      char message[64];
      snprintf(message, sizeof(message), "Querying servers: %u left...", left);
      F32 value = q.pingResponses ? F32(S32(q.pingResponses) - S32(left)) / F32(2 * q.pingResponses) + 0.5f : 0.5f;
      status("query", message, fraction(value).c_str());
   }

   // Covers the lower half of the bar: 10 pings with 4 left give (10 - 4) / 20 = 0.3. Once no ping
   // is left the query phase reports instead.
   void reportPingProgress()
   {
      if (q.waitingForList)
         return;
      if (q.pings.empty())
      {
         reportQueryProgress();
         return;
      }
      U32 left = 0;
      // Broadcasts are not counted, so left can be 0 while one still waits; that case has its own
      // message.
      for (const PingRequest &ping : q.pings)
         left += !ping.isBroadcast;
      char message[64];
      if (left)
         snprintf(message, sizeof(message), "Pinging servers: %u left...", left);
      else
         snprintf(message, sizeof(message), "Waiting for lan servers...");
      F32 value = q.totalPings ? F32(S32(q.totalPings) - S32(left)) / F32(2 * q.totalPings) : 0.0f;
      status("ping", message, fraction(value).c_str());
   }

   //---------------------------------------------------------------------------
   // Timed steps

   void runPingStep(U32 session);
   void runPacketStep(U32 session);
   void runMasterQueryStep(U32 session);

   // Runs a step function with the session it was posted under. The event may outlive its query,
   // and the step compares that number with querySequence before it does anything.
   class QueryStepEvent : public SimEvent
   {
   public:
      typedef void (*Step)(U32);
      QueryStepEvent(Step step, U32 session) : mStep(step), mSession(session) {}
      void process(SimObject *) override { mStep(mSession); }

   private:
      Step mStep;
      U32 mSession;
   };

   // One pending event per step: a step run directly while its event waits
   // leaves the event to carry on.
   void schedule(U32 *event, QueryStepEvent::Step step, U32 delay)
   {
      if (*event && Sim::isEventPending(*event))
         return;
      *event = Sim::postEvent(Sim::getRootGroup(), new QueryStepEvent(step, q.querySequence),
                              Sim::getCurrentTime() + delay);
   }

   // The signed difference stays right when the millisecond clock wraps: sent at 0xFFFFFFF0 and
   // checked at 0x10 gives 32. A request not yet sent is due at once.
   bool due(const PingRequest &request, U32 now)
   {
      return !request.sent || S32(now - request.time) > S32(ServerBrowser::PingRetryTime);
   }

   // Each send takes a new key, so an answer to an earlier try no longer matches and the ping time
   // is measured from the latest send. tries drops first, so the callers' messages show how many
   // are left.
   void sendRequest(PingRequest &request, U8 type, U32 now)
   {
      request.tries--;
      request.key = q.nextPacketKey++;
      request.session = q.querySequence;
      request.time = now;
      request.sent = true;
      BitStream *out = BitStream::getSharedPacketStream();
      ServerQuery::writeHeader(out, type, 0, (request.session << 16) | (request.key & 0xFFFF));
      send(request.address);
   }

   // Works on the first MaxOutstandingPings entries only; later ones move up as earlier ones are
   // erased. That is why i stays put after an erase: the next entry has slid into its place.
   void stepPings(U32 now)
   {
      for (size_t i = 0; i < q.pings.size() && i < ServerBrowser::MaxOutstandingPings;)
      {
         PingRequest &ping = q.pings[i];
         if (!due(ping, now))
         {
            i++;
            continue;
         }
         std::string address = addressText(ping.address);
         if (ping.tries)
         {
            sendRequest(ping, ServerQuery::PingRequest, now);
            if (ping.isBroadcast)
               Con::printNormal("LAN server ping: %s...", address.c_str());
            else
               Con::printNormal("Pinging Server %s (%u)...", address.c_str(), ping.tries);
            i++;
            continue;
         }
         // No tries are left and the retry time since the last send has passed. A broadcast ends
         // this way too, but without a message.
         if (!ping.isBroadcast)
            Con::printNormal("Ping to server %s timed out.", address.c_str());
         markTimedOut(ping.address);
         // Has to come before the erase, because ping refers to the element being removed.
         finish(ping.address);
         q.pings.erase(q.pings.begin() + S32(i));
         reportPingProgress();
      }
   }

   // The same scheme as stepPings for info requests, except that a timed-out server keeps its row
   // and is only marked.
   void stepQueries(U32 now)
   {
      for (size_t i = 0; i < q.queries.size() && i < ServerBrowser::MaxOutstandingQueries;)
      {
         PingRequest &query = q.queries[i];
         ServerInfo *server = findServer(query.address);
         // The row was dropped after its ping was answered, so there is nothing left to fill in.
         if (!server)
         {
            q.queries.erase(q.queries.begin() + S32(i));
            continue;
         }
         if (!due(query, now))
         {
            i++;
            continue;
         }
         std::string address = addressText(query.address);
         if (query.tries)
         {
            sendRequest(query, ServerQuery::InfoRequest, now);
            Con::printNormal("Querying Server %s (%u)...", address.c_str(), query.tries);
            server->status |= ServerInfo::StatusQuerying;
            i++;
            continue;
         }
         Con::printNormal("Query to server %s timed out.", address.c_str());
         server->status = ServerInfo::StatusTimedOut;
         q.queries.erase(q.queries.begin() + S32(i));
         reportQueryProgress();
      }
   }

   // Drives both phases: info requests start only when no ping is left, and the query ends when
   // both lists are empty and no first list packet is awaited. Otherwise it posts itself again 1
   // ms later.
   void runPingStep(U32 session)
   {
      if (session != q.querySequence || !q.queryInProgress)
         return;
      U32 now = Platform::getVirtualMilliseconds();
      stepPings(now);
      if (q.pings.empty())
         stepQueries(now);
      if (q.pings.empty() && q.queries.empty() && !q.waitingForList)
      {
         char message[64];
         U32 count = U32(q.servers.size());
         if (count == 0)
            snprintf(message, sizeof(message), "No servers found.");
         else if (count == 1)
            snprintf(message, sizeof(message), "One server found.");
         else
            snprintf(message, sizeof(message), "%u servers found.", count);
         // Ended before the report, so a query that script starts from the callback is not cut off
         // by this one.
         endQuery();
         status("done", message, "1");
         return;
      }
      schedule(&q.pingEvent, runPingStep, 1);
   }

   // Writes the fields in the order of the request's wire form, so the order of the writes is part
   // of the protocol. Without a filter, as when a single packet is asked for again, the texts are
   // empty and the numbers 0. The version is sent only when FilterCurrentVersion is set.
   void sendListRequest(const NetAddress &address, U8 flags, U32 key, U8 packetIndex, const ServerBrowser::Filter *filter)
   {
      BitStream *out = BitStream::getSharedPacketStream();
      ServerQuery::writeHeader(out, ServerQuery::MasterServerListRequest, flags, key);
      out->write(packetIndex);
      ServerQuery::writeRawText(out, filter ? filter->gameType.c_str() : "");
      ServerQuery::writeRawText(out, filter ? filter->missionType.c_str() : "");
      out->write(U8(filter ? filter->minPlayers : 0));
      out->write(U8(filter ? filter->maxPlayers : 0));
      out->write(U32(filter ? filter->regionMask : 0));
      bool sameVersion = filter && (filter->filterFlags & ServerBrowser::FilterCurrentVersion);
      out->write(U32(sameVersion ? ServerQuery::VersionNumber : 0));
      out->write(U8(filter ? filter->filterFlags : 0));
      out->write(U8(filter ? filter->maxBots : 0));
      out->write(U16(filter ? filter->minCPU : 0));
      out->write(U8(0));   // no buddies
      send(address);
   }

   // Asks again for list packets that are overdue and gives up on those without tries, whose
   // servers are then simply missing. Pinging starts when no packet is outstanding.
   void runPacketStep(U32 session)
   {
      if (session != q.querySequence || !q.queryInProgress)
         return;
      U32 now = Platform::getVirtualMilliseconds();
      for (size_t i = 0; i < q.packets.size();)
      {
         PacketStatus &packet = q.packets[i];
         if (S32(now - packet.time) <= S32(ServerBrowser::PacketRetryTime))
         {
            i++;
            continue;
         }
         if (packet.tries)
         {
            Con::printNormal("Rerequesting server list packet #%u...", packet.index + 1u);
            // The answer is checked against the key stored here, so an answer to the earlier
            // request is ignored from now on.
            packet.key = takeKey();
            packet.tries--;
            packet.time = now;
            sendListRequest(q.listAddress, 0, packet.key, packet.index, nullptr);
            i++;
            continue;
         }
         Con::printNormal("Server list packet #%u timed out.", packet.index + 1u);
         q.packets.erase(q.packets.begin() + S32(i));
      }
      if (!q.packets.empty())
         schedule(&q.packetEvent, runPacketStep, ServerBrowser::PacketStepInterval);
      else
         runPingStep(session);
   }

   // Picks the master to ask and resets its retry state; false when none is left. The search
   // starts at a place taken from the clock and wraps round: with 3 masters and start 2 it looks
   // at 2, 0, 1. Without a match for the preferred region the starting one is used.
   bool chooseMaster()
   {
      // Cleared first, so with an empty list no answer can pass as coming from a chosen master.
      q.haveMaster = false;
      if (q.masters.empty())
         return false;
      U32 count = U32(q.masters.size());
      U32 start = Sim::getCurrentTime() % count;
      U32 wanted = U32(Con::getVariableInt("pref::Net::RegionMask"));
      U32 chosen = start;
      bool found = false;
      for (U32 i = 0; i < count && !found; i++)
      {
         U32 at = (start + i) % count;
         if (q.masters[at].region == wanted)
         {
            chosen = at;
            found = true;
         }
      }
      q.master = q.masters[chosen];
      std::string address = addressText(q.master.address);
      if (found)
         Con::printNormal("Found master server %s in same region.", address.c_str());
      else
         Con::printNormal("No master servers found in this region, trying %s.", address.c_str());
      q.haveMaster = true;
      q.masterRetriesLeft = ServerBrowser::MasterTries;
      q.masterKey = 0;
      q.masterRequestTime = 0;
      q.masterRequestSent = false;
      return true;
   }

   // Asks the chosen master until its first list packet arrives, then stops by itself. Within the
   // retry time it only posts itself again; when the tries run out it drops that master and turns
   // to the next.
   void runMasterQueryStep(U32 session)
   {
      if (session != q.querySequence || !q.queryInProgress || q.gotFirstListPacket || !q.haveMaster)
         return;
      U32 now = Platform::getVirtualMilliseconds();
      if (q.masterRequestSent && S32(now - q.masterRequestTime) <= S32(ServerBrowser::MasterRetryTime))
      {
         schedule(&q.masterEvent, runMasterQueryStep, 1);
         return;
      }
      if (q.masterRetriesLeft == 0)
      {
         Con::printNormal("Server list request to %s timed out.", addressText(q.master.address).c_str());
         // A failed master leaves the list, so each switch shortens it and the search ends when it
         // is empty.
         q.masters.erase(std::remove_if(q.masters.begin(), q.masters.end(),
                                        [](const ServerQuery::MasterServerInfo &m) {
                                           return same(m.address, q.master.address);
                                        }),
                         q.masters.end());
         if (!chooseMaster())
         {
            Con::printError("There are no more master servers to try!");
            endQuery();
            status("done", "No master servers found.", "0");
            return;
         }
         status("update", "Switching master servers...", "0");
      }
      // chooseMaster has cleared masterRequestSent and refilled the tries, so after a switch the
      // new master is asked in this same step.
      q.masterKey = takeKey();
      q.masterRetriesLeft--;
      q.masterRequestTime = now;
      q.masterRequestSent = true;
      sendListRequest(q.master.address, q.filter.queryFlags, q.masterKey, ServerBrowser::AllPackets, &q.filter);
      Con::printNormal("Requesting the server list from master server %s (%u tries left)...",
                       addressText(q.master.address).c_str(), q.masterRetriesLeft);
      if (q.masterRetriesLeft < 2)
         status("update", "Retrying the master server...", "0");
      schedule(&q.masterEvent, runMasterQueryStep, 1);
   }

   // Each favourite is stored as name, tab, address; entries without a tab, with an empty name or
   // with an address that does not parse are skipped. The rows are made before any answer, so a
   // favourite that does not reply still shows as timed out. Must run after resetQuery, which
   // clears the list.
   void loadFavorites()
   {
      S32 count = Con::getVariableInt("pref::Client::ServerFavoriteCount");
      if (count < 0)
      {
         count = 0;
         Con::setVariableInt("pref::Client::ServerFavoriteCount", 0);
      }
      for (S32 i = 0; i < count; i++)
      {
         char name[64];
         snprintf(name, sizeof(name), "Pref::Client::ServerFavorite%d", i);
         std::string entry = Con::getVariableString(name);
         size_t tab = entry.find('\t');
         if (entry.empty() || tab == 0 || tab == std::string::npos)
            continue;
         NetAddress address;
         if (!Net::stringToAddress(entry.c_str() + tab + 1, &address))
            continue;
         ServerInfo *server = findOrCreateServer(address);
         // handlePingResponse sets a name only on a row without one, so the stored name wins over
         // the one the server sends.
         server->name = entry.substr(0, std::min<size_t>(tab, ServerQuery::ServerNameLength));
         server->isFavorite = true;
         queuePing(address, false);
      }
   }

   bool differs(const std::string &stored, const char *text, bool ignoreCase)
   {
      return ignoreCase ? strcasecmp(stored.c_str(), text) != 0 : stored != text;
   }

   /// Prints the filter message and drops the server; true when it was.
   bool filteredOut(bool condition, const NetAddress &address, const char *format, const char *a = nullptr,
                    const char *b = nullptr)
   {
      if (!condition)
         return false;
      std::string text = addressText(address);
      Con::printNormal(format, text.c_str(), a, b);
      removeServer(address);
      return true;
   }
}

//------------------------------------------------------------------------------
// Starting and ending queries

void ServerBrowser::queryLanServers(U16 port, const Filter &filter)
{
   // Pings the favourites and the broadcast address. If that address does not parse, the
   // favourites alone are pinged. The type and mission filters are set to "Any", and the answer
   // handlers apply filters to master queries only, so LAN servers are not filtered.
   q.queryInProgress = true;
   q.waitingForList = false;
   resetQuery();
   loadFavorites();
   q.filter = filter;
   q.filter.queryType = LanQuery;
   q.filter.gameType = "Any";
   q.filter.missionType = "Any";
   q.filter.queryFlags = 0;
   char text[64];
   snprintf(text, sizeof(text), "IP:BROADCAST:%u", port);
   NetAddress broadcast;
   if (Net::stringToAddress(text, &broadcast))
      queuePing(broadcast, true);
   status("start", "Querying LAN servers", "0");
   runPingStep(q.querySequence);
}

// waitingForList holds back progress reports and the end of the query until the first list packet,
// since pings is still empty and would otherwise look finished.
void ServerBrowser::queryMasterServer(const Filter &filter)
{
   q.queryInProgress = true;
   q.gotFirstListPacket = false;
   q.waitingForList = true;
   resetQuery();
   status("start", "Querying master server", "0");
   q.filter = filter;
   q.filter.queryType = MasterQuery;
   q.masters = ServerQuery::readMasterServers();
   if (!chooseMaster())
   {
      Con::printError("No master servers found!");
      endQuery();
      status("done", "No master servers found.", "0");
      return;
   }
   runMasterQueryStep(q.querySequence);
}

// Refreshes one server without resetQuery, so the list and the sequence stay. StatusRefreshing
// lets its answers past the filters and allows its info and state to be replaced.
void ServerBrowser::querySingleServer(const NetAddress &address)
{
   q.queryInProgress = true;
   q.waitingForList = false;
   if (ServerInfo *server = findServer(address))
      server->status = ServerInfo::StatusRefreshing;
   // queuePing refuses finished addresses, so a server seen before has to be taken off that list
   // first.
   q.finished.erase(std::remove_if(q.finished.begin(), q.finished.end(),
                                   [&](const NetAddress &a) { return same(a, address); }),
                    q.finished.end());
   status("start", "Refreshing server...", "0");
   // Zeroed before queuePing counts the new ping, so that progress refers to this refresh.
   q.pingResponses = 0;
   q.totalPings = 0;
   queuePing(address, false);
   runPingStep(q.querySequence);
}

// Drops everything outstanding and sends no "done" status. Servers that had already responded keep
// their status; the others still waiting become timed out. Late answers find no request and are
// ignored.
void ServerBrowser::cancelServerQuery()
{
   if (!q.queryInProgress)
      return;
   Con::printNormal("Server query canceled.");
   q.packets.clear();
   for (const std::vector<PingRequest> *list : {&q.pings, &q.queries})
      for (const PingRequest &request : *list)
         if (ServerInfo *server = findServer(request.address))
            if (!(server->status & ServerInfo::StatusResponded))
               server->status = ServerInfo::StatusTimedOut;
   q.pings.clear();
   q.queries.clear();
   endQuery();
}

// Works in two stages: while pings are waiting it drops only those and the missing list packets,
// and the servers that already answered are still queried for info. With no pings left it cancels
// the whole query.
void ServerBrowser::stopServerQuery()
{
   if (!q.queryInProgress)
      return;
   if (q.pings.empty())
   {
      cancelServerQuery();
      return;
   }
   q.packets.clear();
   // Marked finished so that a late answer to the broadcast cannot queue them again.
   for (const PingRequest &ping : q.pings)
      finish(ping.address);
   q.pings.clear();
}

//------------------------------------------------------------------------------
// Answers

void ServerBrowser::handleGameTypesResponse(const NetAddress &address, BitStream *stream)
{
   // Only the master being asked may set the lists.
   if (!q.haveMaster || !same(address, q.master.address))
      return;
   // Game types first, then mission types, each a count byte followed by that many texts. Both are
   // read in full before script is called, so a truncated packet leaves script's lists as they
   // were.
   std::vector<std::string> lists[2];
   for (std::vector<std::string> &list : lists)
   {
      U8 count = 0;
      stream->read(&count);
      for (U32 i = 0; i < count && stream->isValid(); i++)
      {
         char text[ServerQuery::TextBytes];
         if (ServerQuery::readRawText(stream, text))
            list.push_back(text);
      }
   }
   if (!stream->isValid())
      return;
   Con::printNormal("Received game type list from the master server.");
   Con::callFunction(1, "onClearGameTypes");
   for (const std::string &type : lists[0])
      Con::callFunction(2, "onAddGameType", type.c_str());
   Con::callFunction(1, "onClearMissionTypes");
   for (const std::string &type : lists[1])
      Con::callFunction(2, "onAddMissionType", type.c_str());
}

// Until the first list packet, an answer must come from the chosen master with masterKey; after
// that it must match the record of a packet still awaited, so duplicates are dropped. The servers
// are queued only after the whole packet has been read.
void ServerBrowser::handleMasterServerListResponse(const NetAddress &address, U32 key, BitStream *stream)
{
   if (!q.queryInProgress)
      return;
   U8 index = 0, packetCount = 0;
   U16 serverCount = 0;
   stream->read(&index);
   if (!stream->isValid())
      return;
   PacketStatus *record = nullptr;
   if (!q.gotFirstListPacket)
   {
      if (!q.haveMaster || !same(address, q.master.address) || key != q.masterKey)
         return;
   }
   else
   {
      for (PacketStatus &packet : q.packets)
         if (packet.index == index)
            record = &packet;
      if (!record || record->key != key || !same(address, q.listAddress))
         return;
   }
   stream->read(&packetCount);
   stream->read(&serverCount);
   std::vector<NetAddress> servers;
   // serverCount comes from the packet; the validity test ends the loop when the data runs out
   // before the count does.
   for (U32 i = 0; i < serverCount && stream->isValid(); i++)
   {
      U8 ip[4];
      U16 port = 0;
      for (U8 &byte : ip)
         stream->read(&byte);
      stream->read(&port);
      char text[64];
      snprintf(text, sizeof(text), "IP:%u.%u.%u.%u:%u", ip[0], ip[1], ip[2], ip[3], port);
      NetAddress server;
      if (stream->isValid() && Net::stringToAddress(text, &server))
         servers.push_back(server);
   }
   if (!stream->isValid())
      return;
   Con::printNormal("Received server list packet %u of %u from the master server (%u servers).", index + 1u,
                    U32(packetCount), U32(serverCount));
   for (const NetAddress &server : servers)
      queuePing(server, false);
   // The first packet tells how many there are, and the others are awaited under the same key. If
   // it is number 1 of 3, records for 0 and 2 are made.
   if (!q.gotFirstListPacket)
   {
      q.gotFirstListPacket = true;
      q.waitingForList = false;
      q.listAddress = address;
      U32 now = Platform::getVirtualMilliseconds();
      for (U32 i = 0; i < packetCount; i++)
         if (i != index)
            q.packets.push_back(PacketStatus{U8(i), key, now, PacketTries});
   }
   else
      q.packets.erase(q.packets.begin() + (record - q.packets.data()));
   // Goes straight on to pinging when no other packet is awaited.
   runPacketStep(q.querySequence);
}

// Turns an answered ping into a server row and an info request, or drops the server. An address
// not in pings gets a ping of its own, so its time is measured from a direct request and not from
// the broadcast.
void ServerBrowser::handlePingResponse(const NetAddress &address, U8 flags, U32 key, BitStream *stream)
{
   if (q.pings.empty())
      return;
   S32 at = findRequest(q.pings, address);
   if (at < 0)
   {
      // A server that heard the broadcast; strangers can grow the list only so far.
      if (q.pings.size() < MaxStrangerPings)
         queuePing(address, false);
      return;
   }
   // Copied, because the entry is erased below while its send time is still needed.
   PingRequest request = q.pings[size_t(at)];
   if (!request.sent || key != ((request.session << 16) | (request.key & 0xFFFF)))
      return;
   char version[ServerQuery::TextBytes], name[ServerQuery::TextBytes];
   U32 protocol = 0, minProtocol = 0, versionNumber = 0;
   ServerQuery::readText(stream, flags, version);
   stream->read(&protocol);
   stream->read(&minProtocol);
   stream->read(&versionNumber);
   ServerQuery::readText(stream, flags, name);
   if (!stream->isValid())
      return;

   ServerInfo *server = findServer(address);
   // Filters apply to master queries only, and not to a server the user is refreshing.
   bool applyFilters = q.filter.queryType == MasterQuery && !(server && (server->status & ServerInfo::StatusRefreshing));
   std::string text = addressText(address);
   const char *refusal = nullptr;
   // A server is accepted if its protocol is 12 or above and the minimum it asks for is 12 or
   // below. The message is only chosen here; the clean-up below is the same for all three cases.
   if (strcmp(version, "VER1") != 0)
      refusal = "Server %s is a different version.";
   else if (protocol <= 11)
      refusal = "Protocol for server %s does not meet minimum protocol.";
   else if (minProtocol >= 13)
      refusal = "You do not meet the minimum protocol for server %s.";
   if (refusal)
   {
      Con::printNormal(refusal, text.c_str());
      finish(address);
      q.pings.erase(q.pings.begin() + at);
      markTimedOut(address);
      reportPingProgress();
      return;
   }
   // Signed, so a clock reading before the send time counts as 0 rather than as a huge ping.
   S32 elapsed = S32(Platform::getVirtualMilliseconds() - request.time);
   U32 ping = elapsed > 0 ? U32(elapsed) : 0;
   bool filtered = false;
   // A maxPing of 0 means no limit.
   if (applyFilters && q.filter.maxPing && ping > q.filter.maxPing)
   {
      Con::printNormal("Server %s filtered out by maximum ping.", text.c_str());
      filtered = true;
   }
   else if (applyFilters && (q.filter.filterFlags & FilterCurrentVersion) && versionNumber != ServerQuery::VersionNumber)
   {
      Con::printNormal("Server %s filtered out by version number.", text.c_str());
      filtered = true;
   }
   // Done for kept and filtered servers alike, so neither is pinged again in this query.
   finish(address);
   q.pings.erase(q.pings.begin() + at);
   if (filtered)
   {
      removeServer(address);
      reportPingProgress();
      return;
   }
   // Looked up again, since the row may not exist yet; adding it can move the others.
   server = findOrCreateServer(address);
   server->ping = ping;
   server->version = versionNumber;
   if (server->name.empty())
      server->name = name;
   // A fresh request with its own tries; it counts as due at once and goes out when the ping list
   // is empty.
   q.queries.push_back(PingRequest{address, q.querySequence, 0, 0, PingTries, false, false});
   q.pingResponses++;
   reportPingProgress();
}

// Fills in the row from an info answer and applies the remaining filters along the way. The packet
// is read completely before anything changes, so a truncated one leaves the request waiting for
// its retry. After each filter that drops the server the function returns, because server then
// points to an erased row.
void ServerBrowser::handleInfoResponse(const NetAddress &address, U8 flags, U32 key, BitStream *stream)
{
   S32 at = findRequest(q.queries, address);
   if (at < 0)
      return;
   const PingRequest &request = q.queries[size_t(at)];
   if (!request.sent || key != ((request.session << 16) | (request.key & 0xFFFF)))
      return;
   char gameType[ServerQuery::TextBytes], missionType[ServerQuery::TextBytes], missionName[ServerQuery::TextBytes];
   char info[ServerQuery::TextBytes];
   U8 statusByte = 0, players = 0, maxPlayers = 0, bots = 0;
   U16 cpu = 0, stateLength = 0;
   ServerQuery::readText(stream, flags, gameType);
   ServerQuery::readText(stream, flags, missionType);
   ServerQuery::readText(stream, flags, missionName);
   stream->read(&statusByte);
   stream->read(&players);
   stream->read(&maxPlayers);
   stream->read(&bots);
   stream->read(&cpu);
   ServerQuery::readText(stream, flags, info);
   stream->read(&stateLength);
   // The length is a U16, so at most 65535 bytes are set aside. The text kept below ends at the
   // first zero byte.
   std::string state(stateLength, '\0');
   if (stream->isValid())
      stream->readBytes(stateLength, &state[0]);
   if (!stream->isValid())
      return;

   // request refers to this entry and must not be used from here on.
   q.queries.erase(q.queries.begin() + at);
   reportQueryProgress();
   ServerInfo *server = findServer(address);
   if (!server)
      return;
   // Read now, because statusByte overwrites the flag below.
   bool refreshing = (server->status & ServerInfo::StatusRefreshing) != 0;
   bool applyFilters = q.filter.queryType == MasterQuery && !refreshing;
   const Filter &f = q.filter;

   // Compared without regard to case, so a mere change of case keeps the stored text. "any" in the
   // filter lets every type through.
   if (server->gameType.empty() || differs(server->gameType, gameType, true))
   {
      server->gameType = gameType;
      if (filteredOut(applyFilters && strcasecmp(f.gameType.c_str(), "any") && strcasecmp(f.gameType.c_str(), gameType),
                      address, "Server %s filtered out by rules set. (%s:%s)", f.gameType.c_str(), gameType))
         return;
   }
   if (server->missionType.empty() || differs(server->missionType, missionType, false))
   {
      server->missionType = missionType;
      if (filteredOut(applyFilters && strcasecmp(f.missionType.c_str(), "any") &&
                         strcasecmp(f.missionType.c_str(), missionType),
                      address, "Server %s filtered out by mission type. (%s:%s)", f.missionType.c_str(), missionType))
         return;
   }
   // Cuts the name at the extension: "castle.mis" becomes "castle".
   if (char *dot = strstr(missionName, ".mis"))
      *dot = 0;
   if (server->missionName.empty() || server->missionName != missionName)
      server->missionName = missionName;

   // Replaces all flags, which also ends the querying and refreshing states. StatusResponded is
   // added only after the two flag filters, which look at the server's own byte.
   server->status = statusByte;
   if (filteredOut(applyFilters && (f.filterFlags & FilterDedicated) && !(statusByte & ServerInfo::StatusDedicated),
                   address, "Server %s filtered out by dedicated flag.") ||
       filteredOut(applyFilters && (f.filterFlags & FilterNoPassword) && (statusByte & ServerInfo::StatusPassworded),
                   address, "Server %s filtered out by no-password flag."))
      return;
   server->status |= ServerInfo::StatusResponded;

   server->numPlayers = players;
   // Both bounds are inclusive: with 2 to 8, servers with 2 or 8 players stay.
   if (filteredOut(applyFilters && (players < f.minPlayers || players > f.maxPlayers), address,
                   "Server %s filtered out by player count."))
      return;
   server->maxPlayers = maxPlayers;
   server->numBots = bots;
   if (filteredOut(applyFilters && bots > f.maxBots, address, "Server %s filtered out by maximum bot count."))
      return;
   server->cpuSpeed = cpu;
   if (filteredOut(applyFilters && cpu < f.minCPU, address, "Server %s filtered out by minimum CPU speed."))
      return;
   // Outside a refresh, text already present is kept; a refresh replaces it when it differs.
   if (server->info.empty() || (refreshing && server->info != info))
      server->info = info;
   if (server->state.empty() || (refreshing && server->state != state.c_str()))
      server->state = state.c_str();
}

//------------------------------------------------------------------------------
// State for callers

U32 ServerBrowser::getQuerySequence()
{
   return q.querySequence;
}

bool ServerBrowser::isQueryInProgress()
{
   return q.queryInProgress;
}

U32 ServerBrowser::getServerCount()
{
   return U32(q.servers.size());
}

// Null past the end. Both the pointer and the index hold only until the list next changes, since
// removing a server shifts those after it.
const ServerInfo *ServerBrowser::getServer(U32 index)
{
   return index < q.servers.size() ? &q.servers[index] : nullptr;
}

U32 ServerBrowser::getPingCount()
{
   return U32(q.pings.size());
}

U32 ServerBrowser::getQueryCount()
{
   return U32(q.queries.size());
}

// Copies the target, so the caller's address need not live on; null restores real broadcasts.
void ServerBrowser::aimBroadcastAt(const NetAddress *target)
{
   q.broadcastAimed = target != nullptr;
   if (target)
      q.broadcastTarget = *target;
}

// The events must go before the state does: the sequence starts again at 0, so an event left over
// could match the session of a later query.
void ServerBrowser::reset()
{
   for (U32 event : {q.pingEvent, q.packetEvent, q.masterEvent})
      if (event && Sim::isEventPending(event))
         Sim::cancelEvent(event);
   q = QueryState();
}

//------------------------------------------------------------------------------
// Script functions

namespace
{
   // Reads ten texts in a row; the caller passes argv already moved past the function name and
   // other arguments. The casts keep the low bits only, so 256 players becomes 0. regionMask is
   // parsed with base 0 and may be written in hexadecimal with 0x.
   void readFilter(const char **argv, ServerBrowser::Filter *filter)
   {
      // (queryFlags, gameType, missionType, minPlayers, maxPlayers, maxBots,
      //  regionMask, maxPing, minCPU, filterFlags)
      filter->queryFlags = U8(strToInt(argv[0]));
      filter->gameType = argv[1];
      filter->missionType = argv[2];
      filter->minPlayers = U8(strToInt(argv[3]));
      filter->maxPlayers = U8(strToInt(argv[4]));
      filter->maxBots = U8(strToInt(argv[5]));
      filter->regionMask = U32(strtoul(argv[6], nullptr, 0));
      filter->maxPing = U32(strToInt(argv[7]));
      filter->minCPU = U16(strToInt(argv[8]));
      filter->filterFlags = U8(strToInt(argv[9]));
   }
}

ConsoleFunctionGroupBegin(ServerQuery, "Functions which allow you to query the LAN or a master server for online games.");

// The 12 arguments are the function name, the port and the ten filter values, which therefore
// start at argv + 2.
ConsoleFunction(queryLanServers, void, 12, 12, "queryLanServers(...);")
{
   ServerBrowser::Filter filter;
   readFilter(argv + 2, &filter);
   ServerBrowser::queryLanServers(U16(strToInt(argv[1])), filter);
}

ConsoleFunction(queryMasterServer, void, 11, 11, "queryMasterServer(...);")
{
   ServerBrowser::Filter filter;
   readFilter(argv + 1, &filter);
   ServerBrowser::queryMasterServer(filter);
}

ConsoleFunction(querySingleServer, void, 3, 3, "querySingleServer(address, flags);")
{
   NetAddress address;
   if (!Net::stringToAddress(argv[1], &address))
   {
      Con::printError("querySingleServer: bad address %s", argv[1]);
      return;
   }
   ServerBrowser::querySingleServer(address);
}

ConsoleFunction(cancelServerQuery, void, 1, 1, "cancelServerQuery()")
{
   ServerBrowser::cancelServerQuery();
}

ConsoleFunction(stopServerQuery, void, 1, 1, "stopServerQuery()")
{
   ServerBrowser::stopServerQuery();
}

ConsoleFunction(startHeartbeat, void, 1, 1, "startHeartbeat()")
{
   ServerQuery::startHeartbeat();
}

ConsoleFunction(stopHeartbeat, void, 1, 1, "stopHeartbeat();")
{
   ServerQuery::stopHeartbeat();
}

ConsoleFunction(getServerCount, S32, 1, 1, "getServerCount();")
{
   return S32(ServerBrowser::getServerCount());
}

// Copies one row into the ServerInfo:: script variables. Returns false for an index outside the
// list and then leaves the variables as they were.
ConsoleFunction(setServerInfo, bool, 2, 2, "setServerInfo(index);")
{
   S32 index = strToInt(argv[1]);
   // Negative values are caught before the cast, which would turn them into large indices.
   const ServerInfo *server = index >= 0 ? ServerBrowser::getServer(U32(index)) : nullptr;
   if (!server)
      return false;
   char address[Net::AddressTextBytes];
   Net::addressToString(&server->address, address);
   Con::setVariableInt("ServerInfo::Status", S32(server->status));
   Con::setVariableString("ServerInfo::Address", address);
   Con::setVariableString("ServerInfo::Name", server->name.c_str());
   Con::setVariableString("ServerInfo::GameType", server->gameType.c_str());
   Con::setVariableString("ServerInfo::MissionName", server->missionName.c_str());
   Con::setVariableString("ServerInfo::MissionType", server->missionType.c_str());
   Con::setVariableString("ServerInfo::State", server->state.c_str());
   Con::setVariableString("ServerInfo::Info", server->info.c_str());
   Con::setVariableInt("ServerInfo::PlayerCount", server->numPlayers);
   Con::setVariableInt("ServerInfo::MaxPlayers", server->maxPlayers);
   Con::setVariableInt("ServerInfo::BotCount", server->numBots);
   Con::setVariableInt("ServerInfo::Version", S32(server->version));
   Con::setVariableInt("ServerInfo::Ping", S32(server->ping));
   Con::setVariableInt("ServerInfo::CPUSpeed", S32(server->cpuSpeed));
   Con::setVariableBool("ServerInfo::Favorite", server->isFavorite);
   // Dedicated and Password are single bits of Status, given separately so that script need not
   // mask them.
   Con::setVariableBool("ServerInfo::Dedicated", (server->status & ServerInfo::StatusDedicated) != 0);
   Con::setVariableBool("ServerInfo::Password", (server->status & ServerInfo::StatusPassworded) != 0);
   return true;
}

ConsoleFunctionGroupEnd(ServerQuery);
