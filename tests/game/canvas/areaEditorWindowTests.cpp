// The world editor's side panels as a person meets them: the game on a
// private Xvfb, F11 while playing opens the editor. The "Mission area" panel
// shows the 190-pixel map of the 2048-unit terrain with the area's red
// outline round its middle; dragging the right handle widens the area and
// dragging inside moves it (each step printed, snapped to the squares);
// "Center world" then moves the world by the area's middle. The "Create"
// panel lists the game's shape under its folder: a click on the folder's
// plus box opens it and a click on the shape makes one at the drop point.
#include "testing/gameWindowTest.h"

#include <cstdio>
#include <functional>
#include <string>

namespace
{
// The map's place in an 800-pixel window: its panel's corner at (584, 8),
// the map 9 and 30 inside; the world origin in its middle.
const int MapX = 584 + 9, MapY = 8 + 30, MapSize = 190, OriginX = MapX + MapSize / 2, OriginY = MapY + MapSize / 2;
const float Scale = 190.0f / 2048.0f;
// The creator tree's corner: panel (584, 292), its scroll 8 and 28 inside,
// the tree 1 in from that.
const int TreeX = 584 + 8 + 1, TreeY = 292 + 28 + 1;

bool red(const Rgb &c)
{
   return c.r > 200 && c.g < 60 && c.b < 60;
}

class AreaEditorWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain());
      ASSERT_EQ(std::system((std::string("'") + CRELIX_SHAPEWRITER + "' shapes/crate.txt shapes/crate.dts").c_str()),
                0);
   }

   void openEditor(EngineProcess &game)
   {
      ASSERT_TRUE(waitForOutput(game, "Control object arrived")) << game.output();
      mWindow = findWindow(game);
      ASSERT_NE(mWindow, 0u);
      ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
      key("F2");
      ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
      key("F11");
      ASSERT_TRUE(waitForOutput(game, "Mission area editor: area -256 -256 512 512")) << game.output();
      XWindowAttributes attributes;
      ASSERT_TRUE(XGetWindowAttributes(mDisplay, mWindow, &attributes));
      ASSERT_EQ(attributes.width, 800);
   }

   // Red in the column x on some row of y0..y1.
   bool redColumn(int x, int y0, int y1)
   {
      for (int y = y0; y <= y1; y++)
         if (red(pixel(x, y)) || red(pixel(x - 1, y)) || red(pixel(x + 1, y)))
            return true;
      return false;
   }

   // One step: each step of a drag is snapped on its own.
   void drag(int x0, int y0, int x1, int y1)
   {
      moveTo(x0, y0);
      mXvfb.run("xdotool mousedown 1");
      moveTo(x1, y1);
      mXvfb.run("xdotool mouseup 1");
   }

   static int screenX(float world) { return int(OriginX + world * Scale + 0.5f); }
};
} // namespace

TEST_F(AreaEditorWindowTest, TheMapEditsTheAreaCentresTheWorldAndTheCreatorPlacesAShape)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   ASSERT_NO_FATAL_FAILURE(openEditor(game));
   // The area's left and right edges on the map, 512 units apart.
   ASSERT_TRUE(gameWindow::waitFor([&] { return redColumn(screenX(-256), OriginY - 10, OriginY + 10); }))
      << game.output();
   EXPECT_TRUE(redColumn(screenX(256), OriginY - 10, OriginY + 10));
   EXPECT_FALSE(redColumn(screenX(256) + 12, OriginY - 10, OriginY + 10));

   // The right handle 20 pixels on: some 215 units (a pixel is 10.8), a
   // multiple of 16 once snapped, the left edge kept.
   const size_t before = game.output().size();
   const int right = screenX(-256) + int(512 * Scale + 0.5f) - 1;
   drag(right, OriginY, right + 20, OriginY);
   const std::string widened = "Mission area: -256 -256 ";
   ASSERT_TRUE(gameWindow::waitFor([&] {
      const std::string output = game.output();
      const size_t at = output.find(widened, before);
      return at != std::string::npos && output.find('\n', at) != std::string::npos;
   })) << game.output().substr(before);
   int width = 0;
   const std::string output = game.output();
   ASSERT_EQ(std::sscanf(output.c_str() + output.find(widened, before) + widened.size(), "%d", &width), 1);
   EXPECT_EQ(width % 16, 0);
   EXPECT_GE(width, 512 + 19 * 10);
   EXPECT_LE(width, 512 + 21 * 11);
   EXPECT_TRUE(gameWindow::waitFor([&] { return redColumn(screenX(-256 + float(width)), OriginY - 10, OriginY + 10); }));
   EXPECT_FALSE(redColumn(screenX(256), OriginY - 8, OriginY + 8)) << "the old edge";

   // The inside 10 pixels down: some 108 units, -152 once snapped; the
   // centre is then (x + width / 2, 104) and "Center world" moves the world
   // back by it.
   drag(OriginX, OriginY + 4, OriginX, OriginY + 14);
   const std::string moved = "Mission area: -256 -152 " + std::to_string(width) + " 512";
   ASSERT_TRUE(waitForOutput(game, moved)) << game.output().substr(before);
   click(584 + 104 + 48, 8 + 238 + 14);
   const int cx = -256 + width / 2;
   ASSERT_TRUE(waitForOutput(game, "the world moved by " + std::to_string(-cx) + " -104 -0")) << game.output();
   ASSERT_TRUE(waitForOutput(game, "Mission area: " + std::to_string(-256 - cx) + " -256 " + std::to_string(width) +
                                      " 512"))
      << game.output().substr(before);

   // The creator: the shapes folder closed, then open, then its crate.
   ASSERT_TRUE(waitForOutput(game, "Creator: 1 shapes")) << game.output();
   click(TreeX + 6, TreeY + 5);
   click(TreeX + 11 + 11 + 5 + 10, TreeY + 11 + 5);
   ASSERT_TRUE(waitForOutput(game, "Creator: made shapes/crate.dts as ")) << game.output().substr(before);

   key("F11");
   ASSERT_TRUE(waitForOutput(game, "World editor closed.")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
