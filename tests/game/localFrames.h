// Test helper: frames of a game whose server and client run in this one
// process over a local connection pair. Each frame advances the platform and
// simulation clocks, ticks the server's and the client's process lists and
// then sends and reads both sides' packets, as the game's main loop does.
#pragma once
#include "console/simManager.h"
#include "game/gameProcess.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"

/// Runs count frames of ms milliseconds each.
inline void runLocalFrames(int count, U32 ms)
{
   for (int i = 0; i < count; i++)
   {
      Platform::advanceTime(ms);
      Sim::advanceTime(ms);
      serverProcessList.advanceServerTime(ms);
      clientProcessList.advanceClientTime(ms);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
   }
}
