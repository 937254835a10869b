// The network interface: the one object that receives every datagram of the
// game's UDP port and hands it to the connection it belongs to, or to the
// handshake and info-packet handlers.
//
// The game builds its interface during static initialisation; GNet points at
// it from then on.
#pragma once
#include "platform/event.h"
#include "platform/types.h"

class NetInterface
{
public:
   NetInterface();
   virtual ~NetInterface();

   /// Routes one received datagram.
   virtual void routeDatagram(const PacketReceiveEvent *event);
   /// Answers an info packet (server queries); the base ignores it.
   virtual void handleInfoPacket(const NetAddress &address, U8 packetType, const U8 *data, U32 size);

   /// Connection and handshake time-outs, once per time event.
   void serviceTimeouts();
};

extern NetInterface *GNet;
