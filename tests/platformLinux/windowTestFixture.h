// Test fixture: the engine's main window on a private Xvfb, with a game
// interface that records the events the window posts.
//
// Input is sent as real X events (xdotool); pump() runs the platform's
// message pump and dispatches what it posted, until the expected number of
// events arrived or a second passed.
#pragma once
#include "console/consoleTestEnvironment.h"
#include "platform/gameInterface.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "platformLinux/linuxWindow.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

class RecordingGame : public GameInterface
{
public:
   void processInputEvent(const InputEvent *event) override { inputs.push_back(*event); }
   void processMouseMoveEvent(const MouseMoveEvent *event) override { moves.push_back(*event); }
   void processQuitEvent() override { quits++; }
   void onWindowDeactivate(bool) override { deactivations++; }
   U32 getWaitLimit(U32 longest) override { return longest < waitLimit ? longest : waitLimit; }

   std::vector<InputEvent> inputs;
   std::vector<MouseMoveEvent> moves;
   int quits = 0;
   int deactivations = 0;
   U32 waitLimit = ~0u;   ///< the most the game lets the platform wait
};

class WindowTest : public ::testing::Test
{
protected:
   static const S32 Width = 320;
   static const S32 Height = 240;

   void SetUp() override
   {
      ASSERT_TRUE(xvfb.start());
      consoleTest::start();
      Platform::init();
      window = Platform::createWindow(Width, Height, false);
      ASSERT_NE(window, 0u);
      LinuxWindow::showWindow(window, true);
      pump(0);
      game.inputs.clear();
      game.moves.clear();
   }

   void TearDown() override
   {
      Platform::setWindowLocked(false);
      Platform::shutdown();
   }

   /// Runs an xdotool command against the window's display.
   void xdotool(const std::string &arguments)
   {
      ASSERT_EQ(xvfb.run("xdotool " + arguments), 0) << arguments;
   }

   /// Pumps until at least count input events arrived (or a second passed).
   void pump(size_t count)
   {
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(count ? 1000 : 150);
      do
      {
         Platform::pumpMessages();
         game.processEvents();
         if (count && game.inputs.size() >= count)
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } while (std::chrono::steady_clock::now() < end);
   }

   std::string windowId() const { return std::to_string(window); }

   XvfbDisplay xvfb;
   RecordingGame game;
   WindowHandle window = 0;
};
