// Connections between a client and a server. The time processing calls the
// send passes: the server side's after every server tick, the client side's
// after every client tick; each connection whose rate allows it writes one
// packet.
#pragma once

class NetConnection
{
public:
   static void processServerSide();
   static void processClientSide();
};
