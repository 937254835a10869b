// Player movement: moves into look angles and velocity, running, jumping
// and the liquid callbacks, on a flat floor whose top is z = 0.
#include "playerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
   const F32 Pi = 3.14159265358979f;
   // The datablock of every case: mass 9, runForce 360 and jumpForce 75
   // (the defaults), so one tick accelerates by at most 1.28 and a jump
   // gives 75 / 9 upward.
   const F32 MaxRunStep = 360.0f / 9.0f * 0.032f;
   const F32 JumpImpulse = 75.0f / 9.0f;
   const F32 GravityStep = 20.0f * 0.032f;
   // Standing on the floor leaves 0.002 of the gravity cancelling; the run
   // acceleration's brake takes it with the rest.
   const F32 StandStep = 0.002f;
   const char *const Fields = "minJumpSpeed = 4; maxJumpSpeed = 12; maxSideSpeed = 5; maxForwardSpeed = 8; "
                              "maxUnderwaterForwardSpeed = 3; jumpDelay = 30;";

   // MovesOnly keeps the place fixed, so a velocity can be worked out from the moves alone;
   // WholeTicks is for cases that depend on the collision or on leaving the floor.
   enum Run
   {
      MovesOnly,   // updateMove alone: the player stays where it stands
      WholeTicks,  // processTick: movement and collision
   };

   struct MoveCase
   {
      const char *name;
      std::function<void(TestPlayer &)> prepare;
      std::vector<Move> moves;
      Run run;
      std::function<void(TestPlayer &)> check;
   };

   std::vector<Move> repeated(const Move &move, U32 count)
   {
      return std::vector<Move>(count, move);
   }

   const Move Still = NullMove;
   // The arguments of makeMove are sideways, forward, yaw, pitch and jump.
   const Move Jump = makeMove(0, 0, 0, 0, true);

   // Fills the prepare slot where a case needs none; calling an empty std::function would throw.
   void noPreparation(TestPlayer &) {}

   /// Puts the player high over nothing after one tick on the floor.
   void intoTheAir(TestPlayer &player)
   {
      // The tick on the floor gives the player a fresh jump surface, so the count of ticks since
      // the last contact starts from there. Lifted without it, the ledge cases would have no known
      // start.
      player.updateWorkingCollisionSet();
      player.updateMove(&Still);
      MatrixF high;
      high.setPosition(Point3F(0, 0, 50));
      player.setTransform(high);
   }
}

class PlayerMoveTest : public PlayerTestBase
{
protected:
   void SetUp() override
   {
      PlayerTestBase::SetUp();
      floor();
      data = playerData("Mover", Fields);
      ASSERT_NE(data, nullptr);
   }

   PlayerData *data = nullptr;
};

TEST_F(PlayerMoveTest, MovesTurnIntoLookAndVelocity)
{
   const MoveCase cases[] = {
      {"yaw 6.0 turns by 6.0 - 2 pi", noPreparation, {makeMove(0, 0, 6.0f, 0, false)}, MovesOnly,
       [](TestPlayer &p) {
          EXPECT_NEAR(p.getRotation().z, 6.0f, 1e-4f);
          // rotVec leads from the new angle back to the old one. From 6.0 to 0 that is -6.0, and a
          // full turn is added to give 0.283, so drawing between ticks turns the short way round.
          EXPECT_NEAR(p.getDelta().rotVec.z, 2 * Pi - 6.0f, 1e-4f);
       }},
      {"a far yaw from a control state ends within one turn",
       [](TestPlayer &p) { p.setPosition(Point3F(0, 0, 0), Point3F(0, 0, -1e30f)); },
       {makeMove(0, 0, 0.5f, 0, false)}, MovesOnly,
       [](TestPlayer &p) {
          // Near 1e30 neighbouring floats are about 7.6e22 apart, so adding one turn changes
          // nothing and a loop that did so would not end. No exact angle is left to expect, only
          // the range.
          EXPECT_GE(p.getRotation().z, 0.0f);
          EXPECT_LE(p.getRotation().z, 2 * Pi);
       }},
      {"ten pitches of 0.5 stop at the highest look", noPreparation, repeated(makeMove(0, 0, 0, 0.5f, false), 10),
       MovesOnly, [](TestPlayer &p) { EXPECT_FLOAT_EQ(p.getHead().x, 1.4f); }},
      {"standing still keeps zero velocity", noPreparation, repeated(Still, 20), WholeTicks,
       [](TestPlayer &p) {
          // Gravity adds 0.64 on each of the twenty ticks, so any part that the contact failed to
          // cancel would pile up here.
          EXPECT_NEAR(p.getVelocity().length(), 0, 1e-5f);
          EXPECT_NEAR(p.getPosition().z, 0, 0.02f);
          EXPECT_FALSE(p.isFalling());
       }},
      {"sideways runs at maxSideSpeed", noPreparation, repeated(makeMove(1, 0, 0, 0, false), 40), MovesOnly,
       [](TestPlayer &p) {
          // At 1.28 a tick the speed of 5 is reached in the fourth tick; the rest of the forty
          // show that it holds.
          EXPECT_NEAR(p.getVelocity().x, 5, 1e-3f);
          EXPECT_NEAR(p.getVelocity().y, 0, 1e-3f);
       }},
      {"half sideways and forward runs at the forward speed", noPreparation,
       repeated(makeMove(0.5f, 1, 0, 0, false), 40), MovesOnly,
       [](TestPlayer &p) { EXPECT_NEAR(p.getVelocity().length(), 8, 1e-3f); }},
      {"coverage 0.89 keeps the land speeds", [](TestPlayer &p) { p.setWaterCoverage(0.89f); },
       repeated(makeMove(0, 1, 0, 0, false), 40), MovesOnly,
       [](TestPlayer &p) { EXPECT_NEAR(p.getVelocity().y, 8, 1e-3f); }},
      {"coverage 0.9 takes the underwater speeds", [](TestPlayer &p) { p.setWaterCoverage(0.9f); },
       repeated(makeMove(0, 1, 0, 0, false), 40), MovesOnly,
       [](TestPlayer &p) { EXPECT_NEAR(p.getVelocity().y, 3, 1e-3f); }},
      {"one tick accelerates by at most 1.28", noPreparation, {makeMove(0, 1, 0, 0, false)}, MovesOnly,
       [](TestPlayer &p) { EXPECT_NEAR(p.getVelocity().length(), MaxRunStep, 1e-3f); }},
      {"a standing jump goes straight up", noPreparation, {Jump}, MovesOnly,
       [](TestPlayer &p) {
          EXPECT_NEAR(p.getVelocity().z, JumpImpulse, 1e-3f);
          EXPECT_EQ(p.getActionAnimation().action, U32(PlayerData::StandJumpAnim));
          // A jump sets the count straight to 8, the first value too high for another jump, so the
          // surface just left cannot serve twice.
          EXPECT_EQ(p.getJumpSurfaceLastContact(), 8u);
          EXPECT_EQ(p.getJumpDelayLeft(), 30);
       }},
      {"a jump rising at minJumpSpeed has full strength",
       [](TestPlayer &p) { p.setVelocity(Point3F(0, 0, 4)); }, {Jump}, MovesOnly,
       [](TestPlayer &p) { EXPECT_NEAR(p.getVelocity().z, 4 + StandStep - MaxRunStep + JumpImpulse, 1e-3f); }},
      {"a jump rising at maxJumpSpeed has no upward part",
       [](TestPlayer &p) { p.setVelocity(Point3F(0, 0, 12)); }, {Jump}, MovesOnly,
       [](TestPlayer &p) {
          // 12 + 0.002 - 1.28 = 10.722: the run's brake still acts and the impulse adds nothing.
          // It counts as a jump all the same, with its animation and its delay.
          EXPECT_NEAR(p.getVelocity().z, 12 + StandStep - MaxRunStep, 1e-3f);
          EXPECT_EQ(p.getActionAnimation().action, U32(PlayerData::JumpAnim));
          EXPECT_EQ(p.getJumpDelayLeft(), 30);
       }},
      {"above maxJumpSpeed nothing happens, not even the counting",
       [](TestPlayer &p) {
          p.setVelocity(Point3F(0, 0, 13));
          // Starts the count at 3 so that the check can tell an untouched count from one raised to
          // 4 or reset to 0 by the floor.
          p.setJumpSurfaceLastContact(3);
       },
       {Jump}, MovesOnly,
       [](TestPlayer &p) {
          EXPECT_NEAR(p.getVelocity().z, 13 + StandStep - MaxRunStep, 1e-3f);
          EXPECT_EQ(p.getJumpSurfaceLastContact(), 3u);
          EXPECT_EQ(p.getJumpDelayLeft(), 0);
          EXPECT_EQ(p.getActionAnimation().action, U32(PlayerData::NullAnimation));
       }},
      {"a jump along flat ground adds only the upward impulse", noPreparation, {makeMove(0, 1, 0, 0, true)},
       MovesOnly,
       [](TestPlayer &p) {
          // Just one tick of running, 1.28; a jump that also pushed forward would show up here.
          EXPECT_NEAR(p.getVelocity().y, MaxRunStep, 1e-3f);
          EXPECT_NEAR(p.getVelocity().x, 0, 1e-5f);
          // The brake toward the wanted velocity now mostly runs forward.
          EXPECT_NEAR(p.getVelocity().z, JumpImpulse + StandStep, 1e-3f);
       }},
      {"a second jump waits for a jump surface", [](TestPlayer &p) { p.getPlayerData()->jumpDelay = 0; },
       {Jump, Jump}, WholeTicks,
       [](TestPlayer &p) {
          // With jumpDelay at 0 only the missing surface can hold back the second jump. The first
          // tick gives 8.333 and sets the count to 8; the second takes off 0.64 of gravity and
          // counts on to 9.
          EXPECT_NEAR(p.getVelocity().z, JumpImpulse - GravityStep, 1e-3f);
          EXPECT_EQ(p.getJumpSurfaceLastContact(), 9u);
       }},
      {"seven ticks off a ledge still allow a jump", intoTheAir, [] {
          // After seven ticks in the air the count is 7, still under 8, so the eighth tick jumps:
          // eight gravity steps and one impulse, -5.12 + 8.333 = 3.213. With one more still tick
          // the count is 8 and only gravity remains, -9 * 0.64 = -5.76.
          std::vector<Move> moves = repeated(Still, 7);
          moves.push_back(Jump);
          return moves;
       }(),
       MovesOnly, [](TestPlayer &p) { EXPECT_NEAR(p.getVelocity().z, -8 * GravityStep + JumpImpulse, 1e-3f); }},
      {"eight ticks off a ledge do not", intoTheAir, [] {
          std::vector<Move> moves = repeated(Still, 8);
          moves.push_back(Jump);
          return moves;
       }(),
       MovesOnly, [](TestPlayer &p) { EXPECT_NEAR(p.getVelocity().z, -9 * GravityStep, 1e-3f); }},
      {"a dead player is still braked on the ground",
       [](TestPlayer &p) {
          p.setDamageState(ShapeBase::Destroyed);
          p.setVelocity(Point3F(5, 0, 0));
       },
       {makeMove(0, 1, 1, 0, true)}, MovesOnly,
       [](TestPlayer &p) {
          // The move asks for forward, yaw and jump at once, and none of them acts; the brake
          // alone takes 1.28 from 5, leaving 3.72.
          EXPECT_NEAR(p.getVelocity().x, 5 - MaxRunStep, 1e-3f);
          EXPECT_NEAR(p.getVelocity().y, 0, 1e-5f) << "no steering and no jump";
          EXPECT_EQ(p.getRotation().z, 0) << "no turning";
       }},
      {"nothing underfoot, in deep water, gives no steering",
       [](TestPlayer &p) {
          intoTheAir(p);
          // Set after intoTheAir, whose tick on the floor is meant to run dry.
          p.setWaterCoverage(1);
       },
       repeated(makeMove(1, 1, 0, 0, false), 10), MovesOnly,
       [](TestPlayer &p) {
          EXPECT_EQ(p.getVelocity().x, 0);
          EXPECT_EQ(p.getVelocity().y, 0);
          EXPECT_LT(p.getVelocity().z, 0);
       }},
   };
   for (const MoveCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The cases share one datablock and the second-jump case sets its delay to 0, so it is
      // restored before each player is made.
      data->jumpDelay = 30;
      TestPlayer *player = serverPlayer(data);
      c.prepare(*player);
      for (const Move &move : c.moves)
         if (c.run == WholeTicks)
            player->processTick(&move);
         else
         {
            // Contacts must be looked for where the player is now; prepare may have lifted it to z
            // = 50 since the set was last gathered.
            player->updateWorkingCollisionSet();
            player->updateMove(&move);
         }
      c.check(*player);
      // The players are all created at the same place, so each goes before the next one comes.
      player->deleteObject();
   }
}

TEST_F(PlayerMoveTest, ServerCallsOnEnterLiquidAtAnyCoverage)
{
   eval("function PlayerData::onEnterLiquid(%data, %player, %coverage, %type) { $entered = %coverage SPC %type; }"
        "function PlayerData::onLeaveLiquid(%data, %player, %type) { $left = %player; }");
   TestPlayer *player = serverPlayer(data);
   player->setWaterCoverage(0.05f);
   player->updateMove(&Still);
   // The script callback joins coverage and liquid type with a space, so this one string shows
   // that it ran and what it was given.
   EXPECT_EQ(Con::getVariableString("entered"), std::string("0.05 0"));
   EXPECT_TRUE(player->isInWater());
   player->setWaterCoverage(0);
   player->updateMove(&Still);
   EXPECT_EQ(Con::getVariableString("left"), std::string(player->getIdText()));
   EXPECT_FALSE(player->isInWater());
}

TEST_F(PlayerMoveTest, ClientCountsInWaterFromFullCoverageUntilBelowFourFifths)
{
   TestPlayer ghost;
   ghost.makeGhost();
   ghost.setDataBlock(data);
   const struct
   {
      F32 coverage;
      bool inWater;
   } steps[] = {{0.05f, false}, {0.95f, false}, {1.0f, true}, {0.85f, true}, {0.79f, false}};
   // The same ghost takes all the steps, and their order is the point: 0.95 is not yet in the
   // water while 0.85 after full coverage still is. The gap keeps a ghost bobbing near the surface
   // from switching back and forth.
   for (const auto &step : steps)
   {
      ghost.setWaterCoverage(step.coverage);
      ghost.updateMove(&Still);
      EXPECT_EQ(ghost.isInWater(), step.inWater) << step.coverage;
   }
}

TEST_F(PlayerMoveTest, AMoveStateBeyondAnyWorldIsRefusedBeforeMovesCarryItPastTheLargestFloat)
{
   // Hides the fixture's data: this test uses the default fields.
   PlayerData *data = playerData("FarData");
   ASSERT_NE(data, nullptr);
   TestPlayer *player = serverPlayer(data);
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   struct Case
   {
      F32 x;
      const char *error;
   } cases[] = {{1000.0f, ""}, {2.0e6f, "Invalid packet Player::unpackUpdate()"}};
   for (const Case &c : cases)
   {
      player->setPosition(Point3F(c.x, 0, 0), Point3F(0, 0, 0));
      TestPlayer ghost;
      ghost.makeGhost();
      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      player->packUpdate(connection, Player::MoveMask, &out);
      BitStream in(buffer, sizeof(buffer));
      // The packet error is read through a static call and outlives a case, so it is cleared
      // before each update is read.
      connection->setPacketError("%s", "");
      ghost.unpackUpdate(connection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), c.error) << c.x;
   }
}
