// Path managers: the paths that path cameras and moving objects follow. The
// server and the client each have one between game start-up and shut-down.
#pragma once
#include "platform/types.h"

class NetConnection;

class PathManager
{
public:
   explicit PathManager(bool isServer);
   ~PathManager();

   bool isServer() const { return mIsServer; }
   /// Sends the server's paths to a client connection; there are no paths
   /// to send until paths are built.
   void transmitPaths(NetConnection *connection);

private:
   bool mIsServer;
};

extern PathManager *gServerPathManager;
extern PathManager *gClientPathManager;
