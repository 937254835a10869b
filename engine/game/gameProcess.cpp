#include "game/gameProcess.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/iTickable.h"

namespace
{
   const U32 TickMs = 32;

   /// A process list's clock: ticks run while whole 32 ms steps are due.
   struct ProcessClock
   {
      U32 lastTime = 0;    ///< time of the last tick
      U32 totalTime = 0;   ///< time handed to the list

      bool advance(U32 ms)
      {
         totalTime += ms;
         bool ticked = false;
         while (totalTime - lastTime >= TickMs)
         {
            lastTime += TickMs;
            ticked = true;
         }
         return ticked;
      }
   };

   ProcessClock serverClock;
   ProcessClock clientClock;

   F32 showForwardAction = 0, showBackwardAction = 0, showUpAction = 0, showDownAction = 0;
   F32 showLeftAction = 0, showRightAction = 0, showMovementSpeed = 1, showPitch = 0, showYaw = 0;
}

bool serverProcess(U32 timeDelta)
{
   return serverClock.advance(timeDelta);
}

bool clientProcess(U32 timeDelta)
{
   bool ticked = clientClock.advance(timeDelta);
   ITickable::advanceAll(timeDelta);
   return ticked;
}

U32 getServerProcessTime()
{
   return serverClock.totalTime;
}

U32 getClientProcessTime()
{
   return clientClock.totalTime;
}

void registerGameVariables()
{
}

void initShapeViewer()
{
   Con::bindVariable("showForwardAction", TypeF32, &showForwardAction);
   Con::bindVariable("showBackwardAction", TypeF32, &showBackwardAction);
   Con::bindVariable("showUpAction", TypeF32, &showUpAction);
   Con::bindVariable("showDownAction", TypeF32, &showDownAction);
   Con::bindVariable("showLeftAction", TypeF32, &showLeftAction);
   Con::bindVariable("showRightAction", TypeF32, &showRightAction);
   Con::bindVariable("showMovementSpeed", TypeF32, &showMovementSpeed);
   Con::bindVariable("showPitch", TypeF32, &showPitch);
   Con::bindVariable("showYaw", TypeF32, &showYaw);
}
