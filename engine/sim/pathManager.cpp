#include "sim/pathManager.h"

PathManager *gServerPathManager = nullptr;
PathManager *gClientPathManager = nullptr;

PathManager::PathManager(bool isServer)
   : mIsServer(isServer)
{
}

PathManager::~PathManager()
{
}

void PathManager::transmitPaths(NetConnection *)
{
}
