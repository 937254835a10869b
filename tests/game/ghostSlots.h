// A client's connection whose ghosts a test puts in slots by index, as the
// server's updates would; the slots are emptied, never deleted, when it
// goes.
#pragma once
#include "game/gameConnection.h"

class GhostSlots : public GameConnection
{
public:
   GhostSlots() { setGhostTo(true); }
   ~GhostSlots() override
   {
      for (U32 i = 0; i < MaxGhostCount; i++)
         mLocalGhosts[i] = nullptr;
   }
   void place(S32 index, NetObject *ghost) { mLocalGhosts[index] = ghost; }
};
