// Test helper: the demonstration game as a window test meets it. A copy of the
// game in a directory of the test's own (without the font cache, saved files
// and compiled scripts a run leaves behind, so each run starts as a person's
// first), and the engine's window on the test's private Xvfb, found once it
// is mapped and focused for keys.
//
//    ASSERT_TRUE(gameWindow::copyGame("game"));
//    ASSERT_EQ(chdir("game"), 0);
//    EngineProcess game({"main.cs", "-window"}, "game.txt");
//    const std::string id = gameWindow::focusEngineWindow(xvfb);
//    ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); }));
#pragma once
#include "testing/xvfbDisplay.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace gameWindow
{
   /// Polls the condition every 25 ms until it holds (true) or the time is up
   /// (false): the engine draws and answers in its own process and time.
   inline bool waitFor(const std::function<bool()> &condition, int milliseconds = 10000)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      while (std::chrono::steady_clock::now() < end)
      {
         if (condition())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      return false;
   }

   /// Waits (up to 30 s) until the game's start-up splash has gone, as its
   /// output says ("Splash done." or "Splash skipped."). Until then a key or
   /// click only ends the splash, and its fade passes through the start
   /// screen's colours: a test waits here before its first input.
   inline bool waitForSplashEnd(const std::function<std::string()> &output, int milliseconds = 30000)
   {
      return waitFor(
         [&] {
            const std::string text = output();
            return text.find("Splash done.") != std::string::npos || text.find("Splash skipped.") != std::string::npos;
         },
         milliseconds);
   }

   /// From the main menu (after the splash), the "g" key opens the controls
   /// gallery, where the dialogs' keys answer; true once it shows.
   inline bool openGallery(const XvfbDisplay &xvfb, const std::function<std::string()> &output)
   {
      xvfb.run("xdotool key g");
      return waitFor([&] { return output().find("Screen: Controls gallery.") != std::string::npos; });
   }

   /// Copies the demonstration game into the directory (made if need be),
   /// then removes what a run leaves behind and the extra paths, which are
   /// relative to the directory and separated by spaces. False when a step
   /// fails.
   inline bool copyGame(const std::string &directory, const std::string &alsoRemove = "")
   {
      if (std::system(("cp -r '" + std::string(CRELIX_GAME_DIRECTORY) + "/.' '" + directory + "'").c_str()) != 0)
         return false;
      std::string remove = "cd '" + directory + "' && rm -rf fonts saved logs " + alsoRemove +
                           " && find . -name '*.dso' -delete";
      return std::system(remove.c_str()) == 0;
   }

   /// The xdotool id of the engine's window once it is mapped and the server
   /// reports it focused for keys (waiting up to 30 s); empty when none
   /// showed or took the focus. The focus is given again until it holds: a
   /// window that is not yet viewable, or that the display device replaced
   /// while it started, refuses it (BadMatch), and the next search finds the
   /// window that stays.
   inline std::string focusEngineWindow(const XvfbDisplay &xvfb, int milliseconds = 30000)
   {
      std::string focused;
      waitFor(
         [&] {
            const std::string found =
               xvfb.output("xdotool search --onlyvisible --classname 'Vantrell Window Class' 2>/dev/null");
            for (size_t start = 0; start < found.size();)
            {
               size_t end = found.find('\n', start);
               if (end == std::string::npos)
                  end = found.size();
               const std::string id = found.substr(start, end - start);
               start = end + 1;
               if (id.empty())
                  continue;
               xvfb.run("xdotool windowfocus " + id + " 2>/dev/null");
               std::string now = xvfb.output("xdotool getwindowfocus 2>/dev/null");
               while (!now.empty() && (now.back() == '\n' || now.back() == ' '))
                  now.pop_back();
               if (now == id)
               {
                  focused = id;
                  return true;
               }
            }
            return false;
         },
         milliseconds);
      return focused;
   }
}
