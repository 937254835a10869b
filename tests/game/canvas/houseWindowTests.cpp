// The house standing in the mission as a person meets it: the engine runs as
// its own program on a private Xvfb with a copy of the game whose house.dif
// (and its textures) the interior writer made from
// data/interiors/house.txt. On the play screen "ctrl m" (a real key stroke
// through xdotool) tells where the mover stands and lists the house's
// triggerable lights; "ctrl u" makes the file's door group and entities,
// refusing the entity whose class is no scene object; "alt h" and "alt m"
// have the server switch the cellar light and the alarm.
#include "testing/gameWindowTest.h"

#include <cstdlib>
#include <string>

class HouseWindowTest : public GameWindowTest
{
protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(enterGame("data/interiors/*.dif data/interiors/*.png"));
      ASSERT_EQ(std::system((std::string("'") + CRELIX_DIFWRITER +
                             "' data/interiors/house.txt data/interiors/house.dif")
                               .c_str()),
                0);
   }
};

TEST_F(HouseWindowTest, CtrlMTellsTheMoversZoneAndCtrlUAddsTheHousesParts)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   // The mover arrives after every scope-always object of the mission.
   ASSERT_TRUE(waitForOutput(game, "Control object arrived")) << game.output();
   key("ctrl+m");
   for (const char *line : {"House: the mover is outside every building.", "Interior: data/interiors/house.dif",
                            "  2 Triggerable lights:", "  - cellar [TriggerableLoop, Duration: 2000, NumStates: 2]"})
      EXPECT_TRUE(waitForOutput(game, line)) << line << "\n" << game.output();
   key("ctrl+u");
   for (const char *line : {"Created entity: WayPoint: WayPointMarker", "Failed to register entity: StaticShape: LampPostData",
                            "Invalid game class for entity: ScriptObject", "Door: FrontDoor stands in its doorway."})
      EXPECT_TRUE(waitForOutput(game, line)) << line << "\n" << game.output();
   EXPECT_EQ(game.output().find("Unable to load interior"), std::string::npos) << game.output();
   EXPECT_EQ(game.output().find("does not match version"), std::string::npos) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(HouseWindowTest, AltHSwitchesTheCellarLightAndAltMTheAlarmOnTheServer)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   const char *steps[][2] = {{"alt+h", "House: the cellar light is on."},
                             {"alt+m", "House: the alarm is on."},
                             {"alt+h", "House: the cellar light is off."},
                             {"alt+m", "House: the alarm is off."}};
   for (const auto &step : steps)
   {
      key(step[0]);
      EXPECT_TRUE(waitForOutput(game, step[1])) << step[1] << "\n" << game.output();
   }
   EXPECT_EQ(game.output().find("Could not load this GL function"), std::string::npos) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
