// Player movement: one move into look angles and a new velocity.
#include "game/player.h"

#include "audio/audio.h"
#include "console/console.h"
#include "game/gameConnection.h"

#include <cmath>
#include <cstdio>

namespace
{
   const F32 Pi = 3.14159265358979f;
   const F32 TwoPi = 2 * Pi;

   /// A move angle above pi counts as negative.
   F32 signedAngle(F32 angle)
   {
      // Subtracts a single turn, so the angle is expected within one: 6.0 becomes about -0.28, a
      // small turn the other way.
      return angle > Pi ? angle - TwoPi : angle;
   }

   F32 clampF(F32 value, F32 low, F32 high)
   {
      return value < low ? low : (value > high ? high : value);
   }
}

bool Player::canJump() const
{
   // The last test lets a jump start a few ticks after the player has left a jumpable surface. A
   // player in RecoverState cannot jump, and minJumpEnergy must be there in full.
   const PlayerData *data = getPlayerData();
   return mState == MoveState && mDamageState == Enabled && !mMountObject && mJumpDelay == 0 &&
          mEnergy >= data->minJumpEnergy && mJumpSurfaceLastContact < JumpSkipContactsMax;
}

void Player::updateMove(const Move *move)
{
   // Changes angles and velocity but not the position. The steps build on each other: the turn
   // sets the body axes, these give the wanted motion, and contact, running and jumping collect in
   // one velocity change that is applied before resistance, buoyancy and drag.
   PlayerData *data = getPlayerData();
   mDelta.move = *move;

   if (mDamageState == Enabled)
   {
      setImageTriggerState(0, move->trigger[0]);
      setImageTriggerState(1, move->trigger[1]);
   }

   // Look and turn.
   if (mDamageState == Enabled)
   {
      const F32 previousYaw = mRot.z;
      // Holds the old head angles for now; once the new ones are known it becomes old minus new,
      // the same sense as rotVec.
      mDelta.headVec = mHead;
      mHead.x = clampF(mHead.x + signedAngle(move->pitch), data->minLookAngle, data->maxLookAngle);
      const F32 yaw = signedAngle(move->yaw);
      bool freeLook = false;
      if (move->freeLook)
      {
         const GameConnection *client = getControllingClient();
         // Free look turns the head alone. It is granted to a player mounted at node 0 or to a
         // controlling client out of first person; otherwise the yaw turns the body.
         freeLook = (mMountObject && mMountNode == 0) || (client && !client->isFirstPerson());
      }
      if (freeLook)
         mHead.z = clampF(mHead.z + yaw, -data->maxFreelookAngle, data->maxFreelookAngle);
      else
      {
         mRot.z += yaw;
         // While the body turns, the head swings back by half each tick: 0.8, 0.4, 0.2. The pitch
         // does the same when the player controls another object.
         mHead.z *= 0.5f;
         if (getControlObject())
            mHead.x *= 0.5f;
      }
      // A control state may carry any finite yaw: a far one is brought
      // within a turn first, so the loops below end.
      if (std::fabs(mRot.z) > 4 * TwoPi)
         mRot.z = std::fmod(mRot.z, TwoPi);
      while (mRot.z < 0)
         mRot.z += TwoPi;
      while (mRot.z > TwoPi)
         mRot.z -= TwoPi;

      mDelta.rot = mRot;
      // Old minus new yaw, taken the short way round. From 0.1 to 6.2 the difference is -6.1,
      // which becomes about 0.18 instead of nearly a full turn.
      F32 turned = previousYaw - mRot.z;
      if (turned > Pi)
         turned -= TwoPi;
      else if (turned < -Pi)
         turned += TwoPi;
      mDelta.rotVec = Point3F(0, 0, turned);
      mDelta.head = mHead;
      mDelta.headVec = mDelta.headVec.minus(mHead);
   }
   const MatrixF body = rotationAboutZ(mRot.z);
   const Point3F right = body.getColumn(0), forward = body.getColumn(1);

   // The wanted motion along the body's axes.
   Point3F moveVec(0, 0, 0);
   F32 moveSpeed = 0;
   if (mState == MoveState && mDamageState == Enabled)
   {
      moveVec = right.times(move->x).plus(forward.times(move->y));
      const bool under = mWaterCoverage >= 0.9f;
      const F32 side = under ? data->maxUnderwaterSideSpeed : data->maxSideSpeed;
      const F32 ahead = under ? data->maxUnderwaterForwardSpeed : data->maxForwardSpeed;
      const F32 back = under ? data->maxUnderwaterBackwardSpeed : data->maxBackwardSpeed;
      const F32 sideways = side * std::fabs(move->x);
      const F32 along = move->y > 0 ? ahead * move->y : back * std::fabs(move->y);
      // The larger of the two speeds counts, not their sum. With side speed 10 and forward speed
      // 14, a move of x 1 and y 0.5 compares 10 with 7 and gives 10.
      moveSpeed = sideways > along ? sideways : along;
      const U32 action = mActionAnimation.action;
      if (moveVec.x + moveVec.y + moveVec.z != 0 && action != PlayerData::NullAnimation &&
          (action == PlayerData::LandAnim || action >= PlayerData::NumTableActionAnims))
         mActionAnimation.action = PlayerData::NullAnimation;
   }

   // A change of velocity for this tick, not an acceleration: each term added to it is already
   // multiplied by the tick length or is a direct impulse.
   VectorF acc(0, 0, Gravity * mGravityMod * TickSec);
   bool runSurface = false, jumpSurface = false;
   VectorF contactNormal(0, 0, 0);
   if (!mMountObject)
      findContact(&runSurface, &jumpSurface, &contactNormal);
   // Kept after contact ends, because a jump in the ticks that follow still pushes off along this
   // normal.
   if (jumpSurface)
      mJumpSurfaceNormal = contactNormal;

   if (runSurface)
   {
      mContactTimer = 0;
      // Gravity into the surface goes, so that the player can rest on it.
      const F32 vd = -mathDot(acc, contactNormal);
      if (vd > 0)
      {
         acc.addInPlace(contactNormal.times(vd + 0.002f));
         if (acc.length() < 0.0001f)
            acc = VectorF(0, 0, 0);
      }
      // With too little energy the wanted velocity stays zero, so the run force below brakes the
      // player instead of driving it.
      VectorF pv(0, 0, 0);
      if (mEnergy >= data->minRunEnergy)
      {
         pv = moveVec;
         if (moveSpeed != 0)
            mEnergy -= data->runEnergyDrain;
      }
      // The wanted velocity laid along the surface.
      const F32 pvLength = pv.length();
      if (pvLength != 0)
      {
         // nn is the horizontal direction across the motion. Taking it out of the normal means a
         // sideways tilt does not turn the heading. On a 45 degree rise, (1, 0, 0) becomes (0.5,
         // 0, 0.5) and is then stretched to moveSpeed.
         const VectorF nn = mathCross(pv, VectorF(0, 0, 1)).dividedBy(pvLength);
         const VectorF cv = contactNormal.minus(nn.times(mathDot(nn, contactNormal)));
         pv = pv.minus(cv.times(mathDot(pv, cv)));
         const F32 laid = pv.length();
         if (laid != 0)
            pv = pv.times(moveSpeed / laid);
      }
      VectorF runAcc = pv.minus(mVelocity.plus(acc));
      F32 maxAcc = data->runForce * mOneOverMass * TickSec;
      if (mState == RecoverState)
         maxAcc *= data->recoverRunForceScale;
      const F32 runLength = runAcc.length();
      // Shortens the change without turning it, so a large correction is spread over several
      // ticks.
      if (runLength > maxAcc)
         runAcc = runAcc.times(maxAcc / runLength);
      acc.addInPlace(runAcc);
      if (PlayerData::isJumpAction(mActionAnimation.action))
         mActionAnimation.action = PlayerData::NullAnimation;
   }
   else
      mContactTimer++;

   // Jumping.
   if (move->trigger[2] && !mMountObject && canJump())
   {
      // A player rising faster than maxJumpSpeed gets no push, and neither the delay nor the
      // contact count changes in that tick.
      if (mVelocity.z <= data->maxJumpSpeed)
      {
         // The upward push fades with the rising speed. With limits 10 and 30, a speed of 20 gives
         // 0.5. Preload keeps the limits apart, so the divisor is not zero.
         const F32 zScale = mVelocity.z <= data->minJumpSpeed
                               ? 1.0f
                               : 1.0f - (mVelocity.z - data->minJumpSpeed) / (data->maxJumpSpeed - data->minJumpSpeed);
         VectorF jd = moveVec;
         const F32 jdLength = jd.length();
         if (jdLength != 0)
            jd = jd.dividedBy(jdLength);
         const F32 scaleZ = 0.25f * mObjScale.z + 0.75f;
         // Positive when the surface leans towards the wanted direction, so a jump down a slope
         // also gains horizontal speed. On level ground it is 0 and the push is purely upward.
         const F32 d = mathDot(jd, mJumpSurfaceNormal);
         const F32 impulse = data->jumpForce * mOneOverMass;
         acc.z += mJumpSurfaceNormal.z * scaleZ * impulse * zScale;
         if (d > 0)
         {
            acc.x += jd.x * impulse * d;
            acc.y += jd.y * impulse * d;
         }
         mJumpDelay = data->jumpDelay;
         mEnergy -= data->jumpEnergyDrain;
         const U32 action = mVelocity.length() < 0.5f ? PlayerData::StandJumpAnim : PlayerData::JumpAnim;
         setActionThread(action, true, false, true, false, false);
         // Closes the grace period at once; the next jump needs a new contact as well as an
         // elapsed delay.
         mJumpSurfaceLastContact = JumpSkipContactsMax;
      }
   }
   else if (jumpSurface)
   {
      // The delay runs down on ticks with a jumpable surface, not in the air, so it counts time on
      // the ground between jumps.
      if (mJumpDelay > 0)
         mJumpDelay--;
      mJumpSurfaceLastContact = 0;
   }
   else
      mJumpSurfaceLastContact++;

   // Outside forces, resistance, buoyancy and drag.
   acc.addInPlace(mAppliedForce.times(TickSec * mOneOverMass));
   mVelocity.addInPlace(acc);

   const F32 horizontal = std::sqrt(mVelocity.x * mVelocity.x + mVelocity.y * mVelocity.y);
   if (horizontal > data->horizResistSpeed)
   {
      // Speed is first cut to horizMaxSpeed, then loses a share of what exceeds horizResistSpeed.
      // One ratio scales x and y, which keeps the heading.
      F32 cap = horizontal < data->horizMaxSpeed ? horizontal : data->horizMaxSpeed;
      cap -= data->horizResistFactor * TickSec * (cap - data->horizResistSpeed);
      mVelocity.x *= cap / horizontal;
      mVelocity.y *= cap / horizontal;
   }
   if (mVelocity.z > data->upResistSpeed)
   {
      if (mVelocity.z > data->upMaxSpeed)
         mVelocity.z = data->upMaxSpeed;
      mVelocity.z -= data->upResistFactor * TickSec * (mVelocity.z - data->upResistSpeed);
   }
   // Gravity is negative, so this lifts. A buoyancy of 1 or less does not lift a player at rest on
   // a runnable surface.
   if (mBuoyancy != 0 && (mBuoyancy > 1 || !(runSurface && mVelocity.isNearlyZero())))
      mVelocity.z -= Gravity * mBuoyancy * mGravityMod * TickSec;
   mVelocity.subtractInPlace(mVelocity.times(mDrag * TickSec));

   if (runSurface)
      mFalling = false;
   else
   {
      VectorF local;
      mWorldToObj.transformVectorTo(mVelocity, local);
      mFalling = local.z < -10.0f;
   }

   // Liquids and dismounting.
   if (isServerObject())
   {
      if (move->trigger[2] && mMountObject)
         Con::callMethod(mDataBlock, 2, "doDismount", getIdText());
      char type[16];
      snprintf(type, sizeof(type), "%u", mLiquidType);
      // On the server any coverage counts as entering and only zero as leaving, so each script
      // callback comes once per visit.
      if (!mInWater && mWaterCoverage != 0)
      {
         char coverage[32];
         snprintf(coverage, sizeof(coverage), "%g", mWaterCoverage);
         Con::callMethod(mDataBlock, 4, "onEnterLiquid", getIdText(), coverage, type);
         mInWater = true;
      }
      else if (mInWater && mWaterCoverage == 0)
      {
         Con::callMethod(mDataBlock, 3, "onLeaveLiquid", getIdText(), type);
         mInWater = false;
      }
   }
   else
   {
      if (!mInWater && mWaterCoverage >= 1)
         mInWater = true;
      // The client enters at full coverage and leaves below 0.8. The gap keeps a player bobbing at
      // the surface from repeating the exit sound.
      if (mInWater && mWaterCoverage < 0.8f)
      {
         if (mVelocity.length() >= data->exitSplashSoundVelocity && !mMountObject)
            if (data->sound[PlayerData::ExitWater])
               alxPlayProfile(data->sound[PlayerData::ExitWater], &getTransform());
         mInWater = false;
      }
   }
}
