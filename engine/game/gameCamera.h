// The client camera's field of view: a current value that moves toward a
// target at the zoom speed, and the default it returns to. The game's 3D
// view steps it once per camera query; the game connection sets it when the
// server changes its control object's field of view.
//
// Invariants a caller must know:
// - The default and target lie in [1, 179]; the zoom speed in [0, 2000] ms
//   per 90 degrees (0: changes are immediate).
// - The current value moves toward the target and never passes it.
// - "cameraFov" holds the current value after each step.
#pragma once
#include "platform/types.h"

struct GameCameraFov
{
   F32 defaultFov = 90;
   F32 currentFov = 90;
   F32 targetFov = 90;
   S32 zoomSpeed = 500;
   F32 lastZoomTime = 0;
   /// Bound to "cameraFov": the current value as of the last step.
   F32 shownFov = 90;
};

/// The process's camera field-of-view state.
GameCameraFov &gameCameraFov();

/// The zoom step at virtual time nowMs; with a connection to a server its
/// control camera takes the result (and stops the zoom at its own limit).
void gameUpdateCameraFov(F32 nowMs);
/// The zoom step at the virtual clock's time.
void gameUpdateCameraFov();
/// Sets current and target at once.
void updateCameraFov(F32 fov);
void setDefaultFov(F32 fov);
void setZoomSpeed(S32 ms);
void setTargetFov(F32 fov);
