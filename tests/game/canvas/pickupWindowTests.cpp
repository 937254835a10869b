// A pickup as a person meets it, over the network: a serving copy of the
// game and a joining copy, each on its own private Xvfb, on 127.0.0.1. The
// joined mover starts facing a yellow pickup; real Up key presses drive it
// in, the server prints the pick-up, and the yellow ahead of the joined
// copy's mover turns to what lies behind it.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/loopback.h"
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
#include <unistd.h>

namespace
{
   bool waitForOutput(const EngineProcess &engine, const std::string &needle, int seconds = 30)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (std::chrono::steady_clock::now() < end)
      {
         if (engine.output().find(needle) != std::string::npos)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      return false;
   }

   EngineProcess *startIn(const std::string &directory, std::initializer_list<std::string> arguments)
   {
      char previous[4096];
      EXPECT_NE(getcwd(previous, sizeof(previous)), nullptr);
      EXPECT_EQ(chdir(directory.c_str()), 0);
      EngineProcess *engine = new EngineProcess(arguments, std::string(previous) + "/" + directory + "/game.txt");
      EXPECT_EQ(chdir(previous), 0);
      return engine;
   }

   /// Every shape of the game written from its description.
   bool writeShapes(const std::string &directory)
   {
      return std::system(("cd '" + directory + "' && for d in shapes/*.txt; do '" + CRELIX_SHAPEWRITER +
                          "' \"$d\" \"${d%.txt}.dts\" >/dev/null || exit 1; done")
                            .c_str()) == 0;
   }

   /// Pixels of the pickups' yellow (lit or not: green near red, little
   /// blue) in the middle tenth of the window's width, where the joined
   /// mover's lane runs.
   int yellowAhead(Display *display, Window window)
   {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window, &attributes))
         return -1;
      const int width = attributes.width, height = attributes.height;
      XImage *image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
      if (!image)
         return -1;
      int count = 0;
      for (int y = 0; y < height; y++)
         for (int x = width * 45 / 100; x < width * 55 / 100; x++)
         {
            const unsigned long pixel = XGetPixel(image, x, y);
            const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
            count += r > 100 && g * 10 >= r * 8 && g <= r + 10 && b * 10 < r * 4;
         }
      XDestroyImage(image);
      return count;
   }
}

TEST(PickupWindowTest, TheJoinedMoverDrivesIntoAPickupTheServerTakesItAndItsYellowGoes)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   ASSERT_TRUE(writeShapes("server"));
   ASSERT_TRUE(writeShapes("client"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   ASSERT_TRUE(waitForOutput(*server, "Items: scenery")) << server->output();

   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output() << server->output();
   const std::string id = gameWindow::focusEngineWindow(clientDisplay);
   ASSERT_FALSE(id.empty()) << client->output();
   const Window window = Window(std::stoul(id));
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
   Display *display = XOpenDisplay(clientDisplay.name().c_str());
   ASSERT_NE(display, nullptr);

   clientDisplay.run("xdotool key F2");
   int before = 0;
   ASSERT_TRUE(gameWindow::waitFor([&] { return (before = yellowAhead(display, window)) > 20; }))
      << "the pickup ahead of the joined mover: " << before << client->output();

   clientDisplay.run("xdotool keydown Up && sleep 0.8 && xdotool keyup Up");
   ASSERT_TRUE(waitForOutput(*server, "Picked up an item")) << server->output();
   EXPECT_NE(server->output().find("Picked up an item: a yellow block at 6 -10.5"), std::string::npos)
      << server->output();
   int after = before;
   EXPECT_TRUE(gameWindow::waitFor([&] { return (after = yellowAhead(display, window)) * 4 < before; }))
      << "before " << before << ", after " << after;
   XCloseDisplay(display);
   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   serverDisplay.run("xdotool key ctrl+q");
   server->stop();
}
