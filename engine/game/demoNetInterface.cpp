#include "game/demoNetInterface.h"

namespace
{
   DemoNetInterface demoNetInterface;
}

void DemoNetInterface::handleInfoPacket(const NetAddress &, U8, BitStream *)
{
}
