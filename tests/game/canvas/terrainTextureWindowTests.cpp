// The terrain window as a person meets it: the engine runs the game on a
// private Xvfb with the mission's terrain written from
// game/data/terrains/hills.txt; in the controls gallery ctrl k (a real key
// stroke through xdotool) relights the terrain and shows its light map and
// four blended block textures, read back from the X server.
#include "testing/gameWindowTest.h"

#include <cstdlib>
#include <string>

namespace
{
   // The window's content at (100, 80): the light map's control at
   // (12, 28) inside it, 208 pixels for 512 texels; the first block at
   // (224, 28), 96 pixels.
   const int MapLeft = 112, MapTop = 108, MapSide = 208;
   const int BlockLeft = 324, BlockTop = 108, BlockSide = 96;

   // Flat ground under the terraformer's sun: 23 of 31 in every channel.
   const Rgb FlatGround = {189, 189, 189};
}

class TerrainTextureWindowTest : public GameWindowTest
{
protected:
   void SetUp() override { ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain()); }

   // A pixel of the light map's control at texel (u, v).
   Rgb mapTexel(int u, int v) { return pixel(MapLeft + u * MapSide / 512, MapTop + v * MapSide / 512); }
};

TEST_F(TerrainTextureWindowTest, CtrlKShowsTheRelitLightMapAndBlendedBlocks)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForOutput(game, "Terrain: four hills and a hole")) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   // The mission's lighting writes the terrain's light map when it ends:
   // the window's relight comes after it.
   ASSERT_TRUE(waitForOutput(game, "The mission is lit.")) << game.output();
   ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return game.output(); })) << game.output();
   key("ctrl+k");
   ASSERT_TRUE(waitForOutput(game, "Terrain window shown: the light map relit and four block textures"))
      << game.output();

   // Flat ground far from the hills, at both ends of the map.
   for (const auto &at : {std::pair<int, int>{40, 40}, {460, 100}, {100, 470}})
      EXPECT_TRUE(gameWindow::waitFor([&] { return nearColour(mapTexel(at.first, at.second), FlatGround, 1); }))
         << at.first << " " << at.second << ": " << mapTexel(at.first, at.second).r << "\n"
         << game.output();
   // The hills' slopes away from the sun are darker, those facing it
   // brighter, than the plain.
   bool darker = false, brighter = false;
   for (int v = 236; v < 280; v += 2)
      for (int u = 236; u < 280; u += 2)
      {
         const Rgb c = mapTexel(u, v);
         darker = darker || c.r + 8 < FlatGround.r;
         brighter = brighter || c.r > FlatGround.r + 8;
      }
   EXPECT_TRUE(darker);
   EXPECT_TRUE(brighter);

   // Block (128, 120) holds grass and the rock of a hill: greens and
   // greys both.
   bool green = false, grey = false;
   for (int y = BlockTop + 2; y < BlockTop + BlockSide - 2; y += 3)
      for (int x = BlockLeft + 2; x < BlockLeft + BlockSide - 2; x += 3)
      {
         const Rgb c = pixel(x, y);
         green = green || (c.g > c.r + 40 && c.g > c.b + 40);
         grey = grey || (c.r > 80 && std::abs(c.r - c.g) < 16 && std::abs(c.g - c.b) < 24);
      }
   EXPECT_TRUE(green) << game.output();
   EXPECT_TRUE(grey) << game.output();

   key("ctrl+k");
   ASSERT_TRUE(waitForOutput(game, "Terrain window closed.")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
