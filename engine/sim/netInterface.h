// The network interface: the one object that receives every datagram of the
// game's UDP port and hands it to the connection it belongs to, to the
// connect handshake or to the info-packet handler (the server browser).
//
// The handshake keeps a server from building a connection for an address
// that cannot answer: the client asks for a challenge, the server answers
// with a cookie made from the client's address, the sequence and per-run
// random words (and keeps nothing), the client repeats the cookie in its
// connect request, and only then does the server build the connection.
//
// Datagram layout: byte 0 with its low bit set is a connection's data
// packet (connectionProtocol.h). Otherwise byte 0 is the type: 0..22 even
// are info packets, the rest below are the handshake (values little-endian,
// texts in the bit stream's Huffman form, at most 255 characters):
//
//   type  name                      sent by  then
//   26    connect challenge request client   u32 sequence
//   30    connect challenge response server  u32 sequence, u32 x4 cookie
//   32    connect request           client   u32 sequence, u32 x4 cookie,
//                                            text class name, the class's
//                                            writeConnectRequest data
//   34    connect reject            server   u32 sequence, text reason
//   36    connect accept            server   u32 sequence, writeConnectAccept
//   38    disconnect                either   u32 sequence, text reason
//
// Anything malformed, unexpected or unmatched is dropped without a reply.
// Every challenge request is answered, but the log names only the first from
// a host in each second; the rest from it are summed into one line at the
// second's end ("... and N more").
// The game builds its interface during static initialisation; GNet points
// at it from then on. Pending connections leave the list when deleted.
#pragma once
#include "platform/event.h"
#include "platform/types.h"

#include <vector>

class BitStream;
class NetConnection;

class NetInterface
{
public:
   enum PacketType
   {
      MaxInfoPacketType = 22,
      ConnectChallengeRequest = 26,
      ConnectChallengeResponse = 30,
      ConnectRequest = 32,
      ConnectReject = 34,
      ConnectAccept = 36,
      Disconnect = 38,
   };

   enum
   {
      TimeoutCheckInterval = 1500,   ///< ms between time-out services
      ConnectRetryTime = 2500,       ///< ms between handshake packets
      ConnectRetryCount = 4,         ///< resends of a phase before giving up
      RandomWords = 12,
      ChallengeLogWindow = 1000,     ///< ms a host's challenge requests are summed over
      ChallengeLogHosts = 256,       ///< hosts followed at once; beyond, one sum for the rest
   };

   NetInterface();
   virtual ~NetInterface();

   /// Routes one received datagram.
   virtual void routeDatagram(const PacketReceiveEvent *event);
   /// Answers an info packet (server queries); the stream stands after the
   /// type byte. The base ignores it.
   virtual void handleInfoPacket(const NetAddress &address, U8 packetType, BitStream *stream);

   /// The client side of the handshake: the connection's address is set.
   void startConnection(NetConnection *connection);
   void sendDisconnectPacket(NetConnection *connection, const char *reason);
   /// Handshake resends and connection time-outs, once per time event.
   void serviceTimeouts();

   void addPendingConnection(NetConnection *connection);
   void removePendingConnection(NetConnection *connection);
   NetConnection *findPendingConnection(const NetAddress &address, U32 connectSequence) const;
   U32 getPendingConnectionCount() const { return U32(mPendingConnections.size()); }

   void setAllowConnections(bool allow) { mAllowConnections = allow; }
   bool doesAllowConnections() const { return mAllowConnections; }

   /// The cookie for an address and sequence under this run's random words.
   void computeNetMD5(const NetAddress &address, U32 connectSequence, U32 digest[4]);
   /// Forgets the random words (the next challenge draws new ones) and the
   /// last time-out service; for tests that start afresh.
   void reset();

private:
   void handleConnectChallengeRequest(const NetAddress &address, BitStream *stream);
   void handleConnectChallengeResponse(const NetAddress &address, BitStream *stream);
   void handleConnectRequest(const NetAddress &address, BitStream *stream);
   void handleConnectReject(const NetAddress &address, BitStream *stream);
   void handleConnectAccept(const NetAddress &address, BitStream *stream);
   void handleDisconnect(const NetAddress &address, BitStream *stream);

   void sendConnectChallengeRequest(NetConnection *connection);
   void sendConnectRequest(NetConnection *connection);
   void sendConnectAccept(NetConnection *connection);
   void sendConnectReject(NetConnection *connection, const char *reason);
   void fillRandomData();
   /// Prints a challenge request from the address, or counts it towards its
   /// host's sum for the current second.
   void logChallengeRequest(const NetAddress &address);
   /// Prints the sums of the seconds that have ended.
   void flushChallengeLog(U32 now);

   /// A host whose challenge requests are being summed.
   struct ChallengeLogEntry
   {
      NetAddress host;   ///< port 0
      U32 windowStart;
      U32 more;
   };
   std::vector<ChallengeLogEntry> mChallengeLog;
   U32 mChallengeOthersStart;   ///< the window of requests from hosts past the list
   U32 mChallengeOthers;

   std::vector<NetConnection *> mPendingConnections;
   U32 mLastTimeoutCheckTime;
   U32 mRandomData[RandomWords];
   bool mRandomDataReady;
   bool mAllowConnections;
};

extern NetInterface *GNet;
