// The display's modes and gamma on X11, through XRandR where the server
// offers it: the screen sizes it can switch between, switching to one and
// back to the desktop's, and the gamma ramp of the first CRTC. Without
// XRandR the one mode is the screen's size and gamma is unsupported.
#pragma once
#include "core/tVector.h"
#include "platform/platformVideo.h"
#include "platform/types.h"

namespace LinuxDisplayModes
{
   /// The screen sizes, each at the given depth, in the server's order.
   void list(U32 bitsPerPixel, Vector<Resolution> &modes);
   /// Switches the screen to the size (true when it already has it).
   bool change(U32 width, U32 height);
   /// Puts the desktop's size back after change.
   void restore();
   bool isChanged();

   /// 256 entries per channel; false when the display has no gamma ramp.
   bool getGammaRamp(U16 *red, U16 *green, U16 *blue);
   bool setGammaRamp(const U16 *red, const U16 *green, const U16 *blue);
}
