// The car over the network as two people meet it: a serving copy and a copy
// joined with "-walk -atCar" on 127.0.0.1, each on its own Xvfb, their
// terrain and shapes made by the writers. The joined copy's player stands
// beside the car; E gets it in, and real keys drive the car about ten
// seconds through turns and a brake. Once the keys stop and the car stands
// still, the server's rigid x, y and heading equal the joined copy's
// prediction bit for bit, also with a tenth of the packets dropped (the
// height, held by the springs, flickers in its last bits on both).
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/loopback.h"
#include "testing/tempDirectory.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
   size_t countOf(const std::string &text, const std::string &needle)
   {
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }

   /// Waits until the engine has printed the needle at least count times.
   bool waitForCount(const EngineProcess &engine, const std::string &needle, size_t count, int seconds = 30)
   {
      return gameWindow::waitFor([&] { return countOf(engine.output(), needle) >= count; }, seconds * 1000);
   }

   /// Starts the engine in a directory (its output in a file there).
   EngineProcess *startIn(const std::string &directory, std::initializer_list<std::string> arguments)
   {
      char previous[4096];
      EXPECT_NE(getcwd(previous, sizeof(previous)), nullptr);
      EXPECT_EQ(chdir(directory.c_str()), 0);
      EngineProcess *engine = new EngineProcess(arguments, std::string(previous) + "/" + directory + "/game.txt");
      EXPECT_EQ(chdir(previous), 0);
      return engine;
   }

   /// What follows the last occurrence of the marker, up to the end of its
   /// line; empty when there is none.
   std::string lastAfter(const std::string &text, const std::string &marker)
   {
      const size_t at = text.rfind(marker);
      if (at == std::string::npos)
         return std::string();
      const size_t start = at + marker.size();
      return text.substr(start, text.find('\n', start) - start);
   }
}

TEST(CarNetWindowTest, TheServersCarRestsWhereTheJoinedDriverPredictedItBitForBit)
{
   for (const char *loss : {"0", "0.1"})
   {
      SCOPED_TRACE(std::string("loss ") + loss);
      TempDirectory directory;
      for (const char *copy : {"server", "client"})
      {
         ASSERT_TRUE(gameWindow::copyGame(copy));
         ASSERT_EQ(std::system((std::string("cd ") + copy + " && for d in shapes/*.txt; do '" + CRELIX_SHAPEWRITER +
                                "' \"$d\" \"${d%.txt}.dts\" || exit 1; done && '" + CRELIX_TERRAINWRITER +
                                "' data/terrains/hills.txt data/terrains/hills.ter")
                                  .c_str()),
                   0);
      }
      const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
      XvfbDisplay serverDisplay;
      ASSERT_TRUE(serverDisplay.start());
      std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port, "-loss", loss}));
      ASSERT_TRUE(waitForCount(*server, "Serving other copies on port " + port, 1)) << server->output();
      XvfbDisplay clientDisplay;
      ASSERT_TRUE(clientDisplay.start());
      std::unique_ptr<EngineProcess> client(
         startIn("client", {"main.cs", "-window", "-walk", "-atCar", "-join", "127.0.0.1:" + port, "-loss", loss}));
      ASSERT_TRUE(waitForCount(*server, "player stands beside the car", 1)) << client->output() << server->output();
      ASSERT_FALSE(gameWindow::focusEngineWindow(clientDisplay).empty()) << client->output();
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
      clientDisplay.run("xdotool mousemove --sync 400 300 && xdotool key F2");
      ASSERT_TRUE(waitForCount(*client, "Screen: Play.", 1)) << client->output();

      clientDisplay.run("xdotool key e");
      ASSERT_TRUE(waitForCount(*server, "Car: the player got in", 1)) << server->output();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      clientDisplay.run("xdotool keydown w && sleep 2 && xdotool keydown d && sleep 1.2 && xdotool keyup d && "
                        "sleep 2 && xdotool keydown a && sleep 0.8 && xdotool keyup a && sleep 1.5 && "
                        "xdotool keyup w && xdotool keydown space && sleep 2 && xdotool keyup space");
      // The server sees the car slow to a stop; after that each side prints
      // the state once it holds still (again after any late correction).
      // Under load a side may also print while it waits for moves: only
      // the last prints after the stop count.
      ASSERT_TRUE(waitForCount(*server, "Car: stopped at ", 1)) << server->output();
      const size_t clientMark = client->output().size(), serverMark = server->output().size();
      const std::string clientMarker = "Car stopped, state ", serverMarker = "Server: the car stopped, state ";
      auto predictedState = [&] {
         const std::string line = lastAfter(client->output().substr(clientMark), clientMarker);
         return line.substr(0, line.find(" height "));
      };
      auto authoritativeState = [&] {
         const std::string line = lastAfter(server->output().substr(serverMark), serverMarker);
         return line.substr(0, line.find(" height "));
      };
      auto heightOf = [&](const EngineProcess &engine, size_t mark, const std::string &marker) {
         const std::string line = lastAfter(engine.output().substr(mark), marker);
         const size_t at = line.find(" height ");
         return at == std::string::npos ? -1.0f : std::strtof(line.c_str() + at + 8, nullptr);
      };
      gameWindow::waitFor([&] { return !predictedState().empty() && predictedState() == authoritativeState(); },
                          20000);
      const std::string predicted = predictedState(), authoritative = authoritativeState();
      EXPECT_EQ(predicted, authoritative) << client->output() << server->output();
      EXPECT_EQ(std::count(authoritative.begin(), authoritative.end(), ' '), 3) << "x y, heading z w";
      EXPECT_NEAR(heightOf(*client, clientMark, clientMarker), heightOf(*server, serverMark, serverMarker), 0.001f);
      // It went a long way from where it was parked.
      const std::string stopped = lastAfter(server->output(), "Car: stopped at ");
      float x = 0, y = 0;
      ASSERT_EQ(std::sscanf(stopped.c_str(), "%f %f", &x, &y), 2) << server->output();
      EXPECT_LT(y, -66 - 10) << server->output();

      clientDisplay.run("xdotool key ctrl+q");
      serverDisplay.run("xdotool key ctrl+q");
      EXPECT_EQ(client->waitForExit(30), 0) << client->output();
      EXPECT_EQ(server->waitForExit(30), 0) << server->output();
   }
}
