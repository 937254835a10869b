/*
 * Implements an OpenGL display device meant to draw through a Direct3D wrapper loaded into the
 * shared GL binding. On this system it cannot start: the probe gives null even if the libraries
 * load, and the mode switch refuses each request, so activation fails there at the latest. What
 * does work is the mode list and the depth rule, both computed from the wrapper description given
 * at construction, and the preference sets written to console variables. Activation loads the
 * binding, then sets the mode, and touches extensions and preferences only after both succeed.
 */
#include "platformLinux/linuxD3DVideo.h"

#include "console/console.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"

const char *const D3DDevice::GLLibrary = "libopengl2d3d.so";
const char *const D3DDevice::GLULibrary = "libglu2d3d.so";

namespace
{
   enum
   {
      MinimumWidth = 640,
      MinimumHeight = 480,
   };
}

D3DDevice *D3DDevice::create()
{
   // The binding is shared, so libraries left from an earlier load are dropped first; the load
   // below then tests the wrapper alone.
   if (GLBinding::isLoaded())
      GLBinding::unload();
   if (!GLBinding::load(GLLibrary, GLULibrary))
      return nullptr;
   // A wrapper that loads would be asked for its first pixel format; none
   // exists for this system, so nothing past the load is known of it.
   GLBinding::unload();
   return nullptr;
}

D3DDevice *D3DDevice::createForWrapper(const WrapperDescription &wrapper)
{
   // Ownership of the new device goes to the caller. The full-screen-only flag is copied once from
   // the OpenGL device, if one is registered, so a later change there is not seen here.
   D3DDevice *device = new D3DDevice(wrapper);
   DisplayDevice *openGL = Video::findDevice("OpenGL");
   device->mFullScreenOnly = openGL && openGL->isFullScreenOnly();
   return device;
}

D3DDevice::D3DDevice(const WrapperDescription &wrapper) : mWrapper(wrapper)
{
   initDevice();
}

void D3DDevice::initDevice()
{
   mDeviceName = "D3D";
   mResolutionList.clear();
   for (const Resolution &mode : mWrapper.displayModes)
   {
      if (mode.w < MinimumWidth || mode.h < MinimumHeight)
         continue;
      // 16-bit modes pass, 32-bit ones only when the wrapper is not held to 16-bit colour, and no
      // other depth does: with use16BitColor set, 800x600x32 is dropped and 800x600x16 stays.
      if (mode.bpp != 16 && (mode.bpp != 32 || mWrapper.use16BitColor))
         continue;
      bool listed = false;
      for (const Resolution &existing : mResolutionList)
         listed = listed || existing == mode;
      if (!listed)
         mResolutionList.pushBack(mode);
   }
}

U32 D3DDevice::chooseDepth(U32 bpp, bool fullScreen) const
{
   // Full screen keeps the requested depth unless the device is full-screen-only. In a window the
   // request is ignored: asking for 32 on a 24-bit desktop without 16-bit colour gives 24.
   if (fullScreen)
      return mFullScreenOnly && bpp != 16 ? 16 : bpp;
   return mWrapper.use16BitColor ? 16 : mWrapper.desktopDepth;
}

void D3DDevice::applyProfile(const char *vendor, const char *renderer)
{
   Con::setVariableBool("$pref::Video::safeModeOn", true);
   Con::setVariableBool("$pref::OpenGL::disableEXTCompiledVertexArray", false);
   Con::setVariableBool("$pref::OpenGL::disableSubImage", false);
   Con::setVariableBool("$pref::OpenGL::noEnvColor", true);
   Con::setVariableBool("$pref::OpenGL::disableARBTextureCompression", false);
   Con::setVariableBool("$pref::Interior::lockArrays", true);
   Con::setVariableBool("$pref::TS::skipFirstFog", false);
   Con::setVariableBool("$pref::OpenGL::disableEXTFogCoord", false);
   // The card's names are stored with the preferences, null as an empty string, so that activate
   // can tell the same card next time and leave preferences changed since then alone.
   Con::setVariableString("$pref::Video::profiledVendor", vendor ? vendor : "");
   Con::setVariableString("$pref::Video::profiledRenderer", renderer ? renderer : "");
}

void D3DDevice::disableMissingFeatures()
{
   Con::setVariableBool("$SwapIntervalSupported", false);
   Con::setVariableBool("$pref::OpenGL::allowTexGen", false);
   Con::setVariableBool("$pref::environmentMaps", false);
}

bool D3DDevice::activate(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   // Without the wrapper the binding keeps its stubs and no context can be
   // made: the activation fails as a context failure would.
   GLBinding::unload();
   if (!GLBinding::load(GLLibrary, GLULibrary))
   {
      Con::printError("D3DDevice::activate - the Direct3D wrapper is not installed.");
      return false;
   }
   if (!setScreenMode(width, height, bpp, fullScreen || mFullScreenOnly, true, false))
      return false;
   GLBinding::initExtensions();
   Con::setVariableString("$pref::Video::displayDevice", "D3D");
   disableMissingFeatures();
   if (!Con::getVariableBool("$DisableSystemProfiling"))
   {
      const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
      const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
      if (strCompare(vendor ? vendor : "", Con::getVariableString("$pref::Video::profiledVendor")) != 0 ||
          strCompare(renderer ? renderer : "", Con::getVariableString("$pref::Video::profiledRenderer")) != 0)
         applyProfile(vendor, renderer);
   }
   return true;
}

bool D3DDevice::setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool, bool)
{
   if (width < MinimumWidth || height < MinimumHeight)
   {
      Con::printWarning("D3DDevice::setScreenMode -- can't go smaller than 640x480!");
      return false;
   }
   // The depth is settled before the message, which therefore shows the depth chosen and not the
   // one asked for.
   bpp = chooseDepth(bpp, fullScreen);
   Con::printNormal("Setting screen mode to %dx%dx%d (%s)...", S32(width), S32(height), S32(bpp),
                    fullScreen ? "fs" : "w");
   // The wrapper renders through Direct3D, which this system lacks.
   return false;
}

void D3DDevice::shutdown()
{
   GLBinding::unload();
}

void D3DDevice::swapBuffers()
{
}

bool D3DDevice::getGammaCorrection(F32 &)
{
   return false;
}

bool D3DDevice::setGammaCorrection(F32)
{
   return false;
}

bool D3DDevice::setVerticalSync(bool)
{
   return false;
}
