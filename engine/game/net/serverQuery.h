// The server browser's datagrams (info packets: first byte an even type
// 0..22, on the game's UDP port). This side answers what a server answers:
// ping requests and information requests from clients.
//
// Every info packet starts with this header, little-endian:
//   u8 type, u8 flags (bit 0: do not answer; bit 1: raw texts), u32 key
// Answers go to the request's source with the request's flags and key.
// "Text or raw" fields are the bit stream's compressed text, or with flags
// bit 1 a u8 length and that many bytes; a long raw text is a u16 length
// and its bytes.
//
//   16 ping response: text/raw "VER1", u32 protocol 12, u32 lowest accepted
//      protocol 12, u32 version number, text/raw server name (24 characters)
//   20 info response: text/raw game type, mission type, mission name;
//      u8 status (bit 0 dedicated, bit 1 password), u8 players,
//      u8 max players, u8 bots, u16 processor MHz, text/raw info,
//      long raw "onServerInfoQuery();" result (cut so the answer fits 1500)
//
// "MasterServerAddress" names the master servers to query (empty: none).
#pragma once
#include "platform/netAddress.h"
#include "platform/types.h"

class BitStream;

namespace ServerQuery
{
   enum PacketType
   {
      PingRequest = 14,
      PingResponse = 16,
      InfoRequest = 18,
      InfoResponse = 20,
   };

   enum
   {
      NoAnswerFlag = 1,
      RawTextFlag = 2,
      CurrentProtocol = 12,
      MinProtocol = 12,
      VersionNumber = 1510,
      ServerNameLength = 24,
   };

   /// Binds "MasterServerAddress" (game start-up).
   void initVariables();
   const char *getMasterServerAddress();

   /// One info packet; the stream stands after the type byte.
   void handleInfoPacket(const NetAddress &address, U8 packetType, BitStream *stream);
}
