// The demonstration house's interior file as a person meets it: the engine
// runs as its own program on a private Xvfb with a copy of the game whose
// house.dif the interior writer made from data/interiors/house.txt; from the
// controls gallery "ctrl g" shows the world screen, whose "ctrl i" prints the
// file's detail levels, zones and lights on the console.
#include "testing/gameWindowTest.h"

#include <cstdlib>
#include <string>

class InteriorDumpWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGame("data/interiors/*.dif"));
      ASSERT_EQ(std::system((std::string("'") + CRELIX_DIFWRITER +
                             "' data/interiors/house.txt data/interiors/house.dif")
                               .c_str()),
                0);
   }

   static bool waitForOutput(const EngineProcess &engine, const std::string &line)
   {
      return gameWindow::waitFor([&] { return engine.output().find(line) != std::string::npos; }, 15000);
   }
};

TEST_F(InteriorDumpWindowTest, CtrlIOnTheWorldScreenDescribesTheHouse)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   Window window = findWindow(game);
   ASSERT_NE(window, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   ASSERT_TRUE(gameWindow::openGallery(mXvfb, [&] { return game.output(); })) << game.output();
   mXvfb.run("xdotool key ctrl+g");
   ASSERT_TRUE(waitForOutput(game, "World shown")) << game.output();
   mXvfb.run("xdotool key ctrl+i");
   for (const char *line : {"Interior: data/interiors/house.dif, 2 detail levels, 1 moving parts, 1 triggers, 3 entities",
                            "Level 0 (file version 13, from 250 pixels): 23 surfaces, 24 vertices",
                            "3 zones, 1 portals:", "- zone 0 (outside): 10 surfaces, 0 portals",
                            "- zone 2: 6 surfaces, 1 portals", "4 lights (2 triggerable):",
                            "- cellar [TriggerableLoop, Duration: 2000, NumStates: 2]",
                            "- hall_lamp [AmbientFlicker, Duration: 600, NumStates: 3]",
                            "- porch [AmbientLooping, Duration: 3000, NumStates: 2]",
                            "Level 1 (file version 9, from 64 pixels): 6 surfaces"})
      EXPECT_TRUE(waitForOutput(game, line)) << line << "\n" << game.output();
   mXvfb.run("xdotool key ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
