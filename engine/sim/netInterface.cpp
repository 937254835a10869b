#include "sim/netInterface.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"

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
   // Connection time-outs are checked at most every 1500 ms.
   static U32 lastCheck = 0;
   U32 now = Platform::getVirtualMilliseconds();
   if (now - lastCheck < 1500)
      return;
   lastCheck = now;
   NetConnection::checkTimeouts(now);
}
