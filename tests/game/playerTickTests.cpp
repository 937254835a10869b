// The player's tick: the console variables, the hard-landing recovery and
// its backward landing, a ghost predicting on its last move for a while,
// and the split of a move between the player and the object it controls.
#include "playerTestSupport.h"

#include "console/simManager.h"
#include "ts/tsThread.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   /// An object that keeps the moves its controller passes on.
   class MoveRecorder : public ShapeBase
   {
   public:
      // Runs the normal tick first, then keeps a copy of the move. A null move is stored as
      // NullMove, so a test can read the fields without a check.
      void processTick(const Move *move) override
      {
         ShapeBase::processTick(move);
         got = move ? *move : NullMove;
         ticks++;
      }
      Move got = NullMove;
      S32 ticks = 0;
   };

   class PlayerTickTest : public PlayerTestBase
   {
   };
}

TEST_F(PlayerTickTest, TheWarpAndPredictionVariablesHaveTheirDefaults)
{
   // Registers the variables before they are read. The values are compared as script text, so 3
   // must read "3" and not "3.0".
   Player::consoleInit();
   EXPECT_EQ(Con::getVariableString("Player::minWarpTicks"), std::string("0.5"));
   EXPECT_EQ(Con::getVariableString("Player::maxWarpTicks"), std::string("3"));
   EXPECT_EQ(Con::getVariableString("Player::maxPredictionTicks"), std::string("30"));
   EXPECT_EQ(Con::getVariableString("pref::Player::renderMyPlayer"), std::string("1"));
}

TEST_F(PlayerTickTest, RecoveryLandsThirtyTicksThenPlaysTheLandingBackwardUnlessThePlayerRuns)
{
   PlayerData *data = playerData("Lander", "recoverDelay = 30;");
   ASSERT_NE(data, nullptr);
   floor();
   // Without a push the recovery ends on tick 152: 30 ticks of landing, the turn on tick 31, 120
   // ticks of playing backward and one more to leave the state. A push on tick 40 falls in the
   // backward part and ends it on that same tick; one on tick 20 comes too early to count.
   struct Case
   {
      S32 pushTick;   // tick before which the player is pushed at 2 units/s, or 0
      S32 endTick;    // the tick that ends the recovery
   } cases[] = {{0, 30 + 1 + 120 + 1}, {40, 40}, {20, 0}};
   for (const Case &c : cases)
   {
      TestPlayer *player = serverPlayer(data, Point3F(0, 0, 0));
      player->setState(Player::RecoverState, 30);
      ASSERT_EQ(player->getActionAnimation().action, U32(PlayerData::LandAnim));
      S32 reversedAt = 0, endedAt = 0;
      // The limit of 160 lies a little above the latest expected end, so a recovery that never
      // ends fails the checks instead of hanging.
      for (S32 tick = 1; tick <= 160 && !endedAt; tick++)
      {
         // The velocity is set before the tick runs, so a push can take effect within the tick it
         // is listed for.
         if (tick == c.pushTick)
            player->setVelocity(Point3F(2, 0, 0));
         player->processTick(&NullMove);
         // Only the first backward tick is recorded; zero stands for not yet seen, which is why
         // ticks count from 1.
         if (!reversedAt && !player->getActionAnimation().forward)
         {
            reversedAt = tick;
            ASSERT_NE(player->getActionAnimation().thread, nullptr);
            EXPECT_FLOAT_EQ(player->getActionAnimation().thread->timeScale, -Player::LandReverseScale);
         }
         if (player->getState() == Player::MoveState)
            endedAt = tick;
      }
      // The turn comes on tick 31 in all the rows, even when the push came during the forward
      // landing.
      EXPECT_EQ(reversedAt, 31) << c.pushTick;
      if (c.endTick)
         EXPECT_EQ(endedAt, c.endTick) << c.pushTick;
      else
         EXPECT_EQ(endedAt, 152) << "a push during the forward landing does not end it: " << c.pushTick;
      // The next case puts its player at the same spot, so this one has to go first.
      player->deleteObject();
   }
}

TEST_F(PlayerTickTest, SettingTheSameStateAgainDoesNotRestartTheLanding)
{
   PlayerData *data = playerData("Relander");
   ASSERT_NE(data, nullptr);
   floor();
   TestPlayer *player = serverPlayer(data);
   player->setState(Player::RecoverState, 20);
   for (S32 tick = 0; tick < 5; tick++)
      player->processTick(&NullMove);
   const F32 pos = player->getActionAnimation().thread->getPos();
   // The thread must have moved off its start, or a restart could not be told from no restart.
   ASSERT_GT(pos, 0);
   player->setState(Player::RecoverState, 20);
   // Five of the 20 ticks are used up; a restart would show 20 again.
   EXPECT_EQ(player->getRecoverTicks(), 15u);
   EXPECT_FLOAT_EQ(player->getActionAnimation().thread->getPos(), pos);
}

TEST_F(PlayerTickTest, AGhostWithoutMovesRunsItsLastMoveForThirtyTicksThenStops)
{
   PlayerData *data = playerData("Predicted");
   ASSERT_NE(data, nullptr);
   // Nothing is placed under the player, so with its sideways velocity the ghost changes position
   // on every tick it predicts.
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 50));
   player->setVelocity(Point3F(3, 0, 0));
   TestPlayer *ghost = ghostOfPlayer(player);
   ASSERT_EQ(ghost->getPredictionCount(), 30);
   S32 moving = 0;
   // More ticks are allowed than the 30 expected, so predicting too long shows up as a higher
   // count. The first tick without movement ends the loop.
   for (S32 tick = 0; tick < 40; tick++)
   {
      const Point3F before = ghost->getPosition();
      ghost->processTick(nullptr);
      if (!samePoint(ghost->getPosition(), before))
         moving++;
      else
         break;
   }
   EXPECT_EQ(moving, 30);
   EXPECT_EQ(ghost->getPredictionCount(), 0);

   // The next move state from the server predicts again.
   feed(player, ghost, Player::MoveMask);
   // Taken after the update is fed in, since the update may itself place the ghost; only the
   // movement of the following tick is to be measured.
   const Point3F before = ghost->getPosition();
   ghost->processTick(nullptr);
   EXPECT_FALSE(samePoint(ghost->getPosition(), before));
}

TEST_F(PlayerTickTest, AControllingPlayerPassesItsMoveOnButKeepsJumpWhenMountedAndFreeLook)
{
   PlayerData *data = playerData("Controller", "maxFreelookAngle = 3;");
   ASSERT_NE(data, nullptr);
   // The callback logs 1 when the object passed in is the rider. The name Rider is looked up when
   // the callback runs, so it may be assigned later.
   eval("function Controller::doDismount(%db, %obj) { $log = $log @ \"dismount \" @ (%obj == Rider.getId()) @ \";\"; }");
   floor();
   TestPlayer *rider = serverPlayer(data, Point3F(0, 0, 0));
   rider->assignName("Rider");
   TestPlayer *seat = serverPlayer(data, Point3F(5, 0, 0));
   MoveRecorder *turret = new MoveRecorder;
   turret->setDataBlock(data);
   ASSERT_TRUE(turret->registerObject());
   Sim::getRootGroup()->addObject(turret);
   rider->setControlObject(turret);
   ASSERT_EQ(rider->getControlObject(), turret);

   // Free, the jump goes to the controlled object with the turn.
   Move move = makeMove(0.5f, 1, 0.25f, 0.1f, true);
   // The recorder shows what was passed on, and the rider's delta shows the move it kept for
   // itself.
   rider->processTick(&move);
   EXPECT_TRUE(turret->got.trigger[2]);
   EXPECT_FLOAT_EQ(turret->got.yaw, 0.25f);
   EXPECT_FLOAT_EQ(turret->got.y, 1);
   EXPECT_FALSE(rider->getDelta().move.trigger[2]);
   EXPECT_EQ(rider->getDelta().move.y, 0) << "the player itself keeps a null move";

   // Mounted, the jump stays with the player (to dismount).
   ASSERT_TRUE(seat->mountObject(rider, 0));
   // The same move is used again, so being mounted is the only thing that changes where the jump
   // goes.
   rider->processTick(&move);
   EXPECT_FALSE(turret->got.trigger[2]);
   EXPECT_TRUE(rider->getDelta().move.trigger[2]);
   // The log holds a single entry, so the earlier unmounted tick did not ask for a dismount.
   EXPECT_EQ(log(), "dismount 1;");

   // Free look: the controlled object gets no rotation.
   move.freeLook = true;
   // The rotation now stays with the rider, whose delta keeps yaw 0.25 and pitch 0.1, while the
   // movement axes still reach the controlled object.
   rider->processTick(&move);
   EXPECT_FALSE(turret->got.freeLook);
   EXPECT_EQ(turret->got.yaw, 0);
   EXPECT_EQ(turret->got.pitch, 0);
   EXPECT_EQ(turret->got.roll, 0);
   EXPECT_FLOAT_EQ(turret->got.y, 1);
   EXPECT_TRUE(rider->getDelta().move.freeLook);
   EXPECT_FLOAT_EQ(rider->getDelta().move.yaw, 0.25f);
   EXPECT_FLOAT_EQ(rider->getDelta().move.pitch, 0.1f);
}

TEST_F(PlayerTickTest, TheServerTellsTheDatablockWhenThePlayerCrossesTheMissionAreaAndItsRegions)
{
   PlayerData *data = playerData("Roamer");
   ASSERT_NE(data, nullptr);
   // Areas are given as x, y, width and height: the mission spans x from -10 to 10 and the west
   // region x from -10 to 0. The callbacks write the west region's id as "west" and other ids as
   // they are, so being in no region shows as 0.
   eval("function Roamer::onLeaveMissionArea(%db, %obj) { $log = $log @ \"leave;\"; }"
        "function Roamer::onEnterMissionArea(%db, %obj) { $log = $log @ \"enter;\"; }"
        "function Roamer::onLeaveMissionRegion(%db, %obj, %id) { $log = $log @ \"-\" @ (%id == WestRegion.getId() ? \"west\" : %id) @ \";\"; }"
        "function Roamer::onEnterMissionRegion(%db, %obj, %id) { $log = $log @ \"+\" @ (%id == WestRegion.getId() ? \"west\" : %id) @ \";\"; }"
        "new MissionArea(MissionArea) { area = \"-10 -10 20 20\"; };"
        "new SimGroup(MissionRegions) { new MissionRegion(WestRegion) { area = \"-10 -10 10 20\"; }; };");
   TestPlayer *player = serverPlayer(data, Point3F(5, 0, 20));
   // The steps depend on each other, as a callback comes only on a change. At x = 10 the edge
   // still counts as inside, 10.5 leaves, and 12 is silent because the player is already out.
   // Going to -5 enters the area first and then swaps region 0 for west.
   struct Step
   {
      F32 x;          // where the player is put
      const char *log;   // the callbacks its next move gives
   } steps[] = {
      {5, ""}, {10, ""}, {10.5f, "leave;"}, {12, ""}, {-5, "enter;-0;+west;"}, {-4, ""}, {3, "-west;+0;"},
   };
   for (const Step &step : steps)
   {
      // Emptied before each step, so the log holds that step's callbacks alone.
      Con::setVariableString("log", "");
      player->setPosition(Point3F(step.x, 0, 20), Point3F(0, 0, 0));
      // With no velocity, updatePos has no motion to carry the player away from the x just set.
      player->setVelocity(Point3F(0, 0, 0));
      player->updatePos();
      EXPECT_EQ(log(), step.log) << step.x;
   }
   EXPECT_TRUE(player->isInMissionArea());
   EXPECT_EQ(player->getMissionRegion(), 0);
}
