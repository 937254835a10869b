// The server browser's datagrams (info packets: first byte an even type
// 0..22, on the game's UDP port). This file holds the dispatch, the texts
// and header every packet shares, the master server list, and what a server
// answers: pings and information requests from clients, information
// requests from master servers, and the heartbeat. The client side (queries
// and the server list) is serverBrowser.h.
//
// Every info packet starts with this header, little-endian:
//   u8 type, u8 flags (bit 0: do not answer; bit 1: raw texts), u32 key
//   key = (query sequence << 16) | (packet key & 0xFFFF)
// Answers go to the request's source with the request's flags and key.
// "Text or raw" fields are the bit stream's text, or with flags bit 1 a
// short raw text (u8 length and that many bytes); a long raw text is a u16
// length and its bytes. Values after a bit-stream text are not byte aligned.
//
//   type dir             then
//    4   master->client  u8 n, n short raw game types; u8 m, m short raw
//                        mission types
//    6   client->master  u8 packet index (255: all), short raw game type,
//                        short raw mission type, u8 min players, u8 max
//                        players, u32 region mask, u32 version (0: any),
//                        u8 filter flags, u8 max bots, u16 min CPU MHz,
//                        u8 buddy count, that many u32 buddies
//    8   master->client  u8 packet index, u8 packet count, u16 server count,
//                        per server u8 x4 IP (first to last), u16 port
//   10   master->server  (header only)
//   12   server->master  short raw game type, short raw mission type,
//                        u8 max players, u32 region mask, u32 version,
//                        u8 status, u8 bots, u32 CPU MHz, u8 players, one
//                        u32 player id per player (0 unless asked by a
//                        configured master)
//   14   client->server  (header only)
//   16   server->client  text/raw "VER1", u32 protocol 12, u32 lowest
//                        accepted protocol 12, u32 version number,
//                        text/raw server name (24 characters)
//   18   client->server  (header only)
//   20   server->client  text/raw game type, mission type, mission name;
//                        u8 status (bit 0 dedicated, bit 1 password),
//                        u8 players, u8 max players, u8 bots, u16 CPU MHz,
//                        text/raw info, long raw "onServerInfoQuery();"
//                        result (cut so the answer fits 1500 bytes)
//   22   server->master  (header only: flags 0, key query sequence << 16)
//
// Master servers come from "Pref::Master0".."Pref::Master9", each
// "region:address". "MasterServerAddress" is bound for scripts.
#pragma once
#include "platform/netAddress.h"
#include "platform/types.h"

#include <vector>

class BitStream;

namespace ServerQuery
{
   enum PacketType
   {
      GameTypesResponse = 4,
      MasterServerListRequest = 6,
      MasterServerListResponse = 8,
      MasterInfoRequest = 10,
      MasterInfoResponse = 12,
      PingRequest = 14,
      PingResponse = 16,
      InfoRequest = 18,
      InfoResponse = 20,
      Heartbeat = 22,
   };

   enum
   {
      NoAnswerFlag = 1,
      RawTextFlag = 2,
      CurrentProtocol = 12,
      MinProtocol = 12,
      VersionNumber = 1510,
      ServerNameLength = 24,
      HeartbeatInterval = 120000,   ///< ms of simulation time
      MasterServerSlots = 10,
      TextBytes = 256,              ///< a text buffer, terminator included
   };

   struct MasterServerInfo
   {
      NetAddress address;
      U32 region;
   };

   /// Binds "MasterServerAddress" (game start-up).
   void initVariables();
   const char *getMasterServerAddress();

   /// One info packet; the stream stands after the type byte.
   void handleInfoPacket(const NetAddress &address, U8 packetType, BitStream *stream);

   /// The configured master servers; bad entries are reported and skipped.
   std::vector<MasterServerInfo> readMasterServers();

   void writeHeader(BitStream *out, U8 type, U8 flags, U32 key);
   /// A text or a short raw text, as flags bit 1 says.
   void writeText(BitStream *out, U8 flags, const char *text, U32 maxLength = 255);
   void writeRawText(BitStream *out, const char *text, U32 maxLength = 255);
   /// Into TextBytes; false (buffer empty) when the stream ends inside it.
   bool readText(BitStream *in, U8 flags, char *buffer);
   bool readRawText(BitStream *in, char *buffer);

   /// Heartbeats to every master until stopped.
   void startHeartbeat();
   void stopHeartbeat();
}
