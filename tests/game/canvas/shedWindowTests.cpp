// The shed as a person meets it: a serving copy and a joined copy of the
// engine, each on its own private Xvfb, talk over UDP on 127.0.0.1; the
// shed's map file comes from the interior writer (data/interiors/shed.txt).
// Real key strokes walk the joined copy's mover straight through the shed's
// doorway to its north wall, where it stops, then sideways into its west
// wall and back into its workbench; at each stop the client's prediction and the server agree to the
// printed digit, and the window shows the shed's plank faces.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/loopback.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
   /// The plank texture of shed.txt.
   const Rgb Plank = {150, 95, 50};

   size_t countOf(const std::string &text, const std::string &needle)
   {
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }

   bool waitForCount(const EngineProcess &engine, const std::string &needle, size_t count, int seconds = 30)
   {
      return gameWindow::waitFor([&] { return countOf(engine.output(), needle) >= count; }, seconds * 1000);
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

   /// A copy of the game on flat ground with the shed's map file.
   bool shedGame(const std::string &directory)
   {
      if (!gameWindow::copyGame(directory, "data/terrains/*.ter data/interiors/*.map data/interiors/*.png"))
         return false;
      return std::system(("'" + std::string(CRELIX_DIFWRITER) + "' " + directory + "/data/interiors/shed.txt " +
                          directory + "/data/interiors/shed.map")
                            .c_str()) == 0;
   }

   /// The state text after the last marker, to the end of its line.
   std::string lastAfter(const std::string &text, const std::string &marker, const std::string &end = "\n")
   {
      const size_t at = text.rfind(marker);
      if (at == std::string::npos)
         return std::string();
      const size_t start = at + marker.size();
      return text.substr(start, text.find(end, start) - start);
   }

}

TEST(ShedWindowTest, TheMoverWalksInThroughTheDoorAndStopsAtTheWallsOnBothSides)
{
   TempDirectory directory;
   ASSERT_TRUE(shedGame("server"));
   ASSERT_TRUE(shedGame("client"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
   ASSERT_TRUE(waitForCount(*server, "Serving other copies on port " + port, 1)) << server->output();
   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForCount(*client, "Control object arrived", 1)) << client->output() << server->output();
   EXPECT_EQ(countOf(client->output(), "Unable to load interior"), 0u) << client->output();

   Display *display = XOpenDisplay(clientDisplay.name().c_str());
   ASSERT_NE(display, nullptr);
   const std::string id = gameWindow::focusEngineWindow(clientDisplay);
   ASSERT_FALSE(id.empty()) << client->output();
   const Window window = Window(std::stoul(id));
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
   clientDisplay.run("xdotool mousemove --sync 400 300 && xdotool key F2");
   ASSERT_TRUE(waitForCount(*client, "Driving: arrow keys", 1)) << client->output();

   const std::string clientMarker = "Mover stopped at ", serverMarker = " stopped at ";
   struct Stop
   {
      const char *keys;
      int axis;      // the coordinate the wall stopped
      float low, high;
   } stops[] = {
      // From (6, -14) north through the doorway (x 5.3 to 6.7 at y 4) to
      // the north wall's inner face at y 7.8, less the mover's margin.
      {"xdotool keydown Up && sleep 3 && xdotool keyup Up", 1, 7.0f, 7.41f},
      // Then west along it into the west wall's inner face at x 3.2.
      {"xdotool keydown Left && sleep 1 && xdotool keyup Left", 0, 3.55f, 3.95f},
      // And back east into the workbench (x 7.2 to 8.6).
      {"xdotool keydown Right && sleep 1.2 && xdotool keyup Right", 0, 6.4f, 6.81f},
   };
   size_t seen = 0;
   for (const Stop &stop : stops)
   {
      SCOPED_TRACE(stop.keys);
      seen++;
      clientDisplay.run(stop.keys);
      ASSERT_TRUE(waitForCount(*client, clientMarker, seen)) << client->output();
      ASSERT_TRUE(waitForCount(*server, "Server: the mover of client", seen)) << server->output();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      const std::string predicted = lastAfter(client->output(), clientMarker, " (");
      const std::string authoritative = lastAfter(server->output(), serverMarker);
      EXPECT_EQ(predicted, authoritative) << client->output() << server->output();
      float state[4] = {0, 0, 0, 0};
      ASSERT_EQ(std::sscanf(authoritative.c_str(), "%f %f %f %f", &state[0], &state[1], &state[2], &state[3]), 4)
         << server->output();
      EXPECT_GT(state[stop.axis], stop.low) << authoritative;
      EXPECT_LT(state[stop.axis], stop.high) << authoritative;
   }

   // The camera behind and above the mover looks into the shed.
   EXPECT_TRUE(gameWindow::waitFor([&] { return countWindowColour(display, window, Plank, 24) > 2000; }))
      << countWindowColour(display, window, Plank, 24) << client->output();
   XCloseDisplay(display);
   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   server->stop(30);
}
