// Triggers: entering, the periodic check that finds objects gone, the
// datablock's default answers, the ghost update and bad ones.
#include "game/trigger.h"
#include "pointText.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "sim/netConnection.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   // A game object with a box and no collision geometry of its own.
   class Body : public GameBase
   {
   public:
      // A box 0.2 on a side: standing at 0.5 it spans 0.4 to 0.6, well within the unit volume used
      // below.
      Body() { mObjBox = Box3F(-0.1f, -0.1f, -0.1f, 0.1f, 0.1f, 0.1f); }
      void moveTo(const Point3F &p)
      {
         MatrixF m;
         m.setPosition(p);
         setTransform(m);
      }
   };

   class TriggerGhost : public Trigger
   {
   public:
      // The flag is set on construction because the update is unpacked before any registration,
      // and the object must count as a client's copy by then.
      TriggerGhost() { mNetFlags |= IsGhost; }
   };

   class TriggerTest : public SimTest
   {
   protected:
      static void eval(const std::string &text) { Con::evaluateText(text.c_str(), false, nullptr); }
      static std::string log() { return Con::getVariableString("log"); }

      void SetUp() override
      {
         // The base setup comes first, since what follows registers console variables and
         // evaluates script.
         SimTest::SetUp();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         // The callbacks append to one variable, so a test compares which events came, how often
         // and in what order as a single string.
         eval("datablock GameBaseData(BodyData) { category = \"Bodies\"; };"
              "datablock TriggerData(Logged) { tickPeriodMS = 100; };"
              "function Logged::onEnterTrigger(%this, %t, %o) { $log = $log @ \"enter \" @ %o.getName() @ \";\"; }"
              "function Logged::onLeaveTrigger(%this, %t, %o) { $log = $log @ \"leave \" @ %o.getName() @ \";\"; }"
              "function Logged::onTickTrigger(%this, %t) { $log = $log @ \"tick;\"; }");
      }

      // The datablock and the place are set before registration. The name is what the callbacks
      // write to the log.
      Body *body(const char *name, const Point3F &at)
      {
         Body *made = new Body;
         made->setDataBlock(GameBase::findDataBlock("BodyData"));
         made->moveTo(at);
         EXPECT_TRUE(made->registerObjectWithName(name));
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      Trigger *trigger(const std::string &fields)
      {
         // The fields are spliced into the script, so they are set while the object is being
         // created. The name must be free, or the lookup below could find an earlier trigger.
         eval("new Trigger(Box) { polyhedron = \"0 0 0 1 0 0 0 1 0 0 0 1\"; " + fields + " };");
         // The cast gives null when creation failed, which is why callers assert on the result
         // before using it.
         return dynamic_cast<Trigger *>(Sim::findObject("Box"));
      }

      /// Ticks until the log changes; the number of ticks, 0 after 50.
      int ticksUntilLogChanges(Trigger *t)
      {
         // The comparison starts from the log as it is now, so an event logged before the call
         // does not count; the tick that changes it does.
         const std::string before = log();
         for (int i = 1; i <= 50; i++)
         {
            t->processTick(nullptr);
            if (log() != before)
               return i;
         }
         return 0;
      }
   };
}

TEST_F(TriggerTest, EnterAtOnceLeaveAtTheNextCheck)
{
   struct Case
   {
      const char *period;
      int ticks;
   };
   // The counts fit the first tick n at which 32 * (n - 1) exceeds the period. For 100, tick 4
   // gives 96 and tick 5 gives 128, so 5; for 31, tick 2 gives 32 and passes, while for 32 it does
   // not and tick 3 is needed.
   const Case cases[] = {{"100", 5}, {"0", 2}, {"200", 8}, {"31", 2}, {"32", 3}};
   for (const Case &c : cases)
   {
      Trigger *t = trigger(std::string("dataBlock = Logged;"));
      ASSERT_NE(t, nullptr);
      // The period changes on the shared datablock after the trigger was made, so the trigger has
      // to take it from there and not from a copy made at creation.
      eval(std::string("Logged.tickPeriodMS = ") + c.period + ";");
      Body *walker = body("Walker", Point3F(0.5f, 0.5f, 0.5f));
      Con::setVariableString("log", "");
      t->tryEnterObject(walker);
      // Entering again while already inside must add neither a second entry nor a second callback.
      t->tryEnterObject(walker);
      EXPECT_EQ(log(), "enter Walker;") << c.period;
      // Moving away logs nothing by itself; the leave comes from a later tick. Had it been logged
      // here, the tick count below would be 0.
      walker->moveTo(Point3F(5, 5, 5));
      EXPECT_EQ(ticksUntilLogChanges(t), c.ticks) << c.period;
      EXPECT_EQ(log(), "enter Walker;leave Walker;") << c.period;
      EXPECT_EQ(t->getNumObjects(), 0u);
      // The 0 means that 50 ticks passed without a new log entry.
      EXPECT_EQ(ticksUntilLogChanges(t), 0) << "an empty trigger does not check";
      // Both are deleted so that the names Walker and Box are free for the next round.
      walker->deleteObject();
      t->deleteObject();
   }
}

TEST_F(TriggerTest, ObjectsStillInsideGetTheTickCallback)
{
   Trigger *t = trigger("dataBlock = Logged;");
   ASSERT_NE(t, nullptr);
   Body *stays = body("Stays", Point3F(0.5f, 0.5f, 0.5f));
   t->tryEnterObject(stays);
   // Drops the enter entry, so that only the periodic callback can show up next.
   Con::setVariableString("log", "");
   // The same 5 ticks as for a period of 100 above, as the datablock starts with that value.
   EXPECT_EQ(ticksUntilLogChanges(t), 5);
   EXPECT_EQ(log(), "tick;");
   EXPECT_EQ(method(t, "getNumObjects"), "1");
   // The script call answers with the object's id; an index outside 0 to count - 1, negative ones
   // included, answers -1.
   EXPECT_EQ(method(t, "getObject", {"0"}), std::to_string(stays->getId()));
   EXPECT_EQ(method(t, "getObject", {"1"}), "-1");
   EXPECT_EQ(method(t, "getObject", {"-1"}), "-1");

   // A deleted object leaves at once.
   Con::setVariableString("log", "");
   stays->deleteObject();
   // No tick was needed, and the name is still in the log, so the callback ran while the object
   // could still be asked for it.
   EXPECT_EQ(log(), "leave Stays;");
   EXPECT_EQ(t->getNumObjects(), 0u);
}

TEST_F(TriggerTest, NegativePeriodIsRaisedToZero)
{
   PrintCapture capture;
   eval("datablock TriggerData(Backwards) { tickPeriodMS = -100; };");
   TriggerData *data = dynamic_cast<TriggerData *>(Sim::findObject("Backwards"));
   ASSERT_NE(data, nullptr);
   // The value is corrected when the datablock is created, and the printed message names the
   // field.
   EXPECT_EQ(data->tickPeriodMS, 0);
   EXPECT_TRUE(capture.has("tickPeriodMS"));
}

TEST_F(TriggerTest, DefaultAnswersNotifyTheGroup)
{
   // Plain has no callbacks of its own in this script, so the built-in answers run; they pass the
   // events on to the objects in the trigger's group, here Watcher.
   eval("datablock TriggerData(Plain) { tickPeriodMS = 0; };"
        "new SimGroup(Room) { new ScriptObject(Watcher); };"
        "function Watcher::onTrigger(%this, %t, %on) { $log = $log @ \"on\" @ %on @ \";\"; }"
        "function Watcher::onTriggerTick(%this, %t) { $log = $log @ \"tick;\"; }");
   Trigger *t = trigger("dataBlock = Plain;");
   ASSERT_NE(t, nullptr);
   // The trigger must share Watcher's group, so it is moved there before anything enters.
   eval("Room.add(Box);");
   Body *a = body("A", Point3F(0.5f, 0.5f, 0.5f));
   Body *b = body("B", Point3F(0.5f, 0.5f, 0.2f));
   Con::setVariableString("log", "");
   t->tryEnterObject(a);
   t->tryEnterObject(b);
   // One notice for each object that enters, not only for the first.
   EXPECT_EQ(log(), "on1;on1;");
   Con::setVariableString("log", "");
   a->moveTo(Point3F(9, 9, 9));
   // A period of 0 takes two ticks, as in the table of the first test. One object left and one
   // stayed, so the tick notice is the only entry.
   EXPECT_EQ(ticksUntilLogChanges(t), 2);
   EXPECT_EQ(log(), "tick;") << "not empty yet: no leave notice";
   Con::setVariableString("log", "");
   b->moveTo(Point3F(9, 9, 9));
   EXPECT_EQ(ticksUntilLogChanges(t), 2);
   // The last object is gone: the off notice comes alone, without a tick for the now empty
   // trigger.
   EXPECT_EQ(log(), "on0;");
}

TEST_F(TriggerTest, EmptyPolyhedronHoldsNothing)
{
   eval("new Trigger(Empty) { dataBlock = Logged; };");
   Trigger *t = dynamic_cast<Trigger *>(Sim::findObject("Empty"));
   ASSERT_NE(t, nullptr);
   // Without a polyhedron the box is still one unit wide, and the object at the origin lies in it.
   // The refusals below therefore come from the missing faces, not from the box.
   EXPECT_EQ(pointText(t->getObjBox().min), "-0.5 -0.5 -0.5");
   Body *inside = body("Inside", Point3F(0, 0, 0));
   EXPECT_FALSE(t->testObject(inside));
   // Entering applies the same test, so a direct call cannot bypass it.
   t->tryEnterObject(inside);
   EXPECT_EQ(t->getNumObjects(), 0u);
}

TEST_F(TriggerTest, ServerOnlyUntilTheEditorIsOn)
{
   Trigger *t = trigger("dataBlock = Logged; position = \"10 0 0\";");
   ASSERT_NE(t, nullptr);
   EXPECT_FALSE(t->isGhostable());
   // The unit cube moved by 10 in x ends at 10 + 1 = 11.
   EXPECT_EQ(pointText(t->getWorldBox().max), "11 1 1");
   // While editing, clients need the volume, so it is sent to them and stays in scope wherever
   // they are; switching the editor off takes both back.
   t->onEditorEnable();
   EXPECT_TRUE(t->isGhostable());
   EXPECT_TRUE(t->isScopeAlways());
   t->onEditorDisable();
   EXPECT_FALSE(t->isGhostable());
   EXPECT_FALSE(t->isScopeAlways());
   // The first nine characters are the first number, the corner's x. It is 0 and not 10, so the
   // field holds the shape without the position.
   EXPECT_EQ(method(t, "getFieldValue", {"polyhedron"}).substr(0, 9), "0.0000000");
}

TEST_F(TriggerTest, GhostTakesTheVolumeAndRefusesABadOne)
{
   Trigger *t = trigger("dataBlock = Logged; position = \"1 2 3\"; scale = \"2 2 2\";");
   ASSERT_NE(t, nullptr);
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   std::vector<U8> buffer(2048);
   BitStream out(buffer.data(), S32(buffer.size()));
   // All mask bits are set, so the update is a full one.
   t->packUpdate(connection, 0xFFFFFFFF, &out);
   const S32 written = out.getBitPosition();

   TriggerGhost ghost;
   BitStream in(buffer.data(), S32(buffer.size()));
   // The error text is shared by all connections and would keep an earlier message, so it is
   // cleared before each read that is checked.
   connection->setPacketError("%s", "");
   ghost.unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // The reader must use exactly the bits written, since in a real packet the next object's data
   // follows directly.
   EXPECT_EQ(in.getBitPosition(), written);
   EXPECT_EQ(pointText(ghost.getWorldBox().min), "1 2 3");
   // Position plus scale times the unit cube: 1 + 2, 2 + 2, 3 + 2.
   EXPECT_EQ(pointText(ghost.getWorldBox().max), "3 4 5");
   EXPECT_EQ(ghost.getPolyhedron().edges.size(), 12u);
   TriggerGhost *registered = new TriggerGhost;
   BitStream again(buffer.data(), S32(buffer.size()));
   // Here the update arrives before registration, and registering must not put the default shape
   // back over it.
   registered->unpackUpdate(connection, &again);
   ASSERT_TRUE(registered->registerObject());
   Sim::getRootGroup()->addObject(registered);
   EXPECT_EQ(registered->getPolyhedron().edges.size(), 12u) << "registration keeps the volume";

   // Cut the packet inside the edge list: the counts promise more than it holds.
   TriggerGhost cut;
   // This drops 200 bits, and up to 7 more by rounding down to whole bytes, so more than one
   // 128-bit edge is gone.
   BitStream shortIn(buffer.data(), (written - 200) / 8);
   connection->setPacketError("%s", "");
   cut.unpackUpdate(connection, &shortIn);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   // The points had arrived whole, but a refused volume keeps none of its parts.
   EXPECT_EQ(cut.getPolyhedron().points.size(), 0u);
}
