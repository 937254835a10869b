// Light objects over the network as a person meets them: a serving copy of
// the game and a joining copy, each on its own private Xvfb, on 127.0.0.1.
// The joined mover carries the spot lamp the server attached to it: driven
// forward, the lamp the joined copy draws keeps its place on the mover. The
// server moves the logo's projector ("alt o" on the joined copy asks it; "alt a" has it report),
// and the joined copy's one logo decal moves with it.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/loopback.h"
#include "testing/tempDirectory.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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

   /// The game's shapes, its terrain (which the logo's ray meets) and the
   /// house the lights stand by.
   bool writeShapesAndTerrain(const std::string &directory)
   {
      return std::system(("cd '" + directory + "' && for d in shapes/*.txt; do '" + CRELIX_SHAPEWRITER +
                          "' \"$d\" \"${d%.txt}.dts\" >/dev/null || exit 1; done && '" + CRELIX_TERRAINWRITER +
                          "' data/terrains/hills.txt data/terrains/hills.ter >/dev/null && '" + CRELIX_DIFWRITER +
                          "' data/interiors/house.txt data/interiors/house.dif >/dev/null")
                            .c_str()) == 0;
   }

   struct Point
   {
      float x = NAN, y = NAN, z = NAN;
   };

   /// The point printed after the n-th (from 1) occurrence of the prefix.
   Point pointAfter(const std::string &text, const std::string &prefix, int occurrence)
   {
      size_t at = std::string::npos;
      for (int i = 0; i < occurrence; i++)
      {
         at = text.find(prefix, at == std::string::npos ? 0 : at + 1);
         if (at == std::string::npos)
            return Point();
      }
      Point p;
      if (std::sscanf(text.c_str() + at + prefix.size(), "%f %f %f", &p.x, &p.y, &p.z) != 3)
         return Point();
      return p;
   }

   int count(const std::string &text, const std::string &needle)
   {
      int n = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         n++;
      return n;
   }
}

TEST(LightsWindowTest, TheJoinedMoversLampRidesOnItAndTheLogoFollowsItsProjector)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   ASSERT_TRUE(writeShapesAndTerrain("server"));
   ASSERT_TRUE(writeShapesAndTerrain("client"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   ASSERT_TRUE(waitForOutput(*server, "Lights: a lamp in the house")) << server->output();

   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output() << server->output();
   const std::string id = gameWindow::focusEngineWindow(clientDisplay);
   ASSERT_FALSE(id.empty()) << client->output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
   clientDisplay.run("xdotool key F2");

   // Driven forward for a moment, then stopped: the lamp sits 2 above the
   // mover and 1 ahead of it, however the ground tilts it.
   clientDisplay.run("xdotool keydown Up && sleep 0.8 && xdotool keyup Up");
   std::this_thread::sleep_for(std::chrono::milliseconds(1500));
   const std::string lampLine = "Lights: the mover at ";
   Point mover, lamp;
   ASSERT_TRUE(gameWindow::waitFor(
      [&] {
         clientDisplay.run("xdotool key alt+a");
         const int n = count(client->output(), lampLine);
         if (n == 0)
            return false;
         mover = pointAfter(client->output(), lampLine, n);
         lamp = pointAfter(client->output(), ", its lamp at ", n);
         return !std::isnan(lamp.x) &&
                std::fabs(std::hypot(lamp.x - mover.x, lamp.y - mover.y, lamp.z - mover.z) - std::sqrt(5.0f)) <
                   0.05f;
      },
      15000))
      << client->output();
   EXPECT_GT(std::fabs(mover.y - (-14.0f)), 0.5f) << "the mover drove off its start";
   EXPECT_GT(lamp.z - mover.z, 1.5f) << client->output();

   // One logo under its projector, then 2 east once the server moved it.
   const std::string logoLine = "Lights: 1 logo decal(s), the last at ";
   const int before = count(client->output(), logoLine);
   ASSERT_GT(before, 0) << client->output();
   const Point logo = pointAfter(client->output(), logoLine, before);
   EXPECT_NEAR(logo.x, 3.0f, 0.05f);
   EXPECT_NEAR(logo.y, -10.0f, 0.05f);
   clientDisplay.run("xdotool key alt+o");
   ASSERT_TRUE(waitForOutput(*server, "Lights: the logo projector moved to")) << server->output();
   Point moved;
   EXPECT_TRUE(gameWindow::waitFor(
      [&] {
         const int reports = count(client->output(), lampLine);
         clientDisplay.run("xdotool key alt+a");
         if (!gameWindow::waitFor([&] { return count(client->output(), lampLine) > reports; }, 2000))
            return false;
         // The last report names one logo, 2 east.
         const std::string &text = client->output();
         const std::string last = text.substr(text.rfind(lampLine));
         moved = pointAfter(last, logoLine, 1);
         return std::fabs(moved.x - 5.0f) < 0.05f;
      },
      15000))
      << client->output();
   EXPECT_NEAR(moved.y, -10.0f, 0.05f);

   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   serverDisplay.run("xdotool key ctrl+q");
   server->stop();
}
