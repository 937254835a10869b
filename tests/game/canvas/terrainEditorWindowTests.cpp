// The terrain editor as a person meets it: the game on a private Xvfb, F11
// while playing opens the world editor, its "Terrain" button the terrain
// editor with the camera 60 units up looking down at 45 degrees. The brush frame is drawn red round the
// squares under the mouse; the left button held still raises the ground
// under the brush by adjustHeightVal / 30 (15 / 30 here) every 30 ms and
// stops when it is let go; a paint stroke turns the grass to rock and ctrl
// z brings the grass back; ctrl s saves the terrain, which the next run
// loads, and a save under a file-size limit keeps the old file.
#include "testing/gameWindowTest.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <thread>

namespace
{
bool red(const Rgb &c)
{
   return c.r > 200 && c.g < 60 && c.b < 60;
}

class TerrainEditorWindowTest : public GameWindowTest
{
protected:
   void SetUp() override { ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain()); }

   int countIn(int x0, int y0, int x1, int y1, const std::function<bool(const Rgb &)> &test)
   {
      XImage *image = XGetImage(mDisplay, mWindow, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
      if (!image)
         return 0;
      int count = 0;
      for (int y = 0; y < y1 - y0; y++)
         for (int x = 0; x < x1 - x0; x++)
         {
            const unsigned long value = XGetPixel(image, x, y);
            count += test(Rgb{int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
         }
      XDestroyImage(image);
      return count;
   }

   // The game on the play screen with the terrain editor open.
   void openTerrainEditor(EngineProcess &game)
   {
      ASSERT_TRUE(waitForOutput(game, "Control object arrived")) << game.output();
      mWindow = findWindow(game);
      ASSERT_NE(mWindow, 0u);
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
      key("F2");
      ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
      key("F11");
      ASSERT_TRUE(waitForOutput(game, "World editor camera at")) << game.output();
      XWindowAttributes attributes;
      ASSERT_TRUE(XGetWindowAttributes(mDisplay, mWindow, &attributes));
      mWidth = attributes.width;
      mHeight = attributes.height;
      click(50, 22);
      ASSERT_TRUE(waitForOutput(game, "Terrain editor camera at")) << game.output();
      // The plain some 85 units ahead, down the middle of the view.
      mX = mWidth / 2 + 7;
      mY = mHeight / 2 + 5;
      ASSERT_NO_FATAL_FAILURE(waitForBrush(game, mX, mY));
   }

   // The frame of the brush's squares red round the point, the mouse there.
   // The camera's move reaches the client a little after the server's
   // report: the mouse moves until the brush stands under it.
   void waitForBrush(EngineProcess &game, int x, int y)
   {
      const int reach = mWidth / 8;
      EXPECT_TRUE(gameWindow::waitFor([&] {
         moveTo(x + 1, y);
         moveTo(x, y);
         return countIn(x - reach, y - reach, x + reach, y + reach, red) > 40 &&
                countIn(x - 4, y - reach, x + 4, y + reach, red) > 0 &&
                countIn(x - reach, y - 4, x + reach, y + 4, red) > 0;
      })) << game.output();
   }

   // The height alt e reports under the brush, after the report count-th.
   float reportedHeight(EngineProcess &game, const std::string &what = "brush")
   {
      const size_t before = occurrences(game.output(), "Terrain editor: " + what + " at square");
      if (what == "brush")
         key("alt+e");
      EXPECT_TRUE(gameWindow::waitFor(
         [&] { return occurrences(game.output(), "Terrain editor: " + what + " at square") > before; }))
         << game.output();
      const std::string &out = game.output();
      const size_t at = out.rfind("ground height ");
      float height = -1;
      if (at != std::string::npos)
         std::sscanf(out.c_str() + at + 14, "%f", &height);
      return height;
   }

   // The mean colour round the point, the brush frame's red left out.
   Rgb groundColour(int x, int y)
   {
      int sum[3] = {0, 0, 0}, n = 0;
      for (int dy = -6; dy <= 6; dy += 2)
         for (int dx = -6; dx <= 6; dx += 2)
         {
            const Rgb c = pixel(x + dx, y + dy);
            if (c.r > 150 && c.g < 80 && c.b < 80)
               continue;
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            n++;
         }
      return n ? Rgb{sum[0] / n, sum[1] / n, sum[2] / n} : Rgb{0, 0, 0};
   }

   static size_t occurrences(const std::string &text, const std::string &needle)
   {
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }

   int mWidth = 0, mHeight = 0, mX = 0, mY = 0;
};


int distance(const Rgb &a, const Rgb &b)
{
   return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

} // namespace

TEST_F(TerrainEditorWindowTest, HeldButtonRaisesPaintUndoesAndTheSavedTerrainComesBack)
{
   float raised = 0;
   {
      EngineProcess game({"main.cs", "-window"}, "game.txt");
      ASSERT_NO_FATAL_FAILURE(openTerrainEditor(game));
      const float start = reportedHeight(game);
      ASSERT_GE(start, 0.0f) << game.output();

      // Held still: the ground rises half a unit a tick while the button is
      // down (some 7 units: the mouse stays over the raised squares).
      const auto pressed = std::chrono::steady_clock::now();
      mXvfb.run("xdotool mousedown 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(450));
      mXvfb.run("xdotool mouseup 1");
      const double held =
         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
      raised = reportedHeight(game);
      const float ticks = (raised - start) / 0.5f;
      EXPECT_NEAR(ticks, std::round(ticks), 0.01f) << raised << " from " << start;
      EXPECT_GE(ticks, 6.0f) << game.output();
      // Input that waits for a slow frame lets a few more ticks run first.
      EXPECT_LE(ticks, float(held / 30.0 * 1.5 + 3.0)) << held;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FLOAT_EQ(reportedHeight(game), raised) << "the ticks stop at the release";

      // paintMaterial (the fourth action in the pop-up) paints rock over the
      // grass; ctrl z brings the grass back.
      // The grass far ahead, at the top of the view.
      const int paintX = mWidth / 2, paintY = mHeight / 6;
      // The list opens below the pop-up, a row every 17 pixels from y 40.
      click(175, 22);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      click(140, 40 + 3 * 17);
      ASSERT_TRUE(waitForOutput(game, "Terrain editor: action paintMaterial")) << game.output();
      ASSERT_NO_FATAL_FAILURE(waitForBrush(game, paintX, paintY));
      const Rgb grass = groundColour(paintX, paintY);
      EXPECT_GT(grass.g, grass.r + 20) << grass.r << " " << grass.g << " " << grass.b;
      mXvfb.run("xdotool mousedown 1");
      moveTo(paintX + 2, paintY + 1);
      mXvfb.run("xdotool mouseup 1");
      EXPECT_TRUE(gameWindow::waitFor([&] { return distance(groundColour(paintX, paintY), grass) > 40; }))
         << "grass " << grass.r << " " << grass.g << " " << grass.b;
      key("ctrl+z");
      ASSERT_TRUE(waitForOutput(game, "Terrain editor: undone")) << game.output();
      EXPECT_TRUE(gameWindow::waitFor([&] { return distance(groundColour(paintX, paintY), grass) < 12; }));

      key("ctrl+s");
      ASSERT_TRUE(waitForOutput(game, "Terrain editor: terrain saved to saved/hills.ter")) << game.output();
      ASSERT_TRUE(waitForOutput(game, "World editor: mission saved")) << game.output();
      key("F11");
      ASSERT_TRUE(waitForOutput(game, "World editor closed.")) << game.output();
      key("ctrl+q");
      EXPECT_EQ(game.waitForExit(30), 0) << game.output();
   }
   const std::string saved = TempDirectory::readFile("saved/hills.ter");
   ASSERT_GT(saved.size(), 196608u);

   {
      // The next run stands on the saved terrain, raised where it was left.
      // A file-size limit below the terrain's size (above the log's) stops
      // its next save, and the saved file stays whole.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit before;
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
      rlimit limit = before;
      limit.rlim_cur = rlim_t(saved.size() / 2);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
      EngineProcess game({"main.cs", "-window"}, "game2.txt");
      setrlimit(RLIMIT_FSIZE, &before);
      std::signal(SIGXFSZ, SIG_DFL);
      ASSERT_TRUE(waitForOutput(game, "saved/hills.ter stands in")) << game.output();
      ASSERT_NO_FATAL_FAILURE(openTerrainEditor(game));
      EXPECT_FLOAT_EQ(reportedHeight(game), raised) << game.output();
      mXvfb.run("xdotool mousedown 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      mXvfb.run("xdotool mouseup 1");
      key("ctrl+s");
      ASSERT_TRUE(waitForOutput(game, "the terrain could not be saved")) << game.output();
      EXPECT_EQ(TempDirectory::readFile("saved/hills.ter"), saved);
      game.stop();
   }
}
