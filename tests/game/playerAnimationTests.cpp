// The player's animation on the demonstration's player shape: which motion
// action a velocity picks, how script actions end (hold, wait or neither)
// with "animationDone" on the server, the rate that follows the speed, the
// look threads, the refusal of actions the datablock never filled (by
// script and by a ghost update) and the arm pose kept across datablocks.
#include "playerTestSupport.h"

#include "console/simManager.h"
#include "testing/printCapture.h"
#include "ts/tsThread.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   class PlayerAnimationTest : public PlayerTestBase
   {
   protected:
      void SetUp() override
      {
         PlayerTestBase::SetUp();
         data = playerData("AnimData");
         ASSERT_NE(data, nullptr);
         // Logs each callback with the player's name, so the tests can count the calls and see
         // whom they were for.
         eval("function AnimData::animationDone(%db, %obj) { $log = $log @ \"done \" @ %obj.getName() @ \";\"; }");
         floor();
      }

      /// The entry named name.
      U32 action(const char *name) const
      {
         // Entries without a name are skipped, because a std::string cannot be built from null. An
         // unknown name fails the test but lets it run on, and 0 keeps the returned index usable.
         for (U32 i = 0; i < data->actionCount; i++)
            if (data->actionList[i].name && std::string(data->actionList[i].name) == name)
               return i;
         ADD_FAILURE() << name;
         return 0;
      }

      PlayerData *data = nullptr;
   };
}

TEST_F(PlayerAnimationTest, TheMotionPicksRunBackSideOrFallAndSlowOrAirborneStandsInRoot)
{
   // The player faces +y, so +y is forward and -x is left. Moving right uses the left action with
   // forward false. At 0.05 the player counts as standing; a contact timer of 30 means airborne
   // and gives root despite a forward speed of 5; the falling flag gives the fall action.
   struct Case
   {
      Point3F velocity;   // world axes; the player faces +y
      bool falling;
      S32 contactTimer;
      U32 action;
      bool forward;
   } cases[] = {
      {Point3F(0, 5, 0), false, 0, PlayerData::RunForwardAnim, true},
      {Point3F(0, -5, 0), false, 0, PlayerData::BackBackwardAnim, true},
      {Point3F(-5, 0, 0), false, 0, PlayerData::SideLeftAnim, true},
      {Point3F(5, 0, 0), false, 0, PlayerData::SideLeftAnim, false},   // right: "side" backward
      {Point3F(0, 0.05f, 0), false, 0, PlayerData::RootAnim, true},
      {Point3F(0, 5, -1), false, 30, PlayerData::RootAnim, true},
      {Point3F(0, 5, -12), true, 0, PlayerData::FallAnim, true},
   };
   TestPlayer *player = serverPlayer(data);
   for (const Case &c : cases)
   {
      // Cleared before each case so that the pick cannot be influenced by the action left from the
      // case before.
      player->setRawAction(PlayerData::NullAnimation);
      player->setVelocity(c.velocity);
      player->setFalling(c.falling);
      player->setContactTimer(c.contactTimer);
      player->pickActionAnimation();
      EXPECT_EQ(player->getActionAnimation().action, c.action) << c.velocity.x << " " << c.velocity.y;
      EXPECT_EQ(player->getActionAnimation().forward, c.forward) << c.velocity.x << " " << c.velocity.y;
   }
}

TEST_F(PlayerAnimationTest, AScriptActionHoldsWaitsForItsEndOrGivesWayAfterFourTicks)
{
   struct Case
   {
      bool hold;
      bool wait;
      // The wave lasts half a second, 15.6 ticks of 32 ms, so it ends in the 16th tick, and an
      // action that waits for its end gives way three ticks later, in the 19th. One that neither
      // holds nor waits is gone in the fourth tick, long before its end.
      S32 replacedAt;   // 0: never within 40 ticks
   } cases[] = {{true, false, 0}, {false, true, 16 + 3}, {false, false, 4}};
   const U32 wave = action("wave");
   for (const Case &c : cases)
   {
      TestPlayer *player = serverPlayer(data);
      player->assignName("Waver");
      Con::setVariableString("log", "");
      // First person, so that the server plays it too.
      ASSERT_TRUE(player->setActionThread("wave", c.hold, c.wait, true));
      S32 replacedAt = 0;
      // Stops at the tick of the replacement, so the log checked below holds the callbacks up to
      // that moment: exactly one.
      for (S32 tick = 1; tick <= 40 && !replacedAt; tick++)
      {
         player->processTick(&NullMove);
         if (player->getActionAnimation().action != wave)
            replacedAt = tick;
      }
      EXPECT_EQ(replacedAt, c.replacedAt) << c.hold << c.wait;
      if (c.replacedAt)
      {
         // The player stands still under NullMove, so what takes over is the root action.
         EXPECT_EQ(player->getActionAnimation().action, U32(PlayerData::RootAnim));
         EXPECT_EQ(log(), "done Waver;");
      }
      else
      {
         EXPECT_FLOAT_EQ(player->getActionAnimation().thread->getPos(), 1) << "held at its last frame";
         EXPECT_EQ(log(), "");
      }
      // Deleted within the loop so that the next case's player is the only one named Waver.
      player->deleteObject();
   }
}

TEST_F(PlayerAnimationTest, AnimationDoneComesEveryTickAMountedPlayerKeepsNoActionAndNeverOnAClient)
{
   TestPlayer *rider = serverPlayer(data, Point3F(0, 0, 0));
   rider->assignName("Rider");
   TestPlayer *seat = serverPlayer(data, Point3F(5, 0, 0));
   ASSERT_TRUE(seat->mountObject(rider, 0));
   // A mounted player is given no motion action in place of a missing one, so the action stays
   // empty and each update reports animationDone again: three updates, three entries.
   rider->setRawAction(PlayerData::NullAnimation);
   Con::setVariableString("log", "");
   for (S32 tick = 0; tick < 3; tick++)
      rider->updateActionThread();
   EXPECT_EQ(log(), "done Rider;done Rider;done Rider;");

   TestPlayer *ghost = ghostOfPlayer(rider);
   Con::setVariableString("log", "");
   // The same empty action on the client's copy, where the callback must not run at all.
   ghost->setRawAction(PlayerData::NullAnimation);
   ghost->updateActionThread();
   EXPECT_EQ(log(), "");
}

TEST_F(PlayerAnimationTest, TheRunPlaysAtTheSpeedOverItsOwnCappedAtMaxTimeScale)
{
   // The expected rates below rest on the run's own speed of 4. The rate is the player's speed
   // over that: 5 / 4 = 1.25 and 2 / 4 = 0.5, while 8 / 4 = 2 is cut to 1.5.
   ASSERT_NEAR(data->actionList[PlayerData::RunForwardAnim].speed, 4, 1e-5f);
   struct Case
   {
      F32 speed;
      F32 timeScale;
   } cases[] = {{8, 1.5f}, {5, 1.25f}, {2, 0.5f}};
   for (const Case &c : cases)
   {
      TestPlayer *player = serverPlayer(data);
      player->setVelocity(Point3F(0, c.speed, 0));
      player->updateActionThread();
      ASSERT_EQ(player->getActionAnimation().action, U32(PlayerData::RunForwardAnim)) << c.speed;
      EXPECT_NEAR(player->getActionAnimation().thread->timeScale, c.timeScale, 1e-5f) << c.speed;
      player->deleteObject();
   }
}

TEST_F(PlayerAnimationTest, TheLookThreadsFollowTheHeadAngles)
{
   TestPlayer *player = serverPlayer(data);
   ASSERT_NE(player->getArmAnimation().thread, nullptr);
   ASSERT_NE(player->getHeadVThread(), nullptr);
   ASSERT_NE(player->getHeadHThread(), nullptr);
   const F32 yawRange = data->maxLookAngle;
   // Angles map linearly onto thread positions from 0 to 1, with 0.5 straight ahead. Pitch runs
   // over plus or minus 1.396263 radians (80 degrees), so 0.698132 gives (0.698132 + 1.396263) /
   // 2.792526 = 0.75. Yaw does the same over maxLookAngle. The last row lies past both ranges and
   // must stop at the ends, 0 and 1.
   struct Case
   {
      Point3F head;
      F32 pitch;   // arm and head pitch positions
      F32 yaw;     // head yaw position
   } cases[] = {
      {Point3F(-1.396263f, 0, -yawRange), 0, 0},
      {Point3F(1.396263f, 0, yawRange), 1, 1},
      {Point3F(0, 0, 0), 0.5f, 0.5f},
      {Point3F(0.698132f, 0, yawRange / 2), 0.75f, 0.75f},
      {Point3F(-2, 0, 2.5f), 0, 1},
   };
   for (const Case &c : cases)
   {
      player->setHead(c.head);
      player->updateLookAnimation();
      EXPECT_NEAR(player->getArmAnimation().thread->getPos(), c.pitch, 1e-5f) << c.head.x;
      EXPECT_NEAR(player->getHeadVThread()->getPos(), c.pitch, 1e-5f) << c.head.x;
      EXPECT_NEAR(player->getHeadHThread()->getPos(), c.yaw, 1e-5f) << c.head.z;
   }
}

TEST_F(PlayerAnimationTest, ActionsPastTheListAreRefusedFromScriptAndFromAGhostUpdate)
{
   TestPlayer *player = serverPlayer(data);
   player->setActionThread("wave", false, false, false);
   const U32 wave = player->getActionAnimation().action;
   // The middle value is the edge case: actionCount is the first entry the datablock did not fill,
   // even where it is still below MaxActions. NullAnimation itself is left out because it stands
   // for having no action.
   for (U32 bad : {U32(PlayerData::MaxActions), data->actionCount, U32(PlayerData::NullAnimation) - 1})
   {
      PrintCapture capture;
      player->setActionThread(bad, true, false, false, false, false);
      EXPECT_TRUE(capture.has("Player::setActionThread(" + std::to_string(bad) + "): Player action out of range"))
         << bad;
      EXPECT_EQ(player->getActionAnimation().action, wave);
   }

   TestPlayer *ghost = ghostOfPlayer(player);
   ASSERT_EQ(ghost->getActionAnimation().action, wave);
   const U32 bad = data->actionCount + 3;
   // Set raw, past the check that setActionThread makes, so that the server packs an index its own
   // script call would have refused.
   player->setRawAction(bad);
   // Started only after the server's state is set, so the message found below comes from the
   // ghost's reading of the update. The ghost must then go on with the wave it had.
   PrintCapture capture;
   feed(player, ghost, Player::ActionMask);
   EXPECT_TRUE(capture.has("Player::setActionThread(" + std::to_string(bad) + "): Player action out of range"));
   EXPECT_EQ(ghost->getActionAnimation().action, wave);
}

TEST_F(PlayerAnimationTest, AGhostStartsTheScriptActionItArrivesWithAtItsPlace)
{
   TestPlayer *player = serverPlayer(data);
   ASSERT_TRUE(player->setActionThread("wave", true, false, true));
   for (S32 tick = 0; tick < 5; tick++)
      player->processTick(&NullMove);
   const F32 pos = player->getActionAnimation().thread->getPos();
   // Five ticks are 0.16 s of a wave lasting 0.5 s, so the thread stands at 0.32.
   ASSERT_NEAR(pos, 5 * 0.032f / 0.5f, 1e-5f);
   TestPlayer *ghost = ghostOfPlayer(player);
   EXPECT_EQ(ghost->getActionAnimation().action, player->getActionAnimation().action);
   EXPECT_TRUE(ghost->getActionAnimation().holdAtEnd);
   // The place may arrive coarser than it was sent, so it is allowed to be off by about 0.032, far
   // less than the 0.32 by which a wave started from the beginning would miss.
   EXPECT_NEAR(ghost->getActionAnimation().thread->getPos(), pos, 1.0f / 31);
}

TEST_F(PlayerAnimationTest, ANewDataBlockKeepsTheArmPoseByName)
{
   PlayerData *other = playerData("OtherAnimData", "maxForwardSpeed = 3;");
   ASSERT_NE(other, nullptr);
   TestPlayer *player = serverPlayer(data);
   ASSERT_TRUE(player->setArmThread("wave"));
   ASSERT_TRUE(player->setDataBlock(other));
   const U32 arm = player->getArmAnimation().action;
   // Checked before the index is used on the new datablock's list. The arm action is then compared
   // by name and sequence, since an index is only meaningful within the datablock it came from.
   ASSERT_LT(arm, other->actionCount);
   EXPECT_STREQ(other->actionList[arm].name, "wave");
   EXPECT_EQ(player->getArmAnimation().thread->getSequenceIndex(), other->actionList[arm].sequence);
   // The body's action is dropped by the change of datablock, unlike the arm pose.
   EXPECT_EQ(player->getActionAnimation().action, U32(PlayerData::NullAnimation));
}

TEST_F(PlayerAnimationTest, ScriptStartsActionsAndArmPosesByNameAndReadsTheState)
{
   TestPlayer *player = serverPlayer(data);
   player->assignName("Actor");
   // Copies each result into its own string at once, so a later evaluation cannot alter what is
   // being compared.
   auto run = [](const char *text) { return std::string(Con::evaluateText(text, false, nullptr)); };
   EXPECT_EQ(run("return Actor.getState();"), "Move");
   // An unknown name answers 0 and leaves the player without an action.
   EXPECT_EQ(run("return Actor.setActionThread(\"nothing\");"), "0");
   EXPECT_EQ(player->getActionAnimation().action, U32(PlayerData::NullAnimation));
   EXPECT_EQ(run("return Actor.setActionThread(\"wave\");"), "1");
   // A reference, not a copy: the checks after the second setActionThread call read the new state
   // through it.
   const Player::ActionAnimation &a = player->getActionAnimation();
   EXPECT_EQ(a.action, action("wave"));
   EXPECT_TRUE(a.waitForEnd);
   EXPECT_FALSE(a.holdAtEnd);
   EXPECT_TRUE(a.firstPerson) << "plays in first person unless told otherwise";
   // The two flags after the name are hold and first person, in that order.
   EXPECT_EQ(run("return Actor.setActionThread(\"death1\", true, false);"), "1");
   EXPECT_TRUE(a.holdAtEnd);
   EXPECT_FALSE(a.firstPerson);
   EXPECT_EQ(run("return Actor.setArmThread(\"wave\");"), "1");
   EXPECT_EQ(player->getArmAnimation().action, action("wave"));
   EXPECT_EQ(run("return Actor.setArmThread(\"wave\");"), "0") << "already playing";
   player->setState(Player::RecoverState, 10);
   EXPECT_EQ(run("return Actor.getState();"), "Recover");
}
