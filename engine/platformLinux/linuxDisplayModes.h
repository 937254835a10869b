// The display's modes and gamma on X11, through XRandR where the server
// offers it: the screen sizes it can switch between, switching to one and
// back to the desktop's. Without XRandR the one mode is the screen's size.
// The gamma ramp is the first CRTC's through XRandR, else the screen's
// through the XF86VidMode extension, else unsupported; a stand-in installed
// by a test takes the place of all three.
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

   /// A gamma ramp of someone else's (tests' in place of a display's).
   class GammaRampStandIn
   {
   public:
      virtual ~GammaRampStandIn() {}
      virtual bool get(U16 *red, U16 *green, U16 *blue) = 0;
      virtual bool set(const U16 *red, const U16 *green, const U16 *blue) = 0;
   };
   /// Ramps go to the stand-in until it is taken away (null).
   void setGammaStandIn(GammaRampStandIn *standIn);
}
