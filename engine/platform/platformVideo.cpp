/*
 * Keeps the installed display devices, the one in use and its current mode, and passes script
 * requests for device, mode, gamma or sync changes down to that device. A console function calls
 * Video, which raises the change guard around mode changes and calls the device; the device's own
 * methods read the current mode back from Video and may call it again. The stored resolution and
 * full-screen flag change only through setCurrentResolution, setFullScreenFlag and
 * clearResolution. A device must be installed before setDevice can find it, and until setDevice
 * has selected one the mode calls return false.
 */
#include "platform/platformVideo.h"
#include "console/console.h"
#include "platform/gameInterface.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
   // Owned: destroy and removeDevice delete the devices taken in by installDevice.
   Vector<DisplayDevice *> devices;
   DisplayDevice *currentDevice = nullptr;
   Resolution currentResolution;
   bool fullScreenFlag = false;
   // True while a device call that may change the mode or window is running; deactivate and
   // reactivate return at once when they see it.
   bool changeGuard = false;
   // Set when setDevice leaves a device and cleared once another activation succeeds. The texture
   // kill in deactivate does not use it, because reactivate restores those textures directly.
   bool texturesKilled = false;
   // What the script asked for, as a distance from the middle setting 0.5; it is added to
   // savedGamma whenever gamma is applied.
   F32 gammaOffset = 0.0f;
   // The gamma first read from a device, before any offset; -1 means that none has been read yet.
   F32 savedGamma = -1.0f;

   /// Runs a device call under the change guard.
   struct ChangeGuard
   {
      ChangeGuard() { changeGuard = true; }
      ~ChangeGuard() { changeGuard = false; }
   };

   // Gives -1 when no device has the name. The comparison is case-sensitive, so "opengl" does not
   // match "OpenGL".
   S32 findIndex(const char *name)
   {
      S32 found = -1;
      for (U32 i = 0; i < devices.size(); i++)
         if (strcmp(devices[i]->getName(), name) == 0)
            found = S32(i);
      return found;
   }

   // Erasing moves the later devices down, so indexes found earlier no longer hold. setDevice
   // therefore removes at most one device per call and looks the requested one up again by name.
   // The device is not shut down here; setDevice has already done that if it was the current one.
   void removeDevice(S32 index)
   {
      DisplayDevice *device = devices[U32(index)];
      if (device == currentDevice)
         currentDevice = nullptr;
      devices.erase(U32(index));
      delete device;
   }

   // The base value is read only once and the offset is added to it each time, so repeated
   // activations do not pile offsets up. With a base of 1.0 and an offset of 0.25 every activation
   // sets 1.25.
   void applySavedGamma(DisplayDevice *device)
   {
      if (savedGamma == -1.0f)
      {
         F32 gamma;
         if (device->getGammaCorrection(gamma))
            savedGamma = gamma;
      }
      if (savedGamma != -1.0f)
         device->setGammaCorrection(savedGamma + gammaOffset);
   }

}

//------------------------------------------------------------------------------
// Display devices

DisplayDevice::DisplayDevice()
   : mDeviceName("Unknown"), mFullScreenOnly(false)
{
}

DisplayDevice::~DisplayDevice()
{
}

bool DisplayDevice::setResolution(U32 width, U32 height, U32 bpp)
{
   return setScreenMode(width, height, bpp, Video::isFullScreen(), false, true);
}

// Asks for the current size and depth with the opposite of the stored flag; the flag itself is not
// changed here.
bool DisplayDevice::toggleFullScreen()
{
   Resolution current = Video::getResolution();
   return setScreenMode(current.w, current.h, current.bpp, !Video::isFullScreen(), false, true);
}

const char *DisplayDevice::getDriverInfo()
{
   const GLenum names[4] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS};
   const char *parts[4];
   // Room for the three tabs between the parts and the terminator.
   U32 length = 4;
   for (U32 i = 0; i < 4; i++)
   {
      const char *text = reinterpret_cast<const char *>(glGetString(names[i]));
      // glGetString returns null when no context is current; an empty part keeps the four
      // tab-separated fields in their places.
      parts[i] = text ? text : "";
      length += strLength(parts[i]);
   }
   char *result = Con::allocReturnBuffer(length);
   strFormat(result, length, "%s\t%s\t%s\t%s", parts[0], parts[1], parts[2], parts[3]);
   return result;
}

// Walks down from the end of the list to the first mode of the current depth that is no wider and
// has another height. From 1024x768 in a list of 640x480, 800x600, 1024x768, it picks 800x600.
bool DisplayDevice::prevResolution()
{
   U32 count = mResolutionList.size();
   // Without this check count - 1 would wrap around to a huge unsigned index.
   if (count == 0)
      return false;
   Resolution current = Video::getResolution();
   U32 i = count - 1;
   while (i > 0)
   {
      const Resolution &mode = mResolutionList[i];
      if (mode.bpp == current.bpp && mode.w <= current.w && mode.h != current.h)
         break;
      i--;
   }
   // The loop can also end at entry 0 without having tested it, so the depth is checked here
   // before the mode is used.
   const Resolution &chosen = mResolutionList[i];
   if (chosen.bpp != current.bpp)
      return false;
   return Video::setResolution(chosen.w, chosen.h, chosen.bpp);
}

// The mirror of prevResolution: walks up from entry 0 to a mode at least as wide with another
// height, and falls back on the last entry if that has the current depth.
bool DisplayDevice::nextResolution()
{
   U32 count = mResolutionList.size();
   if (count == 0)
      return false;
   Resolution current = Video::getResolution();
   U32 i = 0;
   while (i < count - 1)
   {
      const Resolution &mode = mResolutionList[i];
      if (mode.bpp == current.bpp && mode.w >= current.w && mode.h != current.h)
         break;
      i++;
   }
   const Resolution &chosen = mResolutionList[i];
   if (chosen.bpp != current.bpp)
      return false;
   return Video::setResolution(chosen.w, chosen.h, chosen.bpp);
}

// Erases from the device's own list, so prevResolution and nextResolution lose these modes too,
// and clearing the preference does not bring them back. Either dimension is enough: 1152x864
// stays, while 1280x720 goes for its width.
void DisplayDevice::clipHighModes()
{
   // Going backwards means an erase only moves entries that have already been tested; the test
   // comes before the decrement, so the unsigned index ends cleanly at 0.
   for (U32 i = mResolutionList.size(); i-- > 0;)
      if (mResolutionList[i].w > 1152 || mResolutionList[i].h > 864)
         mResolutionList.erase(i);
}

void DisplayDevice::dropDeepModes()
{
   for (U32 i = mResolutionList.size(); i-- > 0;)
      if (mResolutionList[i].bpp == 32)
         mResolutionList.erase(i);
}

const char *DisplayDevice::getResolutionList()
{
   if (Con::getVariableBool("$pref::Video::clipHigh"))
      clipHighModes();
   if (Con::getVariableBool("$pref::Video::only16"))
      dropDeepModes();
   if (mResolutionList.empty())
      return nullptr;
   const U32 PieceBytes = 15;
   // Each piece holds at most 14 characters, since strFormat keeps one of the 15 bytes for the
   // null. "1920 1080 32" and its tab take 13.
   char *result = Con::allocReturnBuffer(mResolutionList.size() * PieceBytes + 1);
   char *end = result;
   *end = 0;
   for (const Resolution &mode : mResolutionList)
   {
      char piece[PieceBytes];
      strFormat(piece, sizeof(piece), "%d %d %d\t", S32(mode.w), S32(mode.h), S32(mode.bpp));
      U32 length = strLength(piece);
      // The terminator is copied as well and then overwritten by the next piece.
      memcpy(end, piece, length + 1);
      end += length;
   }
   end[-1] = 0;   // the last tab
   return result;
}

//------------------------------------------------------------------------------
// The manager

void Video::init()
{
   // Starting from destroy lets init run again: devices from an earlier round are shut down and
   // deleted first.
   destroy();
}

// Takes ownership of the device. Names are not checked for duplicates, and installing does not
// activate anything.
bool Video::installDevice(DisplayDevice *device)
{
   if (!device)
      return false;
   devices.pushBack(device);
   return true;
}

void Video::destroy()
{
   if (currentDevice)
   {
      // The guard covers only the shutdown, which has to come before the device is deleted below.
      ChangeGuard guard;
      currentDevice->shutdown();
   }
   currentDevice = nullptr;
   for (DisplayDevice *device : devices)
      delete device;
   devices.clear();
   devices.compact();
}

DisplayDevice *Video::findDevice(const char *name)
{
   for (DisplayDevice *device : devices)
      if (strcmp(device->getName(), name) == 0)
         return device;
   return nullptr;
}

DisplayDevice *Video::getCurrentDevice()
{
   return currentDevice;
}

// Leaves the old device, settles which device the preferences permit, then activates that one. A
// redirected request calls setDevice again with the preferred mode in place of the caller's, so
// the width, height, depth and full-screen arguments are dropped in that case.
bool Video::setDevice(const char *name, U32 width, U32 height, U32 bpp, bool fullScreen)
{
   S32 requested = findIndex(name);
   S32 openGL = findIndex("OpenGL");
   S32 d3d = findIndex("D3D");
   if (requested < 0)
   {
      Con::printWarning("\"%s\" display device not found!", name);
      return false;
   }

   // Asking again for the device already in use skips this step, so its textures are kept and it
   // is activated without a shutdown first.
   if (currentDevice && currentDevice != devices[U32(requested)])
   {
      Con::printNormal("Deactivating the previous display device...");
      if (Game)
         Game->textureKill();
      // Stays set if the activation below fails, so that the next successful one still restores
      // the textures.
      texturesKilled = true;
      currentDevice->shutdown();
   }

   U32 w, h, d;
   bool full;
   // A device that is not allowed gives way to the other one only where the
   // other one exists: the one device of a machine is used whatever the
   // preferences say.
   bool onlyOpenGL = strcmp(name, "OpenGL") == 0 && d3d < 0;
   bool onlyD3D = strcmp(name, "D3D") == 0 && openGL < 0;
   if (onlyOpenGL || onlyD3D)
      Con::setVariableBool("$pref::Video::appliedPref", true);
   else if (openGL >= 0 && !Con::getVariableBool("$pref::Video::allowOpenGL"))
   {
      // The inner call asks for "D3D", so it does not come back to this branch; it reaches the
      // removal below and deletes the OpenGL device there.
      if (strcmp(name, "OpenGL") == 0)
      {
         preferredMode(w, h, d, full);
         return setDevice("D3D", w, h, d, full);
      }
      removeDevice(openGL);
   }
   else if (d3d >= 0 && !Con::getVariableBool("$pref::Video::allowD3D"))
   {
      if (strcmp(name, "D3D") == 0)
      {
         preferredMode(w, h, d, full);
         return setDevice("OpenGL", w, h, d, full);
      }
      removeDevice(d3d);
   }
   else if (d3d >= 0 && strcmp(name, "OpenGL") == 0 && !Con::getVariableBool("$pref::Video::preferOpenGL") &&
            !Con::getVariableBool("$pref::Video::appliedPref"))
   {
      // Happens once: with both devices installed and OpenGL not preferred, the first request for
      // OpenGL goes to D3D. Setting appliedPref before the call means a later request for OpenGL
      // is honoured.
      preferredMode(w, h, d, full);
      Con::setVariableBool("$pref::Video::appliedPref", true);
      return setDevice("D3D", w, h, d, full);
   }
   else
      Con::setVariableBool("$pref::Video::appliedPref", true);

   Con::printNormal("Activating the %s display device...", name);
   // Looked up by name because a removal above may have shifted the indexes.
   currentDevice = findDevice(name);
   if (!currentDevice)
      return false;
   bool activated;
   {
      // The inner scope drops the guard as soon as activate returns, so it is not held while
      // textures are restored and the script below runs.
      ChangeGuard guard;
      activated = currentDevice->activate(width, height, bpp, fullScreen);
   }
   if (!activated)
      return false;

   if (texturesKilled)
   {
      if (Game)
         Game->textureResurrect();
      texturesKilled = false;
   }
   applySavedGamma(currentDevice);
   Con::evaluateText("resetCanvas();");
   return true;
}

bool Video::setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   if (!currentDevice)
      return false;
   ChangeGuard guard;
   return currentDevice->setScreenMode(width, height, bpp, fullScreen, false, true);
}

bool Video::setResolution(U32 width, U32 height, U32 bpp)
{
   if (!currentDevice)
      return false;
   // Depth 0 means "keep the current one"; setRes relies on this when no usable depth is given.
   if (bpp == 0)
      bpp = currentResolution.bpp;
   ChangeGuard guard;
   return currentDevice->setResolution(width, height, bpp);
}

bool Video::toggleFullScreen()
{
   if (!currentDevice)
      return false;
   ChangeGuard guard;
   return currentDevice->toggleFullScreen();
}

bool Video::prevResolution()
{
   if (!currentDevice)
      return false;
   ChangeGuard guard;
   return currentDevice->prevResolution();
}

bool Video::nextResolution()
{
   if (!currentDevice)
      return false;
   ChangeGuard guard;
   return currentDevice->nextResolution();
}

Resolution Video::getResolution()
{
   return currentResolution;
}

bool Video::isFullScreen()
{
   return fullScreenFlag;
}

const char *Video::getDriverInfo()
{
   return currentDevice ? currentDevice->getDriverInfo() : nullptr;
}

bool Video::getGammaCorrection(F32 &gamma)
{
   // Without a device the result is false and gamma is left unwritten, so callers must test the
   // result before using it.
   return currentDevice && currentDevice->getGammaCorrection(gamma);
}

bool Video::setGammaCorrection(F32 gamma)
{
   return currentDevice && currentDevice->setGammaCorrection(gamma);
}

bool Video::setVerticalSync(bool on)
{
   return currentDevice && currentDevice->setVerticalSync(on);
}

void Video::swapBuffers()
{
   if (currentDevice)
      currentDevice->swapBuffers();
}

const char *Video::getResolutionList()
{
   return currentDevice ? currentDevice->getResolutionList() : nullptr;
}

const char *Video::getDeviceList()
{
   if (devices.empty())
      return nullptr;
   U32 length = 0;
   // Each name needs one extra byte, for the tab after it or, on the last, the terminator:
   // "OpenGL" and "D3D" take 7 + 4 = 11 bytes.
   for (DisplayDevice *device : devices)
      length += strLength(device->getName()) + 1;
   char *result = Con::allocReturnBuffer(length);
   char *end = result;
   for (U32 i = 0; i < devices.size(); i++)
   {
      U32 nameLength = strLength(devices[i]->getName());
      memcpy(end, devices[i]->getName(), nameLength);
      end += nameLength;
      *end++ = i + 1 < devices.size() ? '\t' : 0;
   }
   return result;
}

void Video::clearResolution()
{
   currentResolution = Resolution();
   fullScreenFlag = false;
}

// The game is told in either mode, but only a full-screen device is given up: textures are dropped
// while the device still runs, then it is shut down and the window minimized. A windowed device
// keeps running.
void Video::deactivate()
{
   // Changing the mode may itself make the window lose focus; acting on that would shut the device
   // down in the middle of its own change.
   if (changeGuard)
      return;
   if (Game)
      Game->onWindowDeactivate(fullScreenFlag);
   if (currentDevice && fullScreenFlag)
   {
      ChangeGuard guard;
      if (Game)
         Game->textureKill();
      currentDevice->shutdown();
      Platform::minimizeWindow();
   }
}

// Undoes deactivate in reverse: the device comes back in the stored mode, then the textures, then
// gamma, and the game is told last. It relies on the resolution and full-screen flag still holding
// the values from before the window lost focus.
void Video::reactivate()
{
   if (changeGuard)
      return;
   if (currentDevice && fullScreenFlag)
   {
      {
         ChangeGuard guard;
         currentDevice->activate(currentResolution.w, currentResolution.h, currentResolution.bpp, true);
         if (Game)
            Game->textureResurrect();
      }
      if (savedGamma != -1.0f)
         Video::setGammaCorrection(savedGamma + gammaOffset);
   }
   if (Game)
      Game->onWindowActivate();
}

void Video::setCurrentResolution(const Resolution &resolution)
{
   currentResolution = resolution;
}

void Video::setFullScreenFlag(bool fullScreen)
{
   fullScreenFlag = fullScreen;
}

bool Video::areTexturesKilled()
{
   return texturesKilled;
}

bool Video::isChangeGuardSet()
{
   return changeGuard;
}

//------------------------------------------------------------------------------
// Script functions

ConsoleFunctionGroupBegin(Video, "Video control functions.");

ConsoleFunction(setDisplayDevice, bool, 2, 6,
                "( string deviceName, int width, int height=NULL, int bpp=NULL, bool fullScreen=NULL )Attempt to "
                "set the screen mode using as much information as is provided.")
{
   // Arguments left out take the value of the current mode, so naming only a device switches to it
   // at the present size.
   Resolution current = Video::getResolution();
   U32 width = argc > 2 ? U32(atoi(argv[2])) : current.w;
   U32 height = argc > 3 ? U32(atoi(argv[3])) : current.h;
   U32 bpp = argc > 4 ? U32(atoi(argv[4])) : current.bpp;
   bool fullScreen = argc > 5 ? strToBool(argv[5]) : Video::isFullScreen();
   return Video::setDevice(argv[1], width, height, bpp, fullScreen);
}

ConsoleFunction(setScreenMode, bool, 5, 5, "( int width, int height, int bpp, bool fullScreen )")
{
   return Video::setScreenMode(U32(atoi(argv[1])), U32(atoi(argv[2])), U32(atoi(argv[3])), strToBool(argv[4]));
}

ConsoleFunction(toggleFullScreen, bool, 1, 1, "")
{
   return Video::toggleFullScreen();
}

ConsoleFunction(isFullScreen, bool, 1, 1, "Is the game running full-screen?")
{
   return Video::isFullScreen();
}

ConsoleFunction(switchBitDepth, bool, 1, 1, "Switch between 16 or 32 bits. Only works in full screen.")
{
   if (!Video::isFullScreen())
   {
      Con::printWarning("Can only switch bit depth in full-screen mode!");
      return false;
   }
   Resolution current = Video::getResolution();
   // Any depth other than 16 switches to 16.
   return Video::setResolution(current.w, current.h, current.bpp == 16 ? 32 : 16);
}

ConsoleFunction(prevResolution, bool, 1, 1, "Switch to previous resolution.")
{
   return Video::prevResolution();
}

ConsoleFunction(nextResolution, bool, 1, 1, "Switch to next resolution.")
{
   return Video::nextResolution();
}

ConsoleFunction(getRes, const char *, 1, 1, "Get the width, height, and bitdepth of the screen.")
{
   Resolution current = Video::getResolution();
   // Three numbers of up to 11 characters, two spaces and the null need 36 bytes at most.
   char *result = Con::allocReturnBuffer(40);
   strFormat(result, 40, "%d %d %d", S32(current.w), S32(current.h), S32(current.bpp));
   return result;
}

ConsoleFunction(setRes, bool, 3, 4, "( int width, int height, int bpp=NULL )")
{
   U32 bpp = 0;
   if (argc > 3)
   {
      S32 asked = atoi(argv[3]);
      // Any other depth is ignored and leaves bpp at 0, which keeps the current depth.
      if (asked == 16 || asked == 32)
         bpp = U32(asked);
   }
   return Video::setResolution(U32(atoi(argv[1])), U32(atoi(argv[2])), bpp);
}

ConsoleFunction(getDesktopResolution, const char *, 1, 1, "Get the width, height, and bitdepth of the screen.")
{
   S32 width, height, depth;
   Platform::getDesktopResolution(width, height, depth);
   char *result = Con::allocReturnBuffer(40);
   strFormat(result, 40, "%d %d %d", width, height, depth);
   return result;
}

ConsoleFunction(getDisplayDeviceList, const char *, 1, 1, "")
{
   const char *list = Video::getDeviceList();
   return list ? list : "";
}

ConsoleFunction(getResolutionList, const char *, 2, 2, "")
{
   // The device need not be the current one. Asking for its list also applies the clipHigh and
   // only16 preferences to it for good.
   DisplayDevice *device = Video::findDevice(argv[1]);
   if (!device)
   {
      Con::printWarning("\"%s\" display device not found!", argv[1]);
      return "";
   }
   const char *list = device->getResolutionList();
   return list ? list : "";
}

ConsoleFunction(getVideoDriverInfo, const char *, 1, 1, "")
{
   const char *info = Video::getDriverInfo();
   return info ? info : "";
}

ConsoleFunction(isDeviceFullScreenOnly, bool, 2, 2, "( string deviceName )")
{
   DisplayDevice *device = Video::findDevice(argv[1]);
   if (!device)
   {
      Con::printWarning("\"%s\" display device not found!", argv[1]);
      return false;
   }
   return device->isFullScreenOnly();
}

ConsoleFunction(videoSetGammaCorrection, void, 2, 2, "setGammaCorrection(gamma);")
{
   F32 gamma = F32(atof(argv[1]));
   if (gamma > 1.0f)
      gamma = 1.0f;
   // Written as a negated comparison so that a NaN, which fails every comparison, also ends up as
   // 0.
   if (!(gamma > 0.0f))
      gamma = 0.0f;
   // The script's 0 to 1 becomes an offset from 0.5 down to -0.5, so a higher setting lowers the
   // value given to the device: 0.75 gives -0.25, and a base of 1.0 is set to 0.75.
   F32 offset = 0.5f - gamma;
   if (offset != gammaOffset)
   {
      // The device's own value has to be read before the first change, or an already shifted gamma
      // would become the base.
      if (savedGamma == -1.0f)
      {
         F32 read;
         if (Video::getGammaCorrection(read))
            savedGamma = read;
      }
      if (savedGamma != -1.0f)
         Video::setGammaCorrection(savedGamma + offset);
   }
   // Stored even when no device took it; the next setDevice that succeeds applies it through
   // applySavedGamma.
   gammaOffset = offset;
}

ConsoleFunction(setVerticalSync, bool, 2, 2, "setVerticalSync( bool f )")
{
   return Video::setVerticalSync(strToBool(argv[1]));
}

ConsoleFunction(minimizeWindow, void, 1, 1, "minimizeWindow() - Minimize the game window")
{
   Platform::minimizeWindow();
}

ConsoleFunctionGroupEnd(Video);

void Video::preferredMode(U32 &width, U32 &height, U32 &bpp, bool &fullScreen)
{
   // Numbers that sscanf cannot read keep these zeros: "1024 768" gives a depth of 0.
   int w = 0, h = 0, d = 0;
   sscanf(Con::getVariableString("$pref::Video::resolution"), "%d %d %d", &w, &h, &d);
   width = U32(w);
   height = U32(h);
   bpp = U32(d);
   fullScreen = Con::getVariableBool("$pref::Video::fullScreen", true);
}
