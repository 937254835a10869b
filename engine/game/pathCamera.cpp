/*
 * Moves a camera along a sliding window of numbered knots. Script fills the window with pushBack,
 * pushFront and popFront; each tick, processTick has advancePosition move mPosition and
 * transformAt turn it into a transform, and interpolateTick does the same for frames between
 * ticks. The spline counts from the front of the window while mPosition is absolute, so mNodeBase
 * is subtracted before the spline is asked and added back afterwards. packUpdate and unpackUpdate
 * must read and write their sections in the same order.
 */
#include "game/pathCamera.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/bitStream.h"
#include "game/editorLines.h"
#include "game/gameConnection.h"
#include "math/mathFinite.h"
#include "platform/platformString.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

ImplementDataBlockClass(PathCameraData);
ImplementNetObjectClass(PathCamera);

namespace
{
   // Both ends of the stream use these widths, so they must hold every value of a knot's type and
   // path.
   const S32 TypeBits = 2;
   const S32 PathBits = 1;

   // Covers the eight floats sent for a knot; type and path come from bit fields and need no such
   // test.
   bool finiteKnot(const CameraSpline::Knot &knot)
   {
      const QuaternionF &q = knot.rotation;
      return isFinite(knot.position) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
             std::isfinite(q.w) && std::isfinite(knot.speed);
   }
}

//-----------------------------------------------------------------------------
// Life cycle

PathCamera::PathCamera()
   : mDeltaTime(0), mDeltaTimeVec(0), mNodeBase(0), mNodeCount(0), mPosition(0), mState(Forward), mTarget(0),
     mTargetSet(false)
{
   mTypeMask |= CameraObjectType;
   // Only the connection that looks through a camera scopes it.
   mNetFlags &= ~U32(Ghostable);
   mObjToWorld.identity();
   mObjToWorld.setPosition(Point3F(0, 0, 700));
   mRenderObjToWorld = mObjToWorld;
}

bool PathCamera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A camera given no path holds where it was placed.
   if (mSpline.size() == 0)
   {
      QuaternionF rotation;
      rotation.setFromMatrix(mObjToWorld);
      // mNodeCount must follow the list, because setPosition and advancePosition take their bounds
      // from the count.
      mSpline.push_back(new CameraSpline::Knot(getPosition(), rotation, 1));
      mNodeCount = 1;
   }
   mObjBox = Box3F(-mObjScale.x, -mObjScale.y, -mObjScale.z, mObjScale.x, mObjScale.y, mObjScale.z);
   recomputeWorldBox();
   recomputeRenderWorldBox();
   return true;
}

void PathCamera::onRemove()
{
   Parent::onRemove();
}

bool PathCamera::onNewDataBlock(GameBaseData *db)
{
   // The cast also gives null for a null pointer, so a missing datablock is refused like one of
   // another class.
   if (!dynamic_cast<PathCameraData *>(db) || !Parent::onNewDataBlock(db))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void PathCamera::onEditorEnable()
{
   // Lets the camera reach clients that do not look through it, so that renderPrimary can draw its
   // box there.
   mNetFlags |= Ghostable;
}

void PathCamera::onEditorDisable()
{
   mNetFlags &= ~U32(Ghostable);
}

//-----------------------------------------------------------------------------
// The window of knots

void PathCamera::pushBack(CameraSpline::Knot *knot)
{
   // A full window gives up its front knot: with knots 0 to 19 held, a push leaves 1 to 20, and a
   // camera at 0.4 moves up to 1. The transform is left alone until the next tick applies the new
   // place. The camera owns the knots it is given and deletes those it drops.
   if (mNodeCount == NodeWindow)
   {
      delete mSpline.remove(mSpline.front());
      mNodeBase++;
   }
   else
      mNodeCount++;
   mSpline.push_back(knot);
   markDirty(WindowMask);
   if (F32(mNodeBase) > mPosition)
   {
      mPosition = F32(mNodeBase);
      markDirty(PositionMask);
   }
}

void PathCamera::pushFront(CameraSpline::Knot *knot)
{
   // A full window gives up its back knot here: with 5 to 24 held, a push leaves 4 to 23, and a
   // camera at 23.6 moves back to 23. While there is room, the last knot keeps its number and the
   // position needs no correction.
   if (mNodeCount == NodeWindow)
      delete mSpline.remove(mSpline.getBack());
   else
      mNodeCount++;
   mNodeBase--;
   mSpline.push_front(knot);
   markDirty(WindowMask);
   if (F32(mNodeBase + NodeWindow - 1) < mPosition)
   {
      mPosition = F32(mNodeBase + NodeWindow - 1);
      markDirty(PositionMask);
   }
}

void PathCamera::popFront()
{
   // One knot always stays here, so the camera has a place to hold and the window's upper bound
   // does not fall below its lower one.
   if (mNodeCount <= 1)
      return;
   // The knots behind keep their numbers, here and on the clients.
   delete mSpline.remove(mSpline.front());
   mNodeCount--;
   mNodeBase++;
   markDirty(WindowMask);
   if (F32(mNodeBase) > mPosition)
   {
      mPosition = F32(mNodeBase);
      markDirty(PositionMask);
   }
}

//-----------------------------------------------------------------------------
// Moving along the path

bool PathCamera::transformAt(F32 position, MatrixF *transform)
{
   if (mSpline.size() == 0)
      return false;
   CameraSpline::Knot knot;
   // Position 7 in a window that starts at 5 is place 2 on the spline.
   mSpline.value(position - F32(mNodeBase), &knot);
   knot.rotation.toMatrix(*transform);
   transform->setPosition(knot.position);
   // Knots too far out for the curve's arithmetic leave the camera be.
   return isFinite(*transform);
}

void PathCamera::setPosition(F32 position)
{
   // With base 3 and 4 knots the range is 3 to 6, so 9 becomes 6 and 1 becomes 3. An empty window
   // puts high one below low.
   const F32 low = F32(mNodeBase), high = F32(mNodeBase + mNodeCount - 1);
   mPosition = position > high ? high : position;
   // The lower bound wins, for an empty window and for a NaN.
   if (!(mPosition >= low))
      mPosition = low;
   MatrixF transform;
   if (transformAt(mPosition, &transform))
      SceneObject::setTransform(transform);
   markDirty(PositionMask);
}

// A target equal to the position, or a NaN, stops the camera. The target is not limited to the
// window: with one beyond the last knot, the camera waits at the end until further knots are
// pushed.
void PathCamera::setTarget(F32 target)
{
   mTarget = target;
   mTargetSet = true;
   if (target > mPosition)
      mState = Forward;
   else if (target < mPosition)
      mState = Backward;
   else
   {
      mTargetSet = false;
      mState = Stop;
   }
   markDirty(StateMask);
}

void PathCamera::setState(State state)
{
   mState = state;
   markDirty(StateMask);
}

void PathCamera::reset(F32 speed)
{
   CameraSpline::Knot *knot = new CameraSpline::Knot;
   // The place has to be sampled while the old knots, mPosition and mNodeBase are still in force.
   mSpline.value(mPosition - F32(mNodeBase), knot);
   if (speed != 0)
      knot->speed = speed;
   mSpline.removeAll();
   mSpline.push_back(knot);
   mPosition = 0;
   mNodeBase = 0;
   mNodeCount = 1;
   mTargetSet = false;
   mState = Forward;
   // Window, position and target changed as well; the bit the masks share makes this one mark send
   // them all.
   markDirty(StateMask);
}

// With base 4, 3 knots and position 5.9, relative is 1.9 and last is 2; if advanceTime returns
// 2.3, the camera holds at 2, which is position 6. Nothing is marked dirty, since the server and
// the ghosts each run this step themselves.
void PathCamera::advancePosition()
{
   const F32 relative = mPosition - F32(mNodeBase);
   const F32 last = F32(mNodeCount - 1);
   if (mState == Forward)
   {
      F32 next = mSpline.advanceTime(relative, TickMs);
      mPosition = F32(mNodeBase) + (next < last ? next : last);
      if (mTargetSet && mPosition >= mTarget)
      {
         // A step may overshoot, so the position is set back onto the target.
         mPosition = mTarget;
         mTargetSet = false;
         mState = Stop;
      }
   }
   else if (mState == Backward)
   {
      F32 next = mSpline.advanceTime(relative, -TickMs);
      // The front knot is 0 in relative terms, so that is the floor whatever mNodeBase is.
      mPosition = F32(mNodeBase) + (next > 0 ? next : 0);
      if (mTargetSet && mPosition <= mTarget)
      {
         mPosition = mTarget;
         mTargetSet = false;
         mState = Stop;
      }
   }
}

void PathCamera::processTick(const Move *move)
{
   Parent::processTick(move);
   const F32 start = mPosition;
   advancePosition();
   // Whole parts are compared, so going from 4.9 to 5.1 reports 5 and from 5 back to 4.9 reports
   // 4. A tick that passes several knots makes one call, for the last.
   const F64 node = std::trunc(F64(mPosition));
   if (node != std::trunc(F64(start)) && isServerObject() && mDataBlock)
   {
      char nodeText[32];
      strFormat(nodeText, sizeof(nodeText), "%.0f", node);
      Con::callMethod(mDataBlock, 3, "onNode", getIdText(), nodeText);
   }
   // Stored as the tick's end and the way back to its start: moving from 2 to 2.5 gives 2.5 and
   // -0.5, so interpolateTick yields 2 for a delta of 1, 2.25 for 0.5 and 2.5 for 0. It follows
   // the callback, so a setPosition made in onNode counts.
   mDeltaTime = mPosition;
   mDeltaTimeVec = start - mPosition;
   MatrixF transform;
   if (transformAt(mPosition, &transform))
      SceneObject::setTransform(transform);
}

void PathCamera::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   MatrixF transform;
   if (transformAt(mDeltaTime + mDeltaTimeVec * delta, &transform))
      SceneObject::setRenderMatrix(transform);
}

void PathCamera::getCameraTransform(F32 *, MatrixF *transform)
{
   getRenderEyeTransform(transform);
}

void PathCamera::renderPrimary(SceneState *state, SceneRenderImage *)
{
   if (!editorActive)
      return;
   Vector<Point3F> lines;
   appendBoxLines(Box3F(-1, -1, -1, 1, 1, 1), lines);
   drawEditorLines(state, this, 1, 1, 1, lines);
}

//-----------------------------------------------------------------------------
// Replication

U32 PathCamera::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & StateMask) != 0))
      stream->writeUInt(U32(mState), StateBits);
   if (stream->writeBit((mask & PositionMask) != 0))
      stream->write(mPosition);
   // The && stops at a clear section bit, so the targetSet bit is written only inside an open
   // section, just as unpackUpdate reads it.
   if (stream->writeBit((mask & TargetMask) != 0) && stream->writeBit(mTargetSet))
      stream->write(mTarget);
   if (stream->writeBit((mask & WindowMask) != 0))
   {
      stream->write(mNodeBase);
      stream->write(mNodeCount);
      CameraSpline::Knot *knot = mSpline.front();
      // The reader takes exactly the count sent above, so mNodeCount and the list's length must
      // agree.
      for (S32 i = 0; i < mNodeCount && knot; i++, knot = knot->next)
      {
         stream->write(knot->position.x);
         stream->write(knot->position.y);
         stream->write(knot->position.z);
         stream->write(knot->rotation.x);
         stream->write(knot->rotation.y);
         stream->write(knot->rotation.z);
         stream->write(knot->rotation.w);
         stream->write(knot->speed);
         stream->writeUInt(U32(knot->type), TypeBits);
         stream->writeUInt(U32(knot->path), PathBits);
      }
   }
   const bool controlled = connection && connection == static_cast<NetConnection *>(getControllingClient());
   stream->writeBit(controlled && !(mask & InitialUpdateMask));
   return 0;
}

void PathCamera::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // Once the parent has refused the packet, the stream no longer stands at a known place for the
   // sections below.
   if (NetConnection::getPacketError()[0])
      return;
   if (stream->readBit())
      mState = S32(stream->readUInt(StateBits));
   if (stream->readBit())
   {
      F32 position = 0;
      stream->read(&position);
      if (!stream->isValid())
         return;
      if (!std::isfinite(position))
      {
         connection->setPacketError("Invalid packet.");
         return;
      }
      mPosition = mDeltaTime = position;
      // With no way back to blend along, interpolateTick draws the new place at once.
      mDeltaTimeVec = 0;
   }
   if (stream->readBit())
   {
      mTargetSet = stream->readBit();
      if (mTargetSet)
      {
         F32 target = 0;
         stream->read(&target);
         if (stream->isValid() && !std::isfinite(target))
         {
            connection->setPacketError("Invalid packet.");
            return;
         }
         mTarget = target;
      }
   }
   if (stream->readBit())
   {
      S32 base = 0, count = 0;
      stream->read(&base);
      stream->read(&count);
      if (!stream->isValid())
         return;
      // Tested before the loop, because the knots go into an array of NodeWindow entries.
      if (count < 0 || count > NodeWindow)
      {
         connection->setPacketError("Invalid packet.");
         return;
      }
      CameraSpline::Knot knots[NodeWindow];
      for (S32 i = 0; i < count; i++)
      {
         CameraSpline::Knot &knot = knots[i];
         stream->read(&knot.position.x);
         stream->read(&knot.position.y);
         stream->read(&knot.position.z);
         stream->read(&knot.rotation.x);
         stream->read(&knot.rotation.y);
         stream->read(&knot.rotation.z);
         stream->read(&knot.rotation.w);
         stream->read(&knot.speed);
         knot.type = S32(stream->readUInt(TypeBits));
         knot.path = S32(stream->readUInt(PathBits));
         if (!stream->isValid())
            return;
         if (!finiteKnot(knot))
         {
            connection->setPacketError("Invalid packet.");
            return;
         }
      }
      // The old path is dropped only after the whole window has been read and checked, so a short
      // or refused packet leaves it in place.
      mSpline.removeAll();
      for (S32 i = 0; i < count; i++)
         mSpline.push_back(new CameraSpline::Knot(knots[i].position, knots[i].rotation, knots[i].speed,
                                                  knots[i].type, knots[i].path));
      mNodeBase = base;
      mNodeCount = count;
   }
   // Taken off the stream so that whatever is read next starts at the right bit.
   stream->readBit();
}

//-----------------------------------------------------------------------------
// Script methods

namespace
{
   /// The knot script describes: "x y z ax ay az angle", a speed, a type
   /// and a path word.
   CameraSpline::Knot *scriptKnot(const char **argv)
   {
      Point3F position(0, 0, 0);
      AngAxisF rotation(Point3F(0, 0, 0), 0);
      strScan(argv[2], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &rotation.axis.x,
              &rotation.axis.y, &rotation.axis.z, &rotation.angle);
      QuaternionF q;
      q.setFromAngAxis(rotation);
      S32 type = CameraSpline::Knot::Normal;
      if (strCompareNoCase(argv[4], "Position Only") == 0)
         type = CameraSpline::Knot::PositionOnly;
      else if (strCompareNoCase(argv[4], "Kink") == 0)
         type = CameraSpline::Knot::Kink;
      const S32 path = strCompareNoCase(argv[5], "Linear") == 0 ? CameraSpline::Knot::Linear
                                                                 : CameraSpline::Knot::Spline;
      return new CameraSpline::Knot(position, q, F32(atof(argv[3])), type, path);
   }
}

ConsoleMethod(PathCamera, setPosition, void, 3, 3, "PathCamera.setPosition(pos);")
{
   object->setPosition(F32(atof(argv[2])));
}

ConsoleMethod(PathCamera, setTarget, void, 3, 3, "PathCamera.setTarget(pos);")
{
   object->setTarget(F32(atof(argv[2])));
}

ConsoleMethod(PathCamera, setState, void, 3, 3, "PathCamera.setState({forward,backward,stop});")
{
   if (strCompareNoCase(argv[2], "forward") == 0)
      object->setState(PathCamera::Forward);
   else if (strCompareNoCase(argv[2], "backward") == 0)
      object->setState(PathCamera::Backward);
   else
      object->setState(PathCamera::Stop);
}

ConsoleMethod(PathCamera, reset, void, 2, 3, "PathCamera.reset(speed=0);")
{
   // Without an argument the new knot gets speed 1; an explicit 0 keeps the speed sampled at the
   // current place.
   object->reset(argc >= 3 ? F32(atof(argv[2])) : 1.0f);
}

ConsoleMethod(PathCamera, pushBack, void, 6, 6, "PathCamera.pushBack(transform,speed,type,path);")
{
   object->pushBack(scriptKnot(argv));
}

ConsoleMethod(PathCamera, pushFront, void, 6, 6, "PathCamera.pushFront(transform,speed,type,path);")
{
   object->pushFront(scriptKnot(argv));
}

ConsoleMethod(PathCamera, popFront, void, 2, 2, "PathCamera.popFront();")
{
   object->popFront();
}
