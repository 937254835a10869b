// The mission's terrain as a person meets it: the engine runs as its own
// program on a private Xvfb with a copy of the game whose terrain the
// terrain writer made from game/data/terrains/hills.txt; F2 goes to the play
// screen and F8 (real key strokes through xdotool) shows the ground's
// polygons round the camera as the collision test's clipped list holds them,
// outlined in grey (153) over everything, read back from the X server.
#include "testing/gameWindowTest.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class TerrainPlayWindowTest : public GameWindowTest
{
protected:
   void SetUp() override { ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain()); }

   // Pixels of the outlines' grey.
   int outlinePixels()
   {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(mDisplay, mWindow, &attributes))
         return 0;
      XImage *image = XGetImage(mDisplay, mWindow, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                AllPlanes, ZPixmap);
      if (!image)
         return 0;
      int count = 0;
      for (int y = 0; y < attributes.height; y++)
         for (int x = 0; x < attributes.width; x++)
            count += (XGetPixel(image, x, y) & 0xFFFFFF) == 0x999999;
      XDestroyImage(image);
      return count;
   }

   static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }
};

TEST_F(TerrainPlayWindowTest, F8OutlinesTheGroundRoundTheCamera)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForOutput(game, "Terrain: four hills and a hole; the highest hill stands 8 units above the plain."))
      << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   settle();
   const int before = outlinePixels();
   key("F8");
   ASSERT_TRUE(waitForOutput(game, "Ground outline on.")) << game.output();
   EXPECT_TRUE(gameWindow::waitFor([&] { return outlinePixels() > before + 300; })) << game.output();
   key("F8");
   ASSERT_TRUE(waitForOutput(game, "Ground outline off.")) << game.output();
   EXPECT_TRUE(gameWindow::waitFor([&] { return outlinePixels() < before + 100; })) << game.output();
   EXPECT_EQ(game.output().find("doesn't match"), std::string::npos);
}
