// The observer camera as a person meets it: a copy of the game joins a
// serving copy over UDP on 127.0.0.1, each on its own private Xvfb; in the
// drive view F10 hands the joined copy an observer camera, real keys fly
// it (trigger 0 held on the space bar) and both copies print where it came
// to rest, to the last bit; "ctrl o" sets it orbiting the mover and F10
// steps on through the scripted cameras to the mover.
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
#include <cstdio>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
   /// The top of a mover's block as the drive view draws it.
   const Rgb MoverTop = {60, 190, 240};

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

   /// The three words that follow the last occurrence of the marker; empty
   /// when there is none.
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
}

TEST(ObserverCameraWindowTest, KeysFlyAJoinedCopysCameraAndBothCopiesStopItAtTheSameBits)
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
   clientDisplay.run("xdotool key F10");
   ASSERT_TRUE(waitForOutput(*server, "observes through camera")) << server->output();
   ASSERT_TRUE(waitForOutput(*client, "Observing through camera")) << client->output();
   // Three units above the joined copy's mover, which starts at (6, -14, 0).
   EXPECT_NE(server->output().find("at 6 -14 3"), std::string::npos) << server->output();

   clientDisplay.run("xdotool keydown w && xdotool keydown space && sleep 0.5 && xdotool keyup space && "
                     "sleep 0.3 && xdotool keydown d && sleep 0.3 && xdotool keyup d keyup w");
   const std::string clientMarker = "Camera stopped at ", serverMarker = " stopped at ";
   ASSERT_TRUE(waitForOutput(*client, clientMarker)) << client->output();
   ASSERT_TRUE(waitForOutput(*server, "Server: the camera of client")) << server->output();
   // Nothing moves any more: the last word of each side is its last.
   std::this_thread::sleep_for(std::chrono::milliseconds(1000));
   const std::string predicted = lastPlaceAfter(client->output(), clientMarker);
   const std::string authoritative = lastPlaceAfter(server->output(), serverMarker);
   EXPECT_EQ(predicted, authoritative) << client->output() << server->output();
   float x = 0, y = 0, z = 0;
   ASSERT_EQ(std::sscanf(authoritative.c_str(), "%f %f %f", &x, &y, &z), 3) << authoritative;
   // Forward along +y: half a second at twice the speed (80 units a
   // second), then more at 40, and a step to the right.
   EXPECT_GT(y, -14 + 40) << authoritative;
   EXPECT_GT(x, 6 + 2) << authoritative;
   EXPECT_NEAR(z, 3, 0.01f) << authoritative;

   // Far ahead of the mover and looking away from it, the camera sees no
   // mover; looking down and orbiting it, it sees the mover's top.
   Display *display = XOpenDisplay(clientDisplay.name().c_str());
   ASSERT_NE(display, nullptr);
   EXPECT_TRUE(gameWindow::waitFor([&] { return countWindowColour(display, window, MoverTop) == 0; }))
      << countWindowColour(display, window, MoverTop);
   clientDisplay.run("xdotool mousemove_relative -- 0 80");
   clientDisplay.run("xdotool key ctrl+o");
   EXPECT_TRUE(waitForOutput(*server, "orbits mover")) << server->output();
   EXPECT_TRUE(gameWindow::waitFor([&] { return countWindowColour(display, window, MoverTop) > 100; }))
      << countWindowColour(display, window, MoverTop);
   XCloseDisplay(display);
   // F10 steps on through the fly-through and the pole camera to the mover.
   clientDisplay.run("xdotool key F10");
   EXPECT_TRUE(waitForOutput(*server, "flies through on path camera")) << server->output();
   clientDisplay.run("xdotool key F10");
   EXPECT_TRUE(waitForOutput(*server, "from pole camera")) << server->output();
   clientDisplay.run("xdotool key F10");
   EXPECT_TRUE(waitForOutput(*server, "drives its mover again")) << server->output();
   EXPECT_TRUE(waitForOutput(*client, "Driving the mover again")) << client->output();
   EXPECT_EQ(client->output().find("Unknown command"), std::string::npos) << client->output();
   for (const char *fault : {"Invalid packet", "Unknown command", "Cannot orbit"})
      EXPECT_EQ(server->output().find(fault), std::string::npos) << fault << "\n" << server->output();

   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
}
