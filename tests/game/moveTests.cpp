/*
 * Checks how input becomes a move, how the move is rounded to small integers, and how it survives
 * two encodings: a packed bit stream and a fixed 64-byte record. Most move tests build a rounded
 * move with moveWith, send it through an encoding and compare the integers and the floats derived
 * from them. The manager tests set static input variables and let buildMove combine them. Those
 * statics outlive a test, so both manager tests call resetManager first and last.
 */
#include "game/moveManager.h"
#include "core/bitStream.h"
#include "core/memStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
   // Radians in one angle unit, with 65536 units to a full turn.
   const F32 TwoPiOver65536 = 9.587379924285257e-05f;

   // Starting from NullMove gives known values to the fields not passed in, such as the triggers.
   // quantize then replaces each float by the value of its integer step, so an x of 0.99 comes
   // back as 0.9375.
   Move moveWith(F32 x, F32 y, F32 z, F32 yaw, F32 pitch, F32 roll)
   {
      Move move = NullMove;
      move.x = x;
      move.y = y;
      move.z = z;
      move.yaw = yaw;
      move.pitch = pitch;
      move.roll = roll;
      move.quantize();
      return move;
   }

   /// Packs a move and reads it back; bits gives the packed length.
   Move roundTrip(const Move &move, S32 *bits = nullptr)
   {
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      move.pack(out);
      EXPECT_TRUE(out.isValid());
      if (bits)
         *bits = out.getBitPosition();
      BitStream in(buffer, sizeof(buffer));
      Move read = NullMove;
      read.unpack(in);
      return read;
   }

   // The previous trigger counts are cleared with the current ones, because a trigger's result
   // depends on both and a leftover would carry over into the next test.
   void resetManager()
   {
      MoveManager::mForwardAction = MoveManager::mBackwardAction = 0;
      MoveManager::mUpAction = MoveManager::mDownAction = 0;
      MoveManager::mLeftAction = MoveManager::mRightAction = 0;
      MoveManager::mFreeLook = false;
      MoveManager::mPitch = MoveManager::mYaw = MoveManager::mRoll = 0;
      MoveManager::mPitchUpSpeed = MoveManager::mPitchDownSpeed = 0;
      MoveManager::mYawLeftSpeed = MoveManager::mYawRightSpeed = 0;
      MoveManager::mRollLeftSpeed = MoveManager::mRollRightSpeed = 0;
      for (U32 i = 0; i < MoveManager::TriggerCount; i++)
         MoveManager::mTriggerCount[i] = 0, MoveManager::mPrevTriggerCount[i] = 0;
   }
}

// The 28 bits are one flag for each absent angle, three axes of 6 bits, one bit for free look and
// six for the triggers: 3 + 18 + 1 + 6.
TEST(Move, NoInputIsTheCentreAndPacksInTwentyEightBits)
{
   Move move = moveWith(0, 0, 0, 0, 0, 0);
   EXPECT_EQ(move.px, 16);
   EXPECT_EQ(move.py, 16);
   EXPECT_EQ(move.pz, 16);
   EXPECT_EQ(move.x, 0.0f);
   EXPECT_EQ(move.yaw, 0.0f);
   S32 bits = 0;
   Move read = roundTrip(move, &bits);
   EXPECT_EQ(bits, 28);
   EXPECT_EQ(read.px, 16);
   EXPECT_EQ(read.pyaw, 0u);
}

TEST(Move, AxesQuantiseToSixteenthsAndClampAtTheEnds)
{
   // The step is (in + 1) * 16 rounded down and held to 0..32, and out is step / 16 - 1. So 0.99
   // gives 31.84, step 31 and 0.9375, while -0.03 gives 15.52, step 15 and -0.0625. Not-a-number
   // lands on the centre.
   struct Case
   {
      F32 in;
      S32 step;
      F32 out;
   };
   const Case cases[] = {
      {1.0f, 32, 1.0f},     {0.99f, 31, 0.9375f}, {-1.5f, 0, -1.0f},     {-1.0f, 0, -1.0f},
      {0.0f, 16, 0.0f},     {2.0f, 32, 1.0f},     {-0.03f, 15, -0.0625f}, {0.5f, 24, 0.5f},
      {std::numeric_limits<F32>::infinity(), 32, 1.0f},
      {-std::numeric_limits<F32>::infinity(), 0, -1.0f},
      {std::numeric_limits<F32>::quiet_NaN(), 16, 0.0f},
   };
   for (const Case &c : cases)
   {
      Move move = moveWith(c.in, c.in, c.in, 0, 0, 0);
      EXPECT_EQ(move.px, c.step) << c.in;
      EXPECT_EQ(move.pz, c.step) << c.in;
      EXPECT_EQ(move.x, c.out) << c.in;
      Move read = roundTrip(move);
      EXPECT_EQ(read.py, c.step) << c.in;
      EXPECT_EQ(read.y, c.out) << c.in;
   }
}

TEST(Move, AnglesQuantiseToSixteenBitsAndComeBackSigned)
{
   // 0.001 rad is 10.43 units, cut to 10. The negative is cut to -10, stored in 16 bits as 65536 -
   // 10 = 65526 and read back as a signed value.
   Move small = moveWith(0, 0, 0, 0.001f, -0.001f, 0);
   EXPECT_EQ(small.pyaw, 10u);
   EXPECT_EQ(small.ppitch, 65526u);
   EXPECT_FLOAT_EQ(small.yaw, 10 * TwoPiOver65536);
   EXPECT_FLOAT_EQ(small.pitch, -10 * TwoPiOver65536);
   Move read = roundTrip(small);
   EXPECT_EQ(read.pyaw, 10u);
   EXPECT_EQ(read.ppitch, 65526u);
   EXPECT_EQ(read.yaw, small.yaw);
   EXPECT_EQ(read.pitch, small.pitch);

   // Beyond a turn the angle wraps; pi comes back as -pi.
   Move turn = moveWith(0, 0, 0, 7.0f, 3.14159265f, 0);
   // 7 rad is 73012 whole units, and the mask leaves 73012 - 65536 = 7476.
   EXPECT_EQ(turn.pyaw, U32(S32(7.0 * 10430.378350470453)) & 0xFFFF);
   EXPECT_LT(turn.pitch, 0.0f);
   EXPECT_GE(turn.pitch, -3.1416f);
}

TEST(Move, HugeAndNotANumberAnglesStayDefined)
{
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   const F32 inf = std::numeric_limits<F32>::infinity();
   Move move = moveWith(0, 0, 0, nan, inf, -inf);
   EXPECT_EQ(move.pyaw, 0u);
   EXPECT_EQ(move.ppitch, 0u);
   EXPECT_EQ(move.proll, 0u);
   EXPECT_EQ(move.yaw, 0.0f);

   // 1e30 radians: the product is reduced by whole turns before the cast.
   Move huge = moveWith(0, 0, 0, 1e30f, -1e30f, 3e5f);
   F32 units = F32(1e30f * 10430.378350470453);
   U32 expected = U32(S32(std::fmod(units, 65536.0f))) & 0xFFFF;
   EXPECT_EQ(huge.pyaw, expected);
   // A float of this size is a multiple of 65536, so the remainder is 0. The outer mask then
   // matters: 65536 - 0 needs 17 bits and must become 0.
   EXPECT_EQ(huge.ppitch, (65536u - expected) & 0xFFFF);
   EXPECT_LE(huge.pyaw, 0xFFFFu);
   // 3e5 rad is 3.1e9 units, past S32: one turn-reduction, same low bits.
   F32 rollUnits = F32(3e5f * 10430.378350470453);
   EXPECT_EQ(huge.proll, U32(S32(std::fmod(rollUnits, 65536.0f))) & 0xFFFF);
   EXPECT_TRUE(std::isfinite(huge.yaw) && std::isfinite(huge.roll));
}

TEST(Move, ReceivedAxesAboveThirtyTwoAreClamped)
{
   U8 buffer[16] = {};
   BitStream out(buffer, sizeof(buffer));
   // Written by hand because a quantised axis stops at 32 while six bits can carry 63. The order
   // must match unpack: angle flags, axes, free look, triggers.
   for (int i = 0; i < 3; i++)
      out.writeBit(false);
   out.writeUInt(33, 6);
   out.writeUInt(63, 6);
   out.writeUInt(5, 6);
   out.writeBit(true);
   for (int i = 0; i < 6; i++)
      out.writeBit(i == 2);
   BitStream in(buffer, sizeof(buffer));
   Move move = NullMove;
   move.unpack(in);
   EXPECT_EQ(move.px, 32);
   EXPECT_EQ(move.py, 32);
   EXPECT_EQ(move.pz, 5);
   EXPECT_EQ(move.x, 1.0f);
   EXPECT_TRUE(move.freeLook);
   EXPECT_TRUE(move.trigger[2]);
   EXPECT_FALSE(move.trigger[1]);
}

TEST(Move, RecordIsSixtyFourLittleEndianBytesWithAZeroLastByte)
{
   Move move = moveWith(0.5f, -1, 1, 0.001f, -0.001f, 0);
   move.id = 0x01020304;
   move.sendCount = 7;
   move.freeLook = true;
   move.trigger[0] = move.trigger[5] = true;
   U8 bytes[Move::RecordBytes + 8];
   // With this fill, byte 63 is 0 only if it was written, and byte 64 stays 0xAA only if nothing
   // ran past the record.
   memset(bytes, 0xAA, sizeof(bytes));
   MemStream out(sizeof(bytes), bytes, false, true);
   ASSERT_TRUE(move.writeRecord(out));
   EXPECT_EQ(out.getPosition(), Move::RecordBytes);
   EXPECT_EQ(bytes[0], 24);   // px
   EXPECT_EQ(bytes[4], 0);    // py
   EXPECT_EQ(bytes[8], 32);   // pz
   EXPECT_EQ(bytes[12], 10);  // pyaw
   EXPECT_EQ(bytes[16], 0xF6);
   EXPECT_EQ(bytes[17], 0xFF);
   F32 x;
   memcpy(&x, bytes + 24, 4);
   EXPECT_EQ(x, 0.5f);
   EXPECT_EQ(bytes[48], 0x04);
   EXPECT_EQ(bytes[51], 0x01);
   EXPECT_EQ(bytes[52], 7);
   EXPECT_EQ(bytes[56], 1);
   const U8 triggers[6] = {1, 0, 0, 0, 0, 1};
   EXPECT_EQ(memcmp(bytes + 57, triggers, 6), 0);
   EXPECT_EQ(bytes[63], 0);
   EXPECT_EQ(bytes[64], 0xAA);

   MemStream in(Move::RecordBytes, bytes, true, false);
   Move read = NullMove;
   ASSERT_TRUE(read.readRecord(in));
   EXPECT_EQ(memcmp(&read.px, &move.px, offsetof(Move, freeLook) - offsetof(Move, px)), 0);
   EXPECT_TRUE(read.freeLook);
   EXPECT_TRUE(read.trigger[5]);
   EXPECT_FALSE(read.trigger[1]);
}

TEST(Move, DamagedRecordsAreClampedAndShortOnesRefused)
{
   U8 bytes[Move::RecordBytes] = {};
   bytes[0] = 200;                        // px far out of range
   bytes[12] = 0x34, bytes[14] = 0x07;    // pyaw with bits above 16
   F32 nan = std::numeric_limits<F32>::quiet_NaN();
   memcpy(bytes + 24, &nan, 4);           // x not the image of px
   bytes[57] = 9;                         // any non-zero byte is a set trigger
   MemStream in(sizeof(bytes), bytes, true, false);
   Move read = NullMove;
   // The integers decide: px is held to 32 and x is worked out again from it, which discards the
   // not-a-number. pyaw arrives as 0x070034 and keeps its low 16 bits.
   ASSERT_TRUE(read.readRecord(in));
   EXPECT_EQ(read.px, 32);
   EXPECT_EQ(read.x, 1.0f);
   EXPECT_EQ(read.pyaw, 0x34u);
   EXPECT_TRUE(read.trigger[0]);

   // One byte too few: the read must fail and leave the fields as they were.
   MemStream shortStream(Move::RecordBytes - 1, bytes, true, false);
   Move untouched = NullMove;
   untouched.id = 99;
   EXPECT_FALSE(untouched.readRecord(shortStream));
   EXPECT_EQ(untouched.id, 99u);
   EXPECT_EQ(untouched.px, 16);
}

TEST(MoveManager, BuildsFromTheVariablesAndResetsTheOneShotAngles)
{
   resetManager();
   MoveManager::mForwardAction = 1;
   MoveManager::mBackwardAction = 0.5f;
   MoveManager::mLeftAction = 1;
   MoveManager::mUpAction = 0.25f;
   MoveManager::mYaw = 0.001f;
   MoveManager::mYawLeftSpeed = 0.002f;
   MoveManager::mYawRightSpeed = 0.001f;
   MoveManager::mPitchDownSpeed = 0.001f;
   MoveManager::mRollRightSpeed = 0.001f;
   MoveManager::mFreeLook = true;
   Move move;
   // Opposite inputs are subtracted, so y is 1 - 0.5. Yaw is the one-shot angle plus left speed
   // less right speed, 0.001 + 0.002 - 0.001 = 0.002 rad or 20.86 units, cut to 20.
   MoveManager::buildMove(move);
   EXPECT_EQ(move.y, 0.5f);
   EXPECT_EQ(move.x, -1.0f);
   EXPECT_EQ(move.z, 0.25f);
   EXPECT_EQ(move.pyaw, 20u);
   EXPECT_EQ(move.ppitch, 65526u);
   EXPECT_EQ(move.proll, 10u);
   EXPECT_TRUE(move.freeLook);
   EXPECT_EQ(move.id, 0u);
   EXPECT_EQ(MoveManager::mYaw, 0.0f);
   EXPECT_EQ(MoveManager::mYawLeftSpeed, 0.002f);

   // The one-shot delta went; the speeds stay.
   MoveManager::buildMove(move);
   EXPECT_EQ(move.pyaw, 10u);
   resetManager();
}

TEST(MoveManager, TriggersFollowTheirCountsEdgeByEdge)
{
   resetManager();
   // Each row: the count when the move is built, the trigger it gives.
   const struct
   {
      S32 count;
      bool fires;
   } steps[] = {
      {0, false}, {1, true}, {1, true}, {1, true}, {2, false}, {2, false}, {4, true}, {4, false}, {5, true}, {8, false}, {10, true},
   };
   // The rows must run in order, since each result also depends on the count before. An odd count
   // fires. An even one fires only after a different even count: 2 to 4 is a press and release
   // between two moves, while 1 to 2 and 5 to 8 begin with the trigger already down.
   for (const auto &step : steps)
   {
      MoveManager::mTriggerCount[3] = step.count;
      Move move;
      MoveManager::buildMove(move);
      EXPECT_EQ(move.trigger[3], step.fires) << step.count;
      EXPECT_FALSE(move.trigger[0]);
   }
   resetManager();
}
