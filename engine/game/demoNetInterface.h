// The game's network interface, built during static initialisation: the
// router with the server browser's info packets.
#pragma once
#include "sim/netInterface.h"

class DemoNetInterface : public NetInterface
{
public:
   void handleInfoPacket(const NetAddress &address, U8 packetType, BitStream *stream) override;
};
