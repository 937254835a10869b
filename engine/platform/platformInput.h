// The input module: the devices that the platform reads directly (keyboards,
// mice, joysticks), beside the input that reaches the engine through the
// window's messages, and switching them on and off as the game gains and
// loses the user's attention.
//
// Input is active only while an input manager owns devices: without one
// (a machine with no such device layer) it is never active, and activating
// or deactivating changes nothing.
#pragma once
#include "platform/types.h"

namespace Input
{
   /// True while the input manager reads its devices.
   bool isActive();
   /// Starts reading the devices (grabs them from the desktop).
   void activate();
   /// Stops reading them, so the user can work in other programs.
   void deactivate();
}
