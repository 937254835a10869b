// Player replication: the ghost update every client gets (quantised, with a
// warp towards corrections) and the full-precision control state of the
// controlling client. The layouts are in player.h.
#include "game/player.h"

#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "sim/netConnection.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <algorithm>
#include <cmath>

namespace
{
   const F32 Pi = 3.14159265358979f;
   const F32 TwoPi = 2 * Pi;
   /// Places, speeds and angles beyond a million are no world's: a few
   /// moves would carry them past the largest float.
   const F32 Reach = 1.0e6f;
   /// Recovery ticks reach 127 / 0.25 in the backward part of a landing.
   const S32 RecoverTickBits = 9;
   // The speed field has 13 bits and counts 32nds of a unit: 8191 / 32 is just under 256 units per
   // second.
   const U32 MaxSentSpeed = 8191;
   const U32 MaxSentLastContact = 15;
   const char *const UpdateRefusal = "Invalid packet Player::unpackUpdate()";
   const char *const ControlRefusal = "Invalid packet.";

   // A NaN fails the comparison, so it is refused along with anything too large.
   bool within(F32 value)
   {
      return std::fabs(value) <= Reach;
   }

   bool within(const Point3F &p)
   {
      return within(p.x) && within(p.y) && within(p.z);
   }

   /// An angle difference brought into [-pi, pi].
   F32 wrapAngle(F32 angle)
   {
      // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
      // 3.5 becomes 3.5 - 6.283 = -2.783.
      angle = std::fmod(angle, TwoPi);
      if (angle > Pi)
         angle -= TwoPi;
      else if (angle < -Pi)
         angle += TwoPi;
      return angle;
   }

   U32 recoverTicksToSend(U32 ticks)
   {
      // More ticks than 9 bits can hold are sent as 511; a longer recovery must not spill out of
      // its field.
      const U32 most = (1u << RecoverTickBits) - 1;
      return ticks < most ? ticks : most;
   }
}

//-----------------------------------------------------------------------------
// Ghost update

U32 Player::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   const bool initial = (mask & InitialUpdateMask) != 0;
   PlayerData *data = getPlayerData();

   if (stream->writeBit((mask & ImpactMask) && !initial))
      stream->writeUInt(mImpactSound ? 1 : 0, 3);

   const ActionAnimation &a = mActionAnimation;
   if (stream->writeBit((mask & ActionMask) && a.action != PlayerData::NullAnimation &&
                        a.action >= U32(PlayerData::NumTableActionAnims)))
   {
      stream->writeUInt(a.action, 9);
      stream->writeBit(a.holdAtEnd);
      stream->writeBit(a.atEnd);
      stream->writeBit(a.firstPerson);
      if (!a.atEnd)
      {
         const F32 pos = a.thread ? a.thread->getPos() : 0.0f;
         // Only a new ghost needs the place in the animation: it joins in the middle of it, where
         // the others were told at its start.
         if (stream->writeBit(initial && pos > 0))
            stream->writeSignedUnitFloat(pos, 6);
      }
   }

   const U32 arm = mArmAnimation.action;
   if (stream->writeBit((mask & ActionMask) && arm != PlayerData::NullAnimation &&
                        (!initial || !data || arm != U32(data->lookAction))))
      stream->writeUInt(arm, 9);

   // The controlling client predicts: its state comes in the control state.
   if (stream->writeBit(connection && getControllingClient() == connection && !initial))
      return left;

   if (stream->writeBit((mask & MoveMask) != 0))
   {
      stream->writeBit(mFalling);
      stream->writeUInt(U32(mState), 3);
      if (stream->writeBit(mState == RecoverState))
         stream->writeUInt(recoverTicksToSend(mRecoverTicks), RecoverTickBits);
      stream->writePackedPoint(getPosition(), 0.01f);
      const F32 speed = mVelocity.length();
      if (stream->writeBit(speed > 0.02f))
      {
         stream->writeNormalAsAngles(mVelocity.times(1.0f / speed), 10);
         // A speed of 10 is sent as 320; from 8191 up the value is held at the top of the field.
         const F32 scaled = speed * 32;
         stream->writeUInt(scaled >= F32(MaxSentSpeed) ? MaxSentSpeed : U32(scaled), 13);
      }
      stream->writeUnitFloat(mRot.z / TwoPi, 7);
      // A free look beyond maxLookAngle is sent at the edge of the field.
      const F32 look = data && data->maxLookAngle > 0 ? data->maxLookAngle : 1.0f;
      stream->writeSignedUnitFloat(mHead.x / look, 6);
      stream->writeSignedUnitFloat(mHead.z / look, 6);
      mDelta.move.pack(*stream);
      stream->writeBit(!(mask & NoWarpMask));
   }

   const F32 maxEnergy = data ? data->maxEnergy : 0.0f;
   // Energy goes as a share of the maximum, which the reader multiplies back; a maximum of 0 sends
   // 0 instead of dividing by it.
   stream->writeUnitFloat(maxEnergy > 0 ? mEnergy / maxEnergy : 0.0f, 5);
   return left;
}

// Reads field by field what packUpdate wrote, in the same order and widths, since nothing in the
// stream names a field. Movement is read into locals first, and the members change only once the
// values have passed the check.
void Player::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // A non-empty error text means the parent refused the packet; the stream may then not stand
   // where the fields below begin.
   if (NetConnection::getPacketError()[0])
      return;
   PlayerData *data = getPlayerData();

   if (stream->readBit())
      mImpactSound = stream->readUInt(3) != 0;

   if (stream->readBit())
   {
      const U32 action = stream->readUInt(9);
      const bool hold = stream->readBit();
      const bool atEnd = stream->readBit();
      const bool firstPerson = stream->readBit();
      // -1 stands for no position sent, which the test pos > 0 further down passes over.
      F32 pos = -1;
      if (!atEnd && stream->readBit())
         pos = stream->readSignedUnitFloat(6);
      if (isProperlyAdded())
      {
         setActionThread(action, true, hold, true, firstPerson, false);
         TSThread *thread = mActionAnimation.thread;
         // The position is applied only if the requested action was really taken up; otherwise it
         // would move the thread of another animation.
         if (mActionAnimation.action == action && thread)
         {
            if (atEnd)
            {
               mShapeInstance->endTransition(thread);
               mShapeInstance->setPos(thread, mActionAnimation.forward ? 1.0f : 0.0f);
            }
            else if (pos > 0)
               mShapeInstance->setPos(thread, pos);
         }
         mMountPending = inSittingAnim() ? SittingMountPending : 0;
      }
      else
      {
         // Kept for onAdd.
         mActionAnimation.action = action;
         mActionAnimation.holdAtEnd = hold;
         mActionAnimation.atEnd = atEnd;
         mActionAnimation.firstPerson = firstPerson;
         mStoredActionPos = pos;
      }
   }

   if (stream->readBit())
   {
      const U32 arm = stream->readUInt(9);
      if (isProperlyAdded())
         setArmThread(arm);
      else
         mArmAnimation.action = arm;
   }

   // The bit packUpdate sets for the controlling client: nothing follows it, not even the energy.
   if (stream->readBit())
      return;

   if (stream->readBit())
   {
      const bool falling = stream->readBit();
      const U32 state = stream->readUInt(3);
      const bool recovering = stream->readBit();
      const U32 recoverTicks = recovering ? stream->readUInt(RecoverTickBits) : 0;
      Point3F position;
      stream->readPackedPoint(&position, 0.01f);
      Point3F velocity(0, 0, 0);
      if (stream->readBit())
      {
         Point3F direction;
         stream->readNormalAsAngles(&direction, 10);
         velocity = direction.times(F32(stream->readUInt(13)) / 32);
      }
      // Undoes the division by the look angle in packUpdate, so both sides need the same
      // maxLookAngle; without a data block the head stays straight.
      const F32 look = data ? data->maxLookAngle : 0.0f;
      const F32 yaw = stream->readUnitFloat(7) * TwoPi;
      const F32 headX = stream->readSignedUnitFloat(6) * look;
      const F32 headZ = stream->readSignedUnitFloat(6) * look;
      Move move;
      move.unpack(*stream);
      const bool warp = stream->readBit();
      // Three bits can carry a state past RecoverState. The velocity needs no check here, as its
      // 13 bits end just under 256.
      if (!stream->isValid() || state > U32(RecoverState) || !within(position) || !within(look))
      {
         connection->setPacketError("%s", UpdateRefusal);
         return;
      }

      mPredictionCount = sMaxPredictionTicks;
      mFalling = falling;
      if (recovering)
         mRecoverTicks = recoverTicks;
      setState(ActionState(state), recoverTicks);
      // Taken before mVelocity is replaced: warpTo averages the old speed and the new.
      const F32 oldSpeed = mVelocity.length();
      mVelocity = velocity;
      mHead = Point3F(headX, 0, headZ);
      mDelta.move = move;
      mDelta.head = mHead;
      mDelta.headVec = Point3F(0, 0, 0);
      if (warp && isProperlyAdded())
         warpTo(position, yaw, oldSpeed);
      else
      {
         // No warp: the ghost is put there at once, and the zeroed vectors leave nothing to
         // interpolate from the old place.
         mDelta.pos = position;
         mDelta.rot = Point3F(0, 0, yaw);
         mDelta.posVec = mDelta.rotVec = Point3F(0, 0, 0);
         mDelta.warpTicks = 0;
         mDelta.dt = 0;
         setPosition(position, mDelta.rot);
      }
   }

   const F32 energy = stream->readUnitFloat(5);
   if (!stream->isValid())
   {
      connection->setPacketError("%s", UpdateRefusal);
      return;
   }
   if (data)
      setEnergyLevel(energy * data->maxEnergy);
}

// Spreads a correction over as many ticks as the player would need for that way at its mean speed.
// At 0.5 units per tick an offset of 1.3 gives 2.6 and so 3 ticks, if that lies between the two
// limits. One that does not exceed sMinWarpTicks is taken at once.
void Player::warpTo(const Point3F &position, F32 yaw, F32 oldSpeed)
{
   mDelta.warpOffset = position.minus(mDelta.pos);
   const F32 tickDistance = (mVelocity.length() + oldSpeed) / 2 * TickSec;
   // At least 1, so that the cap below cannot bring warpTicks to 0 and make the share a division
   // by zero.
   const S32 maxTicks = std::max(sMaxWarpTicks, 1);
   const F32 ticks = tickDistance > 0.00001f ? mDelta.warpOffset.length() / tickDistance : F32(sMaxWarpTicks);
   // The limit of a million comes before the cast, because a float beyond the range of S32 has no
   // defined conversion.
   mDelta.warpTicks = ticks > sMinWarpTicks ? S32(std::max(std::floor(std::min(ticks, 1e6f) + 0.5f), 1.0f)) : 0;
   if (mDelta.warpTicks > 0)
   {
      // Reached over the next ticks by processTick.
      mDelta.warpTicks = std::min(mDelta.warpTicks, maxTicks);
      const F32 share = 1.0f / F32(mDelta.warpTicks);
      mDelta.warpOffset = mDelta.warpOffset.times(share);
      // x and y are turned back to 0, and the yaw goes the short way round: from 6.2 to 0.1 is
      // about +0.18, not -6.1.
      mDelta.rotOffset =
         Point3F(-mDelta.rot.x, -mDelta.rot.y, wrapAngle(yaw - mDelta.rot.z)).times(share);
      return;
   }
   // A small correction: taken at once, the drawing going on from where
   // the player is drawn now.
   if (mDelta.dt != 0)
   {
      const Point3F drawn = mDelta.pos.plus(mDelta.posVec.times(mDelta.dt));
      // Solves position + posVec * dt = drawn: with dt 0.5, drawn at 10 and the new place 10.2,
      // posVec is -0.4 and the drawing still starts at 10.
      mDelta.posVec = drawn.minus(position).times(1.0f / mDelta.dt);
      mDelta.rotVec = Point3F(0, 0, wrapAngle(mRot.z - yaw) / mDelta.dt);
   }
   else
      mDelta.posVec = mDelta.rotVec = Point3F(0, 0, 0);
   mDelta.pos = position;
   mDelta.rot = Point3F(0, 0, yaw);
   setPosition(position, mDelta.rot);
}

//-----------------------------------------------------------------------------
// Control state

void Player::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   stream->writeUInt(U32(mState), 3);
   if (stream->writeBit(mState == RecoverState))
      stream->writeUInt(recoverTicksToSend(mRecoverTicks), RecoverTickBits);
   if (stream->writeBit(mJumpDelay != 0))
      stream->writeUInt(U32(mJumpDelay), 7);
   // A mounted player sends neither place nor velocity; readPacketData then keeps the ones it has.
   if (stream->writeBit(!mMountObject))
   {
      const Point3F position = getPosition();
      // Both ends set the same reference point before the control object's data, so that anything
      // packed relative to it comes out alike.
      stream->setReferencePoint(position);
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
      stream->write(mVelocity.x);
      stream->write(mVelocity.y);
      stream->write(mVelocity.z);
      stream->writeUInt(std::min(mJumpSurfaceLastContact, MaxSentLastContact), 4);
   }
   stream->write(mHead.x);
   stream->write(mHead.z);
   stream->write(mRot.z);
   ShapeBase *control = getControlObject();
   // A controlled object is sent only if this client has a ghost of it; its control state is then
   // nested in the same stream.
   const S32 index = control ? connection->clientGhostIndex(control) : -1;
   if (stream->writeBit(index != -1))
   {
      stream->writeUInt(U32(index), NetConnection::GhostIndexBitSize);
      control->writePacketData(connection, stream);
   }
}

void Player::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   const U32 state = stream->readUInt(3);
   const bool recovering = stream->readBit();
   const U32 recoverTicks = recovering ? stream->readUInt(RecoverTickBits) : 0;
   const S32 jumpDelay = stream->readBit() ? S32(stream->readUInt(7)) : 0;
   const bool free = stream->readBit();
   Point3F position = mDelta.pos, velocity = mVelocity;
   U32 lastContact = mJumpSurfaceLastContact;
   if (free)
   {
      stream->read(&position.x);
      stream->read(&position.y);
      stream->read(&position.z);
      stream->read(&velocity.x);
      stream->read(&velocity.y);
      stream->read(&velocity.z);
      lastContact = stream->readUInt(4);
   }
   F32 headX = 0, headZ = 0, yaw = 0;
   stream->read(&headX);
   stream->read(&headZ);
   stream->read(&yaw);
   // Here the velocity arrives as raw floats, so it is checked too. Up to this point only the
   // parent's part of the state has been changed.
   if (!stream->isValid() || state > U32(RecoverState) || !within(position) || !within(velocity) ||
       !within(headX) || !within(headZ) || !within(yaw))
   {
      connection->setPacketError("%s", ControlRefusal);
      return;
   }

   mState = ActionState(state);
   if (recovering)
      mRecoverTicks = recoverTicks;
   mJumpDelay = jumpDelay;
   if (free)
   {
      mVelocity = velocity;
      stream->setReferencePoint(position);
      mDelta.pos = position;
      mJumpSurfaceLastContact = lastContact;
   }
   mHead.x = headX;
   mHead.z = headZ;
   setPosition(position, Point3F(0, 0, yaw));
   mDelta.head = mHead;
   mDelta.rot = Point3F(0, 0, yaw);

   if (stream->readBit())
   {
      const S32 index = S32(stream->readUInt(NetConnection::GhostIndexBitSize));
      // The cast gives null for a ghost that is not a ShapeBase. The player itself is refused as
      // well, since readPacketData would go on to call itself.
      ShapeBase *control = dynamic_cast<ShapeBase *>(connection->ghostForIndex(index));
      // An index with no ghost here: the rest of the packet cannot be read.
      if (!stream->isValid() || !control || control == this)
      {
         connection->setPacketError("%s", ControlRefusal);
         return;
      }
      setControlObject(control);
      control->readPacketData(connection, stream);
   }
   else
      setControlObject(nullptr);
}
