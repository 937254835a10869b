/*
 * Gives each info packet it is handed to ServerQuery unchanged, keeping no state.
 */
#include "game/demoNetInterface.h"
#include "game/net/serverQuery.h"

namespace
{
   DemoNetInterface demoNetInterface;
}

void DemoNetInterface::handleInfoPacket(const NetAddress &address, U8 packetType, BitStream *stream)
{
   ServerQuery::handleInfoPacket(address, packetType, stream);
}
