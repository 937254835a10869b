// The script debugger's window as a person meets it: one copy of the game
// serves the telnet debugger on 127.0.0.1 ("-dedicated -debugger"), a second
// copy with a window on the test's Xvfb debugs it ("-dbgview"). ctrl f finds
// the heartbeat function; a margin click by the "-" of its first line sets a
// breakpoint ("#"), the game stops there and "=>" is drawn on that row in
// fontColorHL; hovering "%obj" shows its value; a double click watches it;
// F8 lets the game run on.
#include "testing/gameWindowTest.h"
#include "testing/loopback.h"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace
{
   const Rgb FontColor = {210, 215, 225};
   const Rgb FontColorHL = {255, 210, 60};
   const Rgb FillColorHL = {40, 60, 110};

   // The 1-based number of the first line of the file holding the text.
   int lineHolding(const std::string &path, const std::string &text)
   {
      std::ifstream in(path);
      std::string line;
      for (int number = 1; std::getline(in, line); number++)
         if (line.find(text) != std::string::npos)
            return number;
      return -1;
   }
}

class DebuggerWindowTest : public GameWindowTest
{
protected:
   // Two engines start and talk under a loaded machine: waits are long.
   static bool waitForOutput(const EngineProcess &engine, const std::string &text)
   {
      return gameWindow::waitFor([&] { return engine.output().find(text) != std::string::npos; }, 40000);
   }

   // A box of the window's pixels, read in one request; empty when the
   // window cannot be read.
   std::vector<Rgb> grab(int x0, int y0, int x1, int y1)
   {
      std::vector<Rgb> pixels;
      XImage *image = XGetImage(mDisplay, mWindow, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
      if (!image)
         return pixels;
      for (int y = 0; y < y1 - y0; y++)
         for (int x = 0; x < x1 - x0; x++)
         {
            const unsigned long value = XGetPixel(image, x, y);
            pixels.push_back({int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
         }
      XDestroyImage(image);
      return pixels;
   }

   // The leftmost column and the top and bottom rows of the pixels near a
   // colour inside a box.
   bool findBox(int x0, int y0, int x1, int y1, const Rgb &colour, int &left, int &top, int &bottom)
   {
      const std::vector<Rgb> pixels = grab(x0, y0, x1, y1);
      left = x1;
      top = y1;
      bottom = -1;
      for (size_t i = 0; i < pixels.size(); i++)
         if (nearColour(pixels[i], colour, 6))
         {
            const int x = x0 + int(i % size_t(x1 - x0)), y = y0 + int(i / size_t(x1 - x0));
            left = std::min(left, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
         }
      return bottom >= 0;
   }

   // Whether a pixel near the colour lies in the box, and the leftmost
   // column holding one.
   bool anyNear(int x0, int y0, int x1, int y1, const Rgb &colour, int tolerance, int *firstX = nullptr)
   {
      const std::vector<Rgb> pixels = grab(x0, y0, x1, y1);
      for (int x = x0; x < x1 && !pixels.empty(); x++)
         for (int y = y0; y < y1; y++)
            if (nearColour(pixels[size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)], colour, tolerance))
            {
               if (firstX)
                  *firstX = x;
               return true;
            }
      return false;
   }
};

TEST_F(DebuggerWindowTest, AMarginClickStopsTheGameThereAndTheViewShowsTheLineAndItsVariables)
{
   const std::string port = std::to_string(freeLoopbackPort(SOCK_STREAM));
   const int headerLine = lineHolding("ui/debugger.cs", "function debuggerHeartbeat(");
   const int beatLine = lineHolding("ui/debugger.cs", "%obj.beats++;");
   ASSERT_GT(headerLine, 0);
   ASSERT_GT(beatLine, headerLine);

   EngineProcess game({"main.cs", "-dedicated", "-debugger", port, "secret"}, "served.txt");
   ASSERT_TRUE(waitForOutput(game, "Script debugger on port " + port)) << game.output();
   EngineProcess view({"main.cs", "-dbgview", "127.0.0.1:" + port, "secret"}, "view.txt");
   mWindow = findWindow(view);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForOutput(view, "Debugger view: break positions of ui/debugger.cs read.")) << view.output();

   // ctrl f finds the heartbeat function and brings its line four rows
   // down: the highlight over the found text gives the row's top and height.
   key("ctrl+f");
   int left = 0, top = 0, bottom = 0;
   ASSERT_TRUE(gameWindow::waitFor([&] { return findBox(8, 28, 792, 480, FillColorHL, left, top, bottom); }, 20000))
      << view.output();
   const int rowHeight = bottom - top + 1;
   ASSERT_GT(rowHeight, 8);
   const int beatTop = top + (beatLine - headerLine) * rowHeight;   // its first statement
   const int beatMiddle = beatTop + rowHeight / 2;

   // Its "-" in the margin: where a breakpoint may go.
   int dashX = -1;
   ASSERT_TRUE(anyNear(8, beatTop, 40, beatTop + rowHeight, FontColor, 40, &dashX)) << "no \"-\" by the line";
   click(dashX + 1, beatMiddle);
   ASSERT_TRUE(waitForOutput(view, "Debugger view: the game stopped at ui/debugger.cs line " +
                                      std::to_string(beatLine) + "."))
      << view.output() << game.output();
   // "#" and "=>" in fontColorHL on the stopped row; the line's text too.
   EXPECT_TRUE(gameWindow::waitFor(
      [&] { return anyNear(dashX - 2, beatTop, dashX + 8, beatTop + rowHeight, FontColorHL, 40); }, 20000))
      << "the breakpoint's #";
   EXPECT_TRUE(gameWindow::waitFor(
      [&] { return anyNear(dashX + 9, beatTop, dashX + 26, beatTop + rowHeight, FontColorHL, 40); }, 20000))
      << "the =>";

   // Hovering "%obj" (the first text on the line) shows its value.
   int textX = -1;
   ASSERT_TRUE(anyNear(dashX + 36, beatTop, dashX + 140, beatTop + rowHeight, FontColorHL, 60, &textX));
   moveTo(textX + 2, beatMiddle);
   EXPECT_TRUE(waitForOutput(view, "Debugger view: %obj = ")) << view.output();

   // A double click on the selected row's variable watches it.
   mXvfb.run("xdotool click --repeat 2 --delay 80 1");
   EXPECT_TRUE(waitForOutput(view, "Debugger view: watching %obj.")) << view.output();

   // F8: the game runs on (and stops again at the next beat).
   key("F8");
   std::string output;
   EXPECT_TRUE(gameWindow::waitFor([&] {
      output = view.output();
      size_t first = output.find("the game stopped at");
      return first != std::string::npos && output.find("the game stopped at", first + 1) != std::string::npos;
   }, 40000)) << output;
}
