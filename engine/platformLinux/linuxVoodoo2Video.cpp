/*
 * Turns a board description into flags, builds the mode list from them and picks the listed mode
 * nearest to a request. createForBoard must set the file-wide flags before it constructs the
 * device, because the constructor's initDevice reads them. activate loads the driver and then
 * forces setScreenMode, which hands the chosen size to the virtual changeDisplay and records the
 * resolution only if that succeeds. The changeDisplay given here refuses, so without an override
 * setScreenMode returns true only for an unforced request whose chosen mode is already current.
 */
#include "platformLinux/linuxVoodoo2Video.h"

#include "console/console.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "platformLinux/linuxDisplayModes.h"

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>

const char *const Voodoo2Device::GlideLibrary2 = "libglide2x.so";
const char *const Voodoo2Device::GlideLibrary3 = "libglide3x.so";
const char *const Voodoo2Device::DriverLibrary = "lib3dfxvgl.so";
const char *const Voodoo2Device::DriverGLULibrary = "libGLU.so.1";

namespace
{
   U8 gBoardFlags = 0;

   U32 distance(U32 a, U32 b)
   {
      // The larger value comes first because a U32 difference below zero would wrap: 480 and 600
      // give 120 in either order.
      return a > b ? a - b : b - a;
   }
}

U8 Voodoo2Device::getBoardFlags()
{
   return gBoardFlags;
}

Voodoo2Device *Voodoo2Device::create()
{
   gBoardFlags = 0;
   // Glide's queries fill records whose layout only its own headers give;
   // without the libraries there is nothing to ask, and no Linux system
   // ships them.
   void *glide2 = dlopen(GlideLibrary2, RTLD_NOW | RTLD_LOCAL);
   if (!glide2)
      return nullptr;
   dlclose(glide2);
   void *glide3 = dlopen(GlideLibrary3, RTLD_NOW | RTLD_LOCAL);
   if (!glide3)
      return nullptr;
   dlclose(glide3);
   return createForBoard(nullptr);
}

Voodoo2Device *Voodoo2Device::createForBoard(const BoardDescription *board)
{
   gBoardFlags = 0;
   if (!board || board->boardCount == 0)
      return nullptr;
   // An SLI pair gets 800 x 600 whatever its memory, but the SLI flag only from 4 MB up. So 2 MB
   // gives 1 with SLI and 0 without, and 4 MB gives 3 with SLI and 1 without.
   if (board->sliDetected)
      gBoardFlags = board->frameBufferMB >= 4 ? Has800x600 | HasSLI : Has800x600;
   else if (board->frameBufferMB >= 4)
      gBoardFlags = Has800x600;
   if (!board->hardwareName || strCompare(board->hardwareName, "Voodoo2") != 0)
      return nullptr;
   return new Voodoo2Device;
}

Voodoo2Device::Voodoo2Device()
{
   initDevice();
}

void Voodoo2Device::initDevice()
{
   mDeviceName = "Voodoo2";
   mFullScreenOnly = true;
   // Emptied first, so that a repeated initDevice rebuilds the list instead of adding the modes
   // twice.
   mResolutionList.clear();
   mResolutionList.pushBack(Resolution(640, 480, 16));
   if (gBoardFlags & Has800x600)
      mResolutionList.pushBack(Resolution(800, 600, 16));
   if (gBoardFlags & HasSLI)
   {
      Con::printNormal("SLI detected.");
      mResolutionList.pushBack(Resolution(960, 720, 16));
      mResolutionList.pushBack(Resolution(1024, 768, 16));
   }
}

Resolution Voodoo2Device::chooseMode(U32 width, U32 height, U32 bpp) const
{
   S32 best = -1;
   U32 bestDistance = 0;
   for (U32 i = 0; i < mResolutionList.size(); i++)
   {
      const Resolution &mode = mResolutionList[i];
      if (mode == Resolution(width, height, bpp))
         return mode;
      // A request for 720 x 540 is 60 + 80 = 140 away from both 640 x 480 and 800 x 600; the
      // strict comparison below then keeps the earlier entry, 640 x 480.
      const U32 d = distance(height, mode.h) + distance(width, mode.w);
      if (best < 0 || d < bestDistance)
      {
         best = S32(i);
         bestDistance = d;
      }
   }
   return best < 0 ? Resolution(640, 480, 16) : mResolutionList[U32(best)];
}

bool Voodoo2Device::activate(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   (void)bpp;
   (void)fullScreen;
   // The board renders through 3dfx's driver alone.
   GLBinding::unload();
   if (!GLBinding::load(DriverLibrary, DriverGLULibrary))
   {
      Con::printError("Voodoo2Device::activate - the 3dfx driver is not installed.");
      return false;
   }
   Video::setFullScreenFlag(true);
   Con::setVariableString("$pref::Video::fullScreen", "true");
   // The depth is fixed at 16 whatever was asked for, and force is on so that the mode is set even
   // if the current resolution already equals it.
   if (!setScreenMode(width, height, 16, true, true, false))
      return false;
   static const char *const mipReductions[] = {"$pref::OpenGL::mipReduction", "$pref::OpenGL::interiorMipReduction",
                                               "$pref::OpenGL::skyMipReduction"};
   // Raises an unset or zero reduction to 1 and leaves higher settings as they are.
   for (const char *name : mipReductions)
      if (Con::getVariableInt(name, 0) < 1)
         Con::setVariableInt(name, 1);
   GLBinding::initExtensions();
   Con::setVariableBool("$SwapIntervalSupported", false);
   Con::setVariableString("$pref::Video::displayDevice", "Voodoo2");
   Con::setVariableBool("$pref::OpenGL::allowTexGen", true);
   return true;
}

bool Voodoo2Device::setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool force, bool repaint)
{
   if (!fullScreen)
      Con::printWarning("Sorry, the Voodoo 2 display device only supports full-screen!");
   const Resolution mode = chooseMode(width, height, bpp);
   width = mode.w;
   height = mode.h;
   const Resolution current = Video::getResolution();
   // By now width and height are those of the chosen mode, so a request that merely rounds to the
   // current mode also counts as no change.
   if (!force && current == Resolution(width, height, 16))
      return true;

   Con::printNormal("Setting screen mode to %dx%dx16 (fs)...", S32(width), S32(height));
   Con::printNormal("Changing the display settings to %dx%dx16...", S32(width), S32(height));
   if (!changeDisplay(width, height))
   {
      LinuxDisplayModes::restore();
      return false;
   }
   // Reached only after a successful change, so a refused one leaves the recorded resolution and
   // the preference as they were.
   Video::setCurrentResolution(Resolution(width, height, 16));
   char text[64];
   strFormat(text, sizeof(text), "%d %d %d", S32(width), S32(height), 16);
   Con::setVariableString("$pref::Video::resolution", text);
   if (repaint)
      Con::evaluateText("resetCanvas();", false, nullptr);
   return true;
}

bool Voodoo2Device::changeDisplay(U32, U32)
{
   return false;
}

void Voodoo2Device::shutdown()
{
   LinuxDisplayModes::restore();
}

void Voodoo2Device::swapBuffers()
{
}

bool Voodoo2Device::getGammaCorrection(F32 &gamma)
{
   gamma = 0.8f;
   return true;
}

bool Voodoo2Device::setGammaCorrection(F32)
{
   // The driver's gamma ramp entry exists only with the board.
   return false;
}

bool Voodoo2Device::setVerticalSync(bool)
{
   return false;
}
