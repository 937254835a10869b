// The player as a person meets it: the engine runs as its own program on a
// private Xvfb with a copy of the game whose terrain and shapes the writers
// made from their descriptions, started with "-walk" so that the play
// screen walks the player. W held for 2 s (real key events through
// xdotool) runs it forward at its 10 units a second, as the server reports,
// and space throws it into the air for the time its jump impulse gives.
#include "testing/gameWindowTest.h"

#include <cstdio>
#include <string>

namespace
{
   /// The numbers after the last occurrence of the marker, as the format
   /// reads them; false without the marker.
   bool numbersAfter(const std::string &text, const std::string &marker, const char *format, float *a, float *b)
   {
      const size_t at = text.rfind(marker);
      return at != std::string::npos && std::sscanf(text.c_str() + at + marker.size(), format, a, b) == 2;
   }

   // DemoPlayer: mass 9, jumpForce 75, gravity 20.
   const float AirSeconds = 2 * (75.0f / 9.0f) / 20.0f;
   const float Speed = 10;
   const float TickTravel = Speed * 0.032f;
}

class PlayerWalkWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain());
      // Every shape of the game, as tools/run-engine.sh writes them: the
      // player, the blocks and what the mission's datablocks load.
      ASSERT_EQ(std::system((std::string("for d in shapes/*.txt; do '") + CRELIX_SHAPEWRITER +
                             "' \"$d\" \"${d%.txt}.dts\" || exit 1; done")
                               .c_str()),
                0);
   }
};

TEST_F(PlayerWalkWindowTest, HoldingWRunsForwardAndSpaceJumps)
{
   EngineProcess game({"main.cs", "-window", "-walk"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForOutput(game, "Walking the player")) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   // The mission is lit as it loads, in steps that hold the client's
   // events meanwhile: the walk's timings are taken after it.
   ASSERT_TRUE(waitForOutput(game, "The mission is lit.")) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();

   mXvfb.run("xdotool keydown w sleep 2 keyup w");
   ASSERT_TRUE(waitForOutput(game, "Walker: forward held")) << game.output();
   float held = 0, moved = 0;
   ASSERT_TRUE(numbersAfter(game.output(), "Walker: forward held ", "%f ms, moved %f", &held, &moved))
      << game.output();
   EXPECT_NEAR(held, 2000, 200) << "the key was down for the two seconds xdotool held it";
   EXPECT_NEAR(moved, Speed * held / 1000, TickTravel) << game.output();

   key("space");
   ASSERT_TRUE(waitForOutput(game, "Walker: airborne for ")) << game.output();
   float air = 0, top = 0;
   ASSERT_TRUE(numbersAfter(game.output(), "Walker: airborne for ", "%f ms, %f", &air, &top)) << game.output();
   // The server runs the client's moves as their packets bring them, two or
   // three at once, and the script looks every 16 ms: the take-off and the
   // landing are each seen within a few ticks, and the top within two
   // ticks of it, where it rises less than 0.07. The top is 14 ticks of
   // rising at 75 / 9 less 0.64 a tick.
   EXPECT_NEAR(air, AirSeconds * 1000, 5 * 32) << game.output();
   float expectedTop = 0;
   for (float v = 75.0f / 9.0f + 0.002f; v > 0; v -= 20 * 0.032f)
      expectedTop += v * 0.032f;
   EXPECT_NEAR(top, expectedTop, 0.07f) << game.output();
   EXPECT_LE(top, expectedTop + 0.001f) << game.output();
}
