/*
 * Sends the server only changes of state and remembers the last one sent, with the extension query
 * cached for the display pointer it was made on. forget clears that cache, so the next connection
 * is queried afresh.
 */
#include "platformLinux/linuxScreenSaver.h"

#include <X11/extensions/scrnsaver.h>

namespace
{
   Display *checkedDisplay = nullptr;
   bool hasExtension = false;
   bool suspended = false;
}

void LinuxScreenSaver::setSuspended(Display *display, bool suspend)
{
   if (!display || suspend == suspended)
      return;
   if (display != checkedDisplay)
   {
      int eventBase = 0, errorBase = 0;
      hasExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
      checkedDisplay = display;
   }
   if (!hasExtension)
      return;
   XScreenSaverSuspend(display, suspend ? True : False);
   XFlush(display);
   // Recorded only after the request went out, so without the extension isSuspended stays false.
   suspended = suspend;
}

bool LinuxScreenSaver::isSuspended()
{
   return suspended;
}

void LinuxScreenSaver::forget()
{
   checkedDisplay = nullptr;
   hasExtension = false;
   suspended = false;
}
