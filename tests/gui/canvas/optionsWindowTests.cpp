// The demonstration game's Options window as a person meets it: the engine
// runs the game on a private Xvfb, xdotool clicks the start screen's Options
// button, drags the volume slider (the bar bound to the same variable
// follows), opens and closes the bubble text, binds Ctrl+A through the input
// dialog and right-drags out of the mouse pad; the window's pixels and the
// engine's output are read back.
#include "testing/gameWindowTest.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
   using gameWindow::waitFor;

   // Where the Options window puts things in the 800 x 600 window: the
   // window at (180, 90), its slider at (200, 150) 400 x 40 (track from
   // x 205, 390 long, at y 160), the bar at (200, 200) 400 x 22, the bubble
   // text at (200, 234), the Bind key button at (200, 266) and the pad at
   // (200, 306) 400 x 120.
   const int OptionsX = 400, OptionsY = 300;
   const int TrackX = 205, TrackY = 160, TrackLength = 390;
   const int BarY = 203;
   const Rgb Green = {60, 170, 80}, BubbleYellow = {250, 240, 160};
}

class OptionsWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      GameWindowTest::SetUp();
      mMoveSettleMs = 60;
   }
};

TEST_F(OptionsWindowTest, TheSliderDrivesTheBarTheBubbleOpensAndClosesAndRawInputReachesScript)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForPixel(5, 300, {16, 24, 48})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();

   // Options opens at the saved volume (0.5 the first time): half a bar.
   click(OptionsX, OptionsY);
   ASSERT_TRUE(waitForPixel(210, BarY, Green)) << game.output();
   EXPECT_TRUE(nearColour(pixel(390, BarY), Green, 12));
   EXPECT_FALSE(nearColour(pixel(420, BarY), Green, 40));

   // A drag from the track's start to 0.9 of it: the bar follows the
   // variable, the release runs the Command.
   moveTo(TrackX, TrackY);
   mXvfb.run("xdotool mousedown 1");
   moveTo(TrackX + 200, TrackY + 3);
   moveTo(TrackX + TrackLength * 9 / 10, TrackY + 30);
   mXvfb.run("xdotool mouseup 1");
   moveTo(700, 560);   // the pointer off the bar
   EXPECT_TRUE(waitForOutput(game, "Volume set to 0.9")) << game.output();
   EXPECT_TRUE(waitForPixel(200 + 355, BarY, Green)) << game.output();
   EXPECT_FALSE(nearColour(pixel(200 + 365, BarY), Green, 40));

   // The bubble: a pale box at the click, gone after the next click.
   const Rgb under = pixel(220 + 200, 244 + 40);
   click(220, 244);
   EXPECT_TRUE(waitForPixel(220 + 200, 244 + 40, BubbleYellow)) << game.output();
   click(700, 560);
   EXPECT_TRUE(waitForPixel(220 + 200, 244 + 40, under, 6)) << game.output();

   // Bind key: the dialog takes Ctrl+A, echoes it and closes.
   click(260, 280);
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   mXvfb.run("xdotool key ctrl+a");
   EXPECT_TRUE(waitForOutput(game, "onInputEvent keyboard, ctrl a, 1")) << game.output();

   // A right drag that leaves the pad keeps reporting until the release.
   moveTo(300, 350);
   mXvfb.run("xdotool mousedown 3");
   moveTo(350, 360);
   moveTo(700, 500);
   mXvfb.run("xdotool mouseup 3");
   EXPECT_TRUE(waitForOutput(game, "onRightMouseUp 0 700 500")) << game.output();
   EXPECT_NE(game.output().find("onRightMouseDragged 0 700 500"), std::string::npos) << game.output();

   mXvfb.run("xdotool key Escape");
   EXPECT_TRUE(waitFor([&] { return !nearColour(pixel(210, BarY), Green, 40); })) << game.output();
   mXvfb.run("xdotool key ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
