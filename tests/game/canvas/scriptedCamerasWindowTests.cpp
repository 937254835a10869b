// Bots and the scripted cameras as a person meets them: a copy of the game
// joins a serving copy over UDP on 127.0.0.1, each on its own private Xvfb.
// In the drive view "ctrl a" adds a bot whose mover drives round its square
// and stops at the same bits on both copies; F10 steps from the observer
// camera to a fly-through that ends on its last knot on both copies, then to
// a pole camera that keeps a second bot's driving mover in the middle of the
// window, and back to the mover.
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
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
   bool waitForOutput(const EngineProcess &engine, const std::string &needle, int seconds = 30)
   {
      return gameWindow::waitFor([&] { return engine.output().find(needle) != std::string::npos; },
                                 seconds * 1000);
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

   /// The three words after the last occurrence of the marker; empty when
   /// there is none.
   std::string lastPlaceAfter(const std::string &text, const std::string &marker)
   {
      const size_t at = text.rfind(marker);
      if (at == std::string::npos)
         return std::string();
      size_t end = at + marker.size();
      for (int word = 0; word < 3 && end != std::string::npos; word++)
         end = text.find_first_of(" \n", end + 1);
      return text.substr(at + marker.size(), end - at - marker.size());
   }

   /// The faces of a mover's block as the view draws it unlit: bottom, top,
   /// back, nose and sides.
   const Rgb MoverFaces[] = {{20, 90, 130}, {60, 190, 240}, {30, 120, 170}, {250, 220, 60}, {35, 140, 195}};

   /// How many pixels of the square of side 2 * half + 1 round the window's
   /// middle are of a mover's faces.
   int moverPixelsAtTheMiddle(Display *display, Window window, int half)
   {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window, &attributes))
         return 0;
      XImage *image = XGetImage(display, window, attributes.width / 2 - half, attributes.height / 2 - half,
                                unsigned(2 * half + 1), unsigned(2 * half + 1), AllPlanes, ZPixmap);
      if (!image)
         return 0;
      int count = 0;
      for (int y = 0; y <= 2 * half; y++)
         for (int x = 0; x <= 2 * half; x++)
         {
            const unsigned long value = XGetPixel(image, x, y);
            const Rgb rgb = {int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF};
            for (const Rgb &face : MoverFaces)
               if (nearColour(rgb, face, 12))
               {
                  count++;
                  break;
               }
         }
      XDestroyImage(image);
      return count;
   }
}

TEST(ScriptedCamerasWindowTest, ABotAndTheFlyThroughStopAtTheSameBitsAndThePoleCameraKeepsADrivingMoverInTheMiddle)
{
   TempDirectory directory;
   // Both copies with every shape of the game, as tools/run-engine.sh
   // writes them (the mission's datablocks load the mover, the gun and more).
   for (const char *copy : {"server", "client"})
   {
      ASSERT_TRUE(gameWindow::copyGame(copy));
      ASSERT_EQ(std::system((std::string("cd ") + copy + " && for d in shapes/*.txt; do '" + CRELIX_SHAPEWRITER +
                             "' \"$d\" \"${d%.txt}.dts\" || exit 1; done")
                               .c_str()),
                0);
   }
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output() << server->output();
   const std::string id = gameWindow::focusEngineWindow(clientDisplay);
   ASSERT_FALSE(id.empty()) << client->output();
   const Window window = Window(std::stoul(id));
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
   clientDisplay.run("xdotool mousemove --sync 400 300 && xdotool key F2");
   ASSERT_TRUE(waitForOutput(*client, "Driving: arrow keys")) << client->output();

   // A bot drives two laps of its square while the client flies through
   // the mission: the observer camera, then the path camera.
   clientDisplay.run("xdotool key ctrl+a");
   ASSERT_TRUE(waitForOutput(*server, "Server: Bot 1 joined as client")) << server->output();
   clientDisplay.run("xdotool key F10");
   ASSERT_TRUE(waitForOutput(*client, "Observing through camera")) << client->output();
   clientDisplay.run("xdotool key F10");
   ASSERT_TRUE(waitForOutput(*server, "flies through on path camera")) << server->output();
   ASSERT_TRUE(waitForOutput(*client, "Flying through on path camera")) << client->output();

   // The bot's mover stops at the same bits on both copies. A client whose
   // updates come late under load may see its ghost stand still for a
   // moment before the last ones arrive, so it is the last stop each copy
   // prints that must agree.
   ASSERT_TRUE(waitForOutput(*server, "Server: Bot 1's mover stopped at ")) << server->output();
   ASSERT_TRUE(waitForOutput(*client, "\nBot 1's mover stopped at ")) << client->output();
   std::string clientStop, serverStop;
   EXPECT_TRUE(gameWindow::waitFor(
      [&] {
         clientStop = lastPlaceAfter(client->output(), "\nBot 1's mover stopped at ");
         serverStop = lastPlaceAfter(server->output(), "Server: Bot 1's mover stopped at ");
         return clientStop == serverStop;
      },
      10000))
      << clientStop << " against " << serverStop << "\n" << client->output() << server->output();

   // The fly-through holds on its last knot, on both copies.
   ASSERT_TRUE(waitForOutput(*server, "Fly-through at knot 6: ")) << server->output();
   ASSERT_TRUE(waitForOutput(*client, "Fly-through camera stopped at ")) << client->output();
   ASSERT_TRUE(waitForOutput(*server, "'s fly-through stopped at ")) << server->output();
   const std::string lastKnot = lastPlaceAfter(server->output(), "Fly-through at knot 6: ");
   EXPECT_EQ(lastPlaceAfter(client->output(), "Fly-through camera stopped at "), lastKnot) << client->output();
   EXPECT_EQ(lastPlaceAfter(server->output(), "'s fly-through stopped at "), lastKnot) << server->output();
   for (const char *knot : {"knot 2: ", "knot 3: ", "knot 4: ", "knot 5: "})
      EXPECT_NE(server->output().find(knot), std::string::npos) << knot << "\n" << server->output();

   // The pole camera follows the newest bot's mover as it drives.
   clientDisplay.run("xdotool key ctrl+a");
   ASSERT_TRUE(waitForOutput(*server, "Server: Bot 2 joined as client")) << server->output();
   clientDisplay.run("xdotool key F10");
   ASSERT_TRUE(waitForOutput(*server, "watches Bot 2's mover from pole camera")) << server->output();
   ASSERT_TRUE(waitForOutput(*client, "Watching a mover from pole camera")) << client->output();
   // Over three seconds the mover drives some 30 units past the pole and
   // turns a corner: it stays in the middle of the view.
   Display *display = XOpenDisplay(clientDisplay.name().c_str());
   ASSERT_NE(display, nullptr);
   EXPECT_TRUE(gameWindow::waitFor([&] { return moverPixelsAtTheMiddle(display, window, 4) == 81; }))
      << moverPixelsAtTheMiddle(display, window, 4);
   for (int i = 0; i < 6; i++)
   {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_GE(moverPixelsAtTheMiddle(display, window, 4), 72) << "sample " << i;
   }
   XCloseDisplay(display);

   clientDisplay.run("xdotool key F10");
   EXPECT_TRUE(waitForOutput(*server, "drives its mover again")) << server->output();
   EXPECT_TRUE(waitForOutput(*client, "Driving the mover again")) << client->output();
   for (const char *fault : {"Invalid packet", "Unknown command", "Register object failed"})
   {
      EXPECT_EQ(server->output().find(fault), std::string::npos) << fault << "\n" << server->output();
      EXPECT_EQ(client->output().find(fault), std::string::npos) << fault << "\n" << client->output();
   }
   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
}
