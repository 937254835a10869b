// Chat, bans and unbans in the demonstration game as people meet them: a
// serving copy and joining copies of the engine, each window on its own
// private Xvfb, talk over UDP on 127.0.0.1; lines and console commands are
// typed with xdotool.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/loopback.h"
#include "testing/tempDirectory.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
   bool waitForOutput(const EngineProcess &engine, const std::string &needle, int seconds = 60)
   {
      return gameWindow::waitFor([&] { return engine.output().find(needle) != std::string::npos; }, seconds * 1000);
   }

   /// Starts the engine in a directory (its output in game.txt there).
   EngineProcess *startIn(const std::string &directory, std::initializer_list<std::string> arguments)
   {
      char previous[4096];
      EXPECT_NE(getcwd(previous, sizeof(previous)), nullptr);
      EXPECT_EQ(chdir(directory.c_str()), 0);
      EngineProcess *engine = new EngineProcess(arguments, std::string(previous) + "/" + directory + "/game.txt");
      EXPECT_EQ(chdir(previous), 0);
      return engine;
   }

   /// Focuses the game's window once its splash is gone: keys then reach
   /// the start screen.
   std::string readyWindow(const XvfbDisplay &xvfb, const EngineProcess &engine)
   {
      const std::string id = gameWindow::focusEngineWindow(xvfb);
      EXPECT_FALSE(id.empty()) << engine.output();
      EXPECT_TRUE(gameWindow::waitForSplashEnd([&] { return engine.output(); })) << engine.output();
      return id;
   }

   /// Types a line into the game console (the key left of 1 opens it).
   void typeInConsole(const XvfbDisplay &xvfb, const std::string &window, const std::string &line)
   {
      xvfb.run("xdotool windowfocus --sync " + window);
      xvfb.run("xdotool type --delay 20 '" + line + "'");
      xvfb.run("xdotool key Return");
   }
}

TEST(BanChatWindowTest, ChatArrivesMaskedABannedPlayerIsRefusedAndUnbanLetsItBack)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   const std::string serverWindow = readyWindow(serverDisplay, *server);

   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(
      startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port, "-id", "4242"}));
   ASSERT_TRUE(waitForOutput(*client, "Connected to the server.")) << client->output() << server->output();
   std::smatch found;
   std::string serverOutput = server->output();
   ASSERT_TRUE(std::regex_search(serverOutput, found, std::regex("Client (\\d+) connected \\(IP:127")))
      << serverOutput;
   const std::string clientId = found[1];

   // A line typed in the joined copy's chat dialog shows masked in the
   // host's chat view, and in its own.
   const std::string clientWindow = readyWindow(clientDisplay, *client);
   // The chat dialog opens from the controls gallery.
   ASSERT_TRUE(gameWindow::openGallery(clientDisplay, [&] { return client->output(); })) << client->output();
   clientDisplay.run("xdotool key --window " + clientWindow + " ctrl+j");
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   clientDisplay.run("xdotool mousemove --sync --window " + clientWindow + " 200 456 click 1");
   clientDisplay.run("xdotool type --delay 20 'oh sh1t, ok'");
   clientDisplay.run("xdotool key Return");
   ASSERT_TRUE(waitForOutput(*server, "Chat: player 4242: oh ")) << server->output() << client->output();
   serverOutput = server->output();
   ASSERT_TRUE(std::regex_search(serverOutput, found, std::regex("Chat: player 4242: oh ([a-z]{4}), ok\n")))
      << serverOutput;
   EXPECT_EQ(found[1].str().find_first_not_of("grmblfxzt"), std::string::npos) << found[1];
   EXPECT_TRUE(waitForOutput(*client, "Chat: you: oh ")) << client->output();
   EXPECT_EQ(client->output().find("sh1t"), std::string::npos) << client->output();

   // The host's chat history (what its view shows) holds the masked line.
   serverDisplay.run("xdotool key --window " + serverWindow + " grave");
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   typeInConsole(serverDisplay, serverWindow, "saveChatLog();");
   ASSERT_TRUE(waitForOutput(*server, "Chat log saved to logs/chat.txt")) << server->output();
   const std::string log = TempDirectory::readFile("server/logs/chat.txt");
   EXPECT_NE(log.find("\r\n0 player 4242: oh " + found[1].str() + ", ok\r\n"), std::string::npos) << log;

   // The host bans the client from its console: the client is dropped with
   // the reason, and the ban is written to the host's prefs.
   typeInConsole(serverDisplay, serverWindow, "ban(" + clientId + ", 600);");
   ASSERT_TRUE(waitForOutput(*server, "Banned player 4242 for 600 seconds.")) << server->output();
   EXPECT_TRUE(waitForOutput(*client, "The server dropped the connection: You are banned.")) << client->output();
   const std::string bans = TempDirectory::readFile("server/prefs/banlist.cs");
   EXPECT_TRUE(std::regex_match(bans, std::regex("BanList::addAbsolute\\(4242, \"IP:127\\.0\\.0\\.1:\\*\", \\d+\\);\r\n")))
      << bans;
   client.reset();

   // The same id is refused, the reason printed on both sides.
   client.reset(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port, "-id", "4242"}));
   EXPECT_TRUE(waitForOutput(*client, "The server refused the connection: You are banned."))
      << client->output() << server->output();
   EXPECT_TRUE(waitForOutput(*server, "(player 4242): You are banned.")) << server->output();
   client.reset();

   // After "unban" the player joins again.
   typeInConsole(serverDisplay, serverWindow, "unban(4242);");
   ASSERT_TRUE(waitForOutput(*server, "Player 4242 may join again.")) << server->output();
   client.reset(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port, "-id", "4242"}));
   EXPECT_TRUE(waitForOutput(*client, "Connected to the server.")) << client->output() << server->output();
   EXPECT_EQ(TempDirectory::readFile("server/prefs/banlist.cs"), "");
}
