// Test fixture: the demonstration game as a window test meets it, on the
// test's own Xvfb. SetUp starts the display, connects to it for reading
// pixels back, copies the game into "game" in the test's temporary
// directory (see gameWindow::copyGame) and makes that the working directory;
// the test then starts the engine there and finds its window.
//
//    EngineProcess game({"main.cs", "-window"}, "game.txt");
//    mWindow = findWindow(game);
//    ASSERT_NE(mWindow, 0u);
//    click(400, 20);
//
// A fixture that needs more removed from the copy overrides SetUp and calls
// enterGame with those paths, under ASSERT_NO_FATAL_FAILURE.
#pragma once
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

class GameWindowTest : public ::testing::Test
{
protected:
   void SetUp() override { ASSERT_NO_FATAL_FAILURE(enterGame()); }

   void TearDown() override
   {
      if (mDisplay)
         XCloseDisplay(mDisplay);
   }

   /// Starts the display, connects to it, copies the game into "game"
   /// without alsoRemove (paths in it, separated by spaces) and enters it.
   void enterGame(const std::string &alsoRemove = "")
   {
      ASSERT_TRUE(mXvfb.start());
      mDisplay = XOpenDisplay(mXvfb.name().c_str());
      ASSERT_NE(mDisplay, nullptr);
      ASSERT_TRUE(gameWindow::copyGame("game", alsoRemove));
      ASSERT_EQ(chdir("game"), 0);
   }

#ifdef CRELIX_TERRAINWRITER
   /// Enters the game with the mission's terrain (data/terrains/hills.ter)
   /// written afresh by the terrain writer from its description.
   void enterGameWithTerrain()
   {
      ASSERT_NO_FATAL_FAILURE(enterGame("data/terrains/*.ter"));
      ASSERT_EQ(std::system((std::string("'") + CRELIX_TERRAINWRITER +
                             "' data/terrains/hills.txt data/terrains/hills.ter").c_str()),
                0);
   }
#endif

   /// The engine's window once it is mapped, focused, its xdotool id in
   /// mWindowId; 0 (and a failure) when none showed.
   Window findWindow(const EngineProcess &engine)
   {
      mWindowId = gameWindow::focusEngineWindow(mXvfb);
      EXPECT_FALSE(mWindowId.empty()) << engine.output();
      return mWindowId.empty() ? 0 : Window(std::stoul(mWindowId));
   }

   /// A pixel of mWindow as the X server holds it.
   Rgb pixel(int x, int y) { return readWindowPixel(mDisplay, mWindow, x, y); }

   bool waitForPixel(int x, int y, const Rgb &colour, int tolerance = 12)
   {
      return gameWindow::waitFor([&] { return nearColour(pixel(x, y), colour, tolerance); });
   }

   bool waitForOutput(const EngineProcess &engine, const std::string &text)
   {
      return gameWindow::waitFor([&] { return engine.output().find(text) != std::string::npos; });
   }

   /// Moves the pointer to the window point, then waits mMoveSettleMs.
   void moveTo(int x, int y)
   {
      mXvfb.run("xdotool mousemove --sync --window " + mWindowId + " " + std::to_string(x) + " " + std::to_string(y));
      if (mMoveSettleMs > 0)
         std::this_thread::sleep_for(std::chrono::milliseconds(mMoveSettleMs));
   }

   void click(int x, int y)
   {
      moveTo(x, y);
      mXvfb.run("xdotool click 1");
   }

   void key(const std::string &keys) { mXvfb.run("xdotool key " + keys); }

   XvfbDisplay mXvfb;
   Display *mDisplay = nullptr;
   Window mWindow = 0;
   std::string mWindowId;
   int mMoveSettleMs = 0;
   TempDirectory mDirectory;
};
