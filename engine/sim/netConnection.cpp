#include "sim/netConnection.h"

void NetConnection::processServerSide()
{
}

void NetConnection::processClientSide()
{
}
