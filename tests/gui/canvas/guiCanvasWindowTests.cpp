// The canvas as a person meets it: the engine runs as its own program on a
// private Xvfb, the pointer and keys come as real XTest input (xdotool
// without --window for keys, a pointer warp for moves), and the window's
// pixels are read back from the X server.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
   const char *VideoPreferences = "$pref::Video::displayDevice = \"OpenGL\";\n"
                                  "$pref::Video::allowOpenGL = 1;\n"
                                  "$pref::Video::resolution = \"800 600 32\";\n"
                                  "function resetCanvas() {}\n";

   bool near(const Rgb &a, const Rgb &b, int tolerance = 8) { return nearColour(a, b, tolerance); }

   using Engine = EngineProcess;
}

class CanvasWindowTest : public ::testing::Test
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
      if (mDisplay)
         XCloseDisplay(mDisplay);
   }

   /// The game window once it is mapped, focused for keys.
   Window findWindow(const Engine &engine)
   {
      mWindowId = gameWindow::focusEngineWindow(mXvfb);
      EXPECT_FALSE(mWindowId.empty()) << engine.output();
      return mWindowId.empty() ? 0 : Window(std::stoul(mWindowId));
   }

   Rgb pixel(Window window, int x, int y) { return readWindowPixel(mDisplay, window, x, y); }

   /// Polls a pixel until it is near the colour; false after the time.
   bool waitForPixel(Window window, int x, int y, const Rgb &colour, int milliseconds = 10000)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      while (std::chrono::steady_clock::now() < end)
      {
         if (near(pixel(window, x, y), colour))
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      return false;
   }

   /// Copies the demonstration game into the working directory, without its
   /// font cache, saved files or compiled scripts, and moves into the copy.
   void enterGameCopy()
   {
      ASSERT_TRUE(gameWindow::copyGame("game"));
      ASSERT_EQ(chdir("game"), 0);
   }

   /// The main menu's "g" opens the controls gallery (after the splash).
   void openGallery(const Engine &engine, const char *page = nullptr)
   {
      pressKeys("g");
      ASSERT_TRUE(gameWindow::waitFor([&] { return engine.output().find("Screen: Controls gallery.") != std::string::npos; }))
         << engine.output();
      for (int i = 0; page && i < 4 && engine.output().find(std::string("Gallery page: ") + page) == std::string::npos; i++)
      {
         const size_t before = engine.output().size();
         pressKeys("F8");
         gameWindow::waitFor([&] { return engine.output().size() > before; });
      }
   }

   /// Real pointer motion: the server's pointer is warped into the window.
   void movePointer(int x, int y) { mXvfb.run("xdotool mousemove --sync --window " + mWindowId + " " + std::to_string(x) + " " + std::to_string(y)); }
   /// Real key strokes through XTest to the focused window.
   void pressKeys(const std::string &keys) { mXvfb.run("xdotool key " + keys); }

   XvfbDisplay mXvfb;
   Display *mDisplay = nullptr;
   std::string mWindowId;
   TempDirectory mDirectory;
};

TEST_F(CanvasWindowTest, TheGallerysBordersShowTooltipsCtrlSPushesTheDialogAndCtrlQQuits)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   // The menu's backdrop, then the gallery's Borders page: the boxes in two
   // rows of four from (176, 84).
   ASSERT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   // The nine-piece frame round the menu's buttons comes from the profile
   // bitmap, loaded before the window existed (the screen is built ahead of
   // the canvas).
   EXPECT_TRUE(near(pixel(window, 545, 473), {100, 120, 200})) << "the menu panel's frame";
   ASSERT_NO_FATAL_FAILURE(openGallery(game, "GalleryBordersPage"));
   EXPECT_TRUE(waitForPixel(window, 176, 110, {220, 220, 240})) << "border 1's outline\n" << game.output();

   // A second copy on the same display is refused the window and fails,
   // saying why on standard error.
   Engine second({"main.cs"}, "second.txt");
   EXPECT_NE(second.waitForExit(30), 0);
   EXPECT_NE(second.output().find("The game window did not open"), std::string::npos) << second.output();

   // The pointer resting on border 1's box: after the hover time the tooltip
   // opens below the cursor (16 pixels high), in the tooltip's fill.
   const auto moved = std::chrono::steady_clock::now();
   movePointer(210, 110);
   const Rgb tooltipFill = {250, 240, 160};
   EXPECT_TRUE(waitForPixel(window, 211, 127, tooltipFill, 15000)) << game.output();
   EXPECT_GE(std::chrono::steady_clock::now() - moved, std::chrono::milliseconds(1000)) << "not before the hover time";
   // Away from every box it goes again.
   movePointer(400, 500);
   const auto left = std::chrono::steady_clock::now();
   while (near(pixel(window, 211, 127), tooltipFill) &&
          std::chrono::steady_clock::now() - left < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
   EXPECT_FALSE(near(pixel(window, 211, 127), tooltipFill));

   // ctrl+s pushes the dialog on layer 1: its fill covers the screen's
   // middle; Escape pops it.
   const Rgb dialogFill = {150, 60, 40};
   EXPECT_FALSE(near(pixel(window, 220, 240), dialogFill));
   const Rgb under = pixel(window, 220, 240);
   pressKeys("ctrl+s");
   EXPECT_TRUE(waitForPixel(window, 220, 240, dialogFill)) << game.output();
   pressKeys("Escape");
   EXPECT_TRUE(waitForPixel(window, 220, 240, under)) << "the gallery shows again";

   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(CanvasWindowTest, WithoutACursorTheCanvasDrawsARedSquareAtThePointer)
{
   TempDirectory::writeFile("square.cs", std::string(VideoPreferences) +
                                            "new GuiControlProfile(GuiDefaultProfile) { opaque = true;"
                                            "   fillColor = \"0 0 0 255\"; };\n"
                                            "new GuiControl(Backdrop);\n"
                                            "if (!createCanvas(\"Square\")) quit();\n"
                                            "Canvas.setContent(Backdrop);\n"
                                            "setCanvasTitle(\"Square Renamed\");\n");
   Engine engine({"square.cs"}, "square.txt");
   Window window = findWindow(engine);
   ASSERT_NE(window, 0u);
   // The script renames the window right after making it.
   bool renamed = false;
   for (int i = 0; i < 100 && !renamed; i++)
   {
      renamed = mXvfb.output("xprop -id " + mWindowId + " WM_NAME").find("Square Renamed") != std::string::npos;
      if (!renamed)
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   EXPECT_TRUE(renamed);
   movePointer(300, 200);
   const Rgb red = {255, 0, 0};
   ASSERT_TRUE(waitForPixel(window, 300, 200, red)) << engine.output();
   EXPECT_TRUE(near(pixel(window, 301, 201), red));
   EXPECT_TRUE(near(pixel(window, 302, 201), {0, 0, 0}));
   EXPECT_TRUE(near(pixel(window, 300, 202), {0, 0, 0}));
   EXPECT_TRUE(near(pixel(window, 299, 199), {0, 0, 0}));

   // It follows the pointer.
   movePointer(500, 100);
   EXPECT_TRUE(waitForPixel(window, 501, 101, red));
   EXPECT_TRUE(waitForPixel(window, 300, 200, {0, 0, 0}));
}

// Frames are drawn on demand: a screen nobody changes is not drawn again,
// but a key that changes a control and a timer that changes another show at
// once, with no input after them.
TEST_F(CanvasWindowTest, AnUnchangedScreenWaitsButAKeyAndATimerRedrawIt)
{
   TempDirectory::writeFile("pace.cs", std::string(VideoPreferences) +
                                          "new GuiControlProfile(GuiDefaultProfile) { opaque = true;"
                                          "   fillColor = \"0 0 0 255\"; };\n"
                                          "new GuiControlProfile(RedProfile) { opaque = true; fillColor = \"255 0 0 255\"; };\n"
                                          "new GuiControlProfile(GreenProfile) { opaque = true; fillColor = \"0 255 0 255\"; };\n"
                                          "new GuiControlProfile(BlueProfile) { opaque = true; fillColor = \"0 0 255 255\"; };\n"
                                          "new GuiControl(Backdrop) {\n"
                                          "   new GuiControl(KeyBox) { Profile = \"RedProfile\"; Position = \"100 100\";"
                                          "      Extent = \"100 100\"; };\n"
                                          "   new GuiControl(TimerBox) { Profile = \"RedProfile\"; Position = \"400 100\";"
                                          "      Extent = \"100 100\"; };\n"
                                          "};\n"
                                          "if (!createCanvas(\"Pace\")) quit();\n"
                                          "Canvas.setCursorON(false);\n"
                                          "Canvas.setContent(Backdrop);\n"
                                          "function toBlue() { TimerBox.profile = BlueProfile; echo(\"timer\"); }\n"
                                          "function onKey(%make) {\n"
                                          "   if (!%make) return;\n"
                                          "   KeyBox.profile = GreenProfile;\n"
                                          "   schedule(1500, 0, toBlue);\n"
                                          "   echo(\"key\");\n"
                                          "}\n"
                                          "GlobalActionMap.bind(keyboard, m, onKey);\n"
                                          "schedule(60000, 0, quit);\n");
   Engine engine({"pace.cs"}, "pace.txt");
   Window window = findWindow(engine);
   ASSERT_NE(window, 0u);
   const Rgb red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
   ASSERT_TRUE(waitForPixel(window, 150, 150, red)) << engine.output();
   ASSERT_TRUE(waitForPixel(window, 450, 150, red));
   // The screen then rests; the key changes the first box.
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   pressKeys("m");
   EXPECT_TRUE(waitForPixel(window, 150, 150, green)) << engine.output();
   EXPECT_TRUE(near(pixel(window, 450, 150), red));
   // The timer fires with nothing else happening: the second box turns blue.
   EXPECT_TRUE(waitForPixel(window, 450, 150, blue)) << engine.output();
   EXPECT_NE(engine.output().find("timer"), std::string::npos);
   EXPECT_TRUE(near(pixel(window, 150, 150), green));
}

TEST_F(CanvasWindowTest, TheFileBrowserOpensOnCtrlFAndShowsTheClickedRow)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_NO_FATAL_FAILURE(openGallery(game));

   // ctrl+f pushes the browser's panel over the gallery.
   const Rgb panelFill = {24, 34, 70};
   pressKeys("ctrl+f");
   ASSERT_TRUE(waitForPixel(window, 400, 100, panelFill)) << game.output();

   // A click on a row of the list (its scroll control's content starts at
   // 31, 131) highlights it in the profile's "fillColorHL".
   const Rgb highlight = {60, 90, 170};
   movePointer(60, 175);
   mXvfb.run("xdotool click 1");
   bool boxed = false;
   for (int i = 0; i < 200 && !boxed; i++)
   {
      boxed = near(pixel(window, 250, 175), highlight);
      if (!boxed)
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
   }
   EXPECT_TRUE(boxed) << game.output();
   EXPECT_FALSE(near(pixel(window, 250, 140), highlight)) << "only the clicked row";

   // Return shows the row in the label; Escape closes the browser.
   pressKeys("Return");
   pressKeys("Escape");
   EXPECT_TRUE(waitForPixel(window, 400, 500, {16, 24, 48}, 10000)) << game.output();
   EXPECT_FALSE(near(pixel(window, 400, 100), panelFill)) << "the browser went";
   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
   EXPECT_NE(game.output().find("File row shown: "), std::string::npos) << game.output();
}

namespace
{
   size_t countOf(const std::string &text, const std::string &needle)
   {
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }

   // Polls the engine's output until the text shows up the given number of times.
   bool waitForOutput(const EngineProcess &engine, const std::string &needle, size_t count = 1)
   {
      for (int i = 0; i < 1000; i++)
      {
         if (countOf(engine.output(), needle) >= count)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
   }
}

TEST_F(CanvasWindowTest, TheGallerysNumberFieldStepsOnArrowClicksAndReportsOnRelease)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_NO_FATAL_FAILURE(openGallery(game));

   // The field at (534, 314), 80 x 24: its arrow box is the right 14 pixels,
   // filled in the field's fill colour, the up arrow in the upper half.
   EXPECT_TRUE(waitForPixel(window, 602, 316, {240, 240, 250})) << game.output();
   const Rgb black = {0, 0, 0};
   EXPECT_TRUE(near(pixel(window, 607, 321), black));
   EXPECT_TRUE(near(pixel(window, 607, 331), black));
   movePointer(607, 320);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForOutput(game, "Size:  6")) << game.output();
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForOutput(game, "Size:  7")) << game.output();
   movePointer(607, 332);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForOutput(game, "Size:  6", 2)) << game.output();
   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(CanvasWindowTest, TheVideoWindowPlaysTheIntroWhichStopsPlaysAgainAndEnds)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_NO_FATAL_FAILURE(openGallery(game));

   // ctrl m pushes the window at (288, 150); the player fills (300, 178) to
   // (500, 328) with the video's quadrants: red top right, green bottom left.
   pressKeys("ctrl+m");
   ASSERT_TRUE(waitForOutput(game, "Video window shown")) << game.output();
   const Rgb red = {255, 0, 0}, green = {0, 255, 0}, background = {16, 16, 24};
   const int rightX = 450, topY = 205, leftX = 350, bottomY = 300;
   auto nearish = [&](int x, int y, const Rgb &colour) { return nearColour(pixel(window, x, y), colour, 60); };
   auto waitUntil = [&](const std::function<bool()> &condition) {
      for (int i = 0; i < 400; i++)
      {
         if (condition())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      return false;
   };
   ASSERT_TRUE(waitUntil([&] { return nearish(rightX, topY, red) && nearish(leftX, bottomY, green); }))
      << game.output();

   // Stop shows the background; Play starts the video again.
   movePointer(452, 345);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForOutput(game, "Video: stopped at time")) << game.output();
   EXPECT_TRUE(waitForPixel(window, rightX, topY, background)) << game.output();
   movePointer(348, 345);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForOutput(game, "Video: play")) << game.output();
   EXPECT_TRUE(waitUntil([&] { return nearish(rightX, topY, red); })) << game.output();

   // Four seconds on, the video has ended: the background and done.
   EXPECT_TRUE(waitForPixel(window, rightX, topY, background, 15000)) << game.output();
   pressKeys("Escape");
   ASSERT_TRUE(waitForOutput(game, "Video window closed at time")) << game.output();
   EXPECT_NE(game.output().find("s, done 1."), std::string::npos) << game.output();
   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(CanvasWindowTest, TheConsoleKeyOpensTheConsoleWhereTypedLinesRunRecallCompleteCopyAndPaste)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   const Rgb backdrop = {16, 24, 48};
   ASSERT_TRUE(waitForPixel(window, 5, 300, backdrop)) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();

   // The key left of 1 opens the console: its log fills the top of the
   // window (the log's fill is the scroll control's; right of its lines).
   const Rgb logFill = {10, 12, 20};
   pressKeys("grave");
   ASSERT_TRUE(waitForPixel(window, 795, 268, logFill)) << game.output();

   // A typed line runs on Return; Up recalls it and Return runs it again.
   mXvfb.run("xdotool type --delay 20 'echo(\"typed \" @ 6 * 7);'");
   pressKeys("Return");
   EXPECT_TRUE(waitForOutput(game, "\ntyped 42")) << game.output();
   pressKeys("Up Return");
   EXPECT_TRUE(waitForOutput(game, "\ntyped 42", 2)) << game.output();

   // "ech" and Tab complete backward from the last name ("echoInputState"),
   // a second Tab steps to "echo".
   mXvfb.run("xdotool type --delay 20 'ech'");
   pressKeys("Tab Tab");
   mXvfb.run("xdotool type --delay 20 '(\"completed\");'");
   pressKeys("Return");
   EXPECT_TRUE(waitForOutput(game, "\ncompleted")) << game.output();

   // Page Up scrolls the log: the line at the bottom of the view changes.
   auto logSignature = [&]() {
      long sum = 0;
      XImage *image = XGetImage(mDisplay, window, 0, 200, 400, 70, AllPlanes, ZPixmap);
      if (!image)
         return -1L;
      for (int y = 0; y < 70; y++)
         for (int x = 0; x < 400; x++)
            sum += long((XGetPixel(image, x, y) >> 8) & 0xFF) * (x + 7 * y + 1);
      XDestroyImage(image);
      return sum;
   };
   const long bottom = logSignature();
   pressKeys("Prior");
   bool scrolled = false;
   for (int i = 0; i < 200 && !scrolled; i++)
   {
      scrolled = logSignature() != bottom;
      if (!scrolled)
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
   }
   EXPECT_TRUE(scrolled) << "Page Up moved the log";

   // Shift+Home and Ctrl+C put the line on the desktop's clipboard.
   mXvfb.run("xdotool type --delay 20 'copied line'");
   pressKeys("shift+Home ctrl+c");
   std::string clipped;
   for (int i = 0; i < 100 && clipped != "copied line"; i++)
   {
      clipped = mXvfb.output("timeout 5 xclip -selection clipboard -o");
      if (clipped != "copied line")
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   EXPECT_EQ(clipped, "copied line");

   // Text another program put there pastes with Ctrl+V.
   pressKeys("ctrl+u");
   ASSERT_EQ(std::system("printf '%s' 'echo(\"pas\" @ \"ted\");' > paste.txt"), 0);
   ASSERT_EQ(mXvfb.run("timeout 20 xclip -selection clipboard -i -loops 1 paste.txt &"), 0);
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   pressKeys("ctrl+v Return");
   EXPECT_TRUE(waitForOutput(game, "\npasted")) << game.output();

   // The key again closes it: the start screen shows where the log was.
   pressKeys("grave");
   EXPECT_TRUE(waitForPixel(window, 5, 268, backdrop)) << game.output();
   EXPECT_EQ(countOf(game.output(), "==>"), 4u) << "the console key is never typed into the line";
   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(CanvasWindowTest, TheLayoutWindowSwitchesTabsDragsFramesCollapsesPanesAndStacks)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_NO_FATAL_FAILURE(openGallery(game));

   // ctrl+t pushes the window; its book's tabs lie at y 86 to 110 from x 156,
   // 64 wide each (Stack, Grid, Panes, Frames), its pages from y 110.
   const Rgb active = {60, 110, 210}, hover = {200, 140, 40}, other = {40, 50, 80};
   const Rgb button = {60, 80, 140}, pageFill = {24, 34, 64};
   pressKeys("ctrl+t");
   ASSERT_TRUE(waitForPixel(window, 180, 150, button)) << "the stack page's first button\n" << game.output();
   EXPECT_TRUE(near(pixel(window, 160, 106), active));
   EXPECT_TRUE(near(pixel(window, 288, 106), other));

   // The pointer over the Grid tab lights it; a click shows its page.
   movePointer(250, 98);
   EXPECT_TRUE(waitForPixel(window, 223, 106, hover)) << game.output();
   EXPECT_TRUE(near(pixel(window, 160, 106), active));
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, 223, 106, active)) << game.output();
   EXPECT_TRUE(waitForOutput(game, "onTabSelected Grid")) << game.output();
   EXPECT_TRUE(near(pixel(window, 160, 106), other));
   // The grid's columns: 100 at x 176, the rest (from 281) up to the page's
   // right at 616; the stack's buttons are hidden.
   EXPECT_TRUE(near(pixel(window, 180, 150), button));
   EXPECT_TRUE(near(pixel(window, 278, 150), pageFill)) << "the column spacing";
   EXPECT_TRUE(near(pixel(window, 610, 150), button));
   EXPECT_TRUE(near(pixel(window, 180, 210), button));

   // Frames: a 400 x 300 set at (196, 150), its column divider at 394 to 397.
   movePointer(380, 98);
   mXvfb.run("xdotool click 1");
   const Rgb red = {200, 60, 60}, green = {60, 170, 80}, white = {250, 250, 250};
   ASSERT_TRUE(waitForPixel(window, 300, 200, red)) << game.output();
   EXPECT_TRUE(near(pixel(window, 395, 200), white));
   EXPECT_TRUE(near(pixel(window, 400, 200), green));
   // Dragged 100 to the left, the divider and the frames follow to 102.
   movePointer(396, 200);
   mXvfb.run("xdotool mousedown 1");
   movePointer(346, 200);
   movePointer(296, 200);
   mXvfb.run("xdotool mouseup 1");
   // (Read above the pointer: the canvas draws its cursor there.)
   EXPECT_TRUE(waitForPixel(window, 300, 190, green)) << game.output();
   EXPECT_TRUE(near(pixel(window, 295, 190), white));
   EXPECT_TRUE(near(pixel(window, 290, 190), red));
   EXPECT_TRUE(near(pixel(window, 395, 190), green)) << "the old divider's place";
   // Far to the left it stops at 4 + the left frames' minimum width of 40.
   movePointer(296, 200);
   mXvfb.run("xdotool mousedown 1");
   movePointer(200, 200);
   movePointer(160, 200);
   mXvfb.run("xdotool mouseup 1");
   EXPECT_TRUE(waitForPixel(window, 242, 200, green)) << game.output();
   EXPECT_TRUE(near(pixel(window, 238, 200), white));
   EXPECT_TRUE(near(pixel(window, 233, 200), red));

   // Panes: two stacked at (176, 130), 120 high; a header click collapses
   // the first and lifts the second, another restores it.
   movePointer(315, 98);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForPixel(window, 300, 200, red)) << "the first pane's content\n" << game.output();
   movePointer(300, 137);
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, 300, 200, green)) << "the second pane moved up\n" << game.output();
   EXPECT_TRUE(near(pixel(window, 300, 300), pageFill));
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, 300, 200, red)) << game.output();
   EXPECT_TRUE(near(pixel(window, 300, 300), green));

   // Stack: the first button hides the second and the third moves up.
   movePointer(188, 98);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForPixel(window, 180, 210, button)) << game.output();
   movePointer(285, 143);
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, 180, 210, pageFill)) << game.output();
   EXPECT_TRUE(near(pixel(window, 180, 176), button));
   EXPECT_TRUE(waitForOutput(game, "Layout: the stack is 68 high")) << game.output();

   // From the focused button Ctrl+Tab selects the next page.
   pressKeys("ctrl+Tab");
   EXPECT_TRUE(waitForPixel(window, 223, 106, active)) << game.output();
   EXPECT_TRUE(waitForOutput(game, "onTabSelected Grid", 2)) << game.output();

   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(CanvasWindowTest, TheTreeDialogOpensOnCtrlRAndAClickedExpanderShowsAControlsChildren)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_NO_FATAL_FAILURE(openGallery(game));

   // ctrl+r pushes the tree's panel; its scroll control's content (the tree)
   // starts at 131, 111, rows 20 high: Canvas, then its children, closed.
   pressKeys("ctrl+r");
   ASSERT_TRUE(waitForPixel(window, 600, 95, {24, 34, 70})) << game.output();
   const Rgb box = {210, 220, 250}, ground = {10, 14, 30};
   const int treeX = 131, treeY = 111, boxX = treeX + 16 + 3;
   const int mainMenuRow = treeY + 20 + 10, nextRow = treeY + 2 * 20 + 10;
   ASSERT_TRUE(waitForPixel(window, boxX, mainMenuRow, box)) << "GalleryGui's closed box";
   EXPECT_TRUE(near(pixel(window, boxX, nextRow), box)) << "the next top control's box";

   // A click on GalleryGui's box opens it: its first child takes the next
   // row, two levels in (nothing at the box's column), and again closes it.
   movePointer(treeX + 16 + 7, mainMenuRow);
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, boxX, nextRow, ground)) << game.output();
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, boxX, nextRow, box)) << game.output();

   // A click on the text (after the connector and the icon) selects it:
   // its highlight; Return shows it.
   movePointer(treeX + 16 + 32 + 12, mainMenuRow);
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, treeX + 16 + 32 + 1, mainMenuRow - 9, {60, 90, 170})) << game.output();
   pressKeys("Return");
   pressKeys("Escape");
   EXPECT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
   EXPECT_NE(game.output().find("Tree item shown: GalleryGui = "), std::string::npos) << game.output();
}

TEST_F(CanvasWindowTest, TheFoldersPageListsAFoldersSubfoldersOnceAndAPickedFolderFillsTheFileList)
{
   ASSERT_NO_FATAL_FAILURE(enterGameCopy());
   // common/ui holds the game's icons; a, with a folder of its own, below it.
   // The world editor's bitmaps (common/editor) go, so that ui is common's
   // only folder.
   ASSERT_EQ(std::system("rm -rf common/editor && mkdir -p common/ui/a/b && echo '// a note' > common/ui/a/note.cs"), 0);
   Engine game({"main.cs"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(waitForPixel(window, 5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_NO_FATAL_FAILURE(openGallery(game));

   pressKeys("ctrl+r");
   ASSERT_TRUE(waitForPixel(window, 600, 95, {24, 34, 70})) << game.output();
   // The "Folders" button; the tree's rows start at 131, 111, 20 high.
   movePointer(120 + 258 + 50, 50 + 34 + 11);
   mXvfb.run("xdotool click 1");
   const Rgb box = {210, 220, 250}, ground = {10, 14, 30};
   const int treeX = 131, treeY = 111;
   auto boxAt = [&](int depth, int row) { return std::pair<int, int>(treeX + 16 * depth + 3, treeY + 20 * row + 10); };
   // Row 0: common, closed; its box opens it: ui below it, a folder whose
   // folders are not listed yet (so it has a box too).
   // (The "Controls" page also shows a box at row 1 until the page turns.)
   ASSERT_TRUE(waitForPixel(window, boxAt(1, 1).first, boxAt(1, 1).second, ground)) << game.output();
   EXPECT_TRUE(near(pixel(window, boxAt(0, 0).first, boxAt(0, 0).second), box));
   movePointer(treeX + 7, treeY + 10);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForPixel(window, boxAt(1, 1).first, boxAt(1, 1).second, box)) << game.output();
   EXPECT_TRUE(near(pixel(window, boxAt(2, 2).first, boxAt(2, 2).second), ground));

   // ui's box lists a (with a box: it holds b) in row 2.
   movePointer(treeX + 16 + 7, treeY + 20 + 10);
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForPixel(window, boxAt(2, 2).first, boxAt(2, 2).second, box)) << game.output();
   EXPECT_TRUE(near(pixel(window, boxAt(2, 3).first, boxAt(2, 3).second), ground));
   // Closed and opened again: a once, nothing below it.
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForPixel(window, boxAt(2, 2).first, boxAt(2, 2).second, ground)) << game.output();
   mXvfb.run("xdotool click 1");
   ASSERT_TRUE(waitForPixel(window, boxAt(2, 2).first, boxAt(2, 2).second, box)) << game.output();
   EXPECT_TRUE(near(pixel(window, boxAt(2, 3).first, boxAt(2, 3).second), ground));

   // A click on a's text selects it: "onSelectPath" with its relative path.
   movePointer(treeX + 32 + 32 + 12, treeY + 40 + 10);
   mXvfb.run("xdotool click 1");
   EXPECT_TRUE(waitForPixel(window, treeX + 32 + 32 + 1, treeY + 40 + 1, {60, 90, 170})) << game.output();
   ASSERT_TRUE(gameWindow::waitFor([&] { return game.output().find("Folder selected: common/ui/a") != std::string::npos; }))
      << game.output();
   // The list-box dialog's file list now shows that folder's files.
   pressKeys("Escape");
   pressKeys("ctrl+l");
   EXPECT_TRUE(gameWindow::waitFor([&] {
      return game.output().find("File list: 1 files in common/ui/a: note.cs") != std::string::npos;
   })) << game.output();
   pressKeys("Escape");
   pressKeys("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
