/*
 * Steps the client's zoom and passes the result to the control camera of the server connection.
 * The setters and the step share one state: script functions change the default, speed or target,
 * and a later gameUpdateCameraFov moves the current value by the time passed since the previous
 * step. The setters limit their values on entry, except updateCameraFov, which stores its argument
 * as given.
 */
#include "game/gameCamera.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/gameConnection.h"
#include "platform/platformTime.h"
#include <cstdlib>

namespace
{
   GameCameraFov fovState;

   F32 clampFov(F32 fov)
   {
      if (!(fov > 1))   // NaN too
         return 1;
      return fov < 179 ? fov : 179;
   }
}

GameCameraFov &gameCameraFov()
{
   return fovState;
}

void updateCameraFov(F32 fov)
{
   fovState.currentFov = fov;
   fovState.targetFov = fov;
}

void setDefaultFov(F32 fov)
{
   fovState.defaultFov = clampFov(fov);
   // A zoom still under way keeps its target; only a view at rest starts toward the new default.
   if (fovState.currentFov == fovState.targetFov)
      fovState.targetFov = fovState.defaultFov;
}

void setZoomSpeed(S32 ms)
{
   fovState.zoomSpeed = ms < 0 ? 0 : (ms > 2000 ? 2000 : ms);
}

void setTargetFov(F32 fov)
{
   fovState.targetFov = clampFov(fov);
}

void gameUpdateCameraFov(F32 now)
{
   GameCameraFov &s = fovState;
   if (s.currentFov != s.targetFov)
   {
      F32 elapsed = now - s.lastZoomTime;
      if (s.zoomSpeed == 0 || elapsed <= 0)
         s.currentFov = s.targetFov;
      else
      {
         // At 500 ms per 90 degrees, a 16 ms step moves the view 16 / 500 * 90 = 2.88 degrees.
         F32 step = elapsed / F32(s.zoomSpeed) * 90.0f;
         if (s.currentFov < s.targetFov)
            s.currentFov = s.currentFov + step < s.targetFov ? s.currentFov + step : s.targetFov;
         else
            s.currentFov = s.currentFov - step > s.targetFov ? s.currentFov - step : s.targetFov;
      }
   }

   if (GameConnection *connection = GameConnection::getServerConnection())
   {
      if (connection->isValidControlCameraFov(s.currentFov))
         connection->setControlCameraFov(s.currentFov);
      else if (connection->setControlCameraFov(s.currentFov))
      {
         F32 limited = 0;
         if (connection->getControlCameraFov(&limited))
            s.currentFov = s.targetFov = limited;
      }
   }
   s.shownFov = s.currentFov;
   // Stored even when nothing zooms, so a zoom that starts later does not count the idle time and
   // jump.
   s.lastZoomTime = now;
}

void gameUpdateCameraFov()
{
   gameUpdateCameraFov(F32(Platform::getVirtualMilliseconds()));
}

ConsoleFunctionGroupBegin(CameraFunctions, "");

ConsoleFunction(setDefaultFov, void, 2, 2, "(defaultFov) - Set the default FOV for a camera.")
{
   setDefaultFov(F32(atof(argv[1])));
}

ConsoleFunction(setZoomSpeed, void, 2, 2, "(speed) - Set the zoom speed of the camera, in ms per 90deg FOV change.")
{
   setZoomSpeed(atoi(argv[1]));
}

ConsoleFunction(setFov, void, 2, 2, "(fov) - Set the FOV of the camera.")
{
   setTargetFov(F32(atof(argv[1])));
}

ConsoleFunctionGroupEnd(CameraFunctions);
