// The mover's gun as a person meets it: a copy of the game joins a serving
// copy over UDP on 127.0.0.1, each on its own private Xvfb; in the drive
// view the joined copy draws its mover with the gun on top, a real click of
// the left button fires it once on both sides (the server's "onFire" and the
// client's shot carry the same count), a click of the right button lobs a
// grenade from the launcher, and "alt c" cloaks the mover, whose
// top then fades toward the backdrop. The joined copy draws its mover's
// ghost as a copy playing alone draws its own mover: the same pixels round
// the middle of the view.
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
#include <vector>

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

   /// Which pixels of the window's middle half near the colour, row by row.
   std::vector<bool> middleColourMask(Display *display, Window window, const Rgb &colour)
   {
      std::vector<bool> mask;
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window, &attributes))
         return mask;
      const int x0 = attributes.width / 4, y0 = attributes.height / 4;
      const int width = attributes.width / 2, height = attributes.height / 2;
      XImage *image = XGetImage(display, window, x0, y0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
      if (!image)
         return mask;
      for (int y = 0; y < height; y++)
         for (int x = 0; x < width; x++)
         {
            const unsigned long value = XGetPixel(image, x, y);
            mask.push_back(nearColour({int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF}, colour, 12));
         }
      XDestroyImage(image);
      return mask;
   }

   /// Pixels set in both masks over pixels set in either.
   double overlap(const std::vector<bool> &a, const std::vector<bool> &b)
   {
      size_t both = 0, either = 0;
      for (size_t i = 0; i < a.size() && i < b.size(); i++)
      {
         both += a[i] && b[i];
         either += a[i] || b[i];
      }
      return either ? double(both) / double(either) : 0.0;
   }

   /// The number after the last occurrence of the marker, -1 without one.
   int lastNumberAfter(const std::string &text, const std::string &marker)
   {
      const size_t at = text.rfind(marker);
      int value = -1;
      if (at != std::string::npos)
         std::sscanf(text.c_str() + at + marker.size(), "%d", &value);
      return value;
   }
}

TEST(MoverGunWindowTest, AClickFiresOnceOnBothSidesAndTheCloakFadesTheMover)
{
   TempDirectory directory;
   // Both copies with the mover's and the gun's shapes, written from their
   // descriptions as the game's start script does.
   for (const char *copy : {"server", "client"})
   {
      ASSERT_TRUE(gameWindow::copyGame(copy));
      for (const char *shape : {"mover", "gun"})
         ASSERT_EQ(std::system((std::string("cd ") + copy + " && '" + CRELIX_SHAPEWRITER + "' shapes/" + shape +
                                ".txt shapes/" + shape + ".dts")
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
   Display *display = XOpenDisplay(clientDisplay.name().c_str());
   ASSERT_NE(display, nullptr);
   int opaque = 0;
   EXPECT_TRUE(gameWindow::waitFor([&] { return (opaque = countWindowColour(display, window, MoverTop)) > 100; }))
      << opaque;

   const std::vector<bool> ghostMask = middleColourMask(display, window, MoverTop);

   // One click: one shot, counted alike on both sides.
   clientDisplay.run("xdotool click 1");
   ASSERT_TRUE(waitForOutput(*server, "slot 0: shot ")) << server->output();
   ASSERT_TRUE(waitForOutput(*client, "'s gun fires: shot ")) << client->output();
   std::this_thread::sleep_for(std::chrono::milliseconds(700));
   const int serverShots = lastNumberAfter(server->output(), "slot 0: shot ");
   EXPECT_EQ(serverShots, 1) << server->output();
   EXPECT_EQ(lastNumberAfter(client->output(), "'s gun fires: shot "), serverShots) << client->output();

   // The right button: the launcher on trigger 1 lobs a grenade (this copy
   // has no terrain for it to land on); the gun does not fire.
   clientDisplay.run("xdotool click 3");
   ASSERT_TRUE(waitForOutput(*server, " lobs a grenade")) << server->output();
   EXPECT_EQ(lastNumberAfter(server->output(), "slot 0: shot "), serverShots) << server->output();

   // The cloak: the top's colour gives way to what lies behind it (the
   // other copy's mover, also in view, keeps its own).
   clientDisplay.run("xdotool key alt+c");
   ASSERT_TRUE(waitForOutput(*server, " cloaked")) << server->output();
   int cloaked = opaque;
   EXPECT_TRUE(gameWindow::waitFor([&] { return (cloaked = countWindowColour(display, window, MoverTop)) < opaque * 2 / 3; }))
      << opaque << " " << cloaked;
   XCloseDisplay(display);
   for (const char *fault : {"Invalid packet", "Unknown command"})
   {
      EXPECT_EQ(server->output().find(fault), std::string::npos) << fault << "\n" << server->output();
      EXPECT_EQ(client->output().find(fault), std::string::npos) << fault << "\n" << client->output();
   }
   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   server->stop(30);

   // The same view in one process: a copy playing alone draws its own mover,
   // which stands on the flat pad as the ghost did with the chase camera
   // behind it, over the same pixels round the middle of the window.
   std::unique_ptr<EngineProcess> alone(startIn("client", {"main.cs", "-window"}));
   const std::string aloneId = gameWindow::focusEngineWindow(clientDisplay);
   ASSERT_FALSE(aloneId.empty()) << alone->output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return alone->output(); })) << alone->output();
   clientDisplay.run("xdotool mousemove --sync 400 300 && xdotool key F2");
   ASSERT_TRUE(waitForOutput(*alone, "Driving: arrow keys")) << alone->output();
   display = XOpenDisplay(clientDisplay.name().c_str());
   ASSERT_NE(display, nullptr);
   double shared = 0;
   EXPECT_TRUE(gameWindow::waitFor([&] {
      return (shared = overlap(ghostMask, middleColourMask(display, Window(std::stoul(aloneId)), MoverTop))) > 0.85;
   })) << shared;
   XCloseDisplay(display);
   clientDisplay.run("xdotool key ctrl+q");
   EXPECT_EQ(alone->waitForExit(30), 0) << alone->output();
}
