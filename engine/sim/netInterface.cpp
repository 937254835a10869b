#include "sim/netInterface.h"

NetInterface *GNet = nullptr;

NetInterface::NetInterface()
{
   GNet = this;
}

NetInterface::~NetInterface()
{
   if (GNet == this)
      GNet = nullptr;
}

void NetInterface::routeDatagram(const PacketReceiveEvent *)
{
}

void NetInterface::handleInfoPacket(const NetAddress &, U8, const U8 *, U32)
{
}

void NetInterface::serviceTimeouts()
{
}
