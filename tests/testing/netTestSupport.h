// Test helpers for connections over real UDP on 127.0.0.1: games that hand
// received datagrams on, a relay socket, and two connections joined as the
// connect handshake leaves them. Ports come from the system (loopback.h).
#pragma once
#include "core/bitStream.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "sim/netConnection.h"
#include "sim/netInterface.h"
#include "testing/loopback.h"

#include <cstring>
#include <fcntl.h>
#include <string>

/// Hands each datagram to the connection whose address sent it.
class AddressRoutingGame : public GameInterface
{
public:
   AddressRoutingGame() { setRunning(true); }
   void processPacketReceiveEvent(const PacketReceiveEvent *event) override
   {
      if (NetConnection *connection = NetConnection::findByAddress(event->sourceAddress))
      {
         U8 copy[PacketReceiveEvent::MaxData];
         memcpy(copy, event->data, event->dataSize());
         BitStream stream(copy, S32(event->dataSize()));
         connection->receiveDatagram(stream);
      }
   }
};

/// Hands each datagram to the network interface's router.
class InterfaceRoutingGame : public GameInterface
{
public:
   InterfaceRoutingGame() { setRunning(true); }
   void processPacketReceiveEvent(const PacketReceiveEvent *event) override { GNet->routeDatagram(event); }
};

/// A non-blocking UDP socket on 127.0.0.1; its port goes to *port.
inline int relaySocket(U16 *port)
{
   int s = boundLoopbackSocket(SOCK_DGRAM, port);
   fcntl(s, F_SETFL, O_NONBLOCK);
   return s;
}

/// Registers the connection in the root group as one end of a pair the
/// handshake would leave (the other end may live in another process): the
/// connect sequence, established, talking to peerPort on 127.0.0.1, and a
/// connection to the server when toServer.
inline void joinOneEnd(NetConnection *connection, bool toServer, U32 connectSequence, U16 peerPort)
{
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   connection->setConnectSequence(connectSequence);
   connection->setEstablished();
   if (toServer)
      connection->setIsConnectionToServer();
   NetAddress address;
   Net::stringToAddress(("127.0.0.1:" + std::to_string(peerPort)).c_str(), &address);
   connection->setNetAddress(address);
   connection->linkConnection();
}

/// Registers both connections in the root group and joins them as the
/// handshake would: one connect sequence, both established, the client
/// addressed at toServerPort and the host at toClientPort.
inline void joinOverLoopback(NetConnection *client, NetConnection *host, U32 connectSequence, U16 toServerPort,
                             U16 toClientPort)
{
   joinOneEnd(client, true, connectSequence, toServerPort);
   joinOneEnd(host, false, connectSequence, toClientPort);
}
