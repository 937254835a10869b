// The demonstration game's shape as a person meets it: the engine runs as its
// own program on a private Xvfb with a copy of the game whose shape the shape
// writer made from game/shapes/demo.txt; real key strokes (xdotool) switch to
// the world screen, change the skin, blend the animation and move the camera
// back, and the window's pixels are read back from the X server. The block
// sits above the centre the camera circles, so it stays in the middle column
// of the window; the beacon on its top sits on the axis it turns about, the
// skinned stalk beside it bends as it goes round.
#include "testing/gameWindowTest.h"

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <unistd.h>

class ShapeWorldWindowTest : public GameWindowTest
{
protected:
   // The demonstration shape is written afresh from its text.
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGame("shapes/*.dts"));
      ASSERT_EQ(std::system((std::string("'") + CRELIX_SHAPEWRITER + "' shapes/demo.txt shapes/demo.dts").c_str()), 0);
   }

   // Polls the pixel until it is near one of the colours (the block turns,
   // its checker has two tones and the glass pane passes in front of it).
   bool waitForAny(Window window, int x, int y, std::initializer_list<Rgb> colours, int milliseconds = 15000)
   {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      while (std::chrono::steady_clock::now() < end)
      {
         const Rgb seen = readWindowPixel(mDisplay, window, x, y);
         for (const Rgb &colour : colours)
            if (nearColour(seen, colour, 10))
               return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
   }

   static bool waitForOutput(const EngineProcess &engine, const std::string &line)
   {
      return gameWindow::waitFor([&] { return engine.output().find(line) != std::string::npos; }, 15000);
   }
};

TEST_F(ShapeWorldWindowTest, TheWorldShowsTheShapeWithItsSkinAndItsFarLevel)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(waitForAny(window, 5, 300, {{16, 24, 48}})) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return game.output(); })) << game.output();
   mXvfb.run("xdotool key ctrl+g");
   // The near level in its base skin: the red checker.
   EXPECT_TRUE(waitForAny(window, 400, 185, {{200, 60, 40}, {150, 40, 30}})) << game.output();
   // The skinned stalk on the block's top bends through the column above
   // the beacon as the block and the rotor turn: its green checker.
   EXPECT_TRUE(waitForAny(window, 400, 110, {{60, 200, 80}, {40, 150, 60}})) << game.output();

   // The "spin" sequence: the beacon's texture runs through its two frames
   // and the beacon blinks off and on.
   EXPECT_TRUE(waitForAny(window, 400, 147, {{250, 220, 40}})) << game.output();
   EXPECT_TRUE(waitForAny(window, 400, 147, {{220, 40, 200}})) << game.output();
   // Off, the sky behind the block shows there: neither frame's colour.
   EXPECT_TRUE(gameWindow::waitFor(
      [&] {
         const Rgb seen = readWindowPixel(mDisplay, window, 400, 147);
         return !nearColour(seen, {250, 220, 40}, 40) && !nearColour(seen, {220, 40, 200}, 40);
      },
      15000))
      << game.output();
   EXPECT_TRUE(waitForAny(window, 400, 147, {{250, 220, 40}, {220, 40, 200}})) << game.output();
   // ctrl b blends to "wave", whose trigger prints a line as it passes.
   mXvfb.run("xdotool key ctrl+b");
   EXPECT_TRUE(waitForOutput(game, "Shape animation: blending to wave in 0.5 s")) << game.output();
   EXPECT_TRUE(waitForOutput(game, "Shape trigger 1: the paddle swings back through the middle.")) << game.output();
   mXvfb.run("xdotool key ctrl+b");
   EXPECT_TRUE(waitForOutput(game, "Shape animation: blending to spin in 0.5 s")) << game.output();

   mXvfb.run("xdotool key ctrl+k");
   EXPECT_TRUE(waitForAny(window, 400, 185, {{40, 90, 220}, {30, 60, 160}})) << game.output();
   EXPECT_NE(game.output().find("Shape skin: blue"), std::string::npos);
   EXPECT_TRUE(waitForAny(window, 400, 110, {{60, 200, 220}, {40, 150, 170}})) << "the stalk's blue skin" << game.output();

   // Fog 0.6 of (0.5, 0.5, 0.6) over the blue checker.
   mXvfb.run("xdotool key ctrl+f");
   EXPECT_TRUE(waitForAny(window, 400, 185, {{92, 112, 180}, {88, 100, 156}})) << game.output();
   mXvfb.run("xdotool key ctrl+f");
   EXPECT_TRUE(waitForAny(window, 400, 185, {{40, 90, 220}, {30, 60, 160}})) << game.output();

   // From 70 units the block covers about 13 pixels: the far level, whose
   // material has a blue skin of its own.
   mXvfb.run("xdotool key ctrl+d");
   EXPECT_TRUE(waitForAny(window, 400, 275, {{120, 200, 240}})) << game.output();
   EXPECT_TRUE(waitForOutput(game, "Shape detail level: 1")) << game.output();
   mXvfb.run("xdotool key ctrl+d");
   EXPECT_TRUE(waitForAny(window, 400, 185, {{40, 90, 220}, {30, 60, 160}})) << game.output();

   mXvfb.run("xdotool key ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
