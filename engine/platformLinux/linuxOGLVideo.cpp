/*
 * Sets up OpenGL rendering through GLX and carries it through mode changes, gamma, buffer swaps
 * and shutdown. The create function loads the GL libraries only to probe for an accelerated
 * configuration; activate loads them again and leaves the window and context to setScreenMode,
 * which has chooseMode settle size and depth first. GLXPixelFormats presents the framebuffer
 * configurations as numbered pixel formats, and the one chosen fixes both the window's visual and
 * the context. A window must exist before its context can be made current, and teardown runs the
 * other way round: textures, context, window, libraries.
 */
#include "platformLinux/linuxOGLVideo.h"
#include "console/console.h"
#include "platform/cardProfile.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"
#include "platformLinux/linuxDisplayModes.h"
#include "platformLinux/linuxWindow.h"

#include "platformLinux/x11.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// The versioned names are the ones present on systems without the development packages.
const char *const OpenGLDevice::GLLibrary = "libGL.so.1";
const char *const OpenGLDevice::GLULibrary = "libGLU.so.1";

namespace
{
   // GLX attribute names and values.
   const int GLX_BUFFER_SIZE = 2;
   const int GLX_DOUBLEBUFFER = 5;
   const int GLX_STEREO = 6;
   const int GLX_RED_SIZE = 8;
   const int GLX_GREEN_SIZE = 9;
   const int GLX_BLUE_SIZE = 10;
   const int GLX_ALPHA_SIZE = 11;
   const int GLX_DEPTH_SIZE = 12;
   const int GLX_STENCIL_SIZE = 13;
   const int GLX_CONFIG_CAVEAT = 0x20;
   const int GLX_SLOW_CONFIG = 0x8001;
   const int GLX_DRAWABLE_TYPE = 0x8010;
   const int GLX_RENDER_TYPE = 0x8011;
   const int GLX_WINDOW_BIT = 0x1;
   const int GLX_RGBA_BIT = 0x1;
   const int GLX_RGBA_TYPE = 0x8014;

   const U32 MinimumWidth = 480;
   const U32 MinimumHeight = 360;

   // Made just before a full-screen mode change and 0 at other times. After that point,
   // setScreenMode must call destroyCurtain on every way out.
   WindowHandle curtain = 0;

   Display *display()
   {
      return LinuxWindow::getDisplay();
   }

   void desktop(S32 &width, S32 &height, S32 &depth)
   {
      Platform::getDesktopResolution(width, height, depth);
   }

   // A failed query leaves 0, which describe reads as a missing feature or a size of no bits.
   int attribute(GLXFBConfig config, int name)
   {
      int value = 0;
      glXGetFBConfigAttrib(display(), config, name, &value);
      return value;
   }

   void destroyCurtain()
   {
      if (curtain)
         Platform::destroyWindow(curtain);
      curtain = 0;
   }

   // Returns null when no context is current, so the callers test the result before they use it.
   const char *glText(GLenum name)
   {
      return reinterpret_cast<const char *>(glGetString(name));
   }
}

//------------------------------------------------------------------------------
// Framebuffer configurations as pixel formats

LinuxPlatform::GLXPixelFormats::GLXPixelFormats()
   : mConfigs(nullptr)
{
   // Without a display the list stays empty, and count answers 0.
   Display *d = display();
   if (!d)
      return;
   // The GL driver loads for this display and must find it open until the end.
   LinuxWindow::keepDisplayOpen();
   int count = 0;
   mConfigs = glXGetFBConfigs(d, DefaultScreen(d), &count);
   int depth = DefaultDepth(d, DefaultScreen(d));
   for (int i = 0; mConfigs && i < count; i++)
   {
      XVisualInfo *visual = static_cast<XVisualInfo *>(glXGetVisualFromFBConfig(d, mConfigs[i]));
      // A configuration without an X visual cannot be used for a window.
      if (!visual)
         continue;
      // Only visuals of the desktop's own depth are kept. On a 24-bit desktop this leaves out the
      // 32-bit ones, which a compositing manager may show as see-through.
      if (visual->depth == depth)
         mUsable.pushBack(mConfigs[i]);
      XFree(visual);
   }
}

// Frees only the array. The configuration handles in it stay valid, which is why setScreenMode can
// keep one in mConfig after its list is gone.
LinuxPlatform::GLXPixelFormats::~GLXPixelFormats()
{
   if (mConfigs)
      XFree(mConfigs);
}

S32 LinuxPlatform::GLXPixelFormats::count()
{
   return S32(mUsable.size());
}

// Indices start at 1, because 0 is the chooser's answer for no match: index 1 is mUsable[0], and
// an index outside the list gives null.
GLXFBConfig LinuxPlatform::GLXPixelFormats::config(S32 index)
{
   return index >= 1 && index <= count() ? mUsable[U32(index - 1)] : nullptr;
}

bool LinuxPlatform::GLXPixelFormats::describe(S32 index, PixelFormatDescriptor &descriptor)
{
   GLXFBConfig c = config(index);
   if (!c)
      return false;
   descriptor = PixelFormatDescriptor();
   descriptor.flags = PixelFormatDescriptor::SupportOpenGL;
   if (attribute(c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)
      descriptor.flags |= PixelFormatDescriptor::DrawToWindow;
   if (attribute(c, GLX_DOUBLEBUFFER))
      descriptor.flags |= PixelFormatDescriptor::DoubleBuffer;
   if (attribute(c, GLX_STEREO))
      descriptor.flags |= PixelFormatDescriptor::Stereo;
   // A slow configuration counts as generic, which create then reads as not accelerated.
   if (attribute(c, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG)
      descriptor.flags |= PixelFormatDescriptor::GenericFormat;
   descriptor.pixelType = (attribute(c, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ? PixelFormatDescriptor::TypeRGBA
                                                                         : PixelFormatDescriptor::TypeColorIndex;
   // A pixel of 8-bit red, green and blue takes 32 bits, as the modes count.
   int bits = attribute(c, GLX_RED_SIZE) + attribute(c, GLX_GREEN_SIZE) + attribute(c, GLX_BLUE_SIZE) +
              attribute(c, GLX_ALPHA_SIZE);
   // Sizes of 8, 8, 8 and no alpha add up to 24 and become 32; 5, 6 and 5 stay at 16.
   if (bits == 24)
      bits = 32;
   // Colour-index configurations have no red, green or blue sizes, so the whole buffer size is
   // used.
   if (bits == 0)
      bits = attribute(c, GLX_BUFFER_SIZE);
   descriptor.colorBits = U8(bits);
   descriptor.depthBits = U8(attribute(c, GLX_DEPTH_SIZE));
   descriptor.stencilBits = U8(attribute(c, GLX_STENCIL_SIZE));
   return true;
}

//------------------------------------------------------------------------------
// The probe

OpenGLDevice *OpenGLDevice::create()
{
   Display *d = display();
   if (!d)
      return nullptr;
   // Drops an earlier binding, so the probe tests what loads now.
   GLBinding::unload();
   if (!GLBinding::load(GLLibrary, GLULibrary))
      return nullptr;

   bool accelerated = false;
   LinuxWindow::keepDisplayOpen();
   int errorBase, eventBase;
   if (glXQueryExtension(d, &errorBase, &eventBase))
   {
      LinuxPlatform::GLXPixelFormats formats;
      PixelFormatDescriptor request;
      Platform::initPixelFormatDescriptor(request, 16, 16, 8, false);
      S32 index = Platform::chooseBestPixelFormat(formats, request);
      // An index of 0 means that nothing matched. After the choice, request describes the chosen
      // format, so its flags tell whether that one is generic.
      accelerated = index != 0 && !(request.flags & PixelFormatDescriptor::GenericFormat);
   }
   // The probe leaves nothing loaded, whatever it found; activate loads the libraries for use.
   GLBinding::unload();
   return accelerated ? new OpenGLDevice : nullptr;
}

OpenGLDevice::OpenGLDevice()
   : mContext(nullptr), mConfig(nullptr), mGammaSaved(false), mSavedRamp{}, mProfiledAtFirstFullScreen(false),
     mFirstFullScreenConsidered(false)
{
   initDevice();
}

OpenGLDevice::~OpenGLDevice()
{
   destroyContext(true);
}

// Rebuilds the list from the display's modes in the order they come, keeping each combination of
// size and depth once.
void OpenGLDevice::initDevice()
{
   mDeviceName = "OpenGL";
   // The colour depth of an X screen is fixed: every mode has the desktop's.
   S32 width, height, depth;
   desktop(width, height, depth);
   Vector<Resolution> modes;
   LinuxDisplayModes::list(U32(depth), modes);
   mResolutionList.clear();
   for (const Resolution &mode : modes)
   {
      // For example, 640x480 at 32 bits is kept, while 320x240 is too small and a mode of 8 bits
      // is left out.
      if (mode.w < MinimumWidth || mode.h < MinimumHeight || (mode.bpp != 16 && mode.bpp != 32))
         continue;
      bool listed = false;
      for (const Resolution &existing : mResolutionList)
         listed = listed || existing == mode;
      if (!listed)
         mResolutionList.pushBack(mode);
   }
}

// mContext becomes null even if the context was only released or the display is already closed, so
// the next setScreenMode makes a new one.
void OpenGLDevice::destroyContext(bool deleteIt)
{
   if (!mContext)
      return;
   Display *d = LinuxWindow::openedDisplay();
   if (d)
   {
      // Released first, because GLX puts off destroying a context for as long as it is current.
      glXMakeCurrent(d, 0, nullptr);
      if (deleteIt)
         glXDestroyContext(d, mContext);
   }
   mContext = nullptr;
}

//------------------------------------------------------------------------------
// Activation

bool OpenGLDevice::activate(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   Con::printNormal("Activating the OpenGL display device...");
   bool texturesKilled = false;
   if (mContext)
   {
      Con::printNormal("Killing the texture manager...");
      // The textures have to go while their context is still current.
      if (Game)
         Game->textureKill();
      texturesKilled = true;
      Con::printNormal("Making the rendering context not current...");
      Con::printNormal("Deleting the rendering context ...");
      destroyContext(true);
   }
   // Without a main window, setScreenMode has to create one, with a configuration chosen afresh.
   if (Platform::getMainWindow())
   {
      Con::printNormal("Destroying the window...");
      Platform::destroyWindow(Platform::getMainWindow());
   }

   // Unloaded only after the context is gone, since destroying it still needs the library's
   // functions.
   if (GLBinding::isLoaded())
      GLBinding::unload();
   GLBinding::load(GLLibrary, GLULibrary);

   // The first full-screen request is where a desktop system profiles the
   // card before the switch; here the card is profiled after activation.
   if (fullScreen && !mFullScreenOnly)
      mFirstFullScreenConsidered = true;

   // Forced, so that the switch is carried out even if the requested mode equals the recorded one.
   // No repaint is asked for, as the textures may not be back yet.
   if (!setScreenMode(width, height, bpp, fullScreen || mFullScreenOnly, true, false))
      return false;

   // Kept so that shutdown can put the desktop's gamma back; mGammaSaved stays false if the ramp
   // could not be read.
   mGammaSaved = LinuxDisplayModes::getGammaRamp(mSavedRamp[0], mSavedRamp[1], mSavedRamp[2]);

   const char *vendor = glText(GL_VENDOR);
   const char *renderer = glText(GL_RENDERER);
   const char *version = glText(GL_VERSION);
   Con::printNormal("OpenGL driver information:");
   if (vendor)
      Con::printNormal("  Vendor: %s", vendor);
   if (renderer)
      Con::printNormal("  Renderer: %s", renderer);
   if (version)
      Con::printNormal("  Version: %s", version);

   // The context was already gone when setScreenMode ran, so it killed no textures itself and
   // restored none. That is done here, now that a new context is current.
   if (texturesKilled)
   {
      Con::printNormal("Resurrecting the texture manager...");
      if (Game)
         Game->textureResurrect();
   }

   GLBinding::initExtensions();
   Con::setVariableString("$pref::Video::displayDevice", "OpenGL");

   if (!mProfiledAtFirstFullScreen)
   {
      // Both vendor and renderer must equal the stored ones for the card to count as known; a
      // missing driver text compares as empty.
      bool known = strcmp(vendor ? vendor : "", Con::getVariableString("$pref::Video::profiledVendor")) == 0 &&
                   strcmp(renderer ? renderer : "", Con::getVariableString("$pref::Video::profiledRenderer")) == 0;
      // A known card, or profiling switched off, keeps the mode just set and skips both the
      // trimming of the mode list and the change to the preferred mode.
      if (Con::getVariableBool("$DisableSystemProfiling") || known)
      {
         if (gGLState.swapInterval)
            setVerticalSync(!Con::getVariableBool("$pref::Video::disableVerticalSync"));
         Con::setVariableBool("$pref::OpenGL::allowTexGen", true);
         return true;
      }
      CardProfileManager::processCard(vendor ? vendor : "", renderer ? renderer : "");
   }

   // Read after processCard, so that values set during profiling take effect.
   if (Con::getVariableBool("$pref::Video::clipHigh"))
      clipHighModes();
   if (Con::getVariableBool("$pref::Video::only16"))
      dropDeepModes();

   U32 preferredWidth, preferredHeight, preferredBpp;
   bool preferredFullScreen;
   Video::preferredMode(preferredWidth, preferredHeight, preferredBpp, preferredFullScreen);
   // Not forced, so it returns early if the preferred mode is already set. Its result is not used:
   // activation has succeeded by then.
   setScreenMode(preferredWidth, preferredHeight, preferredBpp, preferredFullScreen, false, false);

   if (gGLState.swapInterval)
      setVerticalSync(!Con::getVariableBool("$pref::Video::disableVerticalSync"));
   Con::setVariableBool("$pref::OpenGL::allowTexGen", true);
   return true;
}

//------------------------------------------------------------------------------
// Mode changes

bool OpenGLDevice::chooseMode(U32 &width, U32 &height, U32 &bpp, bool &fullScreen)
{
   // The arguments are changed in place. Windowed requests are first fitted to the desktop, then
   // the minimum size is checked, and full-screen requests are finally matched to a listed mode.
   S32 desktopWidth, desktopHeight, desktopDepth;
   desktop(desktopWidth, desktopHeight, desktopDepth);

   if (!fullScreen)
   {
      if (mFullScreenOnly)
      {
         Con::printWarning("OpenGLDevice::setScreenMode - device or desktop color depth does not allow windowed mode!");
         fullScreen = true;
      }
      else if (S32(width) >= desktopWidth || S32(height) >= desktopHeight)
      {
         Con::printWarning("OpenGLDevice::setScreenMode -- can't switch to resolution larger than desktop in windowed "
                           "mode!");
         if (mResolutionList.empty())
            return false;
         // Searches from the end for a mode smaller than the desktop in both directions. On a
         // 1920x1080 desktop, a list ending in 1280x720 and 1920x1080 gives 1280x720. If none is
         // smaller, the search stops at the first entry, and that one is used.
         U32 i = mResolutionList.size() - 1;
         while (i > 0 && !(S32(mResolutionList[i].w) < desktopWidth && S32(mResolutionList[i].h) < desktopHeight))
            i--;
         width = mResolutionList[i].w;
         height = mResolutionList[i].h;
         bpp = mResolutionList[i].bpp;
      }
   }

   if (width < MinimumWidth || height < MinimumHeight)
   {
      Con::printWarning("OpenGLDevice::setScreenMode -- can't go smaller than 480x360!");
      return false;
   }

   if (fullScreen)
   {
      // Such a device knows only two depths, so a request for 24 becomes 32.
      if (mFullScreenOnly && bpp != 16)
         bpp = 32;
      if (mResolutionList.empty())
         return false;
      S32 best = -1;
      U32 bestDistance = U32_MAX;
      for (U32 i = 0; i < mResolutionList.size(); i++)
      {
         const Resolution &mode = mResolutionList[i];
         if (mode == Resolution(width, height, bpp))
         {
            best = S32(i);
            break;
         }
         // Adds the differences in height and width, plus 1 for another depth, so depth decides
         // only between equal distances. For a request of 1000x700x32, 1024x768x32 scores 68 + 24
         // = 92, the same size at 16 bits 93, and 800x600x32 scores 300.
         U32 distance = U32(std::abs(S32(mode.h) - S32(height)) + std::abs(S32(mode.w) - S32(width))) +
                        (mode.bpp != bpp ? 1 : 0);
         // The strict comparison lets the earlier mode win a tie.
         if (distance < bestDistance)
         {
            bestDistance = distance;
            best = S32(i);
         }
      }
      // The list is not empty here, so best always names an entry.
      width = mResolutionList[U32(best)].w;
      height = mResolutionList[U32(best)].h;
      bpp = mResolutionList[U32(best)].bpp;
   }
   else
      bpp = U32(desktopDepth);
   return true;
}

// Settles the mode, tears down what cannot be kept, switches the display, then creates whatever
// window and context are missing. With force set it goes on even if nothing changes; with repaint
// set the canvas is reset at the end.
bool OpenGLDevice::setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool force, bool repaint)
{
   Display *d = display();
   if (!d)
      return false;
   bool safeMode = Con::getVariableBool("$pref::Video::safeModeOn");
   if (!chooseMode(width, height, bpp, fullScreen))
      return false;

   Resolution current = Video::getResolution();
   bool wasFullScreen = Video::isFullScreen();
   // Compared after chooseMode, so a request that ends up at the present mode counts as no change.
   if (!force && Resolution(width, height, bpp) == current && fullScreen == wasFullScreen)
      return true;

   Con::printNormal("Setting screen mode to %dx%dx%d (%s)...", S32(width), S32(height), S32(bpp),
                    fullScreen ? "fs" : "w");

   bool texturesKilled = false;
   // A window's visual is fixed when it is made, so a new depth needs a new window and context. In
   // safe mode every change into, out of or within full screen rebuilds them too; otherwise both
   // are kept.
   bool rebuild = bpp != current.bpp || (safeMode && (fullScreen != wasFullScreen || fullScreen));
   if (rebuild)
   {
      if (mContext)
      {
         // Textures that someone else has already killed are left to them; texturesKilled records
         // only what was done here and must be undone below.
         if (!Video::areTexturesKilled())
         {
            Con::printNormal("Killing the texture manager...");
            if (Game)
               Game->textureKill();
            texturesKilled = true;
         }
         Con::printNormal("Making the rendering context not current...");
         Con::printNormal("Deleting the rendering context...");
         destroyContext(Con::getVariableBool("$pref::Video::deleteContext", true));
      }
      if (Platform::getMainWindow())
      {
         Con::printNormal("Destroying the window...");
         Platform::destroyWindow(Platform::getMainWindow());
      }
   }
   else if (fullScreen != wasFullScreen && Platform::getMainWindow())
   {
      Con::printNormal("Changing the window style...");
      // The window and its context survive the switch, so the textures can stay loaded.
      LinuxWindow::setFullScreenStyle(Platform::getMainWindow(), fullScreen);
   }

   if (fullScreen)
   {
      Con::printNormal("Changing the display settings to %dx%dx%d...", S32(width), S32(height), S32(bpp));
      curtain = Platform::createCurtain(S32(width), S32(height));
      // On failure the flag, the preference and the desktop's mode are put back before the alert,
      // so the message appears on a usable screen.
      if (!LinuxDisplayModes::change(width, height))
      {
         Video::setFullScreenFlag(false);
         Con::setVariableBool("$pref::Video::fullScreen", false);
         LinuxDisplayModes::restore();
         Con::printError("OpenGLDevice::setScreenMode - ChangeDisplaySettings failed.");
         Platform::alertOK("Display Change Failed", "The specified mode is not supported by this device.");
         destroyCurtain();
         return false;
      }
      Video::setFullScreenFlag(true);
   }
   else if (wasFullScreen)
   {
      S32 dw, dh, dd;
      desktop(dw, dh, dd);
      Con::printNormal("Changing to the desktop display settings (%dx%dx%d)...", dw, dh, dd);
      LinuxDisplayModes::restore();
      Video::setFullScreenFlag(false);
   }
   // Stores the state that was reached, which may differ from the one asked for if chooseMode
   // forced full screen.
   Con::setVariableBool("$pref::Video::fullScreen", Video::isFullScreen());

   bool newWindow = false;
   if (!Platform::getMainWindow())
   {
      // A GLX window takes its configuration's visual when it is made.
      LinuxPlatform::GLXPixelFormats formats;
      PixelFormatDescriptor request;
      Platform::initPixelFormatDescriptor(request, U8(bpp), 24, 8, false);
      S32 index = Platform::chooseBestPixelFormat(formats, request);
      if (!index)
      {
         destroyCurtain();
         return false;
      }
      // The new context below must use this same configuration to match the window's visual.
      mConfig = formats.config(index);
      XVisualInfo *visual = static_cast<XVisualInfo *>(glXGetVisualFromFBConfig(d, mConfig));
      if (!visual)
      {
         destroyCurtain();
         return false;
      }
      // Applies to the next window created. It is reset right after, so later windows do not take
      // over a visual that is about to be freed.
      LinuxWindow::setWindowVisual(visual->visual, visual->depth);
      Con::printNormal("Creating a new %swindow...", fullScreen ? "full-screen " : "");
      WindowHandle window = Platform::createWindow(S32(width), S32(height), fullScreen);
      LinuxWindow::setWindowVisual(nullptr, 0);
      XFree(visual);
      if (!window)
      {
         destroyCurtain();
         return false;
      }
      newWindow = true;
      Con::printNormal("Pixel format set:");
      // request now holds the chosen format, so these numbers can differ from the ones asked for.
      Con::printNormal("  %d color bits, %d depth bits, %d stencil bits", request.colorBits, request.depthBits,
                       request.stencilBits);
   }

   WindowHandle window = Platform::getMainWindow();
   S32 desktopWidth, desktopHeight, desktopDepth;
   desktop(desktopWidth, desktopHeight, desktopDepth);
   if (fullScreen)
      LinuxWindow::placeWindow(window, 0, 0, S32(width), S32(height));
   else
   {
      // Centres the window: a width of 800 on a desktop of 1920 gives (1920 - 800) / 2 = 560. A
      // window as large as the desktop or larger starts at 0.
      S32 x = S32(width) < desktopWidth ? (desktopWidth - S32(width)) / 2 : 0;
      S32 y = S32(height) < desktopHeight ? (desktopHeight - S32(height)) / 2 : 0;
      LinuxWindow::placeWindow(window, x, y, S32(width), S32(height));
   }

   // Skipped when the old context was kept, that is, when neither the depth nor safe mode called
   // for a rebuild.
   if (!mContext)
   {
      Con::printNormal("Creating a new rendering context...");
      LinuxWindow::keepDisplayOpen();
      mContext = glXCreateNewContext(d, mConfig, GLX_RGBA_TYPE, nullptr, True);
      if (!mContext)
      {
         destroyCurtain();
         return false;
      }
      Con::printNormal("Making the new rendering context current...");
      if (!glXMakeCurrent(d, GLXDrawable(window), mContext))
      {
         destroyCurtain();
         return false;
      }
      // Rows of pixels are taken as packed without padding. This has to be set before the textures
      // are uploaded again, as a new context starts with an alignment of 4.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (texturesKilled)
      {
         Con::printNormal("Resurrecting the texture manager...");
         if (Game)
            Game->textureResurrect();
      }
   }
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

   // The swap interval can belong to the window, so a new window needs it set again.
   if (newWindow && gGLState.swapInterval)
      setVerticalSync(!Con::getVariableBool("$pref::Video::disableVerticalSync"));

   // Recorded only now that the window and context are ready; the next call compares its request
   // with this value.
   Video::setCurrentResolution(Resolution(width, height, bpp));
   Platform::setWindowSize(S32(width), S32(height));
   char text[48];
   // Three signed 32-bit numbers with two spaces take at most 35 characters, so the text fits.
   strFormat(text, sizeof(text), "%d %d %d", S32(width), S32(height), S32(bpp));
   Con::setVariableString("$pref::Video::resolution", text);

   destroyCurtain();
   LinuxWindow::showWindow(window, true);
   // Placed a second time because a window manager may move a window when it is first shown.
   if (fullScreen)
      LinuxWindow::placeWindow(window, 0, 0, S32(width), S32(height));
   // A kept context still has the viewport of the old size.
   glViewport(0, 0, GLsizei(width), GLsizei(height));

   if (repaint)
      Con::evaluateText("resetCanvas();");
   return true;
}

void OpenGLDevice::shutdown()
{
   Con::printNormal("Shutting down the OpenGL display device...");
   if (mContext)
   {
      // The ramp goes back only if activate managed to save one.
      if (mGammaSaved)
         LinuxDisplayModes::setGammaRamp(mSavedRamp[0], mSavedRamp[1], mSavedRamp[2]);
      Con::printNormal("Making the GL rendering context not current...");
      bool deleteIt = Con::getVariableBool("$pref::Video::deleteContext", true);
      if (deleteIt)
         Con::printNormal("Deleting the GL rendering context...");
      destroyContext(deleteIt);
   }
   if (Video::isFullScreen())
   {
      S32 w, h, d;
      desktop(w, h, d);
      Con::printNormal("Restoring the desktop display settings (%dx%dx%d)...", w, h, d);
      LinuxDisplayModes::restore();
   }
}

// Does nothing without an open display or a main window, so it may be called between modes.
void OpenGLDevice::swapBuffers()
{
   Display *d = LinuxWindow::openedDisplay();
   if (d && Platform::getMainWindow())
      glXSwapBuffers(d, GLXDrawable(Platform::getMainWindow()));
}

// Works back from the curve setGammaCorrection writes, using the red channel alone, and averages
// the exponents found. An entry of 16384 at index 128 is about a quarter at one half, which gives
// a gamma of about 2.
bool OpenGLDevice::getGammaCorrection(F32 &gamma)
{
   U16 red[256], green[256], blue[256];
   if (!LinuxDisplayModes::getGammaRamp(red, green, blue))
      return false;
   F64 sum = 0;
   U32 count = 0;
   // Entry 0 is left out because its logarithm does not exist. The same goes for values of 0,
   // while 65535 would always yield an exponent of 0 and pull the average down.
   for (U32 i = 1; i < 256; i++)
      if (red[i] != 0 && red[i] != 65535)
      {
         sum += std::log(F64(red[i]) / 65535.0) / std::log(F64(i) / 256.0);
         count++;
      }
   // A ramp with no usable entry reads as the identity.
   gamma = count ? F32(sum / count) : 1.0f;
   return true;
}

bool OpenGLDevice::setGammaCorrection(F32 gamma)
{
   U16 ramp[256];
   for (U32 i = 0; i < 256; i++)
   {
      // A gamma of 0 or below (or NaN) would give values past the ramp's ends.
      const F64 level = std::pow(F64(i) / 256.0, F64(gamma)) * 65535.0;
      // With a gamma of 2, entry 128 becomes 0.25 * 65535, cut to 16383. With -1 it would be twice
      // the maximum and is held at 65535. NaN fails the first comparison and gives 0, so no value
      // outside the range reaches the cast.
      ramp[i] = level > 0.0 ? U16(level < 65535.0 ? level : 65535.0) : 0;
   }
   return LinuxDisplayModes::setGammaRamp(ramp, ramp, ramp);
}

bool OpenGLDevice::setVerticalSync(bool on)
{
   if (!gGLState.swapInterval)
      return false;
   Display *d = LinuxWindow::openedDisplay();
   // The function pointer alone proves little, as GLX may hand one out for an extension it does
   // not support; the extension string has to name it too.
   if (d && reinterpret_cast<void *>(glXSwapIntervalEXT) != nullptr && Platform::getMainWindow() &&
       GLBinding::hasExtension(glXQueryExtensionsString(d, DefaultScreen(d)), "GLX_EXT_swap_control"))
   {
      glXSwapIntervalEXT(d, GLXDrawable(Platform::getMainWindow()), on ? 1 : 0);
      return true;
   }
   // The fallback takes no window and acts on the current context. It returns 0 on success.
   return glXSwapIntervalMESA(on ? 1 : 0) == 0;
}
