// The Direct3D-wrapper and Voodoo 2 devices: their probes find nothing on
// this system, and their mode, depth and gamma rules work from a stand-in
// board or wrapper description.
#include "platformLinux/linuxD3DVideo.h"
#include "platformLinux/linuxVoodoo2Video.h"

#include "console/consoleTestEnvironment.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
   // Copies the device's modes into a std::vector, so that EXPECT_EQ can compare the whole list,
   // order included.
   std::vector<Resolution> modesOf(const DisplayDevice &device)
   {
      return std::vector<Resolution>(device.getModes().begin(), device.getModes().end());
   }

   /// A Voodoo 2 whose display changes always succeed.
   class SwitchingVoodoo2 : public Voodoo2Device
   {
   public:
      // The sizes passed to changeDisplay, in order, so a test can tell how often the display was
      // switched and to what.
      std::vector<std::pair<U32, U32>> changes;

   protected:
      // Takes the place of the real switch: returning true lets setScreenMode carry on as if the
      // display had changed.
      bool changeDisplay(U32 width, U32 height) override
      {
         changes.push_back({width, height});
         return true;
      }
   };

   class StandInDeviceTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         Video::init();
      }
      void TearDown() override { Video::destroy(); }
   };
}

TEST_F(StandInDeviceTest, NeitherProbeFindsADeviceHere)
{
   EXPECT_EQ(D3DDevice::create(), nullptr);
   EXPECT_EQ(Voodoo2Device::create(), nullptr);
   EXPECT_EQ(Voodoo2Device::getBoardFlags(), 0);
}

// Each case pairs a board with the modes it must yield. With a first value of 1, a second value of
// 2 gives 640x480 alone and 4 adds 800x600. With a first value of 2 and the flag set, 4 reaches
// 1024x768, while 2 stops at 800x600 and prints no SLI line.
TEST_F(StandInDeviceTest, Voodoo2ModesFollowTheBoard)
{
   struct Case
   {
      Voodoo2Device::BoardDescription board;
      std::vector<Resolution> modes;
      bool sli;
   } cases[] = {
      {{1, 4, false, "Voodoo2"}, {{640, 480, 16}, {800, 600, 16}}, false},
      {{1, 2, false, "Voodoo2"}, {{640, 480, 16}}, false},
      {{2, 4, true, "Voodoo2"}, {{640, 480, 16}, {800, 600, 16}, {960, 720, 16}, {1024, 768, 16}}, true},
      {{2, 2, true, "Voodoo2"}, {{640, 480, 16}, {800, 600, 16}}, false},
   };
   for (const Case &c : cases)
   {
      // A new capture for each case, so an SLI line printed for one board cannot count for the
      // next.
      PrintCapture console;
      std::unique_ptr<Voodoo2Device> device(Voodoo2Device::createForBoard(&c.board));
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(modesOf(*device), c.modes);
      EXPECT_EQ(console.has("SLI detected."), c.sli);
      EXPECT_STREQ(device->getName(), "Voodoo2");
      EXPECT_TRUE(device->isFullScreenOnly());
   }
   // Neither a first value of 0 nor a name other than Voodoo2 gives a device, though the other
   // values match a board accepted above.
   const Voodoo2Device::BoardDescription noBoard = {0, 4, false, "Voodoo2"};
   const Voodoo2Device::BoardDescription otherBoard = {1, 4, false, "Voodoo3"};
   EXPECT_EQ(Voodoo2Device::createForBoard(&noBoard), nullptr);
   EXPECT_EQ(Voodoo2Device::createForBoard(&otherBoard), nullptr);
}

TEST_F(StandInDeviceTest, Voodoo2RunsTheNearestModeFullScreenAt16Bits)
{
   const Voodoo2Device::BoardDescription board = {1, 4, false, "Voodoo2"};
   // SwitchingVoodoo2 is built without a board description, so the board is described through the
   // factory first. The device returned belongs to the caller and is not needed, hence the delete.
   delete Voodoo2Device::createForBoard(&board);
   SwitchingVoodoo2 device;
   EXPECT_EQ(device.chooseMode(1024, 768, 32), Resolution(800, 600, 16));
   EXPECT_EQ(device.chooseMode(640, 480, 16), Resolution(640, 480, 16));

   PrintCapture console;
   // Asks for a 1024x768 window at 32 bits: the device warns, then runs full screen in the mode
   // chooseMode gives, 800x600x16, with a single display change.
   ASSERT_TRUE(device.setScreenMode(1024, 768, 32, false, true, false));
   EXPECT_TRUE(console.has("Sorry, the Voodoo 2 display device only supports full-screen!"));
   EXPECT_TRUE(console.has("Setting screen mode to 800x600x16 (fs)..."));
   EXPECT_EQ(device.changes, (std::vector<std::pair<U32, U32>>{{800, 600}}));
   EXPECT_EQ(Video::getResolution(), Resolution(800, 600, 16));
   EXPECT_STREQ(Con::getVariableString("$pref::Video::resolution"), "800 600 16");

   // An unchanged mode without force changes nothing.
   ASSERT_TRUE(device.setScreenMode(800, 600, 16, true, false, false));
   EXPECT_EQ(device.changes.size(), 1u);

   // Starts at a value other than the expected 0.8, so the result must come from the call.
   F32 gamma = 0;
   EXPECT_TRUE(device.getGammaCorrection(gamma));
   EXPECT_FLOAT_EQ(gamma, 0.8f);
   EXPECT_FALSE(device.setVerticalSync(true));
}

TEST_F(StandInDeviceTest, D3DListsModesAndDepthsByItsColourRule)
{
   D3DDevice::WrapperDescription wrapper;
   // Of these six, 512x384 is below 640x480, the second 800x600x32 is a duplicate and 1024x768x24
   // is neither 16 nor 32 bits deep, which leaves three.
   const Resolution offered[] = {{512, 384, 16}, {640, 480, 16}, {640, 480, 32}, {800, 600, 32}, {800, 600, 32},
                                 {1024, 768, 24}};
   for (const Resolution &mode : offered)
      wrapper.displayModes.pushBack(mode);
   wrapper.use16BitColor = false;
   wrapper.desktopDepth = 32;
   std::unique_ptr<D3DDevice> full(D3DDevice::createForWrapper(wrapper));
   EXPECT_STREQ(full->getName(), "D3D");
   EXPECT_EQ(modesOf(*full), (std::vector<Resolution>{{640, 480, 16}, {640, 480, 32}, {800, 600, 32}}));
   EXPECT_EQ(full->chooseDepth(32, false), 32u);

   // With 16-bit colour on, only the one 16-bit mode of at least 640x480 remains, and a request
   // for 32 bits becomes 16 unless chooseDepth's second argument is true.
   wrapper.use16BitColor = true;
   std::unique_ptr<D3DDevice> sixteen(D3DDevice::createForWrapper(wrapper));
   EXPECT_EQ(modesOf(*sixteen), (std::vector<Resolution>{{640, 480, 16}}));
   EXPECT_EQ(sixteen->chooseDepth(32, false), 16u);
   EXPECT_EQ(sixteen->chooseDepth(32, true), 32u);

   PrintCapture console;
   EXPECT_FALSE(full->setScreenMode(512, 384, 16, false, true, false));
   EXPECT_TRUE(console.has("D3DDevice::setScreenMode -- can't go smaller than 640x480!"));
   EXPECT_FALSE(full->setVerticalSync(true));
}

TEST_F(StandInDeviceTest, D3DProfileAndForcedPreferences)
{
   // Both start as false, so finding them true shows that applyProfile set them.
   Con::setVariableBool("$pref::OpenGL::noEnvColor", false);
   Con::setVariableBool("$pref::Video::safeModeOn", false);
   D3DDevice::applyProfile("Some Vendor", "Some Renderer");
   EXPECT_TRUE(Con::getVariableBool("$pref::OpenGL::noEnvColor"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Video::safeModeOn"));
   EXPECT_TRUE(Con::getVariableBool("$pref::Interior::lockArrays"));
   EXPECT_STREQ(Con::getVariableString("$pref::Video::profiledVendor"), "Some Vendor");
   EXPECT_STREQ(Con::getVariableString("$pref::Video::profiledRenderer"), "Some Renderer");

   // These start as true, so that finding them false shows disableMissingFeatures turned them off.
   Con::setVariableBool("$pref::environmentMaps", true);
   Con::setVariableBool("$pref::OpenGL::allowTexGen", true);
   Con::setVariableBool("$SwapIntervalSupported", true);
   D3DDevice::disableMissingFeatures();
   EXPECT_FALSE(Con::getVariableBool("$pref::environmentMaps"));
   EXPECT_FALSE(Con::getVariableBool("$pref::OpenGL::allowTexGen"));
   EXPECT_FALSE(Con::getVariableBool("$SwapIntervalSupported"));
}
