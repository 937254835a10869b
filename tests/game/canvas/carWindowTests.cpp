// The car as a person meets it: the engine on a private Xvfb with a copy of
// the game whose terrain, car and tire shapes the writers made. On the play
// screen the car stands in the car park; "alt d" (a real key stroke through
// xdotool) gives it to the player, W held drives it forward and it rolls to
// a stop once released. Started with "-walk -atCar", the walking player
// stands beside the car: E gets it in, W with D held drives the car through
// a right turn, and E gets it out again. The AI car drives its loop east of
// it, reaching one corner after another.
#include "testing/gameWindowTest.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace
{
   /// The x y z after the first occurrence of prefix.
   bool placeAfter(const std::string &text, const std::string &prefix, float *x, float *y, float *z)
   {
      const size_t at = text.find(prefix);
      if (at == std::string::npos)
         return false;
      std::istringstream words(text.substr(at + prefix.size()));
      return bool(words >> *x >> *y >> *z);
   }
}

class CarWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain());
      for (const char *name : {"car", "tire"})
         ASSERT_EQ(std::system((std::string("'") + CRELIX_SHAPEWRITER + "' shapes/" + name + ".txt shapes/" + name +
                                ".dts")
                                  .c_str()),
                   0);
   }
};

TEST_F(CarWindowTest, DrivenCarMovesForwardAndStopsWhenReleased)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   ASSERT_TRUE(waitForOutput(game, "Car: parked at")) << game.output();
   float x0, y0, z0;
   ASSERT_TRUE(placeAfter(game.output(), "Car: parked at ", &x0, &y0, &z0));

   key("alt+d");
   ASSERT_TRUE(waitForOutput(game, "Driving the car")) << game.output();
   mXvfb.run("xdotool keydown w && sleep 0.6 && xdotool keyup w");
   ASSERT_TRUE(waitForOutput(game, "Car: moving at")) << game.output();
   ASSERT_TRUE(waitForOutput(game, "Car: stopped at")) << game.output();
   float x, y, z;
   ASSERT_TRUE(placeAfter(game.output(), "Car: stopped at ", &x, &y, &z));
   // The car is parked facing south (-y).
   EXPECT_LT(y, y0 - 1) << game.output();
   EXPECT_NEAR(x, x0, 1.0f) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(CarWindowTest, TheAICarDrivesItsLoopCornerByCorner)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForOutput(game, "AI car: drives the loop from ")) << game.output();
   // From the last corner, (40, -115), to the first, (40, -80), then east
   // to (70, -80): each within 4 units on both axes, the car on its wheels.
   const struct
   {
      const char *line;
      float x, y;
   } corners[] = {{"AI car: corner 0 reached at ", 40, -80}, {"AI car: corner 1 reached at ", 70, -80}};
   for (const auto &corner : corners)
   {
      SCOPED_TRACE(corner.line);
      ASSERT_TRUE(gameWindow::waitFor([&] { return game.output().find(corner.line) != std::string::npos; }, 60000))
         << game.output();
      float x, y, z;
      ASSERT_TRUE(placeAfter(game.output(), corner.line, &x, &y, &z));
      EXPECT_NEAR(x, corner.x, 4.5f) << game.output();
      EXPECT_NEAR(y, corner.y, 4.5f) << game.output();
   }
   EXPECT_EQ(game.output().find("AI car: stuck"), std::string::npos) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

class CarDoorWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain());
      // Every shape of the game: the player's as well as the car's.
      ASSERT_EQ(std::system((std::string("for d in shapes/*.txt; do '") + CRELIX_SHAPEWRITER +
                             "' \"$d\" \"${d%.txt}.dts\" || exit 1; done")
                               .c_str()),
                0);
   }
};

TEST_F(CarDoorWindowTest, EGetsThePlayerInWASDDriveThroughATurnAndEGetsItOut)
{
   EngineProcess game({"main.cs", "-window", "-walk", "-atCar"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForOutput(game, "Walking the player")) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   ASSERT_TRUE(waitForOutput(game, "Car: the player stands beside the car")) << game.output();
   float x0, y0, z0;
   ASSERT_TRUE(placeAfter(game.output(), "Car: parked at ", &x0, &y0, &z0));

   key("e");
   ASSERT_TRUE(waitForOutput(game, "Car: the player got in")) << game.output();
   // The car becomes this copy's control object with the next packet.
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   // Facing south, a right turn heads west (-x).
   mXvfb.run("xdotool keydown w && sleep 0.8 && xdotool keydown d && sleep 0.5 && xdotool keyup d && sleep 0.3 && "
             "xdotool keyup w");
   ASSERT_TRUE(waitForOutput(game, "Car: moving at")) << game.output();
   ASSERT_TRUE(waitForOutput(game, "Car: stopped at")) << game.output();
   float x, y, z;
   ASSERT_TRUE(placeAfter(game.output(), "Car: stopped at ", &x, &y, &z));
   EXPECT_LT(y, y0 - 1) << game.output();
   EXPECT_LT(x, x0 - 0.3f) << "it turned right, to the west\n" << game.output();

   key("e");
   ASSERT_TRUE(waitForOutput(game, "Car: the player got out")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
