// The play screen's eye view as a person meets it: the engine runs the game
// (with the mission's terrain, written by the terrain writer) on a private
// Xvfb; a script beside main.cs puts the mover at a place where the ground
// used to vanish when a key is pressed, real keys switch to the eye view and
// the window's pixels below the horizon are read back: the terrain's grass.
#include "testing/gameWindowTest.h"

namespace
{
   /// Runs main.cs; F12 puts the mover (the server's and the client's copy)
   /// at (3.17, 1.9) on the ground, facing +x.
   const char *PlaceScript =
      "exec(\"main.cs\");\n"
      "function eyeViewPlace()\n"
      "{\n"
      "   %state = \"3.17 1.9\" SPC getTerrainHeight(\"3.17 1.9\") SPC \"1.5708\";\n"
      "   Driver.setState(%state);\n"
      "   ServerConnection.getControlObject().setState(%state);\n"
      "   echo(\"Mover placed at \" @ %state @ \".\");\n"
      "}\n"
      "GlobalActionMap.bindCmd(keyboard, \"F12\", \"eyeViewPlace();\", \"\");\n";

   /// The mission terrain's grass (data/terrains/grass.png under its light,
   /// which leaves slopes turned from the low sun at its ambient): green a
   /// fifth above red and well above blue.
   bool isGrass(const Rgb &p) { return p.g > p.r + p.r / 5 && p.g > p.b + 30; }
}

class EyeViewWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain());
      TempDirectory::writeFile("eyeView.cs", PlaceScript);
   }
};

TEST_F(EyeViewWindowTest, TheGroundShowsBelowTheHorizonInTheEyeView)
{
   EngineProcess game({"eyeView.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(waitForOutput(game, "Control object arrived")) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Driving: arrow keys")) << game.output();
   key("F12");
   ASSERT_TRUE(waitForOutput(game, "Mover placed at 3.17 1.9")) << game.output();
   key("v");
   // The eye 1 unit above the ground, looking along it: the lower half of
   // the view is ground, away from the quads standing on it.
   for (int y : {420, 480, 540})
      EXPECT_TRUE(gameWindow::waitFor([&] { return isGrass(pixel(260, y)); })) << "row " << y << ": " << pixel(260, y).r << " " << pixel(260, y).g
                                                << " " << pixel(260, y).b;
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
