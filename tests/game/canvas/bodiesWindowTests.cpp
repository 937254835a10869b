// The crates and the car park as a person meets them: the engine on a
// private Xvfb with a copy of the game whose terrain and crate shape the
// writers made. On the play screen the crate dropped beside the house comes
// to rest; "alt f" (a real key stroke through xdotool) shoots the crate
// ahead of the mover, which slides north and stops at the invisible
// blocker there instead of sliding on into the terrain's hole.
#include "testing/gameWindowTest.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
   /// The x y z after the n-th (from 1) occurrence of prefix.
   bool restingPlace(const std::string &text, const std::string &prefix, int n, float *x, float *y, float *z)
   {
      size_t at = 0;
      for (int i = 0; i < n; i++)
      {
         at = text.find(prefix, i ? at + 1 : 0);
         if (at == std::string::npos)
            return false;
      }
      std::istringstream words(text.substr(at + prefix.size()));
      return bool(words >> *x >> *y >> *z);
   }
}

class BodiesWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain());
      ASSERT_EQ(std::system((std::string("'") + CRELIX_SHAPEWRITER + "' shapes/crate.txt shapes/crate.dts").c_str()),
                0);
   }
};

TEST_F(BodiesWindowTest, DroppedCrateRestsAndAShotCrateStopsAtTheBlocker)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   ASSERT_TRUE(waitForOutput(game, "Bodies: the crate ParkedCrate rests at")) << game.output();
   ASSERT_TRUE(waitForOutput(game, "Bodies: the crate DroppedCrate rests at")) << game.output();
   float x, y, z;
   // It fell onto the hill's slope beside the house and slid a little down it.
   ASSERT_TRUE(restingPlace(game.output(), "Bodies: the crate DroppedCrate rests at ", 1, &x, &y, &z));
   EXPECT_GT(z, 1.5f) << game.output();
   EXPECT_LT(std::abs(x + 24), 6.0f);

   key("alt+f");
   ASSERT_TRUE(waitForOutput(game, "Bodies: a shot knocks ParkedCrate")) << game.output();
   ASSERT_TRUE(gameWindow::waitFor([&] {
      return restingPlace(game.output(), "Bodies: the crate ParkedCrate rests at ", 2, &x, &y, &z);
   })) << game.output();
   // Shot north from y = -4 at 20 units a second it would slide on into
   // the terrain's hole (from y = 8); the blocker's face at y = 4 stops it
   // with its centre a half size short or bounces it back.
   EXPECT_GT(y, -1.0f) << game.output();
   EXPECT_LT(y, 3.2f) << game.output();
   EXPECT_NEAR(x, 0.0f, 1.0f);
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
