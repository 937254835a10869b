// The video manager and its display devices.
//
// A display device is one way of putting an OpenGL rendering context into
// the main window. The manager (Video) owns the devices the window layer
// probed at start, knows the active one and the current mode, and is the
// only way the rest of the engine changes the display: script functions,
// the window's activation changes and the canvas (buffer swaps, the mode
// list). While the manager has a device activating or changing mode, its
// change guard keeps the window's activation handlers out.
//
// A device with an empty mode list fails its mode calls instead of
// indexing the list.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

struct Resolution
{
   U32 w, h, bpp;

   Resolution(U32 width = 0, U32 height = 0, U32 bitsPerPixel = 0)
      : w(width), h(height), bpp(bitsPerPixel)
   {
   }
   bool operator==(const Resolution &other) const { return w == other.w && h == other.h && bpp == other.bpp; }
};

class DisplayDevice
{
public:
   DisplayDevice();
   virtual ~DisplayDevice();

   /// Sets the name and builds the mode list.
   virtual void initDevice() = 0;
   /// Loads the device's libraries, sets the first mode, reports the driver.
   virtual bool activate(U32 width, U32 height, U32 bpp, bool fullScreen) = 0;
   /// Releases the contexts and gives the desktop back; the window stays.
   virtual void shutdown() = 0;
   /// The mode change proper: with force false an unchanged mode is done at
   /// once; repaint evaluates "resetCanvas();" at the end.
   virtual bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool force, bool repaint) = 0;
   virtual bool setResolution(U32 width, U32 height, U32 bpp);
   virtual bool toggleFullScreen();
   virtual void swapBuffers() = 0;
   /// Vendor, renderer, version and extensions joined by tabs.
   virtual const char *getDriverInfo();
   virtual bool getGammaCorrection(F32 &gamma) = 0;
   virtual bool setGammaCorrection(F32 gamma) = 0;
   virtual bool setVerticalSync(bool on) = 0;

   /// Steps to the previous or next listed mode of the current depth.
   bool prevResolution();
   bool nextResolution();
   /// The modes as "w h bpp" joined by tabs (null when none), after the
   /// "$pref::Video::clipHigh" and "$pref::Video::only16" cuts, which last.
   const char *getResolutionList();
   /// Removes for good every mode wider than 1152 or higher than 864, or
   /// every 32-bit mode.
   void clipHighModes();
   void dropDeepModes();

   const char *getName() const { return mDeviceName; }
   bool isFullScreenOnly() const { return mFullScreenOnly; }
   const Vector<Resolution> &getModes() const { return mResolutionList; }

protected:
   const char *mDeviceName;
   Vector<Resolution> mResolutionList;
   bool mFullScreenOnly;
};

namespace Video
{
   void init();
   /// Appends a probed device (the manager owns it); false for null.
   bool installDevice(DisplayDevice *device);
   void destroy();
   DisplayDevice *findDevice(const char *name);
   DisplayDevice *getCurrentDevice();

   bool setDevice(const char *name, U32 width, U32 height, U32 bpp, bool fullScreen);
   bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen);
   /// bpp 0 keeps the current depth.
   bool setResolution(U32 width, U32 height, U32 bpp);
   bool toggleFullScreen();
   bool prevResolution();
   bool nextResolution();

   Resolution getResolution();
   bool isFullScreen();
   const char *getDriverInfo();
   bool getGammaCorrection(F32 &gamma);
   bool setGammaCorrection(F32 gamma);
   bool setVerticalSync(bool on);
   void swapBuffers();
   const char *getResolutionList();
   const char *getDeviceList();
   void clearResolution();

   /// The window's activation changes (ignored while the guard is set).
   void deactivate();
   void reactivate();

   /// The mode the preferences hold: "$pref::Video::resolution" ("w h bpp")
   /// and "$pref::Video::fullScreen" (a full screen unless it says otherwise).
   void preferredMode(U32 &width, U32 &height, U32 &bpp, bool &fullScreen);

   /// The devices' side: what a successful mode change records.
   void setCurrentResolution(const Resolution &resolution);
   void setFullScreenFlag(bool fullScreen);
   /// True after setDevice shut the previous device down (the textures are
   /// already zombies) until the next activation brings them back.
   bool areTexturesKilled();
   bool isChangeGuardSet();
}
