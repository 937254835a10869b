#include "platformLinux/linuxDisplayModes.h"
#include "platformLinux/linuxWindow.h"

#include "platformLinux/x11.h"
#include <X11/extensions/Xrandr.h>

namespace
{
   const int RampSize = 256;
   int desktopSizeIndex = -1;   ///< the size to go back to; -1 while unchanged

   bool hasRandR(Display *display)
   {
      int eventBase, errorBase;
      return XRRQueryExtension(display, &eventBase, &errorBase);
   }

   /// The first CRTC's gamma size (0 without one).
   RRCrtc firstCrtc(Display *display, int &gammaSize)
   {
      gammaSize = 0;
      int major = 0, minor = 0;
      if (!hasRandR(display) || !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 2))
         return 0;
      XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
      if (!resources)
         return 0;
      RRCrtc crtc = resources->ncrtc > 0 ? resources->crtcs[0] : 0;
      XRRFreeScreenResources(resources);
      if (crtc)
         gammaSize = XRRGetCrtcGammaSize(display, crtc);
      return crtc;
   }

   bool setSizeIndex(Display *display, int index)
   {
      Window root = DefaultRootWindow(display);
      XRRScreenConfiguration *config = XRRGetScreenInfo(display, root);
      if (!config)
         return false;
      Rotation rotation;
      XRRConfigCurrentConfiguration(config, &rotation);
      Status status = XRRSetScreenConfig(display, config, root, index, rotation, CurrentTime);
      XRRFreeScreenConfigInfo(config);
      XSync(display, False);
      return status == Success;
   }

   int currentSizeIndex(Display *display)
   {
      XRRScreenConfiguration *config = XRRGetScreenInfo(display, DefaultRootWindow(display));
      if (!config)
         return -1;
      Rotation rotation;
      int index = XRRConfigCurrentConfiguration(config, &rotation);
      XRRFreeScreenConfigInfo(config);
      return index;
   }
}

void LinuxDisplayModes::list(U32 bitsPerPixel, Vector<Resolution> &modes)
{
   modes.clear();
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return;
   int screen = DefaultScreen(display);
   int count = 0;
   XRRScreenSize *sizes = hasRandR(display) ? XRRSizes(display, screen, &count) : nullptr;
   if (!sizes || count == 0)
   {
      modes.pushBack(Resolution(U32(DisplayWidth(display, screen)), U32(DisplayHeight(display, screen)), bitsPerPixel));
      return;
   }
   for (int i = 0; i < count; i++)
      modes.pushBack(Resolution(U32(sizes[i].width), U32(sizes[i].height), bitsPerPixel));
}

bool LinuxDisplayModes::change(U32 width, U32 height)
{
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return false;
   int screen = DefaultScreen(display);
   if (U32(DisplayWidth(display, screen)) == width && U32(DisplayHeight(display, screen)) == height)
      return true;
   if (!hasRandR(display))
      return false;
   int count = 0;
   XRRScreenSize *sizes = XRRSizes(display, screen, &count);
   for (int i = 0; i < count; i++)
      if (U32(sizes[i].width) == width && U32(sizes[i].height) == height)
      {
         int previous = currentSizeIndex(display);
         if (!setSizeIndex(display, i))
            return false;
         if (desktopSizeIndex < 0)
            desktopSizeIndex = previous;
         return true;
      }
   return false;
}

void LinuxDisplayModes::restore()
{
   Display *display = LinuxWindow::openedDisplay();
   if (display && desktopSizeIndex >= 0)
      setSizeIndex(display, desktopSizeIndex);
   desktopSizeIndex = -1;
}

bool LinuxDisplayModes::isChanged()
{
   return desktopSizeIndex >= 0;
}

bool LinuxDisplayModes::getGammaRamp(U16 *red, U16 *green, U16 *blue)
{
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return false;
   int size = 0;
   RRCrtc crtc = firstCrtc(display, size);
   if (!crtc || size <= 0)
      return false;
   XRRCrtcGamma *gamma = XRRGetCrtcGamma(display, crtc);
   if (!gamma)
      return false;
   // The engine's ramps have 256 entries whatever the CRTC's size.
   for (int i = 0; i < RampSize; i++)
   {
      int source = i * size / RampSize;
      red[i] = gamma->red[source];
      green[i] = gamma->green[source];
      blue[i] = gamma->blue[source];
   }
   XRRFreeGamma(gamma);
   return true;
}

bool LinuxDisplayModes::setGammaRamp(const U16 *red, const U16 *green, const U16 *blue)
{
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return false;
   int size = 0;
   RRCrtc crtc = firstCrtc(display, size);
   if (!crtc || size <= 0)
      return false;
   XRRCrtcGamma *gamma = XRRAllocGamma(size);
   if (!gamma)
      return false;
   for (int i = 0; i < size; i++)
   {
      int source = i * RampSize / size;
      gamma->red[i] = red[source];
      gamma->green[i] = green[source];
      gamma->blue[i] = blue[source];
   }
   XRRSetCrtcGamma(display, crtc, gamma);
   XRRFreeGamma(gamma);
   XSync(display, False);
   return true;
}
