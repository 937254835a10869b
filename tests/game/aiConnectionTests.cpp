// The AI connection: script edits its one move field by field, aiConnect
// hands it to script's "onConnect", and the move drives its control object
// (a mover) on every server tick.
#include "game/aiConnection.h"

#include "console/simTestFixture.h"
#include "game/gameProcess.h"
#include "game/main/demoMover.h"
#include "game/shapeBase.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   /// A connection whose registration fails.
   class RefusedConnection : public AIConnection
   {
   public:
      // Refusing the add makes registerObject() fail, which is how the test reaches the error path
      // of AIConnection::connect.
      bool onAdd() override { return false; }
   };

   class AIConnectionTest : public SimTest
   {
   protected:
      // Connects through the script function, as a game would, and looks the object up by the id
      // it returns. The result is null when there is no such object or it is of another class, so
      // callers assert it first.
      AIConnection *connect()
      {
         const std::string id = Con::evaluateText("return aiConnect(\"bot\");");
         return dynamic_cast<AIConnection *>(Sim::findObject(id.c_str()));
      }
      static F32 number(const char *script) { return F32(atof(Con::evaluateText(script))); }
   };
}

TEST_F(AIConnectionTest, MoveFieldsAreClampedAndAnglesKeptInZeroToTwoPi)
{
   // The callback keeps the new connection's id in $Bot, through which the scripts below reach it.
   Con::evaluateText("function AIConnection::onConnect(%this) { $Bot = %this; }");
   AIConnection *bot = connect();
   ASSERT_TRUE(bot);
   // A value is written under field and read under readAs. The two differ in case in some rows,
   // which shows that field names ignore case.
   struct Case
   {
      const char *field;
      const char *value;
      const char *readAs;
      F32 expect;
   };
   const F32 pi = F32(M_PI);
   // Angles are clamped to -pi..pi first and then brought into 0..2 pi: -1.5708 + 6.2832 = 4.7124,
   // and -10 becomes -pi, then pi. Wrapping 10 without the clamp would give 3.7168 instead of pi.
   // The axes are clamped to -1..1, and a name that is no field, such as jump, stores nothing and
   // reads 0.
   const Case cases[] = {
      {"yaw", "-1.5708", "yaw", 4.7124f},
      {"pitch", "10", "pitch", pi},
      {"roll", "-10", "roll", pi},
      {"Pitch", "0.5", "PITCH", 0.5f},
      {"x", "3", "x", 1},
      {"y", "-7", "y", -1},
      {"Z", "0.25", "z", 0.25f},
      {"jump", "5", "jump", 0},
   };
   for (const Case &c : cases)
   {
      Con::evaluateFormatted("$Bot.setMove(\"%s\", %s);", c.field, c.value);
      const std::string read = std::string("return $Bot.getMove(\"") + c.readAs + "\");";
      EXPECT_NEAR(number(read.c_str()), c.expect, 1e-4f) << c.field << " " << c.value;
   }
   // Only the floats changed; the quantised fields are those of no input.
   const Move &move = bot->getMove();
   // x and y were set to 1 and 0.25 was given to z, yet px and py keep their resting value:
   // setMove leaves the quantising to others.
   EXPECT_EQ(move.px, 16);
   EXPECT_EQ(move.py, 16);
   EXPECT_EQ(move.pyaw, 0u);
   EXPECT_EQ(move.id, 0u);
}

TEST_F(AIConnectionTest, TriggersOutsideZeroToFiveAndFreeLookFromScript)
{
   Con::evaluateText("function AIConnection::onConnect(%this) { $Bot = %this; }");
   AIConnection *bot = connect();
   ASSERT_TRUE(bot);
   // 6 and -1 lie just outside the valid range at either end, so they must be dropped before they
   // index the trigger array.
   Con::evaluateText("$Bot.setTrigger(2, true); $Bot.setTrigger(6, true); $Bot.setTrigger(-1, true);"
                     "$Bot.setFreeLook(\"true\");");
   // Checks the whole array, so a write that landed on a neighbouring trigger would show.
   for (S32 i = 0; i < 6; i++)
      EXPECT_EQ(bot->getMove().trigger[i], i == 2) << i;
   EXPECT_STREQ(Con::evaluateText("return $Bot.getTrigger(2);"), "1");
   // Reading outside the range gives 0 rather than whatever lies next to the array.
   EXPECT_STREQ(Con::evaluateText("return $Bot.getTrigger(6);"), "0");
   EXPECT_STREQ(Con::evaluateText("return $Bot.getTrigger(-1);"), "0");
   EXPECT_STREQ(Con::evaluateText("return $Bot.getFreeLook();"), "1");
   Con::evaluateText("$Bot.setTrigger(2, false); $Bot.setFreeLook(0);");
   EXPECT_FALSE(bot->getMove().trigger[2]);
   EXPECT_FALSE(bot->getMove().freeLook);
}

TEST_F(AIConnectionTest, AIConnectCallsOnConnectWithTheIdAndItsArguments)
{
   Con::evaluateText("function AIConnection::onConnect(%this, %a, %b) { $Args = %this @ \"|\" @ %a @ \"|\" @ %b; }");
   const std::string id = Con::evaluateText("return aiConnect(\"a\", \"b\");");
   AIConnection *bot = dynamic_cast<AIConnection *>(Sim::findObject(id.c_str()));
   ASSERT_TRUE(bot);
   // The callback saw the same id that aiConnect returned, so the connection is already registered
   // when script hears of it. The arguments follow in the order given.
   EXPECT_EQ(std::string(Con::getVariableString("Args")), id + "|a|b");
   EXPECT_EQ(bot->getGroup(), Sim::gClientGroup);
   EXPECT_TRUE(bot->isAIControlled());
   // $Args holds the whole text "id|a|b" here; as an object reference it resolves by the number it
   // starts with.
   EXPECT_STREQ(Con::evaluateText("return $Args.getAddress();"), "ai:local");
   EXPECT_STREQ(Con::evaluateText("return $Args.isAIControlled();"), "1");

   // Made by class name: neither in the group nor told of connecting.
   Con::setVariableString("Args", "");
   // Plain construction skips what aiConnect adds, but the object is still AI controlled, since
   // that belongs to the class.
   Con::evaluateText("$Made = new AIConnection();");
   EXPECT_STREQ(Con::getVariableString("Args"), "");
   SimObject *made = Sim::findObject(Con::getVariableString("Made"));
   ASSERT_TRUE(made);
   EXPECT_NE(made->getGroup(), Sim::gClientGroup);
   EXPECT_TRUE(static_cast<AIConnection *>(made)->isAIControlled());
}

TEST_F(AIConnectionTest, AFailedRegistrationIsAnErrorAndCallsNoScript)
{
   Con::evaluateText("function AIConnection::onConnect(%this) { $Told = true; }");
   // Emptied beforehand, so a callback that did run would leave a value to be seen.
   Con::setVariableString("Told", "");
   PrintCapture capture;
   // The first entry is the function's own name, as in a console call, so a count of 2 means one
   // real argument.
   const char *argv[] = {"aiConnect", "a"};
   // 0 stands for failure; it is no valid object id.
   EXPECT_EQ(AIConnection::connect(new RefusedConnection, 2, argv), 0);
   EXPECT_TRUE(capture.hasError("could not be registered"));
   EXPECT_STREQ(Con::getVariableString("Told"), "");
   EXPECT_EQ(Sim::gClientGroup->size(), 0u);
}

TEST_F(AIConnectionTest, TheMoveDrivesTheControlObjectOnEveryTick)
{
   // The data block needs an id and a registration before the mover can use it, and the mover
   // needs its data block before it is registered in turn.
   ShapeBaseData *db = new ShapeBaseData;
   db->assignId();
   ASSERT_TRUE(db->registerObject());
   DemoMover *mover = new DemoMover;
   mover->setDataBlock(db);
   ASSERT_TRUE(mover->registerObject());
   Sim::getRootGroup()->addObject(mover);
   mover->setState(Point3F(0, 0, 5), 0);

   Con::evaluateText("function AIConnection::onConnect(%this) { $Bot = %this; }");
   AIConnection *bot = connect();
   ASSERT_TRUE(bot);
   bot->setControlObject(mover);
   Con::evaluateText("$Bot.setMove(x, 1);");

   // Strafing right at full stick: 0.32 a tick, the same on tick 400 as on
   // the first, with no backlog building up between.
   serverProcessList.advanceServerTime(32);
   const F32 first = mover->getPosition().x;
   EXPECT_NEAR(first, 0.32f, 1e-5f);
   for (int i = 0; i < 400; i++)
      serverProcessList.advanceServerTime(32);
   const F32 before = mover->getPosition().x;
   serverProcessList.advanceServerTime(32);
   // The tolerance is wider than for the first tick because x is near 128 by now, where floats are
   // coarser.
   EXPECT_NEAR(mover->getPosition().x - before, 0.32f, 1e-3f);
   // 1 + 400 + 1 ticks have run: 402 * 0.32 = 128.64. The margin allows for rounding summed over
   // all of them.
   EXPECT_NEAR(mover->getPosition().x, 402 * 0.32f, 0.05f);
   // A frame of three ticks runs three moves.
   serverProcessList.advanceServerTime(96);
   // before was read ahead of the last single tick, so the distance covers 1 + 3 = 4 ticks, or
   // 1.28.
   EXPECT_NEAR(mover->getPosition().x - before, 4 * 0.32f, 1e-3f);

   Con::evaluateText("$Bot.setMove(x, 0);");
   const Point3F still = mover->getPosition();
   // Ten ticks with x at 0 move nothing: the mover keeps no speed of its own, and no old move is
   // left waiting.
   serverProcessList.advanceServerTime(320);
   EXPECT_TRUE(mover->getPosition().equals(still));
}
