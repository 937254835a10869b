// The demonstration game's chat dialog as a person meets it: the engine runs
// the game on a private Xvfb, ctrl j opens the dialog, xdotool types a line
// with a URL and presses Return, clicks the URL (echoed once as
// "url: <text>"), types a colour tag into the notes editor, cuts and pastes
// there through the desktop clipboard, and clicks the Save log button,
// whose file is read back.
#include "testing/gameWindowTest.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
   using gameWindow::waitFor;

   // The dialog's panel is at (100, 60); the view at (116, 100) inside its
   // scroll, 340 wide; the notes editor at (492, 124); the entry at
   // (116, 444), the Save log button at (568, 442).
   const int EntryX = 200, EntryY = 456, SaveX = 620, SaveY = 456;
   const int ViewLeft = 116, ViewRight = 456, ViewTop = 100, ViewBottom = 430;
   const int NotesLeft = 492, NotesTop = 124;
   // The dialog panel's own fill, seen between its left edge and the view.
   const int PanelX = 108, PanelY = 300;
   const Rgb PanelFill = {24, 34, 70};
   const Rgb LinkBlue = {90, 160, 255};

   size_t count(const std::string &text, const std::string &what)
   {
      size_t n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
         n++;
      return n;
   }
}

class ChatWindowTest : public GameWindowTest
{
protected:
   // The first point of a row band [top, top + height) between x0 and x1
   // drawn in the colour, or x -1.
   std::pair<int, int> findColour(int x0, int x1, int top, int height, const Rgb &colour)
   {
      for (int y = top; y < top + height; y++)
         for (int x = x0; x < x1; x++)
            if (nearColour(pixel(x, y), colour, 10))
               return {x, y};
      return {-1, -1};
   }
};

TEST_F(ChatWindowTest, ATypedUrlIsALinkWhoseClickEchoesItOnceAndTheLogIsSaved)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   // The start screen's backdrop once the splash (which takes any key) is gone.
   ASSERT_TRUE(waitFor([&] { return nearColour(pixel(5, 300), {16, 24, 48}, 12); })) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return game.output(); })) << game.output();
   mXvfb.run("xdotool key --window " + mWindowId + " ctrl+j");
   ASSERT_TRUE(waitFor([&] { return nearColour(pixel(PanelX, PanelY), PanelFill, 6); })) << game.output();

   click(EntryX, EntryY);
   mXvfb.run("xdotool type --delay 20 'see HTTP://a.b/c ok'");
   mXvfb.run("xdotool key Return");
   // Our line is the last one with a link: the lowest link-blue pixel in
   // the view is its underline.
   std::pair<int, int> link{-1, -1};
   ASSERT_TRUE(waitFor([&] {
      for (int y = ViewBottom; y >= ViewTop && link.first < 0; y--)
         if (findColour(ViewLeft, ViewRight, y, 1, LinkBlue).first >= 0)
            link = findColour(ViewLeft, ViewRight, y, 1, LinkBlue);
      return link.first >= 0 && link.first > ViewLeft + 40;
   })) << game.output();
   click(link.first + 4, link.second - 5);
   ASSERT_TRUE(waitForOutput(game, "url: HTTP://a.b/c")) << game.output();

   // Notes: a colour tag typed as text turns what follows green.
   click(NotesLeft + 20, NotesTop + 100);
   mXvfb.run("xdotool type --delay 20 '<color:00ff00>go'");
   ASSERT_TRUE(waitFor([&] { return findColour(NotesLeft, NotesLeft + 60, NotesTop, 18, {0, 255, 0}).first >= 0; }))
      << game.output();
   // A drag over the line and ctrl x: another program reads "go" from the
   // clipboard, and the green is gone.
   const int lineY = NotesTop + 8;
   mXvfb.run("xdotool mousemove --sync --window " + mWindowId + " " + std::to_string(NotesLeft + 1) + " " +
             std::to_string(lineY));
   mXvfb.run("xdotool mousedown 1");
   mXvfb.run("xdotool mousemove --sync --window " + mWindowId + " " + std::to_string(NotesLeft + 100) + " " +
             std::to_string(lineY));
   mXvfb.run("xdotool mouseup 1");
   mXvfb.run("xdotool key ctrl+x");
   std::string clipped;
   waitFor([&] {
      clipped = mXvfb.output("timeout 5 xclip -selection clipboard -o");
      return clipped.size() >= 2 && clipped.substr(clipped.size() - 2) == "go";
   });
   ASSERT_GE(clipped.size(), 2u) << game.output();
   EXPECT_EQ(clipped.substr(clipped.size() - 2), "go");
   EXPECT_TRUE(waitFor([&] { return findColour(NotesLeft, NotesLeft + 60, NotesTop, 18, {0, 255, 0}).first < 0; }));
   // Text another program put there pastes with ctrl v (drawn in the notes'
   // dark text colour).
   ASSERT_EQ(std::system("printf '%s' 'pasted words' > paste.txt"), 0);
   ASSERT_EQ(mXvfb.run("timeout 20 xclip -selection clipboard -i -loops 1 paste.txt &"), 0);
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   mXvfb.run("xdotool key ctrl+v");
   EXPECT_TRUE(waitFor([&] {
      return findColour(NotesLeft, NotesLeft + 60, NotesTop, 18, {20, 20, 30}).first >= 0 ||
             findColour(NotesLeft, NotesLeft + 60, NotesTop, 18, {0, 255, 0}).first >= 0;
   })) << game.output();

   click(SaveX, SaveY);
   ASSERT_TRUE(waitForOutput(game, "Chat log saved to logs/chat.txt")) << game.output();
   EXPECT_EQ(count(game.output(), "url: HTTP://a.b/c"), 1u);

   std::ifstream in("logs/chat.txt", std::ios::binary);
   const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   EXPECT_EQ(log.substr(0, 19), "Crelix demo chat\r\n5");
   EXPECT_NE(log.find("\r\n0 you: see HTTP://a.b/c ok\r\n"), std::string::npos) << log;
   EXPECT_NE(log.find("\\c1server:\\c0 welcome"), std::string::npos) << log;

   mXvfb.run("xdotool key Escape");
   mXvfb.run("xdotool key ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
