#include "game/net/serverQuery.h"
#include "console/console.h"
#include "console/consoleTypes.h"

namespace
{
   const char *masterServerAddress = "";
}

void ServerQuery::initVariables()
{
   Con::bindVariable("MasterServerAddress", TypeString, &masterServerAddress);
}

const char *ServerQuery::getMasterServerAddress()
{
   return masterServerAddress;
}
