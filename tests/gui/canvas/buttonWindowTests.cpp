// Buttons as a person meets them: the engine runs a screen of buttons on a
// private Xvfb, real pointer and key events come through xdotool, and the
// window's pixels are read back from the X server.
#include "platformLinux/linuxWindow.h"
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
   // A push button that fills blue while pressed (red otherwise) and counts
   // its clicks into a label; a bitmap button with the demonstration game's
   // generated state images; a second push button that takes the keys.
   const char *ScreenScript =
      "$pref::Video::displayDevice = \"OpenGL\";\n"
      "$pref::Video::allowOpenGL = 1;\n"
      "$pref::Video::resolution = \"800 600 32\";\n"
      "$pref::Video::fullScreen = 0;\n"
      "function resetCanvas() {}\n"
      "$GUI::fontCacheDirectory = \"fonts\";\n"
      "new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 16;"
      "   fontColor = \"255 255 255 255\"; opaque = true; fillColor = \"0 0 0 255\"; };\n"
      "new GuiControlProfile(PushProfile) { modal = true; border = 1; borderColor = \"255 255 255 255\";"
      "   fillColor = \"200 0 0 255\"; borderColorHL = \"255 255 255 255\"; fillColorHL = \"0 0 200 255\";"
      "   tab = true; canKeyFocus = true; justify = \"center\"; };\n"
      "new GuiControlProfile(LabelProfile) { opaque = false; fontColor = \"255 255 0 255\"; };\n"
      "$clicks = 0;\n"
      "$keyClicks = 0;\n"
      "new GuiControl(Screen) {\n"
      "   new GuiButtonCtrl(Push) { Profile = \"PushProfile\"; Position = \"100 100\"; Extent = \"160 40\";"
      "      text = \"Push\"; Command = \"$clicks++; Count.setText(\\\"clicks \\\" @ $clicks);"
      " echo(\\\"click \\\" @ $clicks);\"; };\n"
      "   new GuiTextCtrl(Count) { Profile = \"LabelProfile\"; Position = \"100 200\"; Extent = \"200 30\";"
      "      text = \"no clicks\"; };\n"
      "   new GuiBitmapButtonCtrl(Pictured) { Profile = \"PushProfile\"; Position = \"400 100\";"
      "      Extent = \"140 40\"; bitmap = \"bitmapButton\"; };\n"
      "   new GuiButtonCtrl(Keyed) { Profile = \"PushProfile\"; Position = \"100 300\"; Extent = \"160 40\";"
      "      text = \"Keys\"; Command = \"$keyClicks++; echo(\\\"key click \\\" @ $keyClicks);\"; };\n"
      "};\n"
      "if (createCanvas(\"Crelix Buttons\"))\n"
      "{\n"
      "   Canvas.setContent(Screen);\n"
      "   Keyed.makeFirstResponder(true);\n"
      "   echo(\"screen ready\");\n"
      "}\n"
      "else\n"
      "   quit();\n"
      "function onMarker(%make) { if (!%make) echo(\"marker \" @ $clicks @ \" \" @ $keyClicks); }\n"
      "GlobalActionMap.bind(keyboard, m, onMarker);\n"
      "schedule(60000, 0, quit);\n";
}

class ButtonWindowTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(xvfb.start());
      // The demonstration game's generated bitmap-button images.
      for (const char *suffix : {"_n", "_h", "_d", "_i"})
      {
         const std::string file = std::string("bitmapButton") + suffix + ".png";
         ASSERT_EQ(std::system(("cp '" CRELIX_GAME_DIRECTORY "/ui/" + file + "' " + file).c_str()), 0);
      }
      TempDirectory::writeFile("buttons.cs", ScreenScript);
      engine.reset(new EngineProcess({"buttons.cs"}, "buttons.txt"));
      for (int i = 0; i < 3000 && output().find("screen ready") == std::string::npos; i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_NE(output().find("screen ready"), std::string::npos) << output();
      window = gameWindow::focusEngineWindow(xvfb);
      ASSERT_FALSE(window.empty()) << output();
      xWindow = Window(std::stoul(window));
      // The first frame is on screen once the push button's fill shows.
      ASSERT_TRUE(waitForColour(110, 130, 200, 0, 0)) << output();
   }

   void TearDown() override
   {
      if (engine)
         engine->stop();
      LinuxWindow::closeDisplay();
   }

   std::string output() const { return engine ? engine->output() : std::string(); }

   void x(const std::string &arguments) { ASSERT_EQ(xvfb.run("xdotool " + arguments), 0) << arguments; }
   void moveTo(int px, int py) { x("mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py)); }

   Rgb pixel(int px, int py) { return readWindowPixel(LinuxWindow::getDisplay(), xWindow, px, py); }

   // Polls a pixel until it shows the colour (frames follow input at once,
   // but the engine runs under sanitizers on a loaded machine).
   bool waitForColour(int px, int py, int red, int green, int blue)
   {
      for (int i = 0; i < 400; i++)
      {
         if (nearColour(pixel(px, py), {red, green, blue}, 3))
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return false;
   }

   // A sum over the label's pixels, which changes with its text.
   long labelSignature()
   {
      long sum = 0;
      XImage *image = XGetImage(LinuxWindow::getDisplay(), xWindow, 100, 200, 200, 30, AllPlanes, ZPixmap);
      if (!image)
         return -1;
      for (int py = 0; py < 30; py++)
         for (int px = 0; px < 200; px++)
            sum += long((XGetPixel(image, px, py) >> 16) & 0xFF) * (px + 1);
      XDestroyImage(image);
      return sum;
   }

   // Every event sent so far has been handled once the marker key's line
   // appears; returns that line.
   std::string marker()
   {
      const size_t before = countOf("marker ");
      x("key m");
      for (int i = 0; i < 2000 && countOf("marker ") == before; i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::string text = output();
      const size_t at = text.rfind("marker ");
      return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
   }

   size_t countOf(const std::string &needle) const
   {
      const std::string text = output();
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }

   XvfbDisplay xvfb;
   TempDirectory directory;
   std::unique_ptr<EngineProcess> engine;
   std::string window;
   Window xWindow = 0;
};

TEST_F(ButtonWindowTest, APressDraggedOutDoesNotClickAndDraggedBackInClicksOnce)
{
   const long before = labelSignature();
   ASSERT_GT(before, 0) << "the label's first text shows";
   moveTo(120, 110);
   x("mousedown 1");
   EXPECT_TRUE(waitForColour(110, 130, 0, 0, 200)) << "pressed: the highlight fill";
   moveTo(500, 400);
   EXPECT_TRUE(waitForColour(110, 130, 200, 0, 0)) << "dragged out: no longer pressed";
   x("mouseup 1");
   EXPECT_EQ(marker(), "marker 0 0") << output();
   EXPECT_EQ(labelSignature(), before);

   moveTo(120, 110);
   x("mousedown 1");
   moveTo(500, 400);
   moveTo(200, 130);
   EXPECT_TRUE(waitForColour(110, 130, 0, 0, 200)) << "dragged back in: pressed again";
   x("mouseup 1");
   EXPECT_TRUE(waitForColour(110, 130, 200, 0, 0));
   EXPECT_EQ(marker(), "marker 1 0") << output();
   EXPECT_EQ(countOf("click 1"), 1u);
   // The label says so in its own pixels.
   for (int i = 0; i < 200 && labelSignature() == before; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   EXPECT_NE(labelSignature(), before);
}

TEST_F(ButtonWindowTest, TheBitmapButtonShowsItsHighlightUnderThePointerAndItsPressedImageWhileHeld)
{
   // The generator's colours: normal, highlighted and pressed, below the
   // lighter band along the top.
   EXPECT_TRUE(waitForColour(470, 125, 40, 90, 200));
   moveTo(470, 120);
   EXPECT_TRUE(waitForColour(470, 125, 60, 190, 230)) << "under the pointer";
   x("mousedown 1");
   EXPECT_TRUE(waitForColour(470, 125, 230, 140, 30)) << "held";
   x("mouseup 1");
   EXPECT_TRUE(waitForColour(470, 125, 60, 190, 230));
   moveTo(700, 500);
   EXPECT_TRUE(waitForColour(470, 125, 40, 90, 200));
}

TEST_F(ButtonWindowTest, ReturnAndSpaceClickTheFocusedButtonOnceAndNotWithShift)
{
   moveTo(700, 500);
   x("key Return");
   EXPECT_EQ(marker(), "marker 0 1") << output();
   x("key space");
   EXPECT_EQ(marker(), "marker 0 2") << output();
   x("keydown shift key Return key space keyup shift");
   EXPECT_EQ(marker(), "marker 0 2") << output();
   x("keydown Return");
   EXPECT_TRUE(waitForColour(110, 330, 0, 0, 200)) << "held down: pressed";
   x("keyup Return");
   EXPECT_EQ(marker(), "marker 0 3") << output();
}
