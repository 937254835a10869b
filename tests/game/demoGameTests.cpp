/*
 * Checks how the game object handles time, console, input and quit events by handing them to it
 * and looking at what changes. Time events go through timeEvent(), which reads four clocks before
 * and after, while a canvas that installs itself in the global Canvas records the frames it is
 * asked for. The time settings, Canvas and the simulation are shared state, so the fixture resets
 * the settings around each test and ends the simulation after it. Tests that need a canvas must
 * create it before sending their events.
 */
#include "game/main/demoGame.h"
#include "console/consoleTestEnvironment.h"
#include "console/simManager.h"
#include "game/gameProcess.h"
#include "gui/core/guiCanvas.h"
#include "platform/keyCodes.h"
#include "platform/platformTime.h"
#include "console/simSet.h"
#include "sim/actionMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   /// Records the frames it is asked to draw.
   class RecordingCanvas : public GuiCanvas
   {
   public:
      RecordingCanvas() { Canvas = this; }
      void renderFrame(bool preRenderOnly, bool bufferSwap) override
      {
         // Nothing is drawn; the flag alone is kept, false for a full frame and true for one that
         // only pre-renders.
         frames.push_back(preRenderOnly);
         EXPECT_TRUE(bufferSwap);
      }
      std::vector<bool> frames;
   };

   class DemoGameTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         if (!Sim::isActive())
            Sim::init();
         DemoGame::smTimeScale = 1.0f;
         DemoGame::smTimeAdvance = 0;
         DemoGame::smFrameSkip = 0;
      }
      // The suite shares one simulation; the next suite starts its own.
      static void TearDownTestSuite()
      {
         if (Sim::isActive())
            Sim::shutdown();
      }
      void TearDown() override
      {
         DemoGame::smTimeScale = 1.0f;
         DemoGame::smTimeAdvance = 0;
         DemoGame::smFrameSkip = 0;
         game.onWindowActivate();
         // The simulation ends with the test, so the next test's own start
         // of it replaces nothing.
         Sim::shutdown();
      }

      /// What one time event of elapsed ms moves: the virtual clock, the
      /// server, the simulation and the client.
      struct Moves
      {
         U32 virtualMs, serverMs, simMs, clientMs;
      };
      // The clocks are not assumed to start at zero, so the result holds differences only.
      Moves timeEvent(U32 elapsed)
      {
         U32 v = Platform::getVirtualMilliseconds(), s = getServerProcessTime(), sim = Sim::getCurrentTime(),
             c = getClientProcessTime();
         TimeEvent event(elapsed);
         game.processTimeEvent(&event);
         return {Platform::getVirtualMilliseconds() - v, getServerProcessTime() - s, Sim::getCurrentTime() - sim,
                 getClientProcessTime() - c};
      }

      DemoGame game;
   };
}

TEST_F(DemoGameTest, LongEventsAreClampedAndScaledOnlyForTheGame)
{
   // The 5000 ms are first cut to 1024, which is what the virtual clock gets; the scale then makes
   // 2048 for the server, the simulation and the client.
   DemoGame::smTimeScale = 2.0f;
   Moves moves = timeEvent(5000);
   EXPECT_EQ(moves.virtualMs, 1024u);
   EXPECT_EQ(moves.serverMs, 2048u);
   EXPECT_EQ(moves.simMs, 2048u);
   EXPECT_EQ(moves.clientMs, 2048u);
   // The script variable follows the unscaled virtual clock, in seconds, not the simulation's
   // time.
   EXPECT_FLOAT_EQ(Con::getVariableFloat("Sim::Time"), F32(Platform::getVirtualMilliseconds()) / 1000.0f);
}

TEST_F(DemoGameTest, TimeAdvanceReplacesTheRealTime)
{
   // A fixed advance drives the game whatever the event says, while the virtual clock still
   // follows the real time, cut to 1024.
   DemoGame::smTimeAdvance = 32;
   for (U32 elapsed : {1u, 17u, 5000u})
   {
      Moves moves = timeEvent(elapsed);
      EXPECT_EQ(moves.serverMs, 32u);
      EXPECT_EQ(moves.simMs, 32u);
      EXPECT_EQ(moves.clientMs, 32u);
      EXPECT_EQ(moves.virtualMs, elapsed < 1024 ? elapsed : 1024u);
   }
}

TEST_F(DemoGameTest, TimeDeltaTable)
{
   struct Case
   {
      F32 scale;
      S32 advance;
      U32 elapsed;
      U32 delta;
   };
   // Fractions are dropped: 0.5 * 15 = 7.5 gives 7. A zero or negative scale stops time. 1e30 *
   // 100 does not fit 32 bits and is held at 0xFFFFFF00, the largest float below 2^32. With an
   // advance of 10 the scale of 3 is ignored.
   const Case cases[] = {
      {1.0f, 0, 16, 16}, {0.5f, 0, 15, 7}, {2.0f, 0, 1024, 2048}, {0.0f, 0, 100, 0}, {-1.0f, 0, 100, 0},
      {1e30f, 0, 100, 0xFFFFFF00u}, {3.0f, 10, 100, 10},
   };
   for (const Case &c : cases)
   {
      DemoGame::smTimeScale = c.scale;
      DemoGame::smTimeAdvance = c.advance;
      EXPECT_EQ(DemoGame::computeTimeDelta(c.elapsed), c.delta) << c.scale << " " << c.advance << " " << c.elapsed;
   }
}

TEST_F(DemoGameTest, FrameSkipDrawsTheFirstOfEveryThreeFramesFully)
{
   RecordingCanvas canvas;
   DemoGame::smFrameSkip = 3;
   // The position in the cycle of three comes from this counter, so it starts at zero to make the
   // first event the full frame.
   DemoGame::smRenderPasses = 0;
   U32 frameBefore = DemoGame::smFrameCount;
   for (U32 i = 0; i < 6; i++)
      timeEvent(16);
   EXPECT_EQ(canvas.frames, (std::vector<bool>{false, true, true, false, true, true}));
   // Frames that only pre-render count too.
   EXPECT_EQ(DemoGame::smFrameCount - frameBefore, 6u);
}

TEST_F(DemoGameTest, EveryTimeEventIsAGameFrameDrawnOrNot)
{
   RecordingCanvas canvas;
   game.onWindowDeactivate(true);
   // Two counters are compared: one moves with each time event, the other only when the canvas is
   // asked for a frame.
   const U32 before = getGameFrameCount(), drawnBefore = DemoGame::smFrameCount;
   for (U32 i = 0; i < 4; i++)
      timeEvent(16);
   EXPECT_EQ(getGameFrameCount() - before, 4u);
   EXPECT_EQ(DemoGame::smFrameCount, drawnBefore) << "an inactive window draws nothing";
}

TEST_F(DemoGameTest, AnInactiveWindowDrawsNothingButTheGameGoesOn)
{
   RecordingCanvas canvas;
   game.onWindowDeactivate(true);
   Moves moves = timeEvent(20);
   EXPECT_TRUE(canvas.frames.empty());
   EXPECT_EQ(moves.simMs, 20u);
   game.onWindowActivate();
   timeEvent(20);
   EXPECT_EQ(canvas.frames.size(), 1u);
}

TEST_F(DemoGameTest, ConsoleLinesRunAtTheNextSimulationAdvance)
{
   // Emptied first, so a value left from before cannot pass for the line's result.
   Con::setVariableString("$demoGameTestLine", "");
   ConsoleEvent line;
   line.setText("$demoGameTestLine = \"ran\";");
   game.processConsoleEvent(&line);
   // Handling the event only queues the line; it runs when a time event advances the simulation,
   // and 1 ms is enough.
   EXPECT_STREQ(Con::getVariableString("$demoGameTestLine"), "");
   timeEvent(1);
   EXPECT_STREQ(Con::getVariableString("$demoGameTestLine"), "ran");
}

TEST_F(DemoGameTest, QuitEventEndsTheLoop)
{
   EXPECT_TRUE(game.isRunning());
   // Posting only queues the event; processEvents() delivers it.
   game.postEvent(QuitEvent());
   game.processEvents();
   EXPECT_FALSE(game.isRunning());
}

TEST_F(DemoGameTest, InputGoesToTheFirstMapThenTheCanvasThenTheOtherMaps)
{
   /// Takes the c key.
   class KeyCanvas : public RecordingCanvas
   {
   public:
      bool processInputEvent(const InputEvent *event) override
      {
         offered.push_back(event->objInst);
         // Returning true takes the key, so c never gets to the second map although that map binds
         // it.
         return event->objInst == KEY_C;
      }
      std::vector<U16> offered;
   };
   KeyCanvas canvas;
   // The functions log only non-zero values, that is presses and not releases.
   Con::evaluateText("$inputLog = \"\";"
                     "function firstMapKey(%v) { if (%v) $inputLog = $inputLog @ \"first \"; }"
                     "function otherMapKey(%v) { if (%v) $inputLog = $inputLog @ \"other \"; }"
                     "new ActionMap(InputFirstMap); InputFirstMap.bind(keyboard, a, firstMapKey);"
                     "new ActionMap(InputOtherMap); InputOtherMap.bind(keyboard, a, otherMapKey);"
                     "InputOtherMap.bind(keyboard, b, otherMapKey); InputOtherMap.bind(keyboard, c, otherMapKey);",
                     false, nullptr);
   // Ahead of any map the game's start-up made.
   SimObject *first = Sim::findObject("InputFirstMap");
   SimObject *other = Sim::findObject("InputOtherMap");
   ASSERT_TRUE(first && other);
   // A copy, since removing maps while walking the set itself would disturb the walk; it also
   // keeps their order for putting them back.
   std::vector<SimObject *> before(Sim::gActiveActionMapSet->begin(), Sim::gActiveActionMapSet->end());
   for (SimObject *map : before)
      Sim::gActiveActionMapSet->removeObject(map);
   Sim::gActiveActionMapSet->pushObject(first);
   Sim::gActiveActionMapSet->pushObject(other);

   // The first map takes a and logs "first". It has no b, the canvas declines it, and the second
   // map logs "other". The canvas takes c, which logs nothing.
   for (U16 key : {KEY_A, KEY_B, KEY_C})
   {
      InputEvent event;
      event.deviceType = KeyboardDeviceType;
      event.objType = KeyObjectType;
      event.objInst = key;
      event.action = InputMake;
      event.fValue = 1.0f;
      game.processInputEvent(&event);
   }
   EXPECT_EQ(std::string(Con::getVariableString("$inputLog")), "first other ");
   EXPECT_EQ(canvas.offered, (std::vector<U16>{KEY_B, KEY_C})) << "the first map's key never reaches the canvas";

   // The keys were pressed and never released, so the releases still awaited are forgotten before
   // the maps are deleted.
   ActionMap::clearBreakTable();
   first->deleteObject();
   other->deleteObject();
   for (SimObject *map : before)
      Sim::gActiveActionMapSet->pushObject(map);
   // The canvas is a local variable about to be destroyed, so the global must stop pointing at it.
   Canvas = nullptr;
}
