/*
 * Runs a player's life from registration to removal and drives its tick. processTick shares the
 * move with a controlled object, then warps, waits or runs one step of movement, after which the
 * place it reached is read back from mDelta for drawing. interpolateTick blends that record into
 * the render transform and head angles without touching the simulated position, while advanceTime
 * runs animation and effects once a frame. Recovery from a hard landing is a small countdown that
 * setState begins and updateState ends. The transform and push methods at the end go through
 * setPosition, setVelocity or updatePos.
 */
#include "game/player.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/fx/cameraFX.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "math/mathRoutineTable.h"
#include "platform/profiler.h"
#include "sim/netConnection.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <cstdio>

ImplementNetObjectClass(Player);

F32 Player::sMinWarpTicks = 0.5f;
S32 Player::sMaxWarpTicks = 3;
S32 Player::sMaxPredictionTicks = 30;
bool Player::sRenderMyPlayer = true;
bool Player::sRenderMyItems = true;

namespace
{
   // Marks a working collision set that has no valid region. It is put back on add and on remove,
   // so a region from an earlier stay in the scene is not reused.
   const Box3F NeverBuilt(Player::UnbuiltBoxValue, Player::UnbuiltBoxValue, Player::UnbuiltBoxValue,
                          Player::UnbuiltBoxValue, Player::UnbuiltBoxValue, Player::UnbuiltBoxValue);

   // Gives an empty string for a null object or a missing name, so the result can go straight to a
   // %s format.
   const char *nameOf(const SimObject *object)
   {
      const char *name = object ? object->getName() : nullptr;
      return name ? name : "";
   }
}

Player::Player()
   : mHead(0, 0, 0), mRot(0, 0, 0), mVelocity(0, 0, 0), mState(MoveState), mFalling(false), mJumpDelay(0),
     mContactTimer(0), mJumpSurfaceNormal(0, 0, 1), mJumpSurfaceLastContact(0), mInWater(false), mRecoverTicks(0),
     mReversePending(0), mStoredActionPos(-1), mHeadVThread(nullptr), mHeadHThread(nullptr), mRecoilThread(nullptr),
     mPredictionCount(sMaxPredictionTicks), mImpactSound(false), mMountPending(0), mInMissionArea(true),
     mMissionRegion(0), mWeaponBackFraction(0), mStateDamage(0), mLastWaterPos(0, 0, 0), mBubbleEmitterTime(10), mMovingBubblesSound(NullAudioHandle), mWaterBreathSound(NullAudioHandle), mLastPos(0, 0, 0), mWorkingQueryBox(NeverBuilt), mScaledBox(0, 0, 0, 0, 0, 0),
     mMoveByNesting(0)
{
   mTypeMask |= PlayerObjectType;
   // A ghost that ticks before it has received a move repeats this one, so it must start out as a
   // null move.
   mDelta.move = NullMove;
   mConvex.object = this;
   mConvex.kind = BoxConvexKind;
}

Player::~Player() = default;

void Player::declareFields()
{
   Parent::declareFields();
}

void Player::consoleInit()
{
   Con::bindVariable("pref::Player::renderMyPlayer", TypeBool, &sRenderMyPlayer);
   Con::bindVariable("pref::Player::renderMyItems", TypeBool, &sRenderMyItems);
   Con::bindVariable("Player::minWarpTicks", TypeF32, &sMinWarpTicks);
   Con::bindVariable("Player::maxWarpTicks", TypeS32, &sMaxWarpTicks);
   Con::bindVariable("Player::maxPredictionTicks", TypeS32, &sMaxPredictionTicks);
}

bool Player::onAdd()
{
   if (!Parent::onAdd() || !getPlayerData())
      return false;
   mWorkingQueryBox = NeverBuilt;
   enterScene();
   // The stored state again, from none, so that a recovery starts its
   // animation now that the player is added.
   const ActionState state = mState;
   // setState returns early when the state does not change, and starts the landing only on an
   // added object. Without the reset, a recovery received before the add would never get its
   // animation.
   mState = NullState;
   setState(state, mRecoverTicks);

   // An action that arrived with the first update starts now.
   const U32 stored = mActionAnimation.action;
   if (stored != PlayerData::NullAnimation)
   {
      const bool atEnd = mActionAnimation.atEnd;
      // Cleared before the call and compared after it: if the action equals stored again,
      // setActionThread really took it, and only then may its thread be positioned.
      mActionAnimation.action = PlayerData::NullAnimation;
      setActionThread(stored, true, mActionAnimation.holdAtEnd, true, false, true);
      TSThread *thread = mActionAnimation.thread;
      if (mActionAnimation.action == stored && thread && (atEnd || mStoredActionPos > 0))
      {
         // Where the server's copy is: at the end, or at the place the
         // first update gave.
         mShapeInstance->endTransition(thread);
         mShapeInstance->setPos(thread, atEnd ? 1.0f : mStoredActionPos);
         mActionAnimation.atEnd = atEnd;
      }
      mStoredActionPos = -1;
   }
   // At 32 ms a tick, 416 ticks hold the sitting pose for about 13.3 seconds.
   mMountPending = isGhost() && inSittingAnim() ? SittingMountPending : 0;
   if (mArmAnimation.action != PlayerData::NullAnimation)
   {
      const U32 arm = mArmAnimation.action;
      // Cleared so that the pose does not count as already playing. If setArmThread refuses, the
      // index is put back and the requested pose is not lost.
      mArmAnimation.action = PlayerData::NullAnimation;
      if (!setArmThread(arm))
         mArmAnimation.action = arm;
   }

   if (isServerObject())
      scriptOnAdd();
   else
   {
      createSplashEmitters();
      mLastWaterPos = getPosition();
      gCameraFXList.clear();
   }
   return true;
}

void Player::createSplashEmitters()
{
   PlayerData *data = getPlayerData();
   for (U32 i = 0; i < U32(PlayerData::NumSplashEmitters); i++)
   {
      if (!data->splashEmitterList[i])
         continue;
      ParticleEmitter *emitter = new ParticleEmitter;
      emitter->setDataBlock(data->splashEmitterList[i]);
      if (emitter->registerObject())
         mSplashEmitter[i] = emitter;
      else
      {
         // Only registered emitters are kept in mSplashEmitter, so one that fails is still owned
         // here and must be deleted.
         Con::printWarning("Could not register dust emitter for class: %s", nameOf(data));
         delete emitter;
      }
   }
}

void Player::onRemove()
{
   // The control object is let go and script is told first, while the player is still in the
   // scene.
   setControlObject(nullptr);
   scriptOnRemove();
   leaveScene();
   if (mMovingBubblesSound != NullAudioHandle)
      alxStopSource(mMovingBubblesSound);
   if (mWaterBreathSound != NullAudioHandle)
      alxStopSource(mWaterBreathSound);
   mMovingBubblesSound = mWaterBreathSound = NullAudioHandle;
   for (SimObjectRef<ParticleEmitter> &emitter : mSplashEmitter)
   {
      if (emitter)
         emitter->deleteWhenEmpty();
      emitter = nullptr;
   }
   mWorkingQueryBox = NeverBuilt;
   Parent::onRemove();
}

bool Player::onNewDataBlock(GameBaseData *db)
{
   PlayerData *data = dynamic_cast<PlayerData *>(db);
   // Read before the parent call, because getPlayerData returns whatever mDataBlock holds and
   // rebuildThreads needs the old one.
   PlayerData *previous = getPlayerData();
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   rebuildThreads(previous);
   const Point3F &size = data->boundingBox;
   // A size of (1.2, 1.2, 2.3) gives x and y from -0.6 to 0.6 and z from 0 to 2.3, and so a convex
   // centre at z 1.15.
   mObjBox = Box3F(-size.x / 2, -size.y / 2, 0, size.x / 2, size.y / 2, size.z);
   recomputeWorldBox();
   mConvex.center = mObjBox.getCenter();
   mConvex.halfSize = size.times(0.5f);
   setScaledBox();
   scriptOnNewDataBlock();
   return true;
}

void Player::setScaledBox()
{
   // Must be redone when either the datablock or the scale changes. Since min.z is 0, scaling
   // keeps the feet at the origin.
   mScaledBox.min = Point3F(mObjBox.min.x * mObjScale.x, mObjBox.min.y * mObjScale.y, mObjBox.min.z * mObjScale.z);
   mScaledBox.max = Point3F(mObjBox.max.x * mObjScale.x, mObjBox.max.y * mObjScale.y, mObjBox.max.z * mObjScale.z);
}

void Player::onScaleChanged()
{
   setScaledBox();
}

//-----------------------------------------------------------------------------
// The tick

void Player::processTick(const Move *move)
{
   PROFILE_SCOPE(Player_ProcessTick);
   Move aiMove;
   // move may point at aiMove from here on, so aiMove has to live for the whole tick. The same
   // holds for own below.
   if (!move && isServerObject() && getAIMove(&aiMove))
      move = &aiMove;

   // The controlled object takes the move; the player keeps a null move,
   // with the jump trigger while mounted (to dismount) and the free look.
   Move own;
   if (ShapeBase *control = getControlObject())
   {
      if (!move)
         control->processTick(nullptr);
      else
      {
         Move passed = *move;
         own = NullMove;
         if (mMountObject)
         {
            // The trigger is moved, not copied: the ridden object must not act on the press that
            // dismounts its rider.
            own.trigger[2] = move->trigger[2];
            passed.trigger[2] = false;
         }
         if (move->freeLook)
         {
            own.freeLook = true;
            own.yaw = move->yaw, own.pitch = move->pitch, own.roll = move->roll;
            own.pyaw = move->pyaw, own.ppitch = move->ppitch, own.proll = move->proll;
            passed.freeLook = false;
            passed.yaw = passed.pitch = passed.roll = 0;
            passed.pyaw = passed.ppitch = passed.proll = 0;
         }
         // A player that is not Enabled still ticks its control object, but with a null move, so
         // it can no longer steer it.
         control->processTick(mDamageState == Enabled ? &passed : &NullMove);
         move = &own;
      }
   }

   Parent::processTick(move);

   if (mDelta.warpTicks > 0)
   {
      // Towards the server's place, a share each tick.
      mDelta.warpTicks--;
      mDelta.pos = getPosition().plus(mDelta.warpOffset);
      mDelta.rot = mDelta.rot.plus(mDelta.rotOffset);
      setPosition(mDelta.pos, mDelta.rot);
      setRenderPosition(mDelta.pos, mDelta.rot, -1);
      updateDeathOffsets();
      updateLookAnimation();
      // The change points back to the start of the step, as interpolateTick expects. With a
      // warpOffset.x of 0.5 the player is drawn 0.5 behind at dt 1 and in place at dt 0. The
      // return below keeps movement from running on top of the warp.
      mDelta.posVec = mDelta.warpOffset.times(-1);
      mDelta.rotVec = mDelta.rotOffset.times(-1);
      return;
   }

   if (!move)
   {
      if (isGhost())
      {
         // A ghost runs on its last move for a while, then waits.
         if (mPredictionCount <= 0)
            return;
         // With the default limit of 30 the last move is repeated for 0.96 seconds; after that the
         // ghost stays where it is. A tick is used up even if the physics below is skipped.
         mPredictionCount--;
         move = &mDelta.move;
      }
      else
         move = &NullMove;
   }

   if (isServerObject())
      updateAnimation(TickSec);

   {
      PROFILE_SCOPE(Player_PhysicsSection);
      if (isServerObject() || getControllingClient() || seenThisFrame())
      {
         // The order matters: the collision set must cover the player before anything queries it,
         // a recovery may end before the move is read, and updateMove sets the velocity that
         // updatePos then applies.
         updateWorkingCollisionSet();
         updateState();
         updateMove(move);
         updateLookAnimation();
         updateDeathOffsets();
         updatePos();
      }
   }

   if (isServerObject())
   {
      // The server picks its action here, after movement; clients do so once a frame in
      // advanceTime.
      updateActionThread();
      updateAnimationTree(true);
   }
}

bool Player::seenThisFrame() const
{
   return getLastUpdateFrame() == S32(getGameFrameCount());
}

void Player::interpolateTick(F32 dt)
{
   if (ShapeBase *control = getControlObject())
      control->interpolateTick(dt);
   GameBase::interpolateTick(dt);
   if (dt == 0)
   {
      mHead = mDelta.head;
      setRenderPosition(mDelta.pos, mDelta.rot, 0);
   }
   else
   {
      // dt runs from 1 at the tick's start to 0 at its end. If the tick ended at x 10 with a
      // posVec.x of -0.4, a dt of 0.25 draws the player at 9.9.
      const Point3F position = mDelta.pos.plus(mDelta.posVec.times(dt));
      const Point3F rotation = mDelta.rot.plus(mDelta.rotVec.times(dt));
      mHead = mDelta.head.plus(mDelta.headVec.times(dt));
      setRenderPosition(position, rotation, dt);
      GameConnection *connection = GameConnection::getServerConnection();
      // connection may be null, but isClientControlObject is true only when there is one, so it
      // must be tested first.
      if (isClientControlObject() && connection->isFirstPerson())
      {
         // Camera shake moves the first-person view.
         MatrixF shaken;
         mathMatrixMultiply(getRenderTransform(), gCameraFXList.getTransform(), shaken);
         setRenderMatrix(shaken);
      }
   }
   // Runs after mHead has been set, because the arm and head threads follow those angles.
   updateLookAnimation();
   mDelta.dt = dt;
}

void Player::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   updateActionThread();
   updateAnimation(dt);
   updateClientEffects(dt);
   // Stored last, so the effects above still find the previous frame's position in mLastPos.
   mLastPos = getPosition();
   if (isClientControlObject())
   {
      if (mDamageState == Disabled || mDamageState == Destroyed)
         gCameraFXList.clear();
      gCameraFXList.update(dt);
   }
}

bool Player::getAIMove(Move *)
{
   // False tells processTick to ignore the move, which is left unfilled. A subclass that overrides
   // this must fill it before returning true.
   return false;
}

//-----------------------------------------------------------------------------
// Movement state

void Player::setState(ActionState state, U32 recoverTicks)
{
   // A hard landing during a recovery therefore does not restart the countdown.
   if (state == mState)
      return;
   if (isProperlyAdded() && state == RecoverState)
   {
      mRecoverTicks = recoverTicks;
      // The backward part runs at a quarter of the speed and needs four times the ticks: 10
      // recover ticks give 40 here.
      mReversePending = U32(F32(recoverTicks) / LandReverseScale);
      setActionThread(PlayerData::LandAnim, true, false, true, true, false);
   }
   mState = state;
}

void Player::updateState()
{
   if (mState != RecoverState)
      return;
   // The test reads the old value, so a count of 2 is used up on the third call. At 0 the unsigned
   // count wraps to its maximum, which is why both branches below assign it again.
   if (mRecoverTicks-- == 0)
   {
      if (mReversePending != 0)
      {
         // The landing plays backward at a quarter of its speed.
         mRecoverTicks = mReversePending;
         mActionAnimation.forward = false;
         if (TSThread *thread = mActionAnimation.thread)
         {
            const S32 sequence = thread->getSequenceIndex();
            const F32 pos = thread->getPos();
            thread->timeScale = -LandReverseScale;
            if (isGhost())
               mShapeInstance->blendToSequence(thread, sequence, pos, AnimationTransitionTime, true);
         }
         mReversePending = 0;
      }
      else
      {
         mRecoverTicks = 0;
         setState(MoveState);
      }
   }
   else if (mReversePending == 0 && mVelocity.lengthSquared() > SlowStandSpeedSquared)
   {
      // Only the backward part can be cut short, at speeds above 1.3 (1.69 is its square).
      // Clearing waitForEnd lets another action replace the landing.
      mActionAnimation.waitForEnd = false;
      setState(MoveState);
   }
}

bool Player::isClientControlObject() const
{
   if (!isGhost())
      return false;
   GameConnection *connection = GameConnection::getServerConnection();
   return connection && connection->getControlObject() == this;
}

//-----------------------------------------------------------------------------
// Transform, velocity and momentum

MatrixF Player::rotationAboutZ(F32 angle)
{
   // Forward (+y) turns toward +x as the angle grows.
   const F32 s = std::sin(angle), c = std::cos(angle);
   // Only four elements are written, so the matrix must start as the identity. At 90 degrees s is
   // 1 and c is 0, and forward, column 1, becomes (1, 0, 0).
   MatrixF m;
   m(0, 0) = c;
   m(0, 1) = s;
   m(1, 0) = -s;
   m(1, 1) = c;
   return m;
}

void Player::setPosition(const Point3F &position, const Point3F &rotation)
{
   // While mounted, position is ignored and only rotation.z turns the player on its mount point.
   MatrixF transform;
   if (mMountObject)
   {
      MatrixF mount;
      mMountObject->getMountTransform(U32(mMountNode), &mount);
      mathMatrixMultiply(mount, rotationAboutZ(rotation.z), transform);
   }
   else
   {
      transform = rotationAboutZ(rotation.z);
      transform.setPosition(position);
   }
   // The parent's version is called because Player::setTransform calls this method. It also keeps
   // ticks and warps from marking NoWarpMask, and mRot keeps the full rotation passed in.
   Parent::setTransform(transform);
   mRot = rotation;
}

void Player::setRenderPosition(const Point3F &position, const Point3F &rotation, F32 dt)
{
   MatrixF transform;
   if (mMountObject)
   {
      MatrixF mount;
      if (dt == -1)
         mMountObject->getMountTransform(U32(mMountNode), &mount);
      else
         mMountObject->getRenderMountTransform(U32(mMountNode), &mount);
      mathMatrixMultiply(mount, rotationAboutZ(rotation.z), transform);
   }
   else
   {
      transform = rotationAboutZ(rotation.z);
      transform.setPosition(position);
      if (inDeathAnim())
      {
         MatrixF pose;
         const PlayerData *data = getPlayerData();
         if (deathPose(dt, position, rotation.z, data->boundingBox.x * 0.5f, &pose))
            transform = pose;
      }
      else
      {
         // Cleared whenever an unmounted player is drawn alive, so the next death starts upright
         // and without sink.
         mDeathState.curNormal = Point3F(0, 0, 1);
         mDeathState.curSink = 0;
      }
   }
   setRenderMatrix(transform);
}

void Player::setTransform(const MatrixF &transform)
{
   const Point3F position = transform.getPosition();
   // Inverts rotationAboutZ, where element (0, 1) is the sine and (1, 1) the cosine: for 90
   // degrees, -atan2(-1, 0) gives 90 back. Pitch and roll in the given matrix are dropped.
   const F32 yaw = -std::atan2(-transform(0, 1), transform(1, 1));
   setPosition(position, Point3F(0, 0, yaw));
   markDirty(MoveMask | NoWarpMask);
}

void Player::setVelocity(const Point3F &velocity)
{
   // Momentum and impulses come through here too, so that the change is marked for sending. Code
   // that writes mVelocity directly does not get this.
   mVelocity = velocity;
   markDirty(MoveMask);
}

Point3F Player::getMomentum() const
{
   return mVelocity.times(mMass);
}

void Player::setMomentum(const Point3F &momentum)
{
   setVelocity(momentum.times(mOneOverMass));
}

void Player::applyImpulse(const Point3F &, const Point3F &impulse)
{
   // The point of impact is ignored, so an impulse never turns the player. At mass 90 an impulse
   // of 900 adds a speed of 10.
   setVelocity(mVelocity.plus(impulse.times(mOneOverMass)));
}

bool Player::pushBy(const Point3F &displacement)
{
   const F32 speed = mVelocity.length();
   // Guards the division below and ends chains of objects pushing each other. A refused push also
   // stops the player.
   if (speed < 0.001f || mMoveByNesting >= MaxMoveByNesting)
   {
      mVelocity = Point3F(0, 0, 0);
      return false;
   }
   mMoveByNesting++;
   // Only the length of displacement counts; the direction is that of mVelocity. A push of 0.5 at
   // speed 10 becomes 0.05 seconds of movement.
   const bool moved = updatePos(displacement.length() / speed);
   mMoveByNesting--;
   mDelta.pos = getPosition();
   // With no change to blend, the pushed player is drawn at its new place at once instead of
   // sliding from the old one.
   mDelta.posVec = Point3F(0, 0, 0);
   return moved;
}
