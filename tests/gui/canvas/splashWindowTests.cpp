// The splash control and the chunked backdrop as a person meets them: the
// engine runs on a private Xvfb, keys and clicks come as real XTest input
// through xdotool, and the window's pixels are read back from the X server.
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
   // A splash over the window that never ends by itself, counting
   // "click" callbacks.
   const char *ClickScript =
      "$pref::Video::displayDevice = \"OpenGL\";\n"
      "$pref::Video::allowOpenGL = 1;\n"
      "$pref::Video::resolution = \"800 600 32\";\n"
      "$pref::Video::fullScreen = 0;\n"
      "function resetCanvas() {}\n"
      "new GuiControlProfile(FadeProfile) { canKeyFocus = true; modal = true; };\n"
      "new GuiFadeinBitmapCtrl(Fade) { Profile = \"FadeProfile\"; Position = \"0 0\"; Extent = \"800 600\";"
      "   bitmap = \"white\"; fadeinTime = 0; waitTime = 600000; fadeoutTime = 0; };\n"
      "$clicks = 0;\n"
      "function Fade::click(%this) { $clicks++; echo(\"click \" @ $clicks); }\n"
      "if (createCanvas(\"Crelix Splash\"))\n"
      "{\n"
      "   Canvas.setContent(Fade);\n"
      "   Fade.makeFirstResponder(true);\n"
      "   echo(\"screen ready\");\n"
      "}\n"
      "else\n"
      "   quit();\n"
      "schedule(60000, 0, quit);\n";
}

class SplashWindowTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(mXvfb.start());
      mDisplay = XOpenDisplay(mXvfb.name().c_str());
      ASSERT_NE(mDisplay, nullptr);
   }

   void TearDown() override
   {
      if (mEngine)
         mEngine->stop();
      if (mDisplay)
         XCloseDisplay(mDisplay);
   }

   void startEngine(std::initializer_list<std::string> arguments)
   {
      mEngine.reset(new EngineProcess(arguments, "engine.txt"));
      mWindowId = gameWindow::focusEngineWindow(mXvfb);
      ASSERT_FALSE(mWindowId.empty()) << output();
      mWindow = Window(std::stoul(mWindowId));
   }

   std::string output() const { return mEngine ? mEngine->output() : std::string(); }

   Rgb pixel(int x, int y) { return readWindowPixel(mDisplay, mWindow, x, y); }

   template <class Test>
   bool waitFor(Test test, int milliseconds = 10000)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      while (std::chrono::steady_clock::now() < end)
      {
         if (test())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
   }

   bool waitForOutput(const std::string &text) { return waitFor([&] { return output().find(text) != std::string::npos; }); }

   XvfbDisplay mXvfb;
   Display *mDisplay = nullptr;
   std::unique_ptr<EngineProcess> mEngine;
   std::string mWindowId;
   Window mWindow = 0;
   TempDirectory mDirectory;
};

TEST_F(SplashWindowTest, ARealKeyOrClickOnTheSplashRaisesClick)
{
   // The demonstration game's checker of white and grey squares (32 pixels,
   // stretched to 100 in the window).
   ASSERT_EQ(std::system("cp '" CRELIX_GAME_DIRECTORY "/common/TestMap.png' white.png"), 0);
   TempDirectory::writeFile("splash.cs", ClickScript);
   ASSERT_NO_FATAL_FAILURE(startEngine({"splash.cs"}));
   ASSERT_TRUE(waitForOutput("screen ready")) << output();
   // With a fade-in of 0 the picture shows at once and stays.
   EXPECT_TRUE(waitFor([&] { return nearColour(pixel(50, 50), {255, 255, 255}, 2); })) << output();
   EXPECT_TRUE(nearColour(pixel(150, 50), {190, 190, 190}, 2));

   ASSERT_EQ(mXvfb.run("xdotool key a"), 0);
   EXPECT_TRUE(waitForOutput("click 1")) << output();
   ASSERT_EQ(mXvfb.run("xdotool mousemove --sync --window " + mWindowId + " 300 200 click 1"), 0);
   EXPECT_TRUE(waitForOutput("click 2")) << output();
   ASSERT_EQ(mXvfb.run("xdotool key Return"), 0);
   EXPECT_TRUE(waitForOutput("click 3")) << output();
}

TEST_F(SplashWindowTest, TheGameOpensWithASplashThatAKeySkips)
{
   ASSERT_TRUE(gameWindow::copyGame("game"));
   ASSERT_EQ(chdir("game"), 0);
   ASSERT_NO_FATAL_FAILURE(startEngine({"main.cs", "-window"}));
   // The splash's warm picture over the start screen, then a key ends it.
   EXPECT_TRUE(waitFor([&] {
      const Rgb centre = pixel(400, 300);
      return centre.r > 150 && centre.b < 90;
   })) << output();
   ASSERT_EQ(mXvfb.run("xdotool key space"), 0);
   EXPECT_TRUE(waitForOutput("Splash skipped.")) << output();
   // The start screen's chunked backdrop: close to its plain fill, a little
   // lighter towards the bottom right.
   const Rgb topLeft = {13, 20, 42}, bottomRight = {18, 27, 52};
   EXPECT_TRUE(waitFor([&] { return nearColour(pixel(5, 300), {15, 23, 46}, 2); })) << output();
   EXPECT_TRUE(nearColour(pixel(20, 5), topLeft, 2)) << "cursor-free corner";
   EXPECT_TRUE(nearColour(pixel(790, 590), bottomRight, 2));
   ASSERT_EQ(mXvfb.run("xdotool key ctrl+q"), 0);
   EXPECT_EQ(mEngine->waitForExit(30), 0) << output();
}

TEST_F(SplashWindowTest, WithAnEffectCanvasTheGameRunsAndCtrlEShowsTheTintedStrip)
{
   ASSERT_TRUE(gameWindow::copyGame("game"));
   ASSERT_EQ(chdir("game"), 0);
   ASSERT_NO_FATAL_FAILURE(startEngine({"main.cs", "-effect", "-window"}));
   ASSERT_TRUE(waitForOutput("Effect canvas made: GuiEffectCanvas.")) << output();
   ASSERT_TRUE(waitForOutput("Splash shown")) << output();
   ASSERT_EQ(mXvfb.run("xdotool key space"), 0);
   ASSERT_TRUE(waitForOutput("Splash skipped.")) << output();
   EXPECT_TRUE(waitFor([&] { return nearColour(pixel(5, 300), {15, 23, 46}, 2); })) << output();

   ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return output(); })) << output();
   ASSERT_EQ(mXvfb.run("xdotool key ctrl+e"), 0);
   ASSERT_TRUE(waitForOutput("Effect screen shown")) << output();
   // The strip over black: no panel, one, two and three panels' tint.
   const int x[4] = {150, 350, 500, 650};
   for (int panels = 0; panels < 4; panels++)
   {
      EXPECT_TRUE(waitFor([&] {
         const Rgb p = pixel(x[panels], 470);
         return p.r == 0 && p.b == 0 && std::abs(p.g - 13 * panels) <= 2;
      })) << panels << " panels: green " << pixel(x[panels], 470).g;
   }
   // The tiled splash: the second copy starts at x 400 with the picture's
   // left edge (red with little blue), the same as the first.
   const Rgb first = pixel(2, 100), second = pixel(402, 100);
   EXPECT_TRUE(nearColour(first, second, 3)) << first.r << " " << second.r;
   EXPECT_GT(first.r, 150);
   ASSERT_EQ(mXvfb.run("xdotool key ctrl+e"), 0);
   EXPECT_TRUE(waitFor([&] { return nearColour(pixel(5, 300), {15, 23, 46}, 2); })) << output();
   ASSERT_EQ(mXvfb.run("xdotool key ctrl+q"), 0);
   EXPECT_EQ(mEngine->waitForExit(30), 0) << output();
}
