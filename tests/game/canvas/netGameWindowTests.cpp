// The demonstration game over the network as a person meets it: copies of
// the engine run as their own programs, each on its own private Xvfb, talk
// over UDP on 127.0.0.1 (a port the test picks free), keys come as real
// XTest input and the windows' pixels are read back from the X servers.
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
   /// The mover's texture, as tools/make-ui-bitmaps.py paints it.
   const Rgb MoverOrange = {250, 140, 20};

   size_t countOf(const std::string &text, const std::string &needle)
   {
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }

   bool waitForOutput(const EngineProcess &engine, const std::string &needle, int seconds = 30,
                      const std::string &orNeedle = "")
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (std::chrono::steady_clock::now() < end)
      {
         const std::string output = engine.output();
         if (countOf(output, needle) > 0 || (!orNeedle.empty() && countOf(output, orNeedle) > 0))
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      return false;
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

   /// The game window on a display, once mapped.
   Window findWindow(XvfbDisplay &xvfb)
   {
      const std::string id = gameWindow::focusEngineWindow(xvfb);
      return id.empty() ? 0 : Window(std::stoul(id));
   }

   std::string readFile(const std::string &name) { return TempDirectory::readFile(name); }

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

   /// "x y z yaw" as numbers; false unless there are four.
   bool readState(const std::string &text, float state[4])
   {
      return std::sscanf(text.c_str(), "%f %f %f %f", &state[0], &state[1], &state[2], &state[3]) == 4;
   }

   /// The top of a mover's block as the drive view draws it.
   const Rgb MoverTop = {60, 190, 240};
}

TEST(NetGameWindowTest, ACopyWithoutTheMoverTextureJoinsDownloadsItAndDrawsIt)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   ASSERT_EQ(std::system("rm -rf client/textures"), 0);
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();

   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForOutput(*client, "Saving file textures/mover.png.")) << client->output() << server->output();
   ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output();
   EXPECT_EQ(readFile("client/textures/mover.png"), readFile("server/textures/mover.png"));
   EXPECT_NE(countOf(server->output(), "sending datablocks."), 0u);

   // The downloaded texture is drawn on the joining copy's map mark.
   Display *display = XOpenDisplay(clientDisplay.name().c_str());
   ASSERT_NE(display, nullptr);
   Window window = findWindow(clientDisplay);
   ASSERT_NE(window, 0u) << client->output();
   // The map is on the controls gallery's Maps page (F8 turns the pages).
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
   ASSERT_TRUE(gameWindow::openGallery(clientDisplay, [&] { return client->output(); })) << client->output();
   clientDisplay.run("xdotool key F8 && xdotool key F8 && xdotool key F8");
   int orange = 0;
   for (int i = 0; i < 200 && orange == 0; i++)
   {
      orange = countWindowColour(display, window, MoverOrange);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
   }
   EXPECT_GE(orange, 4) << client->output();
   XCloseDisplay(display);
}

TEST(NetGameWindowTest, HostileDataBlockNamesWriteNothingOnAJoiningCopy)
{
   // A server whose mover names files outside the game, a script and a
   // compiled script: the joining copy asks for none and writes none (a
   // name it holds loads; one it lacks ends the connection).
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   TempDirectory::writeFile("secret.png", "outside");
   std::remove("/tmp/crelix-absolute.png");
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   for (const char *name : {"../secret.png", "/tmp/crelix-absolute.png", "main.cs", "textures/a.cs.dso"})
   {
      SCOPED_TRACE(name);
      ASSERT_EQ(std::system(("sed -i 's|texture = \"textures/mover.png\"|texture = \"" + std::string(name) +
                             "\"|; s|texture = \"[^\"]*\"; };|texture = \"" + name + "\"; };|' server/drive.cs")
                               .c_str()),
                0);
      ASSERT_EQ(std::system("find server -name '*.dso' -delete"), 0);
      XvfbDisplay serverDisplay;
      ASSERT_TRUE(serverDisplay.start());
      std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port}));
      ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
      XvfbDisplay clientDisplay;
      ASSERT_TRUE(clientDisplay.start());
      std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port}));
      ASSERT_TRUE(waitForOutput(*client, "Connection error: DemoMoverData: missing texture", 30, "Control object arrived"))
         << client->output();
      EXPECT_EQ(countOf(client->output(), "Saving file"), 0u) << client->output();
      EXPECT_EQ(countOf(client->output(), "Sending request for file"), 0u) << client->output();
      EXPECT_EQ(readFile("secret.png"), "outside");
      EXPECT_NE(access("/tmp/crelix-absolute.png", F_OK), 0);
      EXPECT_EQ(readFile("client/main.cs"), readFile(std::string(CRELIX_GAME_DIRECTORY) + "/main.cs"));
      EXPECT_NE(access("client/textures/a.cs.dso", F_OK), 0);
   }
}

TEST(NetGameWindowTest, AKeyRecordsADemoThatPlaysBackToItsEnd)
{
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("game"));
   XvfbDisplay display;
   ASSERT_TRUE(display.start());
   {
      std::unique_ptr<EngineProcess> game(startIn("game", {"main.cs", "-window"}));
      ASSERT_TRUE(waitForOutput(*game, "Control object arrived")) << game->output();
      ASSERT_NE(findWindow(display), 0u) << game->output();
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game->output(); })) << game->output();
      display.run("xdotool key F4");
      ASSERT_TRUE(waitForOutput(*game, "Recording a demo (F4 stops).")) << game->output();
      display.run("xdotool key F2 && xdotool keydown Up && sleep 1 && xdotool keyup Up && sleep 0.3 && xdotool key F4");
      ASSERT_TRUE(waitForOutput(*game, "Demo recorded to demos/demo.rec")) << game->output();
      display.run("xdotool key ctrl+q");
      EXPECT_EQ(game->waitForExit(30), 0) << game->output();
   }
   std::unique_ptr<EngineProcess> replay(startIn("game", {"main.cs", "-play", "demos/demo.rec"}));
   EXPECT_EQ(replay->waitForExit(60), 0) << replay->output();
   EXPECT_NE(countOf(replay->output(), "Playing the demo demos/demo.rec."), 0u) << replay->output();
   EXPECT_NE(countOf(replay->output(), "Demo playback complete"), 0u) << replay->output();
}

TEST(NetGameWindowTest, ADemoRecordedWhileTheGliderFliesPlaysBackWithThePathsMarkers)
{
   // F4 records while the glider follows the mission path; the recording's
   // start holds the client's copy of the path, and the playback's client
   // has those markers again: the same positions and times, no path more.
   auto pathLines = [](const std::string &output, const std::string &prefix) {
      std::string lines;
      for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
         if (at == 0 || output[at - 1] == '\n')
            lines += output.substr(at + prefix.size(), output.find('\n', at) - at - prefix.size()) + "\n";
      return lines;
   };
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("game"));
   XvfbDisplay display;
   ASSERT_TRUE(display.start());
   std::string recorded;
   {
      std::unique_ptr<EngineProcess> game(startIn("game", {"main.cs", "-window"}));
      ASSERT_TRUE(waitForOutput(*game, "markers sent to the client.")) << game->output();
      ASSERT_TRUE(waitForOutput(*game, "Control object arrived")) << game->output();
      ASSERT_NE(findWindow(display), 0u) << game->output();
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game->output(); })) << game->output();
      display.run("xdotool key F4");
      ASSERT_TRUE(waitForOutput(*game, "Recording a demo (F4 stops).")) << game->output();
      display.run("sleep 1 && xdotool key F4");
      ASSERT_TRUE(waitForOutput(*game, "Demo recorded to demos/demo.rec")) << game->output();
      display.run("xdotool key ctrl+q");
      EXPECT_EQ(game->waitForExit(30), 0) << game->output();
      recorded = pathLines(game->output(), "Recorded path ");
   }
   // The mission's four markers, 1.5 s apart (game/paths.cs).
   EXPECT_EQ(recorded, "0: 8 8 -2 1500, -8 8 -2 1500, -8 -8 -2 1500, 8 -8 -2 1500\n");

   std::unique_ptr<EngineProcess> replay(startIn("game", {"main.cs", "-play", "demos/demo.rec"}));
   EXPECT_EQ(replay->waitForExit(60), 0) << replay->output();
   EXPECT_NE(countOf(replay->output(), "Playing the demo demos/demo.rec."), 0u) << replay->output();
   EXPECT_EQ(pathLines(replay->output(), "Played path "), recorded) << replay->output();
   EXPECT_NE(countOf(replay->output(), "Demo playback complete"), 0u) << replay->output();
}

TEST(NetGameWindowTest, KeysDriveAJoinedMoverAndTheServerStopsItWhereTheClientPredicted)
{
   // A second copy joins a server copy; in its drive view (a game view over
   // the whole window, the mover seen from behind) real keys and mouse
   // motion drive its mover. The client runs the moves at once on its copy,
   // the server runs them when they arrive: once the keys stop, the two
   // copies' movers rest at the same place, also when a tenth of each side's
   // packets is dropped on purpose.
   for (const char *loss : {"0", "0.1"})
   {
      SCOPED_TRACE(std::string("loss ") + loss);
      TempDirectory directory;
      ASSERT_TRUE(gameWindow::copyGame("server"));
      ASSERT_TRUE(gameWindow::copyGame("client"));
      const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));

      XvfbDisplay serverDisplay;
      ASSERT_TRUE(serverDisplay.start());
      std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-window", "-server", port, "-loss", loss}));
      ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();

      XvfbDisplay clientDisplay;
      ASSERT_TRUE(clientDisplay.start());
      std::unique_ptr<EngineProcess> client(
         startIn("client", {"main.cs", "-window", "-join", "127.0.0.1:" + port, "-loss", loss}));
      ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output() << server->output();
      if (std::string(loss) != "0")
      {
         EXPECT_TRUE(waitForOutput(*client, "Dropping 10% of the packets")) << client->output();
         EXPECT_TRUE(waitForOutput(*server, "Dropping 10% of the packets")) << server->output();
      }

      Display *display = XOpenDisplay(clientDisplay.name().c_str());
      ASSERT_NE(display, nullptr);
      Window window = findWindow(clientDisplay);
      ASSERT_NE(window, 0u) << client->output();
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
      EXPECT_EQ(countWindowColour(display, window, MoverTop), 0) << "no mover drawn on the start screen";
      clientDisplay.run("xdotool mousemove --sync 400 300 && xdotool key F2");
      ASSERT_TRUE(waitForOutput(*client, "Driving: arrow keys")) << client->output();
      // The mover's block, seen from behind in the view over the window.
      EXPECT_TRUE(gameWindow::waitFor([&] { return countWindowColour(display, window, MoverTop) > 300; }))
         << countWindowColour(display, window, MoverTop) << client->output();

      clientDisplay.run("xdotool keydown Up && sleep 0.6 && xdotool mousemove_relative -- 80 0 && sleep 0.3 && "
                        "xdotool keydown Right && sleep 0.4 && xdotool keyup Right && sleep 0.3 && xdotool keyup Up");
      const std::string clientMarker = "Mover stopped at ", serverMarker = " stopped at ";
      ASSERT_TRUE(waitForOutput(*client, clientMarker)) << client->output();
      ASSERT_TRUE(waitForOutput(*server, "Server: the mover of client")) << server->output();
      // Nothing moves any more: the last word of each side is its last.
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      float predicted[4], authoritative[4];
      ASSERT_TRUE(readState(lastAfter(client->output(), clientMarker), predicted)) << client->output();
      ASSERT_TRUE(readState(lastAfter(server->output(), serverMarker), authoritative)) << server->output();
      for (int i = 0; i < 4; i++)
         EXPECT_FLOAT_EQ(predicted[i], authoritative[i]) << i << "\n" << client->output() << server->output();
      // It went forward (from y -14) and the mouse and the right key turned it.
      EXPECT_GT(predicted[1], -14 + 4) << client->output();
      EXPECT_GT(predicted[0], 6 + 0.5f) << client->output();
      EXPECT_NE(predicted[3], 0.0f) << client->output();

      // V: the view from the mover's eye, which leaves the mover out; V again
      // goes back behind it.
      clientDisplay.run("xdotool key v");
      EXPECT_TRUE(gameWindow::waitFor([&] { return countWindowColour(display, window, MoverTop) == 0; }))
         << countWindowColour(display, window, MoverTop);
      // Back behind it; where it stopped, the terrain may hide the foot of
      // its block.
      clientDisplay.run("xdotool key v");
      EXPECT_TRUE(gameWindow::waitFor([&] { return countWindowColour(display, window, MoverTop) > 200; }))
         << countWindowColour(display, window, MoverTop);

      // F3 writes the screenshot.
      clientDisplay.run("xdotool key F3");
      EXPECT_TRUE(waitForOutput(*client, "Screenshot written to screenshot.png")) << client->output();
      EXPECT_EQ(readFile("client/screenshot.png").substr(1, 3), "PNG");
      XCloseDisplay(display);
      clientDisplay.run("xdotool key ctrl+q");
      EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   }
}

namespace
{
   /// Holds Up on the client's display for a second with the client driving
   /// (F2), then returns the client's and the server's word on where the
   /// mover stopped ("x y z yaw"); false when either is missing.
   bool driveOneSecond(XvfbDisplay &clientDisplay, EngineProcess &client, EngineProcess &server, float predicted[4],
                       float authoritative[4])
   {
      if (findWindow(clientDisplay) == 0 || !gameWindow::waitForSplashEnd([&] { return client.output(); }))
         return false;
      clientDisplay.run("xdotool mousemove --sync 400 300 && xdotool key F2");
      if (!waitForOutput(client, "Driving: arrow keys"))
         return false;
      clientDisplay.run("xdotool keydown Up && sleep 1 && xdotool keyup Up");
      if (!waitForOutput(client, "Mover stopped at ") || !waitForOutput(server, "Server: the mover of client"))
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      return readState(lastAfter(client.output(), "Mover stopped at "), predicted) &&
             readState(lastAfter(server.output(), " stopped at "), authoritative);
   }

   /// The mover's speed is 10 units a second: a second's press moves it
   /// about that far on both sides, and the two agree.
   void expectOneSecondsDrive(const float predicted[4], const float authoritative[4], const std::string &outputs)
   {
      for (int i = 0; i < 4; i++)
         EXPECT_NEAR(predicted[i], authoritative[i], 0.01f) << i << "\n" << outputs;
      EXPECT_GT(authoritative[1], -14 + 8) << "the server moved it the whole second\n" << outputs;
      EXPECT_LT(authoritative[1], -14 + 13) << outputs;
   }
}

TEST(NetGameWindowTest, ADedicatedServerAndAJoinedWindowRunSideBySideOnOneDisplay)
{
   // "-dedicated" opens no window, so the window guard lets a joining copy
   // with a window run on the same display.
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   XvfbDisplay display;
   ASSERT_TRUE(display.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-dedicated", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   EXPECT_NE(server->output().find("Dedicated server: no window"), std::string::npos) << server->output();
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output() << server->output();
   EXPECT_EQ(client->output().find("The game window did not open"), std::string::npos) << client->output();

   float predicted[4], authoritative[4];
   ASSERT_TRUE(driveOneSecond(display, *client, *server, predicted, authoritative))
      << client->output() << server->output();
   expectOneSecondsDrive(predicted, authoritative, client->output() + server->output());
   display.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   server->stop(30);
}

TEST(NetGameWindowTest, AHostWhoseWindowIsInTheBackgroundKeepsItsPlayersMovingOnTime)
{
   // The host's window loses the focus to another program's window: its
   // passes wait for the display, the network and its next tick, so the
   // joined player's second of driving is a second on the server too.
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   XvfbDisplay serverDisplay;
   ASSERT_TRUE(serverDisplay.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   ASSERT_NE(findWindow(serverDisplay), 0u) << server->output();
   Display *hostDesktop = XOpenDisplay(serverDisplay.name().c_str());
   ASSERT_NE(hostDesktop, nullptr);
   Window other = XCreateSimpleWindow(hostDesktop, DefaultRootWindow(hostDesktop), 0, 0, 100, 100, 0, 0, 0);
   XMapWindow(hostDesktop, other);
   XSync(hostDesktop, False);
   serverDisplay.run("xdotool windowfocus --sync " + std::to_string(other));

   XvfbDisplay clientDisplay;
   ASSERT_TRUE(clientDisplay.start());
   std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-join", "127.0.0.1:" + port}));
   ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output() << server->output();
   float predicted[4], authoritative[4];
   ASSERT_TRUE(driveOneSecond(clientDisplay, *client, *server, predicted, authoritative))
      << client->output() << server->output();
   expectOneSecondsDrive(predicted, authoritative, client->output() + server->output());
   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   XDestroyWindow(hostDesktop, other);
   XCloseDisplay(hostDesktop);
   server->stop(30);
}

namespace
{
   /// The number in the last "Decals on (N placed)." or "Decals off (N
   /// placed)." line, -1 when there is none.
   int lastDecalCount(const std::string &output)
   {
      const size_t at = output.rfind(" placed).");
      const size_t open = at == std::string::npos ? at : output.rfind('(', at);
      return open == std::string::npos ? -1 : std::atoi(output.c_str() + open + 1);
   }

   const char *const NotADecal = "is not a DecalData";
}

TEST(NetGameWindowTest, AJoinedCopyAndTheDemoItRecordsLeaveTheMoversTrail)
{
   // A joined copy knows the server's datablocks by id only: the trail's
   // decal reaches it through the mover's datablock, so its mover leaves
   // marks as it drives, and so does the replay of a demo it recorded.
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("server"));
   ASSERT_TRUE(gameWindow::copyGame("client"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   XvfbDisplay display;
   ASSERT_TRUE(display.start());
   std::unique_ptr<EngineProcess> server(startIn("server", {"main.cs", "-dedicated", "-server", port}));
   ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
   {
      std::unique_ptr<EngineProcess> client(startIn("client", {"main.cs", "-join", "127.0.0.1:" + port}));
      ASSERT_TRUE(waitForOutput(*client, "Control object arrived")) << client->output() << server->output();
      ASSERT_NE(findWindow(display), 0u) << client->output();
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
      display.run("xdotool key F4");
      ASSERT_TRUE(waitForOutput(*client, "Recording a demo (F4 stops).")) << client->output();
      display.run("xdotool mousemove --sync 400 300 && xdotool key F2");
      ASSERT_TRUE(waitForOutput(*client, "Driving: arrow keys")) << client->output();
      display.run("xdotool keydown Up && sleep 1 && xdotool keyup Up");
      ASSERT_TRUE(waitForOutput(*client, "Mover stopped at ")) << client->output();
      display.run("xdotool key F4");
      ASSERT_TRUE(waitForOutput(*client, "Demo recorded to demos/demo.rec")) << client->output();
      // F5 says how many marks lie on the ground: a second's drive of 10
      // units leaves one every 2.
      display.run("xdotool key F5");
      ASSERT_TRUE(waitForOutput(*client, " placed).")) << client->output();
      EXPECT_GE(lastDecalCount(client->output()), 4) << client->output();
      EXPECT_EQ(countOf(client->output(), NotADecal), 0u) << client->output();
      display.run("xdotool key F5 && xdotool key ctrl+q");
      EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   }
   server->stop(30);

   std::unique_ptr<EngineProcess> replay(startIn("client", {"main.cs", "-play", "demos/demo.rec"}));
   EXPECT_EQ(replay->waitForExit(60), 0) << replay->output();
   const std::string marks = lastAfter(replay->output(), "Demo playback complete: the mover's trail laid ");
   ASSERT_FALSE(marks.empty()) << replay->output();
   EXPECT_GE(std::atoi(marks.c_str()), 4) << replay->output();
   EXPECT_EQ(countOf(replay->output(), NotADecal), 0u) << replay->output();
}

TEST(NetGameWindowTest, TheHostScreenServesAndTheJoinScreenFindsAndJoinsIt)
{
   // Each copy on a desktop of its own, driven through the main menu: the
   // Host screen opens the port typed into it and goes to play; the Join
   // screen asks the address typed into it (one query to 127.0.0.1, no
   // broadcast), lists the server and joins it with the Join button.
   TempDirectory directory;
   ASSERT_TRUE(gameWindow::copyGame("host"));
   ASSERT_TRUE(gameWindow::copyGame("join"));
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   // A copy runs on the display started last.
   XvfbDisplay hostDisplay, joinDisplay;
   ASSERT_TRUE(hostDisplay.start());
   std::unique_ptr<EngineProcess> host(startIn("host", {"main.cs"}));
   ASSERT_TRUE(joinDisplay.start());
   std::unique_ptr<EngineProcess> join(startIn("join", {"main.cs"}));
   const std::string hostWindow = gameWindow::focusEngineWindow(hostDisplay);
   const std::string joinWindow = gameWindow::focusEngineWindow(joinDisplay);
   ASSERT_FALSE(hostWindow.empty()) << host->output();
   ASSERT_FALSE(joinWindow.empty()) << join->output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return host->output(); })) << host->output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return join->output(); })) << join->output();
   // One xdotool command a run: the display is named for the first command
   // of a line only.
   auto click = [](XvfbDisplay &display, const std::string &window, int x, int y) {
      display.run("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
      display.run("xdotool click 1");
   };

   // Host: h, the port field (at 300, 200 in the 800 x 600 window) emptied
   // and typed into, then "Host and play".
   hostDisplay.run("xdotool key h");
   ASSERT_TRUE(waitForOutput(*host, "Screen: Host.")) << host->output();
   click(hostDisplay, hostWindow, 414, 212);
   hostDisplay.run("xdotool key --repeat 8 BackSpace");
   hostDisplay.run("xdotool type " + port);
   click(hostDisplay, hostWindow, 400, 308);
   ASSERT_TRUE(waitForOutput(*host, "Serving other copies on port " + port)) << host->output();
   EXPECT_TRUE(waitForOutput(*host, "Screen: Play.")) << host->output();

   // Join: j, the address field (at 266, 150) emptied and typed into,
   // Return asks it; the one server found is picked, and Join joins it.
   joinDisplay.run("xdotool key j");
   ASSERT_TRUE(waitForOutput(*join, "Screen: Join.")) << join->output();
   click(joinDisplay, joinWindow, 480, 162);
   joinDisplay.run("xdotool key --repeat 30 BackSpace");
   joinDisplay.run("xdotool type 127.0.0.1:" + port);
   joinDisplay.run("xdotool key Return");
   ASSERT_TRUE(waitForOutput(*join, "Join: 1 server(s) found at 127.0.0.1:" + port + "."))
      << join->output() << host->output();
   EXPECT_EQ(countOf(join->output(), "bitmap rectangles"), 0u) << "the server list's scroll has its bitmaps";
   click(joinDisplay, joinWindow, 290, 408);
   ASSERT_TRUE(waitForOutput(*join, "Joining IP:127.0.0.1:" + port + ".")) << join->output();
   // The host's own player, then the one that joined.
   EXPECT_TRUE(gameWindow::waitFor([&] { return countOf(host->output(), "sending datablocks.") >= 2; }))
      << host->output();
   EXPECT_TRUE(waitForOutput(*join, "Screen: Play.")) << join->output();
   EXPECT_TRUE(gameWindow::waitFor([&] { return countOf(join->output(), "Control object arrived") >= 2; }))
      << join->output();

   joinDisplay.run("xdotool key ctrl+q");
   hostDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(join->waitForExit(30), 0) << join->output();
   EXPECT_EQ(host->waitForExit(30), 0) << host->output();
}

TEST(NetGameWindowTest, AJoinedCopyWalksAPlayerThatTheServerStopsWhereItPredictedAndTheHostSeesItsGhost)
{
   // A copy joins with "-walk" and gets a player of its own beside the
   // host's walker. Real keys run it over the hills, turn it with the mouse
   // and jump it; once they stop, the server's player stands where the
   // joined copy predicted (it climbed the ledge north of its start on the
   // way), its place, velocity and head equal to the bit
   // (also with a tenth of the packets dropped; without loss no correction
   // comes after the keys are up), the
   // host's ghost of it rests there too, and a drop from 20 units up makes
   // it land hard on both copies.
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
      ASSERT_TRUE(waitForOutput(*server, "Serving other copies on port " + port)) << server->output();
      XvfbDisplay clientDisplay;
      ASSERT_TRUE(clientDisplay.start());
      std::unique_ptr<EngineProcess> client(
         startIn("client", {"main.cs", "-window", "-walk", "-join", "127.0.0.1:" + port, "-loss", loss}));
      ASSERT_TRUE(waitForOutput(*server, "walks player")) << client->output() << server->output();
      ASSERT_NE(findWindow(clientDisplay), 0u) << client->output();
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return client->output(); })) << client->output();
      clientDisplay.run("xdotool mousemove --sync 400 300 && xdotool key F2");
      ASSERT_TRUE(waitForOutput(*client, "Screen: Play.")) << client->output();
      // The walk needs the player as the control object.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));

      clientDisplay.run("xdotool keydown w && sleep 1 && xdotool mousemove_relative -- 60 0 && sleep 0.5 && "
                        "xdotool key space && sleep 1.2 && xdotool keydown a && sleep 0.4 && xdotool keyup a && "
                        "sleep 0.6 && xdotool keyup w");
      // The keys are up: from here on the server has nothing to correct.
      const size_t keysUp = client->output().size();
      const std::string clientMarker = "Player stopped at ", serverMarker = "Server: the player of client ";
      ASSERT_TRUE(waitForOutput(*client, clientMarker)) << client->output();
      ASSERT_TRUE(waitForOutput(*server, serverMarker)) << server->output();
      ASSERT_TRUE(waitForOutput(*server, "Ghost player ", 10)) << server->output();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      const std::string predicted = lastAfter(client->output(), clientMarker);
      std::string authoritative = lastAfter(server->output(), serverMarker);
      authoritative = authoritative.substr(authoritative.find(" stopped at ") + 12);
      // Place, velocity and head to the bit: the hexadecimal bits of each.
      ASSERT_NE(authoritative.find(" bits "), std::string::npos) << server->output();
      EXPECT_EQ(predicted.substr(0, predicted.find(" (the client's")), authoritative)
         << client->output() << server->output();
      EXPECT_LT(client->output().find("Control states from the server: "), keysUp) << "the first one" << client->output();
      if (std::string(loss) == "0")
      {
         EXPECT_EQ(client->output().find("Control states from the server: ", keysUp), std::string::npos)
            << "a correction after the keys stopped\n" << client->output();
      }
      float place[4];
      ASSERT_TRUE(readState(authoritative, place)) << server->output();
      EXPECT_GT(place[1], -70 + 8) << "it ran north from beside the walker\n" << server->output();
      // The host's own client sees the joined player's ghost rest there.
      const std::string ghostLine = lastAfter(server->output(), "Ghost player ");
      float ghostPlace[3];
      ASSERT_EQ(std::sscanf(ghostLine.substr(ghostLine.find("stopped at ") + 11).c_str(), "%f %f %f", &ghostPlace[0],
                            &ghostPlace[1], &ghostPlace[2]),
                3)
         << server->output();
      for (int i = 0; i < 3; i++)
         // Ghost places travel in hundredths, cut towards the reference.
         EXPECT_NEAR(ghostPlace[i], place[i], 0.0105f) << i << "\n" << server->output();

      // A hard landing: one's own player recovers, the host's ghost lands.
      clientDisplay.run("xdotool key ctrl+e");
      EXPECT_TRUE(waitForOutput(*client, "Your player landed hard and recovers")) << client->output();
      EXPECT_TRUE(waitForOutput(*server, "landed hard and plays its landing")) << server->output();
   }
}
