// Player animation: the action thread (chosen from the motion, or started by
// script and replicated), the arm and head threads that follow the look
// angles, and the recoil thread.
#include "game/player.h"

#include "console/console.h"
#include "platform/profiler.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <strings.h>

namespace
{
   F32 clampUnit(F32 value)
   {
      return value < 0 ? 0 : (value > 1 ? 1 : value);
   }

   /// Moves a thread along by seconds at its time scale.
   void advanceThread(TSThread *thread, F32 seconds)
   {
      if (!thread || !thread->sequence)
         return;
      // During a blend the thread runs on the transition's duration, otherwise on the sequence's.
      // Position is a fraction, so 0.04 s at time scale 1 on a 0.8 s sequence moves it by 0.05; a
      // negative scale runs it back. A duration of zero is skipped, as it would divide by zero.
      const F32 duration = thread->inTransition ? thread->transition.duration : thread->sequence->duration;
      if (duration > 0)
         thread->advance(thread->timeScale * seconds / duration);
   }

   /// A new thread of the instance on the sequence at position 0, still.
   TSThread *stillThread(TSShapeInstance *instance, S32 sequence)
   {
      // The zero time scale keeps playback from moving the thread, so its position changes only
      // through setPos, as updateLookAnimation does.
      TSThread *thread = instance->createThread();
      if (thread)
      {
         instance->setThreadSequence(thread, sequence, 0);
         thread->timeScale = 0;
      }
      return thread;
   }

   /// The entry from 1 on whose name equals name without regard to case;
   /// -1 for none ("root" is never matched).
   S32 findAction(const PlayerData *data, const char *name)
   {
      if (!data || !name)
         return -1;
      for (U32 i = 1; i < data->actionCount; i++)
         if (data->actionList[i].name && strcasecmp(data->actionList[i].name, name) == 0)
            return S32(i);
      return -1;
   }
}

//-----------------------------------------------------------------------------
// Starting actions and arm poses

void Player::setActionThread(U32 action, bool forward, bool hold, bool wait, bool firstPerson, bool force)
{
   // Repeating the current action without force leaves its position, flags and delay alone.
   // pickActionAnimation relies on this: it asks for its choice again and again without restarting
   // the cycle.
   if (action == mActionAnimation.action && !force)
      return;
   PlayerData *data = getPlayerData();
   // Entries past the datablock's count were never filled.
   if (action >= U32(PlayerData::MaxActions) || !data || action >= data->actionCount)
   {
      Con::printError("Player::setActionThread(%d): Player action out of range", S32(action));
      return;
   }
   const PlayerData::ActionAnimation &entry = data->actionList[action];
   // An action without a sequence is ignored silently and the current one goes on.
   if (entry.sequence == -1)
      return;

   ActionAnimation &a = mActionAnimation;
   // Holding implies waiting for the end. The flags are stored even when there is no thread to
   // play the action, and atEnd is cleared so that the end of the last action is not taken for the
   // end of this one.
   a.holdAtEnd = hold;
   a.action = action;
   a.forward = forward;
   a.firstPerson = firstPerson;
   a.waitForEnd = hold ? true : wait;
   a.animateOnServer = firstPerson;
   a.delayTicks = ActionDelayTicks;
   a.atEnd = false;
   if (!a.thread)
      return;
   // Backward play starts at position 1 and ends at 0, which is how updateActionThread tests for
   // the end.
   const F32 start = forward ? 0.0f : 1.0f;
   // Ghosts blend into the new sequence, with a separate time for jumps; the server switches at
   // once.
   if (isGhost())
   {
      a.thread->timeScale = forward ? 1.0f : -1.0f;
      const F32 time = PlayerData::isJumpAction(action) ? JumpTransitionTime : AnimationTransitionTime;
      mShapeInstance->blendToSequence(a.thread, entry.sequence, start, time, true);
   }
   else
      mShapeInstance->setThreadSequence(a.thread, entry.sequence, start);
}

// True means that the name was found, not that the animation changed: the action may already run
// or have no sequence. Setting ActionMask is left to this overload, so actions picked from the
// motion do not set it.
bool Player::setActionThread(const char *name, bool hold, bool wait, bool firstPerson)
{
   const S32 action = findAction(getPlayerData(), name);
   if (action < 0)
      return false;
   setActionThread(U32(action), true, hold, wait, firstPerson, false);
   markDirty(ActionMask);
   return true;
}

// False also covers a sequence that the arm already plays, so it need not mean an error. The
// position 0 set here lasts until updateLookAnimation places the thread by the pitch.
bool Player::setArmThread(U32 action)
{
   PlayerData *data = getPlayerData();
   if (!data || action >= data->actionCount || !mArmAnimation.thread)
      return false;
   const S32 sequence = data->actionList[action].sequence;
   if (sequence == -1 || mArmAnimation.thread->getSequenceIndex() == sequence)
      return false;
   mShapeInstance->setThreadSequence(mArmAnimation.thread, sequence, 0);
   mArmAnimation.action = action;
   markDirty(ActionMask);
   return true;
}

bool Player::setArmThread(const char *name)
{
   const S32 action = findAction(getPlayerData(), name);
   return action >= 0 && setArmThread(U32(action));
}

//-----------------------------------------------------------------------------
// Choosing the action

void Player::pickActionAnimation()
{
   // The caller must have checked the datablock, which is used below without a null test. Outside
   // MoveState, or when not Enabled, the current action stays.
   if (mState != MoveState || mDamageState != Enabled)
      return;
   PlayerData *data = getPlayerData();
   if (mMountObject)
   {
      // A mounted player drops a motion animation left over from running and returns to root;
      // actions beyond the motion table, such as a sitting pose, are kept.
      const U32 current = mActionAnimation.action;
      if (current >= PlayerData::RunForwardAnim && current < PlayerData::NumTableActionAnims)
         setActionThread(PlayerData::RootAnim, true, false, false, false, false);
      return;
   }

   U32 action = PlayerData::RootAnim;
   bool forward = true;
   if (mFalling)
      action = PlayerData::FallAnim;
   else if (mContactTimer < 30)
   {
      VectorF local;
      // The directions in the table are relative to the body, so the velocity is turned into
      // object space first.
      mWorldToObj.transformVectorTo(mVelocity, local);
      // The entry with the largest speed along its direction wins, and it must beat 0.1, so slow
      // drift stays at root. With forward (0, 1, 0) and side (-1, 0, 0), a local velocity of (5,
      // 1, 0) gives 1 for forward and -5 for side; the negated 5 wins and side plays backward.
      F32 best = 0.1f;
      for (U32 i = PlayerData::RunForwardAnim; i <= PlayerData::SideLeftAnim; i++)
      {
         const PlayerData::ActionAnimation &entry = data->actionList[i];
         if (entry.sequence == -1 || entry.speed == 0)
            continue;
         const F32 d = mathDot(local, entry.direction);
         if (d > best)
         {
            best = d;
            action = i;
            forward = true;
         }
         else if (i == PlayerData::SideLeftAnim && -d > best)
         {
            // "side" played backward runs to the other side.
            best = -d;
            action = i;
            forward = false;
         }
      }
   }
   setActionThread(action, forward, false, false, false, false);
}

void Player::updateActionThread()
{
   PROFILE_SCOPE(UpdateActionThread);
   PlayerData *data = getPlayerData();
   ActionAnimation &a = mActionAnimation;
   if (!data)
      return;
   // The comparison is exact, so it holds only once the position lands on 0 or 1 itself.
   if (a.action != PlayerData::NullAnimation && a.thread)
      a.atEnd = a.forward ? a.thread->getPos() == 1.0f : a.thread->getPos() == 0.0f;

   if (isGhost() && mShapeInstance)
   {
      // The foot triggers (left 1, right 2) are read once each.
      if (mShapeInstance->getTriggerState(1))
         playFootstep(1);
      if (mShapeInstance->getTriggerState(2))
         playFootstep(2);
   }

   // While a mount is pending the delay below stands still, which gives the mount time to arrive
   // before a new action is picked. The wait ends at once when the mount object is there.
   if (mMountPending > 0)
      mMountPending = mMountObject ? 0 : mMountPending - 1;

   bool pick;
   // With no action one is picked at once. A held action is never replaced here, and a waiting one
   // must reach its end first; after that the delay counts down. Once it is used up, picking
   // repeats on later calls until another action resets the delay.
   if (a.action == PlayerData::NullAnimation)
      pick = true;
   else if ((a.waitForEnd && !a.atEnd) || a.holdAtEnd)
      pick = false;
   else
   {
      if (mMountPending == 0)
         a.delayTicks--;
      pick = a.delayTicks <= 0;
   }
   if (pick)
   {
      // The script callback comes before the pick, while the finished action is still the current
      // one. Motion table actions end without it.
      if (isServerObject() && a.action >= U32(PlayerData::NumTableActionAnims))
         Con::callMethod(mDataBlock, 2, "animationDone", getIdText());
      pickActionAnimation();
   }

   // The playing rate follows the speed along the animation's direction.
   if (a.action == PlayerData::LandAnim || a.action >= data->actionCount || !a.thread)
      return;
   const PlayerData::ActionAnimation &entry = data->actionList[a.action];
   F32 scale = 1;
   // At 6 units per second along the direction, an entry made for 4 plays at 1.5, unless
   // maxTimeScale is lower. The absolute value drops the sign, and a.forward alone decides which
   // way the thread runs.
   if (entry.velocityScale && entry.speed != 0)
   {
      VectorF local;
      mWorldToObj.transformVectorTo(mVelocity, local);
      scale = std::fabs(mathDot(local, entry.direction)) / entry.speed;
      if (scale > data->maxTimeScale)
         scale = data->maxTimeScale;
   }
   a.thread->timeScale = a.forward ? scale : -scale;
}

//-----------------------------------------------------------------------------
// Playing

void Player::updateAnimation(F32 dt)
{
   // On the server the action thread moves only for actions started with firstPerson set.
   if (isGhost() || mActionAnimation.animateOnServer)
      advanceThread(mActionAnimation.thread, dt);
   advanceThread(mRecoilThread, dt);
   if (!isGhost() || !mShapeInstance)
      return;
   if (getControllingClient())
   {
      updateAnimationTree(isFirstPerson());
      mShapeInstance->animate();
   }
   else
      updateAnimationTree(false);
}

void Player::updateAnimationTree(bool firstPerson)
{
   PlayerData *data = getPlayerData();
   if (!data || !mShapeInstance)
      return;
   // In first person the spine stays still unless the action shows there.
   const U32 mode = firstPerson && !mActionAnimation.firstPerson
                       ? U32(TSShapeInstance::MaskNodeRotation | TSShapeInstance::MaskNodeAllPos)
                       : 0u;
   for (S32 node : data->spineNode)
      if (node != -1)
         mShapeInstance->setNodeAnimationState(node, mode);
}

void Player::updateLookAnimation()
{
   if (!mShapeInstance)
      return;
   // Maps -LookPitchRange to 0, level to 0.5 and +LookPitchRange to 1. While the player steers a
   // control object, the arm rests at the middle and the head still follows the pitch.
   const F32 pitch = clampUnit((mHead.x + LookPitchRange) / (2 * LookPitchRange));
   if (mArmAnimation.thread)
      mShapeInstance->setPos(mArmAnimation.thread, getControlObject() ? 0.5f : pitch);
   if (mHeadVThread)
      mShapeInstance->setPos(mHeadVThread, pitch);
   const F32 range = getPlayerData()->maxLookAngle;
   // With a range of 2, a turn of 1 gives 3 / 4 = 0.75. The range test avoids dividing by zero.
   if (mHeadHThread && range > 0)
      mShapeInstance->setPos(mHeadHThread, clampUnit((mHead.z + range) / (2 * range)));
}

bool Player::inDeathAnim() const
{
   const PlayerData *data = getPlayerData();
   const U32 action = mActionAnimation.action;
   return mActionAnimation.thread && data && action < data->actionCount && data->actionList[action].death;
}

bool Player::inSittingAnim() const
{
   const PlayerData *data = getPlayerData();
   const U32 action = mActionAnimation.action;
   if (!data || action >= data->actionCount || !data->actionList[action].name)
      return false;
   const char *name = data->actionList[action].name;
   return strcasecmp(name, "Sitting") == 0 || strcasecmp(name, "Scoutroot") == 0;
}

void Player::onImageRecoil(U32, U32)
{
   // Restarts the recoil from its first frame, even if one is still running; updateAnimation then
   // moves it along.
   if (!mRecoilThread)
      return;
   mShapeInstance->setPos(mRecoilThread, 0);
   mRecoilThread->timeScale = 1;
}

//-----------------------------------------------------------------------------
// Threads of a new datablock

void Player::rebuildThreads(PlayerData *previous)
{
   PlayerData *data = getPlayerData();
   // Read before the reset below, which clears it. The thread pointers are cleared as well, so an
   // early return leaves none from before.
   const U32 oldArm = mArmAnimation.action;
   mArmAnimation = ArmAnimation();
   mHeadVThread = mHeadHThread = mRecoilThread = nullptr;
   mActionAnimation.thread = nullptr;
   mActionAnimation.action = PlayerData::NullAnimation;
   if (!mShapeInstance)
      return;
   TSShape *shape = mShapeInstance->getShape();

   if (data->lookAction > 0)
   {
      mArmAnimation.thread = mShapeInstance->createThread();
      if (mArmAnimation.thread)
         mArmAnimation.thread->timeScale = 0;
      // The same action can have another index in the new datablock, so a chosen arm pose is
      // carried over by name. The previous default is not carried over, which lets the new
      // lookAction take its place.
      if (previous && oldArm != U32(previous->lookAction) && oldArm < previous->actionCount)
         setArmThread(previous->actionList[oldArm].name);
      // Still null when nothing was carried over or setArmThread refused.
      if (mArmAnimation.action == PlayerData::NullAnimation)
      {
         // The first datablock keeps an arm action that came before it.
         const bool kept = !previous && oldArm < data->actionCount && data->actionList[oldArm].sequence != -1;
         mArmAnimation.action = kept ? oldArm : U32(data->lookAction);
         if (mArmAnimation.thread && data->actionList[mArmAnimation.action].sequence != -1)
            mShapeInstance->setThreadSequence(mArmAnimation.thread,
                                              data->actionList[mArmAnimation.action].sequence, 0);
      }
   }

   const S32 head = shape->findSequence(shape->findName("head"));
   if (head != -1)
      mHeadVThread = stillThread(mShapeInstance, head);
   const S32 headSide = shape->findSequence(shape->findName("headside"));
   if (headSide != -1)
      mHeadHThread = stillThread(mShapeInstance, headSide);
   // Without a recoil thread on the server, onImageRecoil returns at once there.
   if (isGhost())
      for (S32 sequence : data->recoilSequence)
         if (sequence != -1)
            mRecoilThread = stillThread(mShapeInstance, sequence);

   // The thread starts without a sequence. Since the action is null, the next updateActionThread
   // picks one, and advanceThread skips the thread until then.
   mActionAnimation.thread = mShapeInstance->createThread();
   updateAnimationTree(!isGhost());
}
