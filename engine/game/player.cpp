#include "game/player.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/cameraFX.h"
#include "game/gameConnection.h"
#include "math/mathRoutineTable.h"
#include "platform/profiler.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(Player);

namespace
{
   const Box3F NeverBuilt(Player::UnbuiltBoxValue, Player::UnbuiltBoxValue, Player::UnbuiltBoxValue,
                          Player::UnbuiltBoxValue, Player::UnbuiltBoxValue, Player::UnbuiltBoxValue);
}

Player::Player()
   : mHead(0, 0, 0), mRot(0, 0, 0), mVelocity(0, 0, 0), mState(MoveState), mFalling(false), mJumpDelay(0),
     mContactTimer(0), mJumpSurfaceNormal(0, 0, 1), mJumpSurfaceLastContact(0), mInWater(false), mRecoverTicks(0),
     mReversePending(0), mImpactSound(false), mMountPending(0), mDeathPosAdd(0, 0, 0),
     mWorkingQueryBox(NeverBuilt), mScaledBox(0, 0, 0, 0, 0, 0), mMoveByNesting(0)
{
   mTypeMask |= PlayerObjectType;
   mDelta.move = NullMove;
   mConvex.object = this;
   mConvex.kind = BoxConvexKind;
}

Player::~Player() = default;

void Player::declareFields()
{
   Parent::declareFields();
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
   mState = NullState;
   setState(state, mRecoverTicks);
   mMountPending = 0;
   if (isServerObject())
      scriptOnAdd();
   else
      gCameraFXList.clear();
   return true;
}

void Player::onRemove()
{
   setControlObject(nullptr);
   scriptOnRemove();
   leaveScene();
   mWorkingQueryBox = NeverBuilt;
   Parent::onRemove();
}

bool Player::onNewDataBlock(GameBaseData *db)
{
   PlayerData *data = dynamic_cast<PlayerData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   const Point3F &size = data->boundingBox;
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
   mScaledBox.min = Point3F(mObjBox.min.x * mObjScale.x, mObjBox.min.y * mObjScale.y, mObjBox.min.z * mObjScale.z);
   mScaledBox.max = Point3F(mObjBox.max.x * mObjScale.x, mObjBox.max.y * mObjScale.y, mObjBox.max.z * mObjScale.z);
}

void Player::onScaleChanged()
{
   setScaledBox();
}

void Player::processTick(const Move *move)
{
   PROFILE_SCOPE(Player_ProcessTick);
   Move aiMove;
   if (!move && isServerObject() && getAIMove(&aiMove))
      move = &aiMove;
   Parent::processTick(move);
   if (!move)
   {
      // Ghosts without a move of their own wait for the server's state.
      if (isGhost())
         return;
      move = &NullMove;
   }
   PROFILE_SCOPE(Player_PhysicsSection);
   updateWorkingCollisionSet();
   updateState();
   updateMove(move);
   updatePos();
}

bool Player::getAIMove(Move *)
{
   return false;
}

void Player::setActionThread(U32 action, bool forward, bool hold, bool wait, bool firstPerson, bool)
{
   mActionAnimation.action = action;
   mActionAnimation.forward = forward;
   mActionAnimation.holdAtEnd = hold;
   mActionAnimation.waitForEnd = wait;
   mActionAnimation.firstPerson = firstPerson;
   mActionAnimation.atEnd = false;
   markDirty(ActionMask);
}

//-----------------------------------------------------------------------------
// Movement state

void Player::setState(ActionState state, U32 recoverTicks)
{
   if (state == mState)
      return;
   if (isProperlyAdded() && state == RecoverState)
   {
      mRecoverTicks = recoverTicks;
      mReversePending = U32(F32(recoverTicks) / 0.25f);
      setActionThread(PlayerData::LandAnim, true, false, true, true, false);
   }
   mState = state;
}

void Player::updateState()
{
   if (mState != RecoverState)
      return;
   if (mRecoverTicks-- == 0)
   {
      if (mReversePending != 0)
      {
         // The landing plays backward at a quarter of its speed.
         mRecoverTicks = mReversePending;
         mActionAnimation.forward = false;
         mReversePending = 0;
         markDirty(ActionMask);
      }
      else
      {
         mRecoverTicks = 0;
         setState(MoveState);
      }
   }
   else if (mReversePending == 0 && mVelocity.lengthSquared() > 1.69f)
   {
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
   MatrixF m;
   m(0, 0) = c;
   m(0, 1) = s;
   m(1, 0) = -s;
   m(1, 1) = c;
   return m;
}

void Player::setPosition(const Point3F &position, const Point3F &rotation)
{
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
   Parent::setTransform(transform);
   mRot = rotation;
}

void Player::setTransform(const MatrixF &transform)
{
   const Point3F position = transform.getPosition();
   const F32 yaw = -std::atan2(-transform(0, 1), transform(1, 1));
   setPosition(position, Point3F(0, 0, yaw));
   markDirty(MoveMask | NoWarpMask);
}

void Player::setVelocity(const Point3F &velocity)
{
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
   setVelocity(mVelocity.plus(impulse.times(mOneOverMass)));
}

bool Player::pushBy(const Point3F &displacement)
{
   const F32 speed = mVelocity.length();
   if (speed < 0.001f || mMoveByNesting >= MaxMoveByNesting)
   {
      mVelocity = Point3F(0, 0, 0);
      return false;
   }
   mMoveByNesting++;
   const bool moved = updatePos(displacement.length() / speed);
   mMoveByNesting--;
   mDelta.pos = getPosition();
   mDelta.posVec = Point3F(0, 0, 0);
   return moved;
}

//-----------------------------------------------------------------------------
// Network state (player.h)

void Player::writeMoveState(BitStream *stream) const
{
   const Point3F position = getPosition();
   const F32 values[] = {position.x, position.y, position.z, mRot.z, mVelocity.x,
                         mVelocity.y, mVelocity.z, mHead.x,     mHead.z};
   for (F32 value : values)
      stream->write(value);
}

bool Player::readMoveState(BitStream *stream)
{
   // Places, speeds and angles beyond a million are no world's: a few moves
   // would carry them past the largest float.
   const F32 Reach = 1.0e6f;
   F32 values[9];
   for (F32 &value : values)
   {
      stream->read(&value);
      if (!(std::fabs(value) <= Reach))
         return false;
   }
   if (!stream->isValid())
      return false;
   mVelocity = Point3F(values[4], values[5], values[6]);
   mHead = Point3F(values[7], 0, values[8]);
   setPosition(Point3F(values[0], values[1], values[2]), Point3F(0, 0, values[3]));
   mDelta.pos = getPosition();
   mDelta.rot = mRot;
   mDelta.head = mHead;
   mDelta.posVec = mDelta.rotVec = mDelta.headVec = Point3F(0, 0, 0);
   return true;
}

void Player::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   writeMoveState(stream);
   stream->write(mJumpDelay);
   stream->write(mJumpSurfaceLastContact);
}

void Player::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   S32 jumpDelay = 0;
   U32 lastContact = 0;
   if (!readMoveState(stream) || (stream->read(&jumpDelay), stream->read(&lastContact), !stream->isValid()))
   {
      connection->setPacketError("Invalid packet.");
      return;
   }
   mJumpDelay = jumpDelay < 0 ? 0 : (jumpDelay > PlayerData::MaxDelayTicks ? PlayerData::MaxDelayTicks : jumpDelay);
   mJumpSurfaceLastContact = lastContact;
}

U32 Player::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   // The controlling client's copy takes its state from the control state.
   const GameConnection *game = dynamic_cast<GameConnection *>(connection);
   const bool controlled = game && game->getControlObject() == this;
   if (stream->writeBit(!controlled && (mask & (MoveMask | InitialUpdateMask)) != 0))
      writeMoveState(stream);
   return left;
}

void Player::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   if (!readMoveState(stream))
      connection->setPacketError("Invalid packet Player::unpackUpdate()");
}
