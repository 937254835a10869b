/*
 * Turns input state into moves and converts them between floats, integer steps, network bits and
 * saved records. Script writes the bound static variables; buildMove samples them, consumes the
 * one-shot parts and quantizes the result. The integer steps are what counts: quantize, unpack and
 * readRecord each rebuild the floats from them, so both ends of a connection work with identical
 * numbers. pack and unpack must agree bit for bit, as must writeRecord and readRecord.
 */
#include "game/moveManager.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "platform/platformString.h"

#include <cmath>
#include <initializer_list>

namespace
{
   // One sixteenth: the range from -1 to 1 is cut into 32 steps.
   const F32 AxisStep = 0.0625f;
   /// Quantised angle units per radian (65536 / 2 pi) and radians per unit.
   const F64 AngleUnitsPerRadian = 10430.378350470453;
   const F32 RadiansPerAngleUnit = 9.587379924285257e-05f;
   // The 33 axis values 0 to 32 need six bits, since five end at 31.
   const S32 AxisBits = 6;
   const S32 AngleBits = 16;

   /// -1 gives 0, 0 gives 16, 1 gives 32; beyond the ends the ends, NaN 16.
   S32 quantizeAxis(F32 value)
   {
      if (value < -1.0f)
         return 0;
      if (value > 1.0f)
         return Move::AxisMax;
      // NaN fails both comparisons above and is the only value unequal to itself. It must be
      // caught before the cast, which is undefined for it.
      if (!(value == value))
         return Move::AxisCentre;
      // The sum is never negative here, so truncation rounds down: 0.3 gives 20.8 and becomes 20.
      return S32((value + 1.0f) * 16.0f);
   }

   /// The angle in 16-bit units, truncated toward zero, wrapping at a whole
   /// turn. A product beyond S32 is first reduced by whole turns (65536
   /// units) so the cast stays defined; NaN and infinities give 0.
   U32 quantizeAngle(F32 angle)
   {
      F32 units = F32(angle * AngleUnitsPerRadian);
      if (!std::isfinite(units))
         return 0;
      // 2147483648 is 2^31, the first value too large for S32, while -2^31 still fits; hence >= on
      // one side and < on the other.
      if (units >= 2147483648.0f || units < -2147483648.0f)
         units = std::fmod(units, 65536.0f);
      // The mask wraps negative angles: minus a quarter turn is -16384 units and becomes 49152.
      return U32(S32(units)) & 0xFFFF;
   }

   F32 unquantizeAngle(U32 value)
   {
      // Reading the value as signed gives angles from -pi up to just below pi. 49152 returns as
      // -16384, so three quarters of a turn comes back as minus one quarter.
      return F32(S16(U16(value))) * RadiansPerAngleUnit;
   }

   S32 clampAxis(S32 value)
   {
      return value < 0 ? 0 : value > Move::AxisMax ? Move::AxisMax : value;
   }
}

// The axis steps rest at the centre, not at 0, because step 0 means full deflection to -1.
const Move NullMove = {Move::AxisCentre, Move::AxisCentre, Move::AxisCentre, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       false, {false, false, false, false, false, false}};

//-----------------------------------------------------------------------------
// Move

void Move::quantize()
{
   px = quantizeAxis(x);
   py = quantizeAxis(y);
   pz = quantizeAxis(z);
   pyaw = quantizeAngle(yaw);
   ppitch = quantizeAngle(pitch);
   proll = quantizeAngle(roll);
   // Replaces the caller's floats with the rounded ones, so the sender simulates exactly what the
   // receiver will rebuild. An x of 0.3 becomes step 20 and then 0.25.
   unquantize();
}

void Move::unquantize()
{
   x = F32(px - AxisCentre) * AxisStep;
   y = F32(py - AxisCentre) * AxisStep;
   z = F32(pz - AxisCentre) * AxisStep;
   yaw = unquantizeAngle(pyaw);
   pitch = unquantizeAngle(ppitch);
   roll = unquantizeAngle(proll);
}

void Move::pack(BitStream &stream) const
{
   // A zero angle costs one bit and any other 17, so a move without turning takes 28 bits and one
   // turning on all three axes 76.
   for (U32 angle : {pyaw, ppitch, proll})
      if (stream.writeBit(angle != 0))
         stream.writeUInt(angle & 0xFFFF, AngleBits);
   // Clamped on writing as well, so a step out of range cannot spill past its six bits.
   for (S32 axis : {px, py, pz})
      stream.writeUInt(U32(clampAxis(axis)), AxisBits);
   stream.writeBit(freeLook);
   for (bool t : trigger)
      stream.writeBit(t);
}

void Move::unpack(BitStream &stream)
{
   // The order yaw, pitch, roll must match pack. The id and send count are not part of the packed
   // form and keep their values.
   for (U32 *angle : {&pyaw, &ppitch, &proll})
      *angle = stream.readBit() ? stream.readUInt(AngleBits) : 0;
   // Six bits hold up to 63; a peer's 33..63 is clamped to the last step.
   for (S32 *axis : {&px, &py, &pz})
      *axis = clampAxis(S32(stream.readUInt(AxisBits)));
   unquantize();
   freeLook = stream.readBit();
   for (bool &t : trigger)
      t = stream.readBit();
}

bool Move::writeRecord(Stream &stream) const
{
   // Each && stops the writing at the first failure, and the result carries that failure to the
   // caller.
   bool ok = stream.write(px) && stream.write(py) && stream.write(pz);
   ok = ok && stream.write(pyaw) && stream.write(ppitch) && stream.write(proll);
   ok = ok && stream.write(x) && stream.write(y) && stream.write(z);
   ok = ok && stream.write(yaw) && stream.write(pitch) && stream.write(roll);
   ok = ok && stream.write(id) && stream.write(sendCount) && stream.write(U8(freeLook ? 1 : 0));
   for (bool t : trigger)
      ok = ok && stream.write(U8(t ? 1 : 0));
   // A spare byte after the flag and six triggers makes eight single bytes, which keeps the
   // record's length a multiple of four.
   return ok && stream.write(U8(0));
}

bool Move::readRecord(Stream &stream)
{
   // Filled in a local, so a short or failed read returns false and leaves this move unchanged.
   Move read;
   bool ok = stream.read(&read.px) && stream.read(&read.py) && stream.read(&read.pz);
   ok = ok && stream.read(&read.pyaw) && stream.read(&read.ppitch) && stream.read(&read.proll);
   ok = ok && stream.read(&read.x) && stream.read(&read.y) && stream.read(&read.z);
   ok = ok && stream.read(&read.yaw) && stream.read(&read.pitch) && stream.read(&read.roll);
   U8 flag = 0, spare = 0;
   ok = ok && stream.read(&read.id) && stream.read(&read.sendCount) && stream.read(&flag);
   read.freeLook = flag != 0;
   for (bool &t : read.trigger)
   {
      ok = ok && stream.read(&flag);
      t = flag != 0;
   }
   // The spare byte must be present, but its value is ignored.
   if (!(ok && stream.read(&spare)))
      return false;
   // The floats are rebuilt rather than trusted: a damaged record still
   // gives a move whose floats are the image of its (clamped) steps.
   read.px = clampAxis(read.px);
   read.py = clampAxis(read.py);
   read.pz = clampAxis(read.pz);
   read.pyaw &= 0xFFFF;
   read.ppitch &= 0xFFFF;
   read.proll &= 0xFFFF;
   read.unquantize();
   *this = read;
   return true;
}

//-----------------------------------------------------------------------------
// MoveManager

F32 MoveManager::mForwardAction = 0;
F32 MoveManager::mBackwardAction = 0;
F32 MoveManager::mUpAction = 0;
F32 MoveManager::mDownAction = 0;
F32 MoveManager::mLeftAction = 0;
F32 MoveManager::mRightAction = 0;
bool MoveManager::mFreeLook = false;
F32 MoveManager::mPitch = 0;
F32 MoveManager::mYaw = 0;
F32 MoveManager::mRoll = 0;
F32 MoveManager::mPitchUpSpeed = 0;
F32 MoveManager::mPitchDownSpeed = 0;
F32 MoveManager::mYawLeftSpeed = 0;
F32 MoveManager::mYawRightSpeed = 0;
F32 MoveManager::mRollLeftSpeed = 0;
F32 MoveManager::mRollRightSpeed = 0;
S32 MoveManager::mTriggerCount[MoveManager::TriggerCount] = {0, 0, 0, 0, 0, 0};
U32 MoveManager::mPrevTriggerCount[MoveManager::TriggerCount] = {0, 0, 0, 0, 0, 0};

void MoveManager::init()
{
   // Binding hands the console the address of each static, so a script assignment changes the
   // value buildMove reads without any call in between.
   Con::bindVariable("mvForwardAction", TypeF32, &mForwardAction);
   Con::bindVariable("mvBackwardAction", TypeF32, &mBackwardAction);
   Con::bindVariable("mvUpAction", TypeF32, &mUpAction);
   Con::bindVariable("mvDownAction", TypeF32, &mDownAction);
   Con::bindVariable("mvLeftAction", TypeF32, &mLeftAction);
   Con::bindVariable("mvRightAction", TypeF32, &mRightAction);
   Con::bindVariable("mvFreeLook", TypeBool, &mFreeLook);
   Con::bindVariable("mvPitch", TypeF32, &mPitch);
   Con::bindVariable("mvYaw", TypeF32, &mYaw);
   Con::bindVariable("mvRoll", TypeF32, &mRoll);
   Con::bindVariable("mvPitchUpSpeed", TypeF32, &mPitchUpSpeed);
   Con::bindVariable("mvPitchDownSpeed", TypeF32, &mPitchDownSpeed);
   Con::bindVariable("mvYawLeftSpeed", TypeF32, &mYawLeftSpeed);
   Con::bindVariable("mvYawRightSpeed", TypeF32, &mYawRightSpeed);
   Con::bindVariable("mvRollLeftSpeed", TypeF32, &mRollLeftSpeed);
   Con::bindVariable("mvRollRightSpeed", TypeF32, &mRollRightSpeed);
   for (U32 i = 0; i < TriggerCount; i++)
      Con::bindVariable(formatTempString("mvTriggerCount%d", S32(i)), TypeS32, &mTriggerCount[i]);
}

void MoveManager::buildMove(Move &move)
{
   // Starts from the null move, so the id, send count and anything not set below hold no
   // leftovers.
   move = NullMove;
   // The speeds are not cleared, so they add the same turn to every move while held, and opposite
   // speeds cancel out.
   move.pitch = mPitch + (mPitchUpSpeed - mPitchDownSpeed);
   move.yaw = mYaw + (mYawLeftSpeed - mYawRightSpeed);
   move.roll = mRoll + (mRollRightSpeed - mRollLeftSpeed);
   // The plain angle variables hold one-shot deltas (mouse movement).
   mPitch = mYaw = mRoll = 0;
   // Opposite actions held together cancel to 0. Forward at 1 alone gives 1, which quantizes to
   // step 32.
   move.x = mRightAction - mLeftAction;
   move.y = mForwardAction - mBackwardAction;
   move.z = mUpAction - mDownAction;
   move.freeLook = mFreeLook;
   // An odd count is held; an even count that changed since the last move
   // was pressed and released in between and fires for this one move.
   for (U32 i = 0; i < TriggerCount; i++)
   {
      U32 current = U32(mTriggerCount[i]);
      U32 previous = mPrevTriggerCount[i];
      // Going from 4 to 5 is held; 5 to 6 is a plain release and does not fire; 4 to 6 between two
      // moves fires once, and 6 to 6 on the next move does not.
      move.trigger[i] = (current & 1) != 0 || ((previous & 1) == 0 && current != previous);
      mPrevTriggerCount[i] = current;
   }
   // Comes last, once all floats are set, since it derives the integer steps from them.
   move.quantize();
}
