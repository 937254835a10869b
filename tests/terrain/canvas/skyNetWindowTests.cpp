// The sky over the network as a person meets it: the demonstration game
// serving with a window and a second copy joined with -join, each on its own
// private Xvfb, talking over UDP on 127.0.0.1. "ctrl f" on the serving
// copy's play screen runs a storm fog (shortened to 5 s here); the joined
// copy, drawing its own play screen, thickens its fog with it, and "ctrl j"
// prints what its scene holds.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/loopback.h"
#include "testing/tempDirectory.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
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

   bool waitForOutput(const EngineProcess &engine, const std::string &text, int milliseconds = 30000)
   {
      return gameWindow::waitFor([&] { return engine.output().find(text) != std::string::npos; }, milliseconds);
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

   std::vector<float> numbers(const std::string &text)
   {
      std::vector<float> values;
      std::istringstream in(text);
      for (float value; in >> value;)
         values.push_back(value);
      return values;
   }

   /// Shows the play screen of a copy whose splash is over.
   void showPlay(const XvfbDisplay &display, const EngineProcess &engine)
   {
      ASSERT_FALSE(gameWindow::focusEngineWindow(display).empty()) << engine.output();
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return engine.output(); })) << engine.output();
      display.run("xdotool key F2");
      ASSERT_TRUE(waitForOutput(engine, "Screen: Play.")) << engine.output();
   }
}

TEST(SkyNetWindowTest, AJoinedCopyFollowsTheServersStormFogAndSharesItsSun)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   ASSERT_EQ(std::system("sed -i 's/^\\$Sky::stormSeconds = 10;/$Sky::stormSeconds = 5;/' server/sky.cs"), 0);
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output();
   ASSERT_NO_FATAL_FAILURE(showPlay(clientDisplay, *client));
   ASSERT_NO_FATAL_FAILURE(showPlay(serverDisplay, *server));

   // Before the storm the joined copy's two fog volumes are empty.
   clientDisplay.run("xdotool key ctrl+j");
   ASSERT_TRUE(waitForOutput(*client, "Sky here: fog ")) << client->output();
   std::vector<float> fog = numbers(lastAfter(client->output(), "Sky here: fog "));
   ASSERT_GE(fog.size(), 5u) << client->output();
   EXPECT_EQ(fog[2], 2.0f);
   EXPECT_EQ(fog[3], 0.0f);

   serverDisplay.run("xdotool key ctrl+f");
   ASSERT_TRUE(waitForOutput(*server, "Storm fog: thickening over 5 s.")) << server->output();
   const auto started = std::chrono::steady_clock::now();
   bool thick = false;
   while (!thick && std::chrono::steady_clock::now() - started < std::chrono::seconds(6))
   {
      clientDisplay.run("xdotool key ctrl+j");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      fog = numbers(lastAfter(client->output(), "Sky here: fog "));
      thick = fog.size() >= 5 && fog[3] == 1.0f && fog[4] == 1.0f;
   }
   EXPECT_TRUE(thick) << lastAfter(client->output(), "Sky here: fog ") << "\n" << client->output();
   EXPECT_NE(client->output().find("FOG IS DONE"), std::string::npos);

   // The joined copy's sun travels the way the server's does.
   const std::vector<float> serverSun = numbers(lastAfter(server->output(), "the sun's light travels along "));
   const std::vector<float> clientSun = numbers(lastAfter(client->output(), "; sun "));
   ASSERT_EQ(serverSun.size(), 3u) << server->output();
   ASSERT_EQ(clientSun.size(), 3u) << client->output();
   for (int i = 0; i < 3; i++)
      EXPECT_NEAR(clientSun[i], serverSun[i], 1e-5f);

   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   serverDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(server->waitForExit(30), 0) << server->output();
}
