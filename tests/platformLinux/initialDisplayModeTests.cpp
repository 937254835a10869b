/*
 * Feeds resolution preference strings to Platform::setInitialDisplayMode() and compares the mode
 * that reaches the video device. A recording device takes the place of a real one and writes its
 * activations into a vector owned by modeFor(), which installs a new device for each string. The
 * device name and allowOpenGL preferences are set beforehand, and the recording device carries
 * that same name.
 */
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "console/consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   /// Records the mode it is activated with.
   class RecordingDevice : public DisplayDevice
   {
   public:
      explicit RecordingDevice(std::vector<Resolution> *activations) : mActivations(activations)
      {
         mDeviceName = "OpenGL";
      }
      void initDevice() override {}
      bool activate(U32 w, U32 h, U32 bpp, bool) override
      {
         mActivations->push_back(Resolution(w, h, bpp));
         return true;
      }
      void shutdown() override {}
      bool setScreenMode(U32, U32, U32, bool, bool, bool) override { return true; }
      void swapBuffers() override {}
      bool getGammaCorrection(F32 &) override { return false; }
      bool setGammaCorrection(F32) override { return false; }
      bool setVerticalSync(bool) override { return false; }

      std::vector<Resolution> *mActivations;
   };

   std::vector<Resolution> modeFor(const char *preference)
   {
      std::vector<Resolution> activations;
      Video::destroy();
      Video::installDevice(new RecordingDevice(&activations));
      Con::setVariableString("$pref::Video::resolution", preference);
      Platform::setInitialDisplayMode();
      // The device points at the local vector, so the video layer is torn down before that vector
      // leaves the function.
      Video::destroy();
      return activations;
   }
}

TEST(InitialDisplayMode, TheResolutionPreferenceSplitsAtBlanksAndX)
{
   consoleTest::start();
   Con::setVariableString("$pref::Video::displayDevice", "OpenGL");
   Con::setVariableBool("$pref::Video::allowOpenGL", true);
   // Missing numbers fall back one by one: an empty string gives 800x600x16, while "1280 x 1024"
   // keeps its size and takes only the depth of 16.
   const struct
   {
      const char *preference;
      Resolution mode;
   } cases[] = {
      {"1024 768 32", {1024, 768, 32}},
      {"", {800, 600, 16}},
      {"640x480x32", {640, 480, 32}},
      {"1280 x 1024", {1280, 1024, 16}},
      {"  1152   864   16", {1152, 864, 16}},
   };
   for (const auto &c : cases)
   {
      std::vector<Resolution> activations = modeFor(c.preference);
      ASSERT_EQ(activations.size(), 1u) << c.preference;
      EXPECT_EQ(activations[0].w, c.mode.w) << c.preference;
      EXPECT_EQ(activations[0].h, c.mode.h) << c.preference;
      EXPECT_EQ(activations[0].bpp, c.mode.bpp) << c.preference;
   }
}
