// Opening the main window for the canvas: the probe of the display devices
// and the initial display mode from the video preferences.
#include "platform/platformWindow.h"
#include "console/console.h"
#include "platform/platformString.h"
#include "platform/platformVideo.h"
#include "platformLinux/linuxD3DVideo.h"
#include "platformLinux/linuxOGLVideo.h"
#include "platformLinux/linuxVoodoo2Video.h"
#include "platformLinux/linuxWindow.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

void Platform::initWindow(S32 width, S32 height, const char *title)
{
   Con::printNormal("Video Init:");
   Video::init();
   if (Video::installDevice(OpenGLDevice::create()))
      Con::printNormal("   Accelerated OpenGL display device detected.");
   else
      Con::printNormal("   Accelerated OpenGL display device not detected.");
   // Linux has neither the Direct3D wrapper nor 3dfx's libraries: both
   // probes look for them and find nothing.
   if (Video::installDevice(D3DDevice::create()))
      Con::printNormal("   Accelerated D3D device detected.");
   else
      Con::printNormal("   Accelerated D3D device not detected.");
   if (Video::installDevice(Voodoo2Device::create()))
      Con::printNormal("   Voodoo 2 display device detected.");
   else
      Con::printNormal("   Voodoo 2 display device not detected.");
   Con::printNormal("%s", "");

   LinuxWindow::State &s = LinuxWindow::state();
   s.windowReady = true;
   setWindowTitle(title);
   setWindowSize(width, height);
   setInitialDisplayMode();
}

void Platform::setInitialDisplayMode()
{
   Video::clearResolution();

   // "w h bpp", the parts split at blanks and 'x'.
   char text[256];
   strFormat(text, sizeof(text), "%s", Con::getVariableString("$pref::Video::resolution"));
   U32 values[3] = {800, 600, 16};
   char *cursor = text;
   for (U32 i = 0; i < 3; i++)
   {
      cursor += strspn(cursor, " x");
      if (!*cursor)
         break;
      if (i < 2)
      {
         char *end = cursor + strcspn(cursor, " x");
         char saved = *end;
         *end = 0;
         values[i] = U32(atoi(cursor));
         *end = saved;
         cursor = end;
      }
      else
         values[i] = U32(atoi(cursor));
   }
   bool fullScreen = Con::getVariableBool("$pref::Video::fullScreen", false);

   const char *preferred = Con::getVariableString("$pref::Video::displayDevice");
   if (Video::setDevice(preferred, values[0], values[1], values[2], fullScreen))
      return;
   for (const char *device : {"OpenGL", "D3D", "Voodoo2"})
      if (Video::setDevice(device, values[0], values[1], values[2], fullScreen))
         return;
}
