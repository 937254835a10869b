// Opening the main window for the canvas: the window layer's start and the
// initial display mode.
#include "platform/platformWindow.h"
#include "console/console.h"
#include "platformLinux/linuxWindow.h"

void Platform::initWindow(S32 width, S32 height, const char *title)
{
   LinuxWindow::State &s = LinuxWindow::state();
   s.windowReady = true;
   setWindowTitle(title);
   setWindowSize(width, height);
   setInitialDisplayMode();
}

void Platform::setInitialDisplayMode()
{
   S32 width, height;
   getWindowSize(width, height);
   WindowHandle window = createWindow(width, height, false);
   if (!window)
   {
      Con::printError("Platform::setInitialDisplayMode - no display to open the window on.");
      return;
   }
   LinuxWindow::showWindow(window, true);
}
