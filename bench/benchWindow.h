// The window shared by the benchmarks that draw with the engine in-process:
// an 800 x 600 OpenGL window on the display in DISPLAY (a private Xvfb), with
// profiling and the console log off so that neither shows in the figures.
// The console and the platform must be started first.
#pragma once
#include "console/console.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

#include <cstdio>

/// Opens the window; false (after saying so) when no OpenGL device came up.
inline bool openBenchWindow(const char *title)
{
   Con::setVariableBool("$pref::Video::allowOpenGL", true);
   Con::setVariableString("$pref::Video::displayDevice", "OpenGL");
   Con::setVariableString("$pref::Video::resolution", "800 600 32");
   Con::setVariableBool("$DisableSystemProfiling", true);
   Con::setLogMode(0);
   Platform::initWindow(800, 600, title);
   if (!Video::getCurrentDevice())
   {
      printf("no OpenGL device\n");
      return false;
   }
   return true;
}
