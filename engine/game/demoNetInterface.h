// The game's network interface, built during static initialisation.
#pragma once
#include "sim/netInterface.h"

class DemoNetInterface : public NetInterface
{
public:
   void handleInfoPacket(const NetAddress &address, U8 packetType, const U8 *data, U32 size) override;
};
