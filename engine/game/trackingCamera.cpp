/*
 * Aims a fixed camera at a tracked shape. Every placement, whether from script, a tick, a frame or
 * a packet, goes through setPosition, which rebuilds the transform from getTrackPoint or, with
 * nothing to track, from the angles kept in mRot. processTick and interpolateTick share mDeltaPos
 * and mDeltaPosVec to place the camera between ticks, and placeFromPacket resets both. The tracked
 * pointer is held together with a delete notification and a processing order, which setTrackObject
 * sets up and dropTrackObject undoes.
 */
#include "game/trackingCamera.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "math/mathDirections.h"
#include "math/mathFinite.h"
#include "math/mathRoutineTable.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementDataBlockClass(TrackingCameraData);
ImplementNetObjectClass(TrackingCamera);

//-----------------------------------------------------------------------------
// The datablock

TrackingCameraData::TrackingCameraData() : trackAdjPos(0, 0, 0)
{
}

void TrackingCameraData::declareFields()
{
   Parent::declareFields();
   addField("trackAdjPos", TypePoint3F, FieldOffset(trackAdjPos, TrackingCameraData));
}

void TrackingCameraData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(trackAdjPos.x);
   stream->write(trackAdjPos.y);
   stream->write(trackAdjPos.z);
}

void TrackingCameraData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   // Each component is cleaned by itself, so one bad value does not discard the other two. A
   // non-finite offset would otherwise spread through getTrackPoint into every aim.
   for (F32 *value : {&trackAdjPos.x, &trackAdjPos.y, &trackAdjPos.z})
   {
      stream->read(value);
      if (!std::isfinite(*value))
         *value = 0;
   }
}

//-----------------------------------------------------------------------------
// Life cycle

TrackingCamera::TrackingCamera()
   : mRot(0, 0, 0), mDeltaPos(0, 0, 0), mDeltaPosVec(0, 0, 0), mTrackObject(nullptr)
{
   mTypeMask |= CameraObjectType;
   // Only the connection that looks through a camera scopes it.
   mNetFlags &= ~U32(Ghostable);
   mObjToWorld.identity();
   mRenderObjToWorld = mObjToWorld;
}

TrackingCamera::~TrackingCamera()
{
   // Does nothing if onRemove has already dropped the object.
   dropTrackObject();
}

bool TrackingCamera::onAdd()
{
   // The cast also fails for a null datablock, so a camera without one is not added.
   if (!Parent::onAdd() || !dynamic_cast<TrackingCameraData *>(mDataBlock))
      return false;
   recomputeWorldBox();
   recomputeRenderWorldBox();
   enterScene();
   scriptOnAdd();
   return true;
}

void TrackingCamera::onRemove()
{
   // Script hears of the removal first, while the track object and the place in the scene are
   // still there.
   scriptOnRemove();
   dropTrackObject();
   leaveScene();
   Parent::onRemove();
}

bool TrackingCamera::onNewDataBlock(GameBaseData *db)
{
   if (!dynamic_cast<TrackingCameraData *>(db) || !Parent::onNewDataBlock(db))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void TrackingCamera::onDeleteNotify(SimObject *object)
{
   Parent::onDeleteNotify(object);
   // The object is already going away, so only the pointer is cleared. mRot is left alone, which
   // lets setPosition carry on with the last angles.
   if (object == mTrackObject)
      mTrackObject = nullptr;
}

void TrackingCamera::onEditorEnable()
{
   mNetFlags |= Ghostable;
}

void TrackingCamera::onEditorDisable()
{
   mNetFlags &= ~U32(Ghostable);
}

//-----------------------------------------------------------------------------
// Aiming

void TrackingCamera::dropTrackObject()
{
   if (!mTrackObject)
      return;
   // Undoes setTrackObject. The pointer is cleared last because clearNotify still needs it.
   clearProcessAfter();
   clearNotify(mTrackObject);
   mTrackObject = nullptr;
}

void TrackingCamera::setTrackObject(ShapeBase *object)
{
   // The old object goes first in every case, so passing null or the camera itself ends with
   // nothing tracked, and no object is left with a stale notification.
   dropTrackObject();
   if (!object || object == this)
      return;
   mTrackObject = object;
   setProcessAfter(object);
   deleteNotify(object);
}

bool TrackingCamera::getTrackPoint(Point3F *point) const
{
   if (!mTrackObject)
      return false;
   // With no datablock of this class the point is the bare drawn position, without an offset.
   const TrackingCameraData *data = dynamic_cast<const TrackingCameraData *>(mDataBlock);
   *point = mTrackObject->getRenderedPosition();
   if (data)
      point->addInPlace(data->trackAdjPos);
   return true;
}

// Marks nothing dirty itself; on the server the next processTick does that.
void TrackingCamera::setPosition(const Point3F &pos)
{
   MatrixF transform;
   Point3F point;
   if (getTrackPoint(&point))
   {
      const Point3F toward = point.minus(pos);
      const F32 distance = toward.length();
      // Straight up when the point is where the camera stands.
      const Point3F dir = distance > 0 ? toward.dividedBy(distance) : Point3F(0, 0, 1);
      F32 yaw = 0, pitch = 0;
      mathYawPitchOfVector(dir, yaw, pitch);
      // The matrix comes straight from dir. These angles are stored for getRotation and for the
      // branch below, which rebuilds the view from them once nothing is tracked.
      mRot.set(-pitch, 0, yaw);
      mathBasisAlongDirection(transform, dir);
      // At 100 units this gives 120 - 25 = 95 degrees. At exactly 420 it gives 120 - 105 = 15,
      // which equals FarFov, so the view does not jump at the limit.
      setCameraFov(distance > FarDistance ? FarFov : (distance <= 0 ? NearFov : NearFov - distance * FovPerUnit));
   }
   else
   {
      // Pitch is multiplied in after yaw, so it turns about the camera's own x axis and adds no
      // roll. The field of view keeps its last value here.
      MatrixF pitch;
      mathEulerToMatrix(Point3F(0, 0, mRot.z), transform);
      mathEulerToMatrix(Point3F(mRot.x, 0, 0), pitch);
      transform.postMultiply(pitch);
   }
   transform.setPosition(pos);
   // Places too far out for the aim's arithmetic leave the camera be.
   if (isFinite(transform))
      SceneObject::setTransform(transform);
}

//-----------------------------------------------------------------------------
// Ticks

void TrackingCamera::processTick(const Move *move)
{
   Parent::processTick(move);
   // Setting the same position again re-aims the camera at where the track object is now. On a
   // ghost the field then becomes the offset from mDeltaPos: with a position of (10, 0, 5) and
   // mDeltaPos at (8, 0, 5) it is (2, 0, 0), and a delta of 0.5 draws the camera at (9, 0, 5). On
   // the server it stays a plain position.
   mDeltaPosVec = getPosition();
   setPosition(mDeltaPosVec);
   if (isGhost())
      mDeltaPosVec = mDeltaPosVec.minus(mDeltaPos);
   else
      markDirty(MoveMask);
   if (getControllingClient() && getContainer())
      updateLiquidState();
}

void TrackingCamera::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   // Re-aimed every frame at where the track object is drawn.
   setPosition(mDeltaPos.plus(mDeltaPosVec.times(delta)));
}

//-----------------------------------------------------------------------------
// The view

void TrackingCamera::getCameraTransform(F32 *, MatrixF *transform)
{
   getEyeTransform(transform);
}

F32 TrackingCamera::getDamageFlash() const
{
   // On the server the viewer gets the flash of the shape being watched; a client, or a camera
   // tracking nothing, uses the camera's own value. getWhiteOut follows the same rule.
   if (isServerObject() && mTrackObject)
      return mTrackObject->getDamageFlash();
   return Parent::getDamageFlash();
}

F32 TrackingCamera::getWhiteOut() const
{
   if (isServerObject() && mTrackObject)
      return mTrackObject->getWhiteOut();
   return Parent::getWhiteOut();
}

void TrackingCamera::queryCameraScope(NetConnection *connection, CameraScopeQuery *query)
{
   // The client can aim only at a ghost it holds, and writePacketData can send an index only for
   // such a ghost.
   if (mTrackObject)
      connection->markInScope(mTrackObject);
   Parent::queryCameraScope(connection, query);
}

//-----------------------------------------------------------------------------
// Replication

void TrackingCamera::placeFromPacket(const Point3F &position)
{
   // With mDeltaPos at the new place and a zero vector, interpolateTick gives this same place for
   // any delta until the next tick.
   setPosition(position);
   mDeltaPos = position;
   mDeltaPosVec.set(0, 0, 0);
}

U32 TrackingCamera::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   // Without the null test, a null connection would match a camera that has no controlling client.
   const bool controlled = connection && connection == static_cast<NetConnection *>(getControllingClient());
   // The controlling client gets the position through writePacketData instead. An initial update
   // is not cut short here.
   if (stream->writeBit(controlled && !(mask & InitialUpdateMask)))
      return left;
   if (stream->writeBit((mask & MoveMask) != 0))
   {
      const Point3F position = getPosition();
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
   }
   return left;
}

void TrackingCamera::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // The order of these tests matters: nothing is read after a packet error, and the second bit is
   // read only when the first is clear, just as packUpdate writes them.
   if (NetConnection::getPacketError()[0] || stream->readBit() || !stream->readBit())
      return;
   Point3F position;
   stream->read(&position.x);
   stream->read(&position.y);
   stream->read(&position.z);
   if (!stream->isValid())
      return;
   if (!isFinite(position))
   {
      connection->setPacketError("Invalid packet.");
      return;
   }
   placeFromPacket(position);
}

void TrackingCamera::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   const Point3F position = getPosition();
   stream->write(position.x);
   stream->write(position.y);
   stream->write(position.z);
   // Both ends must use the same reference point, so readPacketData sets it from the position it
   // has read.
   stream->setReferencePoint(position);
   // -1 stands for no index: nothing tracked, no connection, or no ghost of the object on the
   // client.
   const S32 index = mTrackObject && connection ? connection->clientGhostIndex(mTrackObject) : -1;
   if (stream->writeBit(index != -1))
      stream->writeUInt(U32(index), NetConnection::GhostIndexBitSize);
}

void TrackingCamera::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   Point3F position;
   stream->read(&position.x);
   stream->read(&position.y);
   stream->read(&position.z);
   ShapeBase *track = nullptr;
   if (stream->readBit())
   {
      const S32 index = S32(stream->readUInt(NetConnection::GhostIndexBitSize));
      // An index that names no ghost, or one that is no shape, tracks nothing.
      track = connection ? dynamic_cast<ShapeBase *>(connection->ghostForIndex(index)) : nullptr;
   }
   // Everything has been read into locals by now, so a short or refused packet leaves the place
   // and the track object unchanged.
   if (!stream->isValid())
      return;
   if (!isFinite(position))
   {
      if (connection)
         connection->setPacketError("Invalid packet.");
      return;
   }
   // Done before placeFromPacket so that the new place is aimed at the new object. The comparison
   // avoids dropping and registering the same object with every packet.
   if (track != mTrackObject)
      setTrackObject(track);
   stream->setReferencePoint(position);
   placeFromPacket(position);
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(TrackingCamera, getPosition, const char *, 2, 2,
              "()Get the position of the camera.\n\n@returns A string of form \"x y z\", \"rot.x 0 rot.z\".")
{
   const Point3F position = object->getPosition();
   const Point3F &rot = object->getRotation();
   char *buffer = Con::allocReturnBuffer(256);
   strFormat(buffer, 256, "%f %f %f, %f 0 %f", position.x, position.y, position.z, rot.x, rot.z);
   return buffer;
}

ConsoleMethod(TrackingCamera, setPosition, void, 3, 3, "(Point3F pos)Set the position of the camera.\n\n")
{
   Point3F position(0, 0, 0);
   strScan(argv[2], "%f %f %f", &position.x, &position.y, &position.z);
   // A place that is no number leaves the camera where it is.
   if (isFinite(position))
      object->setPosition(position);
}

ConsoleMethod(TrackingCamera, setTrackObject, bool, 3, 3, "(ShapeBase object)")
{
   ShapeBase *track = dynamic_cast<ShapeBase *>(Sim::findObject(argv[2]));
   // A name that finds nothing, or something that is not a ShapeBase, leaves the current track
   // object in place.
   if (!track)
      return false;
   object->setTrackObject(track);
   return true;
}

ConsoleMethod(TrackingCamera, clearTrackObject, bool, 2, 2, "()")
{
   object->setTrackObject(nullptr);
   return true;
}
