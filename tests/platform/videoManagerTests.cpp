#include "platform/platformVideo.h"
#include "console/consoleTestEnvironment.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   /// A device over a mode list of the test's choosing, recording its calls.
   class StandInDevice : public DisplayDevice
   {
   public:
      // mModes is filled before the body runs because initDevice() copies from it. Called from a
      // constructor, the virtual call runs this class's own version.
      StandInDevice(const char *name, std::vector<Resolution> modes) : mModes(modes)
      {
         mDeviceName = name;
         initDevice();
      }
      void initDevice() override
      {
         // Clearing first lets initDevice() run again without listing modes twice.
         mResolutionList.clear();
         for (const Resolution &mode : mModes)
            mResolutionList.pushBack(mode);
      }
      bool activate(U32 w, U32 h, U32 bpp, bool full) override
      {
         activations.push_back(Resolution(w, h, bpp));
         activatedFullScreen = full;
         // Activation goes through setScreenMode, so it adds an entry to modeCalls as well as to
         // activations. Tests of later mode changes therefore look at the last entry and not at
         // the count.
         return setScreenMode(w, h, bpp, full, true, false);
      }
      void shutdown() override { shutdowns++; }
      bool setScreenMode(U32 w, U32 h, U32 bpp, bool full, bool, bool) override
      {
         modeCalls.push_back(Resolution(w, h, bpp));
         // The device itself has to tell Video what mode is now set. Without these two calls
         // getRes and the next and previous steps would work from an old mode.
         Video::setCurrentResolution(Resolution(w, h, bpp));
         Video::setFullScreenFlag(full);
         return true;
      }
      void swapBuffers() override {}
      bool getGammaCorrection(F32 &gamma) override
      {
         gamma = 1.0f;
         return true;
      }
      bool setGammaCorrection(F32 gamma) override
      {
         gammaCalls.push_back(gamma);
         return true;
      }
      bool setVerticalSync(bool) override { return false; }

      std::vector<Resolution> mModes;
      std::vector<Resolution> activations, modeCalls;
      std::vector<F32> gammaCalls;
      bool activatedFullScreen = false;
      int shutdowns = 0;
   };

   // Both depths are present and the largest 32-bit mode stands last. The order matters, since the
   // resolution list is compared as one string.
   const std::vector<Resolution> Modes = {{640, 480, 16}, {800, 600, 16}, {640, 480, 32}, {800, 600, 32},
                                          {1024, 768, 32}, {1280, 1024, 32}};

   class VideoManagerTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         Video::destroy();
         Video::clearResolution();
         // Emptying the preferences first removes what an earlier test set, such as appliedPref or
         // clipHigh. A test that depends on the preferred resolution sets it itself.
         for (const char *pref : {"allowOpenGL", "allowD3D", "preferOpenGL", "appliedPref", "clipHigh", "only16"})
            Con::setVariableString((std::string("$pref::Video::") + pref).c_str(), "");
         Con::setVariableBool("$pref::Video::allowOpenGL", true);
         Con::setVariableBool("$pref::Video::allowD3D", true);
         Con::setVariableBool("$pref::Video::preferOpenGL", true);
      }
      void TearDown() override { Video::destroy(); }

      // The returned pointer is for looking at the recorded calls; tests do not delete it. Where a
      // device is expected to be removed, the tests ask findDevice for it and keep no pointer.
      StandInDevice *install(const char *name, std::vector<Resolution> modes = Modes)
      {
         StandInDevice *device = new StandInDevice(name, modes);
         Video::installDevice(device);
         return device;
      }

      // The first entry is the command name and the rest are its arguments; the result comes back
      // as text.
      static std::string call(std::vector<const char *> argv)
      {
         return Con::executeCommand(S32(argv.size()), argv.data());
      }
   };
}

TEST_F(VideoManagerTest, SetDisplayDeviceWithANameAloneKeepsTheMode)
{
   StandInDevice *device = install("OpenGL");
   ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, true));
   // The same device is activated a second time with the current size, depth and full-screen
   // state, hence two activations.
   EXPECT_EQ(call({"setDisplayDevice", "OpenGL"}), "1");
   ASSERT_EQ(device->activations.size(), 2u);
   EXPECT_EQ(device->activations[1], Resolution(800, 600, 32));
   EXPECT_TRUE(device->activatedFullScreen);
   EXPECT_EQ(call({"getRes"}), "800 600 32");
}

TEST_F(VideoManagerTest, OpenGLNotAllowedActivatesD3DWithThePreferredMode)
{
   install("OpenGL");
   StandInDevice *d3d = install("D3D");
   Con::setVariableBool("$pref::Video::allowOpenGL", false);
   Con::setVariableString("$pref::Video::resolution", "1024 768 32");
   // None of the requested mode survives the switch: 640x480x16 in a window becomes the preferred
   // 1024x768x32 in full screen.
   ASSERT_TRUE(Video::setDevice("OpenGL", 640, 480, 16, false));
   // The D3D request that follows removes the OpenGL device for the run.
   EXPECT_EQ(Video::findDevice("OpenGL"), nullptr);
   ASSERT_EQ(d3d->activations.size(), 1u);
   EXPECT_EQ(d3d->activations[0], Resolution(1024, 768, 32));
   EXPECT_TRUE(d3d->activatedFullScreen);   // the full-screen preference defaults to true
}

TEST_F(VideoManagerTest, OpenGLNotAllowedIsRemovedWhenD3DIsAskedFor)
{
   install("OpenGL");
   StandInDevice *d3d = install("D3D");
   Con::setVariableBool("$pref::Video::allowOpenGL", false);
   // Asking for D3D directly drops the disallowed OpenGL device, which is possible because another
   // device remains.
   ASSERT_TRUE(Video::setDevice("D3D", 640, 480, 16, false));
   EXPECT_EQ(call({"getDisplayDeviceList"}), "D3D");
   EXPECT_EQ(d3d->activations.size(), 1u);
   EXPECT_EQ(Video::findDevice("OpenGL"), nullptr);
}

TEST_F(VideoManagerTest, TheFirstOpenGLRequestGoesToD3DUntilThePreferenceIsApplied)
{
   StandInDevice *openGL = install("OpenGL");
   StandInDevice *d3d = install("D3D");
   Con::setVariableBool("$pref::Video::preferOpenGL", false);
   Con::setVariableString("$pref::Video::resolution", "800 600 16");
   // With preferOpenGL off, the first OpenGL request is diverted to D3D and appliedPref is set.
   // That flag lets the identical second request through to OpenGL, and D3D is shut down once on
   // the way.
   ASSERT_TRUE(Video::setDevice("OpenGL", 640, 480, 16, false));
   EXPECT_EQ(d3d->activations.size(), 1u);
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::appliedPref"));
   ASSERT_TRUE(Video::setDevice("OpenGL", 640, 480, 16, false));
   EXPECT_EQ(openGL->activations.size(), 1u);
   EXPECT_EQ(d3d->shutdowns, 1);
}

TEST_F(VideoManagerTest, AnUnknownDeviceIsReported)
{
   install("OpenGL");
   PrintCapture capture;
   // A wrong name makes setDevice fail, and the script queries answer with "0" or an empty string.
   EXPECT_FALSE(Video::setDevice("Glide", 640, 480, 16, false));
   EXPECT_EQ(call({"isDeviceFullScreenOnly", "Glide"}), "0");
   EXPECT_EQ(call({"getResolutionList", "Glide"}), "");
   EXPECT_TRUE(capture.has("\"Glide\" display device not found!"));
}

TEST_F(VideoManagerTest, SetResKeepsTheDepthUnlessItIs16Or32)
{
   StandInDevice *device = install("OpenGL");
   ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, false));
   // 24 is not an accepted depth, so the current 32 is kept and the call still succeeds with the
   // new size.
   EXPECT_EQ(call({"setRes", "640", "480", "24"}), "1");
   EXPECT_EQ(device->modeCalls.back(), Resolution(640, 480, 32));
   EXPECT_EQ(call({"setRes", "1024", "768"}), "1");
   EXPECT_EQ(device->modeCalls.back(), Resolution(1024, 768, 32));
   EXPECT_EQ(call({"setRes", "800", "600", "16"}), "1");
   EXPECT_EQ(device->modeCalls.back(), Resolution(800, 600, 16));
}

TEST_F(VideoManagerTest, SwitchingBitDepthNeedsFullScreen)
{
   install("OpenGL");
   ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, false));
   PrintCapture capture;
   EXPECT_EQ(call({"switchBitDepth"}), "0");
   EXPECT_TRUE(capture.has("Can only switch bit depth in full-screen mode!"));
   // Once in full screen the switch flips 32 to 16 bits and leaves the size alone.
   ASSERT_TRUE(Video::setScreenMode(800, 600, 32, true));
   EXPECT_EQ(call({"switchBitDepth"}), "1");
   EXPECT_EQ(Video::getResolution(), Resolution(800, 600, 16));
}

TEST_F(VideoManagerTest, GammaCorrectionMovesByItsOffsetOnce)
{
   StandInDevice *device = install("OpenGL");
   ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, false));
   // Dropping the calls made during activation leaves just those caused by the commands below.
   device->gammaCalls.clear();
   call({"videoSetGammaCorrection", "0.5"});   // offset 0: as it is
   EXPECT_TRUE(device->gammaCalls.empty());
   call({"videoSetGammaCorrection", "2"});     // treated as 1: offset -0.5
   ASSERT_EQ(device->gammaCalls.size(), 1u);
   // The device reports a gamma of 1.0, and moving that by the offset of -0.5 gives 0.5.
   EXPECT_FLOAT_EQ(device->gammaCalls[0], 0.5f);
   call({"videoSetGammaCorrection", "1"});     // the same offset again
   EXPECT_EQ(device->gammaCalls.size(), 1u);
   call({"videoSetGammaCorrection", "0.5"});   // back at offset 0 for the next test
}

TEST_F(VideoManagerTest, NextResolutionStopsAtTheLargestModeOfTheDepth)
{
   StandInDevice *device = install("OpenGL");
   ASSERT_TRUE(Video::setDevice("OpenGL", 1280, 1024, 32, false));
   // At the largest mode the step still succeeds and sets the same mode again; it does not wrap
   // round to the smallest.
   EXPECT_TRUE(Video::nextResolution());
   EXPECT_EQ(device->modeCalls.back(), Resolution(1280, 1024, 32));
   EXPECT_TRUE(Video::prevResolution());
   EXPECT_EQ(device->modeCalls.back(), Resolution(1024, 768, 32));
}

TEST_F(VideoManagerTest, NextResolutionFailsWhenTheLastModeHasAnotherDepth)
{
   install("OpenGL", {{640, 480, 32}, {800, 600, 16}});
   ASSERT_TRUE(Video::setDevice("OpenGL", 640, 480, 32, false));
   // The current mode is 32-bit and the list ends with a 16-bit one, so there is no further mode
   // of the same depth to fall back on and the step fails.
   EXPECT_FALSE(Video::nextResolution());
}

TEST_F(VideoManagerTest, AnEmptyModeListFailsInsteadOfIndexing)
{
   install("OpenGL", {});
   ASSERT_TRUE(Video::setDevice("OpenGL", 640, 480, 32, false));
   EXPECT_FALSE(Video::nextResolution());
   EXPECT_FALSE(Video::prevResolution());
   EXPECT_EQ(Video::getResolutionList(), nullptr);
}

TEST_F(VideoManagerTest, ClipHighRemovesLargeModesForGood)
{
   install("OpenGL");
   ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, false));
   EXPECT_NE(std::string(Video::getResolutionList()).find("1280 1024 32"), std::string::npos);
   Con::setVariableBool("$pref::Video::clipHigh", true);
   // 1280x1024 is dropped while 1024x768 stays, and the entries are separated by tabs.
   EXPECT_EQ(std::string(Video::getResolutionList()), "640 480 16\t800 600 16\t640 480 32\t800 600 32\t1024 768 32");
   Con::setVariableBool("$pref::Video::clipHigh", false);
   // Turning the preference off does not bring the mode back, because it was taken out of the
   // device's list and not just skipped in the output.
   EXPECT_EQ(std::string(Video::getResolutionList()).find("1280"), std::string::npos);
}

TEST_F(VideoManagerTest, WithoutADeviceEveryCallFails)
{
   EXPECT_FALSE(Video::setScreenMode(800, 600, 32, false));
   EXPECT_FALSE(Video::toggleFullScreen());
   EXPECT_EQ(Video::getDriverInfo(), nullptr);
   EXPECT_EQ(Video::getDeviceList(), nullptr);
   // There is no result to check; the call has to return without touching a device.
   Video::swapBuffers();
}

TEST_F(VideoManagerTest, TheOnlyDeviceIsUsedEvenWhenThePreferencesDoNotAllowIt)
{
   StandInDevice *openGL = install("OpenGL");
   Con::setVariableBool("$pref::Video::allowOpenGL", false);
   // Preferences give way when they would leave no device at all: OpenGL is disallowed but is the
   // only one installed, so it is activated and stays in the list.
   ASSERT_TRUE(Video::setDevice("OpenGL", 800, 600, 32, false));
   EXPECT_EQ(openGL->activations.size(), 1u);
   EXPECT_EQ(call({"getDisplayDeviceList"}), "OpenGL");
}
