// What the Linux platform files share among themselves.
#pragma once
#include "platform/types.h"

namespace LinuxPlatform
{
   /// Frees the single-instance guard when it is held.
   void releaseInstanceGuard();
   /// Collects the web-page openers that have finished.
   void reapChildren();
   /// Whether a quit was asked for since the last call (and clears it).
   bool takeQuitRequest();
}
