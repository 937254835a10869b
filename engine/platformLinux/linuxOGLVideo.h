// The OpenGL display device on X11: the system's GL (libGL.so.1 with
// libGLU.so.1, through the GL binding) in the main window, with GLX
// framebuffer configurations in place of pixel formats and XRandR for
// display modes and gamma.
//
// The probe finds a device only where the display has an accelerated
// (non-generic) RGBA double-buffered configuration. Mode changes that need a
// new context kill the textures through the game interface before the old
// context goes and resurrect them once the new one is current.
#pragma once
#include "platform/pixelFormat.h"
#include "platform/platformGL.h"
#include "platform/platformVideo.h"

class OpenGLDevice : public DisplayDevice
{
public:
   /// The probe: a new device, or null when the display has no accelerated
   /// OpenGL configuration.
   static OpenGLDevice *create();

   OpenGLDevice();
   ~OpenGLDevice() override;

   void initDevice() override;
   bool activate(U32 width, U32 height, U32 bpp, bool fullScreen) override;
   void shutdown() override;
   bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool force, bool repaint) override;
   void swapBuffers() override;
   bool getGammaCorrection(F32 &gamma) override;
   bool setGammaCorrection(F32 gamma) override;
   bool setVerticalSync(bool on) override;

   /// The GL libraries the device loads.
   static const char *const GLLibrary;
   static const char *const GLULibrary;

protected:
   /// The mode a request leads to; false when none fits (printing why).
   bool chooseMode(U32 &width, U32 &height, U32 &bpp, bool &fullScreen);
   void destroyContext(bool deleteIt);

   GLXContext mContext;
   GLXFBConfig mConfig;
   bool mGammaSaved;
   U16 mSavedRamp[3][256];
   bool mProfiledAtFirstFullScreen;
   bool mFirstFullScreenConsidered;
};

namespace LinuxPlatform
{
   /// The display's framebuffer configurations as pixel formats (1-based),
   /// those with a visual of the screen's depth.
   class GLXPixelFormats : public PixelFormatList
   {
   public:
      GLXPixelFormats();
      ~GLXPixelFormats() override;
      S32 count() override;
      bool describe(S32 index, PixelFormatDescriptor &descriptor) override;
      GLXFBConfig config(S32 index);

   private:
      GLXFBConfig *mConfigs;
      Vector<GLXFBConfig> mUsable;
   };
}
