// Player replication: the quantised ghost update (speed, look angles, the
// arm action of the first update), the warp that brings a ghost to a
// corrected place, and the control state of the controlling client with its
// refusals.
#include "playerTestSupport.h"

#include "console/simManager.h"
#include "core/bitStream.h"
#include "testing/printCapture.h"
#include "ts/tsThread.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   class PlayerNetTest : public PlayerTestBase
   {
   protected:
      void SetUp() override
      {
         PlayerTestBase::SetUp();
         data = playerData("NetData");
         ASSERT_NE(data, nullptr);
      }

      /// Bits of the player's update under mask.
      S32 updateBits(Player *player, U32 mask)
      {
         U8 buffer[512] = {};
         BitStream out(buffer, sizeof(buffer));
         player->packUpdate(connection(), mask, &out);
         return out.getBitPosition();
      }

      PlayerData *data = nullptr;
   };
}

TEST_F(PlayerNetTest, SpeedsArriveInThirtySecondsUpToTheThirteenBitCap)
{
   struct Case
   {
      F32 speed;
      // The speed is sent as whole thirty-seconds, cut and not rounded: 3.3 * 32 = 105.6 becomes
      // 105, which is 3.28125, and 0.03 * 32 = 0.96 becomes 0. 300 * 32 = 9600 does not fit
      // thirteen bits and stops at 8191, about 255.97.
      F32 arrives;
   } cases[] = {{300, 8191.0f / 32}, {0.02f, 0}, {0.03f, 0}, {10, 10}, {3.3f, 3.28125f}};
   for (const Case &c : cases)
   {
      TestPlayer *player = serverPlayer(data, Point3F(0, 0, 20));
      // The direction has length 1 (0.36 + 0.64), so the vector's length is the case's speed.
      player->setVelocity(Point3F(0.6f, 0, 0.8f).times(c.speed));
      TestPlayer *ghost = ghostOfPlayer(player, false);
      EXPECT_NEAR(ghost->getVelocity().length(), c.arrives, 1e-4f) << c.speed;
      delete ghost;
      player->deleteObject();
   }
}

TEST_F(PlayerNetTest, LookAnglesBeyondTheFieldArriveAtItsEdge)
{
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 20));
   const F32 look = data->maxLookAngle;
   struct Case
   {
      F32 headZ;
      F32 arrives;
   } cases[] = {{2.5f, look}, {-2.5f, -look}, {0.5f, 0.5f}};
   for (const Case &c : cases)
   {
      player->setHead(Point3F(0.3f, 0, c.headZ));
      TestPlayer *ghost = ghostOfPlayer(player, false);
      EXPECT_NEAR(ghost->getHead().z, c.arrives, look / 31) << c.headZ;
      // x is within its range and has to arrive unchanged by the limit put on z.
      EXPECT_NEAR(ghost->getHead().x, 0.3f, look / 31);
      delete ghost;
   }
}

TEST_F(PlayerNetTest, AGhostWarpsToACorrectionOfSomeTicksAndTakesASmallOneAtOnce)
{
   struct Case
   {
      F32 offset;
      // At speed 10 a tick covers 0.32, which gives the scale: 0.005 is a small part of a tick and
      // takes no warp, 0.3 is about one tick's way and takes one, and 2 is more than six ticks'
      // way but is still made up in three.
      S32 warpTicks;
   } cases[] = {{0.005f, 0}, {2, 3}, {0.3f, 1}};
   for (const Case &c : cases)
   {
      TestPlayer *player = serverPlayer(data, Point3F(0, 0, 20));
      player->setVelocity(Point3F(10, 0, 0));
      TestPlayer *ghost = ghostOfPlayer(player);
      // Leaves the ghost drawn half a tick from its position, so the case without a warp has a
      // fraction to correct for.
      ghost->interpolateTick(0.5f);
      const Point3F start = ghost->getPosition();
      player->setPosition(start.plus(Point3F(c.offset, 0, 0)), Point3F(0, 0, 0));
      feed(player, ghost, Player::MoveMask);
      const Player::Delta &delta = ghost->getDelta();
      EXPECT_EQ(delta.warpTicks, c.warpTicks) << c.offset;
      if (c.warpTicks == 0)
      {
         // Taken at once; drawing goes on from where the ghost was drawn.
         EXPECT_NEAR(ghost->getPosition().x, start.x + c.offset, 1e-6f);
         // The position jumps by 0.005 and posVec becomes -0.01; at the fraction 0.5 that gives
         // 0.005 - 0.01 * 0.5 = 0, so the drawn place does not move.
         EXPECT_NEAR(delta.posVec.x, -c.offset / 0.5f, 1e-4f);
      }
      else
      {
         EXPECT_TRUE(samePoint(ghost->getPosition(), start)) << "reached over the next ticks";
         EXPECT_NEAR(delta.warpOffset.x, c.offset / F32(c.warpTicks), 1e-5f);
         // Each tick adds one warpOffset, for the offset 2 a third of it, so after exactly
         // warpTicks ticks the ghost is at the corrected place and the count is used up.
         for (S32 tick = 0; tick < c.warpTicks; tick++)
            ghost->processTick(nullptr);
         EXPECT_NEAR(ghost->getPosition().x, start.x + c.offset, 1e-5f);
         EXPECT_EQ(ghost->getDelta().warpTicks, 0);
      }
      ghost->deleteObject();
      player->deleteObject();
   }
}

TEST_F(PlayerNetTest, ASetTransformArrivesWithoutWarp)
{
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 20));
   player->setVelocity(Point3F(10, 0, 0));
   TestPlayer *ghost = ghostOfPlayer(player);
   MatrixF there;
   there.setPosition(Point3F(40, 5, 20));
   player->setTransform(there);
   feed(player, ghost, Player::MoveMask | Player::NoWarpMask);
   EXPECT_EQ(ghost->getDelta().warpTicks, 0);
   EXPECT_TRUE(samePoint(ghost->getPosition(), Point3F(40, 5, 20)));
   // Nothing may be left to interpolate from, or the ghost would be drawn sliding over from its
   // old place 40 units away.
   EXPECT_EQ(ghost->getDelta().dt, 0);
   EXPECT_TRUE(samePoint(ghost->getDelta().posVec, Point3F(0, 0, 0)));
}

TEST_F(PlayerNetTest, TheFirstUpdateSendsAnArmActionOnlyWhenItIsNotTheLookAction)
{
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 20));
   ASSERT_GT(data->lookAction, 0);
   EXPECT_EQ(player->getArmAnimation().action, U32(data->lookAction));
   const S32 withLook = updateBits(player, 0xFFFFFFFF);
   TestPlayer *lookGhost = ghostOfPlayer(player);
   EXPECT_EQ(lookGhost->getArmAnimation().action, U32(data->lookAction));

   ASSERT_TRUE(player->setArmThread("wave"));
   // The player and the mask are the same as for withLook and only the arm action differs, so the
   // nine extra bits are the cost of sending it.
   EXPECT_EQ(updateBits(player, 0xFFFFFFFF), withLook + 9);
   TestPlayer *waveGhost = ghostOfPlayer(player);
   EXPECT_EQ(waveGhost->getArmAnimation().action, player->getArmAnimation().action);
   EXPECT_EQ(waveGhost->getArmAnimation().thread->getSequenceIndex(),
             data->actionList[player->getArmAnimation().action].sequence);
}

TEST_F(PlayerNetTest, TheControlStateRestartsThePredictionAtFullPrecision)
{
   floor();
   TestPlayer *player = serverPlayer(data, Point3F(1.2345f, -7.654f, 0));
   // Into the backward landing, whose ticks reach 120 / 0.25.
   player->setState(Player::RecoverState, 120);
   // The set recovery runs out within these ticks and the landing's own begins at 120 / 0.25 =
   // 480; one tick of it has passed when 479 is read. The number has to exceed 127: cut to 7 bits,
   // 479 would arrive as 95.
   for (S32 tick = 0; tick < 122; tick++)
      player->processTick(&NullMove);
   ASSERT_EQ(player->getRecoverTicks(), 479u);
   // Set after the ticks, which would otherwise change them.
   player->setVelocity(Point3F(0.123f, 4.567f, -8.9f));
   player->setHead(Point3F(0.321f, 0, -0.7f));
   // The count arrives as at most 15. Nothing is lost by that, as a jump is refused from 8 on.
   player->setJumpSurfaceLastContact(20);
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   player->writePacketData(connection(), &out);

   TestPlayer *client = serverPlayer(data, Point3F(0, 0, 0));
   BitStream in(buffer, sizeof(buffer));
   connection()->setPacketError("%s", "");
   client->readPacketData(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // The reader must take exactly the bits that were written, or whatever follows in a packet
   // would be read from the wrong place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_TRUE(samePoint(client->getPosition(), player->getPosition()));
   EXPECT_TRUE(samePoint(client->getVelocity(), player->getVelocity()));
   EXPECT_TRUE(samePoint(client->getHead(), player->getHead()));
   EXPECT_EQ(client->getRotation().z, player->getRotation().z);
   EXPECT_EQ(client->getState(), Player::RecoverState);
   EXPECT_EQ(client->getRecoverTicks(), 479u) << "recovery ticks past 127 are not cut to 7 bits";
   EXPECT_EQ(client->getJumpSurfaceLastContact(), 15u) << "still too long for a jump";
   EXPECT_TRUE(samePoint(client->getDelta().pos, player->getPosition()));
}

TEST_F(PlayerNetTest, AControlObjectWithNoGhostDropsTheConnection)
{
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 20));
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   player->writePacketData(connection(), &out);
   // The last bit says "no control object": name ghost 7 instead.
   out.setBitPosition(out.getBitPosition() - 1);
   out.writeBit(true);
   out.writeUInt(7, NetConnection::GhostIndexBitSize);

   TestPlayer *client = serverPlayer(data);
   BitStream in(buffer, sizeof(buffer));
   connection()->setPacketError("%s", "");
   client->readPacketData(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   EXPECT_EQ(client->getControlObject(), nullptr);
}

TEST_F(PlayerNetTest, AMalformedMoveStateIsRefused)
{
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 20));
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   player->packUpdate(connection(), 0xFFFFFFFF, &out);
   const S32 full = out.getBitPosition();
   // Cut short inside the move state.
   TestPlayer ghost;
   ghost.makeGhost();
   // The stream is given fewer bytes than were written: at least 40 bits less, and up to 7 more
   // through the division. An update of 400 bits, for example, would be cut to 45 bytes, or 360
   // bits.
   BitStream in(buffer, (full - 40) / 8);
   connection()->setPacketError("%s", "");
   ghost.unpackUpdate(connection(), &in);
   EXPECT_STRNE(NetConnection::getPacketError(), "");
}
