// Moves: one 32 ms tick of control input for the object a client controls,
// and the move manager's console variables from which the client builds it
// ("mvForwardAction", "mvYaw", the trigger counts ...).
//
// Invariants a caller must know:
// - The float fields of a Move are always the image of its quantised fields
//   (quantize ends in unquantize, unpack and readRecord rebuild them), so a
//   client predicts with exactly the values the server rebuilds.
// - Quantised axes lie in 0..32 (16: no input) and angles in 0..65535 for
//   any input, NaN and infinities included: what a peer or a file sends is
//   clamped into those ranges on the way in.
// - The move manager's variables and prevTriggerCount are process-wide: one
//   client builds moves at a time.
//
// Wire form (pack/unpack), in this order:
//   for yaw, pitch, roll: 1 bit (quantised value not 0); when set, 16 bits
//   px, py, pz           6 bits each (a received value above 32 reads as 32)
//   freeLook             1 bit
//   trigger 0..5         1 bit each
// A move with no rotation and no input is 3 + 18 + 1 + 6 = 28 bits.
//
// Record form (writeRecord/readRecord, 64 bytes, the form demo recordings
// store), little-endian:
//   bytes  0-11  px, py, pz        S32 each
//   bytes 12-23  pyaw, ppitch, proll U32 each
//   bytes 24-35  x, y, z           F32 each
//   bytes 36-47  yaw, pitch, roll  F32 each
//   bytes 48-51  id                U32
//   bytes 52-55  sendCount         U32
//   byte  56     freeLook          U8 (0 or 1)
//   bytes 57-62  trigger 0..5      U8 each (0 or 1)
//   byte  63     0
#pragma once
#include "platform/types.h"

class BitStream;
class Stream;

struct Move
{
   static constexpr U32 TriggerCount = 6;
   static constexpr U32 RecordBytes = 64;
   /// Quantised axis value of no input.
   static constexpr S32 AxisCentre = 16;
   static constexpr S32 AxisMax = 32;

   S32 px, py, pz;
   U32 pyaw, ppitch, proll;
   F32 x, y, z;
   F32 yaw, pitch, roll;
   U32 id;
   U32 sendCount;
   bool freeLook;
   bool trigger[TriggerCount];

   /// Fills px..proll from the float fields, then unquantize.
   void quantize();
   /// Fills the float fields from px..proll.
   void unquantize();

   void pack(BitStream &stream) const;
   void unpack(BitStream &stream);

   /// The 64-byte record; false when the stream would not take or give it
   /// whole. A record read back is clamped like a received move and its
   /// floats are rebuilt from its quantised fields.
   bool writeRecord(Stream &stream) const;
   bool readRecord(Stream &stream);
};

/// px, py, pz at 16, everything else 0 or false.
extern const Move NullMove;

class MoveManager
{
public:
   static constexpr U32 TriggerCount = Move::TriggerCount;

   /// Binds the variables; called by game start-up.
   static void init();

   /// Builds a move from the variables: sums the actions and angle speeds,
   /// takes the one-shot angle deltas (resetting them), edge-detects the
   /// triggers and quantises. id and sendCount are left 0.
   static void buildMove(Move &move);

   static F32 mForwardAction, mBackwardAction, mUpAction, mDownAction, mLeftAction, mRightAction;
   static bool mFreeLook;
   static F32 mPitch, mYaw, mRoll;
   static F32 mPitchUpSpeed, mPitchDownSpeed, mYawLeftSpeed, mYawRightSpeed, mRollLeftSpeed, mRollRightSpeed;
   static S32 mTriggerCount[TriggerCount];
   /// The trigger counts seen when the previous move was built.
   static U32 mPrevTriggerCount[TriggerCount];
};
