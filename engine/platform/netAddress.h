// The network address carried by packet and connection events (16 bytes):
// a type (0 IP, 1 IPX), the IPv4 address in network order or the IPX network
// number, the IPX node number, and the port in host order.
#pragma once
#include "platform/types.h"

struct NetAddress
{
   enum Type : U32
   {
      IPAddress = 0,
      IPXAddress = 1,
   };

   U32 type;
   U8 netNum[4];
   U8 nodeNum[6];
   U16 port;
};

static_assert(sizeof(NetAddress) == 16, "NetAddress is 16 bytes");
