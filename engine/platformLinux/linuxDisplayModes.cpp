#include "platformLinux/linuxDisplayModes.h"
#include "platformLinux/linuxWindow.h"

#include "platformLinux/x11.h"
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/xf86vmode.h>

namespace
{
   const int RampSize = 256;
   int desktopSizeIndex = -1;   ///< the size to go back to; -1 while unchanged
   LinuxDisplayModes::GammaRampStandIn *gammaStandIn = nullptr;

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
      // CRTCs and their gamma came with RandR 1.2, so an older server counts as having none and
      // the caller falls back to XF86VidMode.
      if (!hasRandR(display) || !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 2))
         return 0;
      XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
      if (!resources)
         return 0;
      // The id is a plain value and is copied out before the resources that hold the array are
      // freed.
      RRCrtc crtc = resources->ncrtc > 0 ? resources->crtcs[0] : 0;
      XRRFreeScreenResources(resources);
      if (crtc)
         gammaSize = XRRGetCrtcGammaSize(display, crtc);
      return crtc;
   }

   // Switches to an index of the server's size list, passing the current rotation back so that
   // only the size changes. The XSync makes the server finish the request before the caller goes
   // on.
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
   // The array from XRRSizes belongs to the Xrandr library and must not be freed.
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
         // The current index has to be read before the switch, as afterwards it would be the new
         // one. It is kept only for the first change: going from 1920x1080 to 1024x768 and then to
         // 800x600 still restores 1920x1080.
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
   // Forgotten whether or not the switch back worked, so a second restore does nothing and the
   // next change records the desktop anew.
   desktopSizeIndex = -1;
}

bool LinuxDisplayModes::isChanged()
{
   return desktopSizeIndex >= 0;
}

namespace
{
   /// The engine's 256 entries from a ramp of the display's size.
   void fromDisplayRamp(int size, const unsigned short *const source[3], U16 *const out[3])
   {
      // Picks the nearest lower entry without blending. For a display ramp of 1024, engine entry 1
      // reads entry 4 and entry 255 reads 1020; for 256 the copy is one to one.
      for (int channel = 0; channel < 3; channel++)
         for (int i = 0; i < RampSize; i++)
            out[channel][i] = source[channel][i * size / RampSize];
   }

   /// A ramp of the display's size from the engine's 256 entries.
   void toDisplayRamp(int size, const U16 *const source[3], unsigned short *const out[3])
   {
      // The inverse step: with a size of 1024, display entries 0 to 3 all take engine entry 0 and
      // entry 1023 takes 255. A ramp written this way reads back unchanged through fromDisplayRamp
      // at that size.
      for (int channel = 0; channel < 3; channel++)
         for (int i = 0; i < size; i++)
            out[channel][i] = source[channel][i * RampSize / size];
   }

   /// The screen's XF86VidMode ramp size (0 without the extension or a ramp).
   int vidModeRampSize(Display *display)
   {
      int eventBase = 0, errorBase = 0, size = 0;
      if (!XF86VidModeQueryExtension(display, &eventBase, &errorBase) ||
          !XF86VidModeGetGammaRampSize(display, DefaultScreen(display), &size))
         return 0;
      return size > 0 ? size : 0;
   }

   bool getRandRRamp(Display *display, U16 *const out[3])
   {
      int size = 0;
      RRCrtc crtc = firstCrtc(display, size);
      if (!crtc || size <= 0)
         return false;
      XRRCrtcGamma *gamma = XRRGetCrtcGamma(display, crtc);
      if (!gamma)
         return false;
      const unsigned short *const source[3] = {gamma->red, gamma->green, gamma->blue};
      fromDisplayRamp(size, source, out);
      XRRFreeGamma(gamma);
      return true;
   }

   bool setRandRRamp(Display *display, const U16 *const ramp[3])
   {
      int size = 0;
      RRCrtc crtc = firstCrtc(display, size);
      if (!crtc || size <= 0)
         return false;
      XRRCrtcGamma *gamma = XRRAllocGamma(size);
      if (!gamma)
         return false;
      unsigned short *const out[3] = {gamma->red, gamma->green, gamma->blue};
      toDisplayRamp(size, ramp, out);
      // XRRSetCrtcGamma returns nothing, so true from here means that the ramp was sent, not that
      // the server confirmed it.
      XRRSetCrtcGamma(display, crtc, gamma);
      XRRFreeGamma(gamma);
      XSync(display, False);
      return true;
   }

   bool getVidModeRamp(Display *display, U16 *const out[3])
   {
      const int size = vidModeRampSize(display);
      if (size <= 0)
         return false;
      Vector<unsigned short> ramp;
      // One block holds the three channels in a row: with a size of 256, red starts at 0, green at
      // 256 and blue at 512. The size check above keeps these element addresses valid.
      ramp.resize(U32(size) * 3);
      unsigned short *const source[3] = {&ramp[0], &ramp[U32(size)], &ramp[U32(size) * 2]};
      if (!XF86VidModeGetGammaRamp(display, DefaultScreen(display), size, source[0], source[1], source[2]))
         return false;
      const unsigned short *const read[3] = {source[0], source[1], source[2]};
      fromDisplayRamp(size, read, out);
      return true;
   }

   bool setVidModeRamp(Display *display, const U16 *const ramp[3])
   {
      const int size = vidModeRampSize(display);
      if (size <= 0)
         return false;
      Vector<unsigned short> values;
      values.resize(U32(size) * 3);
      unsigned short *const out[3] = {&values[0], &values[U32(size)], &values[U32(size) * 2]};
      toDisplayRamp(size, ramp, out);
      const bool set = XF86VidModeSetGammaRamp(display, DefaultScreen(display), size, out[0], out[1], out[2]);
      XSync(display, False);
      return set;
   }
}

bool LinuxDisplayModes::getGammaRamp(U16 *red, U16 *green, U16 *blue)
{
   if (gammaStandIn)
      return gammaStandIn->get(red, green, blue);
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return false;
   U16 *const out[3] = {red, green, blue};
   return getRandRRamp(display, out) || getVidModeRamp(display, out);
}

bool LinuxDisplayModes::setGammaRamp(const U16 *red, const U16 *green, const U16 *blue)
{
   if (gammaStandIn)
      return gammaStandIn->set(red, green, blue);
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return false;
   const U16 *const ramp[3] = {red, green, blue};
   return setRandRRamp(display, ramp) || setVidModeRamp(display, ramp);
}

void LinuxDisplayModes::setGammaStandIn(GammaRampStandIn *standIn)
{
   gammaStandIn = standIn;
}
