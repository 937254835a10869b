// The OpenGL device on a private Xvfb with Mesa's software renderer.
#include "platformLinux/linuxDisplayModes.h"
#include "platformLinux/linuxOGLVideo.h"
#include "console/consoleTestEnvironment.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "platformLinux/linuxWindow.h"
#include "testing/printCapture.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace
{
   /// The OpenGL device over a mode list of the test's choosing.
   class StandInModesDevice : public OpenGLDevice
   {
   public:
      // Drops what the base class has listed, so that the choice of a mode depends on the given
      // list and not on the screen.
      explicit StandInModesDevice(std::initializer_list<Resolution> modes)
      {
         mResolutionList.clear();
         for (const Resolution &mode : modes)
            mResolutionList.pushBack(mode);
      }
   };

   /// Counts the texture kills and resurrections the device asks for.
   class TextureCountingGame : public GameInterface
   {
   public:
      void textureKill() override { kills++; }
      void textureResurrect() override { resurrections++; }
      int kills = 0;
      int resurrections = 0;
   };

   // One colour as read back from the frame buffer, 0 to 255 per channel.
   struct Pixel
   {
      U8 r, g, b;
   };

   // Reads from the current context, with y counted from the bottom as OpenGL does. The three
   // bytes of a pixel do not fill a four-byte row, hence the pack alignment of 1.
   Pixel readPixel(S32 x, S32 y)
   {
      U8 rgb[3] = {};
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
      return {rgb[0], rgb[1], rgb[2]};
   }

   // Asks the X server for the size, so the tests see what the window really has and not what
   // Video believes.
   void windowSize(S32 &width, S32 &height)
   {
      XWindowAttributes attributes = {};
      XGetWindowAttributes(LinuxWindow::getDisplay(), Window(Platform::getMainWindow()), &attributes);
      width = attributes.width;
      height = attributes.height;
   }
}

class OpenGLDeviceTest : public ::testing::Test
{
protected:
   // The display has to run before the platform starts on it, and the console before the
   // preferences are set.
   void SetUp() override
   {
      ASSERT_TRUE(xvfb.start());
      consoleTest::start();
      Platform::init();
      Con::setVariableBool("$pref::Video::allowD3D", true);
      setGLWindowPrefs();
   }
   void TearDown() override { Platform::shutdown(); }

   /// Installs a device with the given modes and activates it in a window.
   void activateStandIn(std::initializer_list<Resolution> modes)
   {
      Video::init();
      Video::installDevice(new StandInModesDevice(modes));
      ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, false));
   }

   // Destroyed with the fixture, after TearDown, so the display is still there while the platform
   // shuts down.
   XvfbDisplay xvfb;
};

TEST_F(OpenGLDeviceTest, TheProbeFindsMesaAndListsTheScreensModes)
{
   OpenGLDevice *device = OpenGLDevice::create();
   ASSERT_NE(device, nullptr);
   ASSERT_FALSE(device->getModes().empty());
   EXPECT_EQ(device->getModes()[0], Resolution(1024, 768, 32));
   EXPECT_FALSE(GLBinding::isLoaded());   // the probe unloads again
   // This device was never given to Video::installDevice(), so the test deletes it itself.
   delete device;
}

TEST_F(OpenGLDeviceTest, TheWindowOpensWithAContextAndShowsTheClearedColour)
{
   // Has to be in place before the window opens, since the messages checked below are printed
   // during that call.
   PrintCapture capture;
   Platform::initWindow(800, 600, "GL Test");
   ASSERT_NE(Platform::getMainWindow(), 0u);
   EXPECT_TRUE(capture.has("   Accelerated OpenGL display device detected."));
   EXPECT_TRUE(capture.has("OpenGL Init: Enabled Extensions"));
   EXPECT_TRUE(capture.has("  Vendor: "));
   EXPECT_TRUE(capture.has("  Renderer: "));
   EXPECT_EQ(Video::getResolution(), Resolution(800, 600, 32));
   EXPECT_EQ(Con::getVariableString("$pref::Video::displayDevice"), std::string("OpenGL"));

   std::string info = Video::getDriverInfo();
   // Three tabs separate four fields.
   EXPECT_EQ(std::count(info.begin(), info.end(), '\t'), 3);
   EXPECT_NE(info.find("GL_ARB_multitexture"), std::string::npos);
   EXPECT_TRUE(gGLState.ARBMultitexture);

   S32 width, height;
   windowSize(width, height);
   EXPECT_EQ(width, 800);
   EXPECT_EQ(height, 600);

   glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
   glClear(GL_COLOR_BUFFER_BIT);
   Pixel centre = readPixel(400, 300);
   EXPECT_EQ(centre.r, 0);
   EXPECT_EQ(centre.g, 255);
   EXPECT_EQ(centre.b, 0);
   // After the swap the frame is in the window, as the X server shows it.
   Video::swapBuffers();
   // glFinish() waits for the drawing and XSync() for the requests on this connection, so the
   // image below is taken from a finished frame.
   glFinish();
   Display *display = LinuxWindow::getDisplay();
   XSync(display, False);
   // The last pixel of an 800 x 600 window, counted from the top left. Finding the colour there
   // shows that the frame reaches the far corner.
   XImage *image = XGetImage(display, Window(Platform::getMainWindow()), 799, 599, 1, 1, AllPlanes, ZPixmap);
   ASSERT_NE(image, nullptr);
   unsigned long pixel = XGetPixel(image, 0, 0);
   XDestroyImage(image);
   // The mask keeps the 24 colour bits, as the top byte of a 32-bit pixel is not part of the
   // colour.
   EXPECT_EQ(pixel & 0xFFFFFF, 0x00FF00u);
}

TEST_F(OpenGLDeviceTest, AShutDownPlatformKeepsNoWindowSize)
{
   // A canvas made after the platform shut down sizes itself from the window
   // size: an old window's must not outlive it.
   Platform::initWindow(800, 600, "GL Test");
   ASSERT_NE(Platform::getMainWindow(), 0u);
   S32 width = 0, height = 0;
   Platform::getWindowSize(width, height);
   EXPECT_EQ(width, 800);
   EXPECT_EQ(height, 600);
   Platform::shutdown();
   Platform::getWindowSize(width, height);
   EXPECT_EQ(width, 0);
   EXPECT_EQ(height, 0);
   // Starts the platform again so that the shutdown in TearDown has something to end.
   Platform::init();
}

TEST_F(OpenGLDeviceTest, TheResolutionChangesWithinTheOfferedModes)
{
   activateStandIn({{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}});
   // A depth of 0 keeps the present one, so the mode becomes 640 x 480 x 32.
   ASSERT_TRUE(Video::setResolution(640, 480, 0));
   EXPECT_EQ(Video::getResolution(), Resolution(640, 480, 32));
   EXPECT_EQ(Con::getVariableString("$pref::Video::resolution"), std::string("640 480 32"));
   S32 width, height;
   windowSize(width, height);
   EXPECT_EQ(width, 640);
   EXPECT_EQ(height, 480);
   glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
   glClear(GL_COLOR_BUFFER_BIT);
   // The pixel farthest from OpenGL's origin at the new size.
   Pixel corner = readPixel(639, 479);
   EXPECT_EQ(corner.r, 255);
   EXPECT_EQ(corner.g, 0);
}

TEST_F(OpenGLDeviceTest, AFullScreenRequestTakesTheNearestListedMode)
{
   // The screen is 1024 x 768: that mode needs no switch.
   activateStandIn({{800, 600, 32}, {1024, 768, 32}});
   // 1000 x 700 is not in the list. 1024 x 768 is off by 24 and 68, 800 x 600 by 200 and 100, so
   // the larger mode is taken.
   ASSERT_TRUE(Video::setScreenMode(1000, 700, 32, true));
   EXPECT_EQ(Video::getResolution(), Resolution(1024, 768, 32));
   EXPECT_TRUE(Video::isFullScreen());
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::fullScreen"));
   // Back to a window keeps the context.
   ASSERT_TRUE(Video::setScreenMode(800, 600, 32, false));
   EXPECT_FALSE(Video::isFullScreen());
   EXPECT_NE(glXGetCurrentContext(), nullptr);
}

TEST_F(OpenGLDeviceTest, ModesBelow480x360AreRefused)
{
   activateStandIn({{800, 600, 32}, {1024, 768, 32}});
   PrintCapture capture;
   EXPECT_FALSE(Video::setScreenMode(320, 240, 32, false));
   EXPECT_TRUE(capture.has("OpenGLDevice::setScreenMode -- can't go smaller than 480x360!"));
   // The refusal leaves the mode that was active before.
   EXPECT_EQ(Video::getResolution(), Resolution(800, 600, 32));
}

TEST_F(OpenGLDeviceTest, AWindowAsLargeAsTheDesktopTakesTheLargestSmallerMode)
{
   activateStandIn({{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}});
   PrintCapture capture;
   // The screen is 1024 x 768 too: a window of equal size already counts as too large. Of the two
   // smaller modes the larger is taken, 800 x 600.
   ASSERT_TRUE(Video::setScreenMode(1024, 768, 32, false));
   EXPECT_TRUE(capture.has("OpenGLDevice::setScreenMode -- can't switch to resolution larger than desktop in "
                           "windowed mode!"));
   EXPECT_EQ(Video::getResolution(), Resolution(800, 600, 32));
}

TEST_F(OpenGLDeviceTest, AnEmptyModeListFailsFullScreenRequests)
{
   activateStandIn({{800, 600, 32}});
   Video::init();
   // Replaces the working device by one with no modes, so a full-screen request has nothing to
   // choose from.
   Video::installDevice(new StandInModesDevice({}));
   EXPECT_FALSE(Video::setDevice("OpenGL", 800, 600, 32, true));
}

TEST_F(OpenGLDeviceTest, GammaIsReadBackAsSetOrReportedUnsupported)
{
   activateStandIn({{800, 600, 32}});
   F32 gamma = 0.0f;
   // Whether a gamma ramp exists depends on the display. Where it cannot be read, setting it has
   // to fail as well.
   if (!Video::getGammaCorrection(gamma))
   {
      EXPECT_FALSE(Video::setGammaCorrection(1.0f));
      return;
   }
   ASSERT_TRUE(Video::setGammaCorrection(1.0f));
   ASSERT_TRUE(Video::getGammaCorrection(gamma));
   EXPECT_NEAR(gamma, 1.0f, 0.02f);
   ASSERT_TRUE(Video::setGammaCorrection(2.0f));
   ASSERT_TRUE(Video::getGammaCorrection(gamma));
   EXPECT_NEAR(gamma, 2.0f, 0.05f);
}

TEST_F(OpenGLDeviceTest, SafeModeRebuildsTheContextAndKeepsTheTexturesAlive)
{
   TextureCountingGame game;
   activateStandIn({{800, 600, 32}, {1024, 768, 32}});
   Con::setVariableBool("$pref::Video::safeModeOn", false);
   // Kept to show that switching with safe mode off goes on with the same context.
   GLXContext before = glXGetCurrentContext();
   ASSERT_TRUE(Video::setScreenMode(1024, 768, 32, true));
   ASSERT_TRUE(Video::setScreenMode(800, 600, 32, false));
   EXPECT_EQ(game.kills, 0);   // only the window's style changed
   EXPECT_EQ(glXGetCurrentContext(), before);

   Con::setVariableBool("$pref::Video::safeModeOn", true);
   // With safe mode on the same switch rebuilds the context. Textures belong to a context, so the
   // game is asked once to drop them and once to load them again.
   ASSERT_TRUE(Video::setScreenMode(1024, 768, 32, true));
   EXPECT_EQ(game.kills, 1);
   EXPECT_EQ(game.resurrections, 1);
   // Not compared with the old pointer, because a new context may be given the same address.
   EXPECT_NE(glXGetCurrentContext(), nullptr);
   glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
   glClear(GL_COLOR_BUFFER_BIT);
   // This point lies outside the former 800 x 600 window, so it also shows that the new context
   // draws at the full size.
   EXPECT_EQ(readPixel(1000, 700).b, 255);
   Con::setVariableBool("$pref::Video::safeModeOn", false);
}

namespace
{
   /// A ramp of the test's own in place of the display's: Xvfb offers
   /// neither XRandR gamma nor XF86VidMode ramps.
   class RecordedRamp : public LinuxDisplayModes::GammaRampStandIn
   {
   public:
      // Returns the ramp stored by the last set(), or zeros before the first. True tells the
      // caller that a ramp is available.
      bool get(U16 *red, U16 *green, U16 *blue) override
      {
         for (int i = 0; i < 256; i++)
         {
            red[i] = ramp[0][i];
            green[i] = ramp[1][i];
            blue[i] = ramp[2][i];
         }
         return true;
      }
      bool set(const U16 *red, const U16 *green, const U16 *blue) override
      {
         for (int i = 0; i < 256; i++)
         {
            ramp[0][i] = red[i];
            ramp[1][i] = green[i];
            ramp[2][i] = blue[i];
         }
         sets++;
         return true;
      }
      U16 ramp[3][256] = {};
      int sets = 0;
   };
}

TEST_F(OpenGLDeviceTest, GammaRampsForHalfAndTwoAreWrittenAndReadBack)
{
   activateStandIn({{800, 600, 32}});
   RecordedRamp recorded;
   // The display code uses this local object until the pointer is cleared at the end, which has to
   // happen before the object goes out of scope.
   LinuxDisplayModes::setGammaStandIn(&recorded);
   // For 0.5 at entry 64: 64 / 256 is 0.25, its root 0.5, and 65535 * 0.5 = 32767.5 becomes 32767.
   // For 2.0 the same entry gives 0.0625 and 4095.9, stored as 4095. So a gamma below 1 raises the
   // middle of the ramp and one above 1 lowers it.
   const struct
   {
      F32 gamma;
      U16 at64, at128, at192;
   } cases[] = {
      // 65535 * (i / 256)^gamma, rounded down.
      {0.5f, 32767, 46340, 56754},
      {2.0f, 4095, 16383, 36863},
   };
   for (const auto &c : cases)
   {
      ASSERT_TRUE(Video::setGammaCorrection(c.gamma));
      // Red, green and blue must get the same ramp, and entry 0 stays 0 whatever the gamma.
      for (int channel = 0; channel < 3; channel++)
      {
         EXPECT_EQ(recorded.ramp[channel][0], 0u);
         EXPECT_EQ(recorded.ramp[channel][64], c.at64) << c.gamma;
         EXPECT_EQ(recorded.ramp[channel][128], c.at128) << c.gamma;
         EXPECT_EQ(recorded.ramp[channel][192], c.at192) << c.gamma;
      }
      F32 gamma = 0.0f;
      ASSERT_TRUE(Video::getGammaCorrection(gamma));
      // The value read back has to match for both cases, so the second ramp must have replaced the
      // first.
      EXPECT_NEAR(gamma, c.gamma, 0.01f);
   }
   LinuxDisplayModes::setGammaStandIn(nullptr);
}
