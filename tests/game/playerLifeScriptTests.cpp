// The demonstration's players' bodies (game/playerLife.cs) on the player
// shape written from game/shapes/player.txt: the run's foot triggers, and
// three of the mover's bullets that lay a player down dead in its death
// animation.
#include "gameScript.h"
#include "shapeBaseTestSupport.h"

#include "game/player.h"
#include "ts/tsShape.h"
#include "ts/writer/shapeText.h"

#include <gtest/gtest.h>

namespace
{
   class PlayerLifeScriptTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         shapeWriter::Shape shape;
         shapeWriter::Breakage breakage;
         std::string error;
         ASSERT_TRUE(shapeWriter::parseShapeText(gameScript("shapes/player.txt"), &shape, &breakage, &error))
            << error;
         ASSERT_EQ(std::system("mkdir -p shapes"), 0);
         const std::vector<uint8_t> bytes = shapeWriter::write(shape);
         TempDirectory::writeFile("shapes/player.dts", std::string(bytes.begin(), bytes.end()));
         const char *paths[] = {"shapes"};
         ResourceManager->setModPaths(1, paths);
         eval(gameScript("ui/screens.cs"));
         eval("new ActionMap(DriveMap); addScreen(\"Play\", \"\", \"Play\", DriveMap);");
         eval(gameScript("player.cs"));
         ASSERT_TRUE(Sim::findObject("DemoPlayer", data));
         eval(gameScript("playerLife.cs"));
      }

      PlayerData *data = nullptr;
   };
}

TEST_F(PlayerLifeScriptTest, TheRunStepsWithTheLeftFootThenTheRight)
{
   // The run's triggers: the left foot (1) and then the right (2).
   const TSShape &shape = *data->shapeResource;
   const S32 run = shape.findSequence(shape.findName("run"));
   ASSERT_GE(run, 0);
   const TSShape::Sequence &sequence = shape.sequences[U32(run)];
   ASSERT_EQ(sequence.triggerCount, 2);
   EXPECT_EQ(shape.triggers[U32(sequence.firstTrigger)].state, TSShape::Trigger::StateOn | 1u);
   EXPECT_EQ(shape.triggers[U32(sequence.firstTrigger) + 1].state, TSShape::Trigger::StateOn | 2u);
}

TEST_F(PlayerLifeScriptTest, TheThirdBulletLaysAPlayerDownDead)
{
   PrintCapture capture;
   eval("new Player(Target) { dataBlock = DemoPlayer; };"
        "for ($i = 0; $i < 4; $i++) DemoBullet::onCollision(0, 0, Target, 1, \"0 0 1\", \"0 1 0\");"
        "$state = Target.getState();");
   Player *target = nullptr;
   ASSERT_TRUE(Sim::findObject("Target", target));
   EXPECT_STREQ(Con::getVariableString("state"), "Dead");
   EXPECT_TRUE(target->inDeathAnim()) << "death1 plays";
   EXPECT_EQ(target->getDamageLevel(), 1.0f) << "at most its maxDamage";
   std::vector<std::string> lines;
   for (const PrintCapture::Line &line : capture.lines)
      if (line.text.rfind("Player ", 0) == 0)
         lines.push_back(line.text.substr(line.text.find(' ', 7)));
   // The third hit kills it as it lands; the fourth finds a corpse.
   const std::vector<std::string> expected = {" is hit: damage 0.35", " is hit: damage 0.7", " lies dead",
                                              " is hit: damage 1"};
   EXPECT_EQ(lines, expected);
}
