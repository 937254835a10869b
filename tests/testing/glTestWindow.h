// Test helper: the engine's 800 x 600 OpenGL window on a test's private
// display. setGLWindowPrefs chooses the OpenGL device, windowed, at 800 x 600
// x 32 with system profiling off; openGLTestWindow sets those and opens the
// window. Start the Xvfb, the console and the platform first; the caller
// checks Platform::getMainWindow() afterwards.
#pragma once
#include "console/console.h"
#include "platform/platformWindow.h"

inline void setGLWindowPrefs()
{
   Con::setVariableBool("$pref::Video::allowOpenGL", true);
   Con::setVariableBool("$pref::Video::preferOpenGL", true);
   Con::setVariableString("$pref::Video::displayDevice", "OpenGL");
   Con::setVariableString("$pref::Video::resolution", "800 600 32");
   Con::setVariableBool("$pref::Video::fullScreen", false);
   Con::setVariableBool("$DisableSystemProfiling", true);
}

inline void openGLTestWindow(const char *title)
{
   setGLWindowPrefs();
   Platform::initWindow(800, 600, title);
}
