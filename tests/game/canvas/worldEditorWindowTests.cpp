// The world editor as a person meets it: the game on a private Xvfb, F11
// while playing shows the two crates from the editor camera, 10 units south
// of the pair's middle and a unit above their mid height, looking north with the
// view's 90 degrees across the window: crate A's middle stands a fifth of
// the width left of the middle and crate B's as far right, and a unit at
// that distance is a twentieth of the width.
// A click selects crate A (red box, orange handle, white label), a rubber
// band selects both, the gizmo's z arm (2.5 units: 100 pixels up) dragged 25
// pixels raises them 5 units on the server and their ghosts, keys undo,
// redo, copy, paste, delete and save, and the next run puts the saved
// placements back.
#include "testing/gameWindowTest.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace
{
class WorldEditorWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGame());
      ASSERT_EQ(std::system((std::string("'") + CRELIX_SHAPEWRITER + "' shapes/block.txt shapes/block.dts").c_str()),
                0);
   }

   // Pixels of the window rectangle for which the test holds.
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

   // The game started and driving; F11 opened the editor on the crates,
   // crate A lifted by that many units.
   void openEditor(EngineProcess &game, int lifted = 0)
   {
      ASSERT_TRUE(waitForOutput(game, "Control object arrived")) << game.output();
      mWindow = findWindow(game);
      ASSERT_NE(mWindow, 0u);
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
      ASSERT_TRUE(waitForOutput(game, "World editor crates: ")) << game.output();
      key("F2");
      ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
      key("F11");
      ASSERT_TRUE(waitForOutput(game, "World editor camera at")) << game.output();
      XWindowAttributes attributes;
      ASSERT_TRUE(XGetWindowAttributes(mDisplay, mWindow, &attributes));
      mWidth = attributes.width;
      mHeight = attributes.height;
      // Crate A's handle shows once the camera's ghost is the view.
      ASSERT_TRUE(waitForPixel(ax(), ay() - lifted * mWidth / 20, Rgb{90, 170, 255})) << game.output();
   }

   // Crate A's middle on the screen: 2 units left of the view's middle and
   // 1 below it at 10 units, where a unit is a twentieth of the width.
   int ax() const { return mWidth / 2 - mWidth / 10; }
   int ay() const { return mHeight / 2 + mWidth / 20; }
   int bx() const { return mWidth / 2 + mWidth / 10; }

   int mWidth = 0, mHeight = 0;

   // The three numbers after the last occurrence of the marker.
   static bool pointAfter(const std::string &text, const std::string &marker, float p[3])
   {
      const size_t at = text.rfind(marker);
      return at != std::string::npos &&
             std::sscanf(text.c_str() + at + marker.size(), "%f %f %f", &p[0], &p[1], &p[2]) == 3;
   }

   static size_t occurrences(const std::string &text, const std::string &needle)
   {
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }
};

bool red(const Rgb &c)
{
   return c.r > 200 && c.g < 60 && c.b < 60;
}

bool yellow(const Rgb &c)
{
   return c.r > 200 && c.g > 200 && c.b < 60;
}

bool white(const Rgb &c)
{
   return c.r > 220 && c.g > 220 && c.b > 220;
}
} // namespace

TEST_F(WorldEditorWindowTest, ClicksSelectTheGizmoLiftsKeysEditAndTheSavedMissionComesBack)
{
   float crate[3] = {0, 0, 0};
   {
      EngineProcess game({"main.cs", "-window"}, "game.txt");
      ASSERT_NO_FATAL_FAILURE(openEditor(game));
      ASSERT_TRUE(pointAfter(game.output(), "World editor crates: ", crate)) << game.output();
      const int x = ax(), y = ay(), unit = mWidth / 20;
      EXPECT_EQ(countIn(x - unit, y - unit, x + unit, y + unit, red), 0);

      click(x, y);
      ASSERT_TRUE(waitForOutput(game, "(EditorCrateA)")) << game.output();
      // The pointer moved off, so that it hides nothing and hovers nowhere:
      // the orange select handle, the red box round the crate (a unit a
      // side) and the white label below the handle.
      moveTo(x, y + 5 * unit);
      EXPECT_TRUE(waitForPixel(x, y, Rgb{255, 140, 0})) << game.output();
      EXPECT_GT(countIn(x - unit, y - unit, x + unit, y + unit, red), 15);
      EXPECT_GT(countIn(x - 2 * unit, y + 3, x + 2 * unit, y + 25, white), 15);

      // A band from the ground right of crate B (the car park's blockers
      // stand left) to the sky left of crate A: held until it is drawn at
      // its full size (what it holds is gathered as it draws), then let go.
      const size_t cleared = game.output().size();
      moveTo(bx() + unit, y + 2 * unit);
      mXvfb.run("xdotool mousedown 1");
      moveTo(mWidth / 2, y);
      moveTo(x - unit, y - unit);
      EXPECT_TRUE(gameWindow::waitFor(
         [&] { return countIn(mWidth / 2, y - unit - 1, bx() + unit - 1, y - unit + 2, yellow) > unit; }));
      mXvfb.run("xdotool mouseup 1");
      ASSERT_TRUE(waitForOutput(game, "(EditorCrateB)")) << game.output();
      const std::string band = game.output().substr(cleared);
      EXPECT_LT(band.find("selection cleared"), band.find("(EditorCrateB)")) << band;
      EXPECT_NE(band.find("(EditorCrateA)"), std::string::npos) << band;

      // The gizmo now stands between the crates with the world's axes; its
      // z arm is 100 pixels long whatever the width. Held, the arm is
      // yellow, and 25 pixels up it lifts both crates 5 units.
      const int middle = mWidth / 2;
      moveTo(middle, y - 50);
      mXvfb.run("xdotool mousedown 1");
      moveTo(middle, y - 60);
      moveTo(middle, y - 75);
      // The gizmo rose with the crates: its held arm runs up from 5 units
      // above where it started.
      EXPECT_TRUE(gameWindow::waitFor(
         [&] { return countIn(middle - 4, y - 5 * unit - 98, middle + 5, y - 5 * unit - 80, yellow) > 15; }));
      mXvfb.run("xdotool mouseup 1");
      ASSERT_TRUE(waitForOutput(game, "World editor: moved EditorCrate")) << game.output();
      float moved[3], ghost[3];
      ASSERT_TRUE(std::sscanf(game.output().c_str() + game.output().rfind("World editor: moved EditorCrate") +
                                 std::strlen("World editor: moved EditorCrateA to "),
                              "%f %f %f", &moved[0], &moved[1], &moved[2]) == 3);
      ASSERT_TRUE(pointAfter(game.output(), "its ghost at ", ghost)) << game.output();
      EXPECT_NEAR(moved[2], crate[2] + 5.0f, 1e-3f);
      EXPECT_NEAR(ghost[2], moved[2], 1e-3f);

      key("ctrl+z");
      ASSERT_TRUE(waitForOutput(game, "World editor: undone")) << game.output();
      float undone[3];
      ASSERT_TRUE(pointAfter(game.output(), "crate A at ", undone));
      EXPECT_NEAR(undone[2], crate[2], 1e-3f);
      key("ctrl+y");
      ASSERT_TRUE(waitForOutput(game, "World editor: redone")) << game.output();
      float redone[3];
      ASSERT_TRUE(pointAfter(game.output(), "crate A at ", redone));
      EXPECT_NEAR(redone[2], crate[2] + 5.0f, 1e-3f);

      key("ctrl+c");
      ASSERT_TRUE(waitForOutput(game, "World editor: copied 2 objects")) << game.output();
      key("ctrl+v");
      ASSERT_TRUE(waitForOutput(game, "World editor: pasted; 2 selected")) << game.output();
      key("Delete");
      ASSERT_TRUE(waitForOutput(game, "World editor: deleted 2 objects")) << game.output();
      key("ctrl+s");
      ASSERT_TRUE(waitForOutput(game, "World editor: mission saved to saved/mission.mis")) << game.output();
      key("F11");
      ASSERT_TRUE(waitForOutput(game, "World editor closed.")) << game.output();
      key("ctrl+q");
      EXPECT_EQ(game.waitForExit(30), 0) << game.output();
      EXPECT_EQ(occurrences(game.output(), "is given already"), 0u) << game.output();
   }
   const std::string saved = TempDirectory::readFile("saved/mission.mis");
   ASSERT_NE(saved.find("EditorCrateA"), std::string::npos);

   {
      // The next run puts crate A back where the editor left it. There ten
      // pastes of both crates make the mission some 8 kB longer, and a
      // file-size limit between the old mission's size and that (above the
      // log's) stops the save: the old file stays whole.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit before;
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
      rlimit limit = before;
      limit.rlim_cur = rlim_t(saved.size() + 5000);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
      EngineProcess game({"main.cs", "-window"}, "game2.txt");
      setrlimit(RLIMIT_FSIZE, &before);
      std::signal(SIGXFSZ, SIG_DFL);
      ASSERT_TRUE(waitForOutput(game, "placements read back from saved/mission.mis")) << game.output();
      float back[3];
      ASSERT_TRUE(pointAfter(game.output(), "World editor crate A at ", back)) << game.output();
      EXPECT_NEAR(back[0], crate[0], 1e-3f);
      EXPECT_NEAR(back[2], crate[2] + 5.0f, 1e-3f);
      EXPECT_NE(game.output().find(", scale 1 1 1"), std::string::npos) << game.output();

      ASSERT_NO_FATAL_FAILURE(openEditor(game, 5));
      const int unit = mWidth / 20;
      moveTo(bx() + unit, ay() + 2 * unit);
      mXvfb.run("xdotool mousedown 1");
      moveTo(mWidth / 2, ay() - 3 * unit);
      moveTo(ax() - unit, ay() - 6 * unit);
      EXPECT_TRUE(gameWindow::waitFor([&] {
         return countIn(mWidth / 2, ay() - 6 * unit - 1, bx() + unit - 1, ay() - 6 * unit + 2, yellow) > unit;
      }));
      mXvfb.run("xdotool mouseup 1");
      ASSERT_TRUE(waitForOutput(game, "(EditorCrateB)")) << game.output();
      key("ctrl+c");
      ASSERT_TRUE(waitForOutput(game, "World editor: copied 2 objects")) << game.output();
      for (int i = 0; i < 10; i++)
         key("ctrl+v");
      ASSERT_TRUE(gameWindow::waitFor([&] { return occurrences(game.output(), "World editor: pasted") == 10; }))
         << game.output();
      key("ctrl+s");
      ASSERT_TRUE(waitForOutput(game, "could not be saved")) << game.output();
      EXPECT_EQ(TempDirectory::readFile("saved/mission.mis"), saved);
      game.stop();
   }
}
