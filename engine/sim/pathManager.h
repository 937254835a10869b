// Path managers: the paths that path cameras and moving objects follow. The
// server and the client each have one between game start-up and shut-down.
#pragma once
#include "platform/types.h"

class PathManager
{
public:
   explicit PathManager(bool isServer);
   ~PathManager();

   bool isServer() const { return mIsServer; }

private:
   bool mIsServer;
};

extern PathManager *gServerPathManager;
extern PathManager *gClientPathManager;
