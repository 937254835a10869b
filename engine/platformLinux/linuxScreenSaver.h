// The screen saver and monitor power saving are held off while the game's
// window has the keyboard focus, through the MIT-SCREEN-SAVER extension's
// suspend (which also holds off DPMS). A server without the extension keeps
// its screen saver; the server ends a suspension by itself when the
// connection closes.
#pragma once
#include "platformLinux/x11.h"

namespace LinuxScreenSaver
{
   /// Suspends (true) or resumes (false) the screen saver for the
   /// connection; repeating the current state does nothing.
   void setSuspended(Display *display, bool suspended);
   bool isSuspended();
   /// The connection is closing: its suspension ends with it.
   void forget();
}
