// The client side of the server browser: finds servers on the LAN (one
// broadcast ping), through a master server (a server list in numbered
// packets) or one known server, pings every candidate, asks each that
// answers for its details, filters them and keeps the server list that
// script reads one entry at a time ("setServerInfo"). Packet layouts are in
// serverQuery.h.
//
// One query runs at a time; its state is process-wide. Its steps run as
// timed simulation events that hold the query sequence, so starting a new
// query stops every step of the old one. At most 10 pings and 2
// information requests are outstanding at once; requests are retried (pings
// and information requests 4 times 800 ms apart, list packets 4 times 1000
// ms apart, the master list request 3 times 2000 ms apart per master).
// Answers are accepted only from the address asked and with the key sent
// (game type lists only from the current master); a ping answer from an
// address not asked queues a ping to it, up to MaxStrangerPings entries.
// "done" clears queryInProgress.
#pragma once
#include "platform/netAddress.h"
#include "platform/types.h"

#include <string>

class BitStream;

struct ServerInfo
{
   enum Status : U32
   {
      StatusDedicated = 1,
      StatusPassworded = 2,
      StatusQuerying = 0x10000000,
      StatusRefreshing = 0x20000000,
      StatusResponded = 0x40000000,
      StatusTimedOut = 0x80000000,
   };

   U8 numPlayers = 0, maxPlayers = 0, numBots = 0;
   std::string name, gameType, missionName, missionType, state, info;
   NetAddress address = {};
   U32 version = 0, ping = 0, cpuSpeed = 0;
   bool isFavorite = false;
   U32 status = 0;
};

namespace ServerBrowser
{
   enum
   {
      MaxOutstandingPings = 10,
      MaxOutstandingQueries = 2,
      PingRetryTime = 800,
      PingTries = 4,
      PacketRetryTime = 1000,
      PacketTries = 4,
      PacketStepInterval = 30,
      MasterRetryTime = 2000,
      MasterTries = 3,
      MaxStrangerPings = 256,
      AllPackets = 255,
      FilterDedicated = 1,
      FilterNoPassword = 2,
      FilterCurrentVersion = 0x80,
      MasterQuery = 0,
      LanQuery = 2,
   };

   struct Filter
   {
      U32 queryType = MasterQuery;
      std::string gameType, missionType;
      U8 queryFlags = 0, minPlayers = 0, maxPlayers = 255, maxBots = 16;
      U32 regionMask = 0xFFFFFFFF, maxPing = 0;
      U8 filterFlags = 0;
      U16 minCPU = 0;
   };

   /// Starting a query. Texts and numbers as the script functions take them.
   void queryLanServers(U16 port, const Filter &filter);
   void queryMasterServer(const Filter &filter);
   void querySingleServer(const NetAddress &address);
   void cancelServerQuery();
   void stopServerQuery();

   /// Received info packets (serverQuery.cpp's dispatch); the stream stands
   /// after the header.
   void handleGameTypesResponse(const NetAddress &address, BitStream *stream);
   void handleMasterServerListResponse(const NetAddress &address, U32 key, BitStream *stream);
   void handlePingResponse(const NetAddress &address, U8 flags, U32 key, BitStream *stream);
   void handleInfoResponse(const NetAddress &address, U8 flags, U32 key, BitStream *stream);

   U32 getQuerySequence();
   bool isQueryInProgress();
   U32 getServerCount();
   /// Null past the end.
   const ServerInfo *getServer(U32 index);
   U32 getPingCount();
   U32 getQueryCount();

   /// Sends the LAN broadcast ping to this address instead (tests keep
   /// their broadcasts on 127.0.0.1); null sends real broadcasts again.
   void aimBroadcastAt(const NetAddress *target);
   /// Forgets every query, list and key (a fresh process's state) and
   /// cancels the pending steps.
   void reset();
}
