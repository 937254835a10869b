/*
 * Moves a viewpoint that flies freely or orbits an object or a fixed point, and carries its state
 * from server to client. A tick with a move turns the angles, then either steps the position or
 * pulls the eye back from the orbit point. A ghost also notes the change so that frames between
 * ticks can be blended, while the server marks it for sending. Two packet paths exist: the
 * ordinary update with position and angles, and the fuller control data that adds the mode and
 * orbit settings. The orbit object is held under a delete notification, which clears the pointer
 * when that object goes away.
 */
#include "game/camera.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "collision/collision.h"
#include "core/bitStream.h"
#include "game/editorLines.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"
#include "math/mathFinite.h"
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "sim/pathMarker.h"

#include <cmath>
#include <cstdio>

ImplementDataBlockClass(CameraData);
ImplementNetObjectClass(Camera);

F32 Camera::sMovementSpeed = 40.0f;

namespace
{
   const F32 TickSeconds = 0.032f;

   bool isOrbiting(S32 mode)
   {
      return mode == Camera::OrbitObjectMode || mode == Camera::OrbitPointMode;
   }

   bool finite(F32 value)
   {
      return std::isfinite(value);
   }

   /// Refuses the packet being read, when a connection reads it.
   void refuse(NetConnection *connection)
   {
      if (connection)
         connection->setPacketError("Invalid packet.");
   }
}

//-----------------------------------------------------------------------------
// Life cycle

Camera::Camera()
   : mRot(0, 0, 0), mDeltaPos(0, 0, 100), mDeltaRot(0, 0, 0), mDeltaPosVec(0, 0, 0), mDeltaRotVec(0, 0, 0),
     mOrbitObject(nullptr), mMinOrbitDist(0), mMaxOrbitDist(0), mCurOrbitDist(0), mOrbitPoint(0, 0, 0),
     mObservingClientObject(false), mMode(FlyMode)
{
   mTypeMask |= CameraObjectType;
   // Only the connection that looks through a camera scopes it.
   mNetFlags &= ~U32(Ghostable);
   // Both matrices start at the height mDeltaPos starts with, so a frame drawn before the first
   // tick shows the camera where it stands.
   mObjToWorld.identity();
   mObjToWorld.setPosition(Point3F(0, 0, 100));
   mRenderObjToWorld = mObjToWorld;
}

Camera::~Camera()
{
   // Does nothing when onRemove has already let the object go.
   dropOrbitObject();
}

void Camera::consoleInit()
{
   Con::bindVariable("Camera::movementSpeed", TypeF32, &sMovementSpeed);
}

bool Camera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox = Box3F(-mObjScale.x, -mObjScale.y, -mObjScale.z, mObjScale.x, mObjScale.y, mObjScale.z);
   recomputeWorldBox();
   recomputeRenderWorldBox();
   (isGhost() ? gClientContainer : gServerContainer).addObject(this);
   return true;
}

void Camera::onRemove()
{
   dropOrbitObject();
   if (getContainer())
      getContainer()->removeObject(this);
   Parent::onRemove();
}

void Camera::onDeleteNotify(SimObject *object)
{
   Parent::onDeleteNotify(object);
   if (object != mOrbitObject)
      return;
   // mOrbitPoint keeps its last value, so the switch to point mode leaves the camera circling the
   // place where the object was last followed.
   mOrbitObject = nullptr;
   if (mMode == OrbitObjectMode)
      mMode = OrbitPointMode;
}

void Camera::onEditorEnable()
{
   mNetFlags |= Ghostable;
}

void Camera::onEditorDisable()
{
   mNetFlags &= ~U32(Ghostable);
}

//-----------------------------------------------------------------------------
// Placing

MatrixF Camera::buildTransform(const Point3F &position, const Point3F &rot)
{
   // The product pitches first and then yaws, so yaw turns about the world's vertical axis
   // whatever the pitch. rot.y is not used: a camera has no roll.
   MatrixF yaw, pitch;
   mathEulerToMatrix(Point3F(0, 0, rot.z), yaw);
   mathEulerToMatrix(Point3F(rot.x, 0, 0), pitch);
   yaw.postMultiply(pitch);
   yaw.setPosition(position);
   return yaw;
}

Point3F Camera::anglesOf(const MatrixF &transform)
{
   // Undoes buildTransform by reading the forward column. Forward (1, 0, 0) gives pitch 0 and yaw
   // pi/2; forward (0, 0, -1) gives pitch pi/2, so positive pitch looks down. A view straight up
   // or down holds no yaw to recover.
   const Point3F f = transform.getColumn(1);
   return Point3F(-std::atan2(f.z, std::sqrt(f.x * f.x + f.y * f.y)), 0, -std::atan2(-f.x, f.y));
}

void Camera::setPosition(const Point3F &position, const Point3F &rot)
{
   // The base class is named on purpose: this class's own setTransform calls setPosition, so an
   // unqualified call would recurse without end.
   SceneObject::setTransform(buildTransform(position, rot));
   mRot = rot;
}

void Camera::setRenderPosition(const Point3F &position, const Point3F &rot)
{
   SceneObject::setRenderMatrix(buildTransform(position, rot));
   mRot = rot;
}

void Camera::setTransform(const MatrixF &transform)
{
   setPosition(transform.getPosition(), anglesOf(transform));
}

void Camera::placeFromPacket(const Point3F &position, const Point3F &rot)
{
   setPosition(position, rot);
   // With the target set to the new place and both change vectors zero, interpolateTick shows the
   // camera there at once instead of gliding from the old place.
   mDeltaPos = position;
   mDeltaRot = rot;
   mDeltaPosVec.set(0, 0, 0);
   mDeltaRotVec.set(0, 0, 0);
}

//-----------------------------------------------------------------------------
// Modes

void Camera::dropOrbitObject()
{
   if (!mOrbitObject)
      return;
   // The process order and the notification are undone while mOrbitObject still names the object;
   // the pointer is cleared last.
   clearProcessAfter();
   clearNotify(mOrbitObject);
   mOrbitObject = nullptr;
}

void Camera::takeOrbitObject(GameBase *object)
{
   // The caller must have dropped any earlier object and must not pass null. Ticking after the
   // object lets the camera follow its position of the same tick, and the notification leads to
   // onDeleteNotify when the object is deleted.
   mOrbitObject = object;
   setProcessAfter(object);
   deleteNotify(object);
}

void Camera::setFlyMode()
{
   // Position, angles and orbit distances stay as they are, so flying goes on from wherever the
   // camera stood.
   mMode = FlyMode;
   dropOrbitObject();
}

void Camera::setOrbitMode(GameBase *object, const Point3F &pos, const AngAxisF &rot, F32 minDist, F32 maxDist,
                          F32 curDist, bool ownClientObject)
{
   mObservingClientObject = ownClientObject;
   // The old object must be released before a new one is taken, or its notification would stay
   // behind. When an object is given, pos is ignored and the centre of its world box is used.
   dropOrbitObject();
   if (object)
   {
      takeOrbitObject(object);
      mOrbitPoint = object->getWorldBox().getCenter();
      mMode = OrbitObjectMode;
   }
   else
   {
      mMode = OrbitPointMode;
      mOrbitPoint = pos;
   }
   MatrixF facing;
   rot.toMatrix(facing);
   // This puts the camera on the orbit point itself; the eye is pulled back from there by
   // validateEyePoint on the next tick or frame.
   setPosition(mOrbitPoint, anglesOf(facing));
   mMinOrbitDist = minDist;
   mMaxOrbitDist = maxDist;
   mCurOrbitDist = curDist;
}

void Camera::refreshOrbitPoint()
{
   if (!mOrbitObject)
      return;
   // A shape is followed by its rendered eye, any other object by the centre of its box. Without
   // an object the last point stays in use.
   if (ShapeBase *shape = dynamic_cast<ShapeBase *>(mOrbitObject))
   {
      MatrixF eye;
      shape->getRenderEyeTransform(&eye);
      mOrbitPoint = eye.getPosition();
   }
   else
      mOrbitPoint = mOrbitObject->getWorldBox().getCenter();
}

void Camera::validateEyePoint(F32 scale, MatrixF *transform)
{
   if (scale == 0)
      return;
   // The eye goes back by the span between the two limits: with limits 2 and 10 and a scale of 1,
   // it sits 8 units behind the start.
   const F32 dist = scale * (mMaxOrbitDist - mMinOrbitDist);
   const Point3F dir = transform->getColumn(1);
   const Point3F start = getRenderedPosition();

   // The ray starts at the orbit point, usually inside the orbited object, so that object and the
   // camera must not stop it. Each suspend needs its resume below: a return added in between would
   // leave collision off.
   if (mOrbitObject)
      mOrbitObject->suspendCollision();
   suspendCollision();
   Container &container = isGhost() ? gClientContainer : gServerContainer;
   RayHit hit;
   F32 along = dist;
   // The ray runs 2.5 times the wanted distance, so a wall a little behind the eye is found too
   // and its margin can still hold the eye forward.
   if (container.castRay(start, start.minus(dir.times(2.5f * dist)), EyeBlockingTypes, &hit))
   {
      // A wall seen at a grazing angle leaves the eye where it is; one the
      // view faces holds it a margin in front, never past the orbit point.
      const F32 cosine = mathDot(dir, hit.normal);
      if (cosine > 0.01f)
      {
         // The dot product is the distance along the ray to the wall. Dividing the margin by the
         // cosine makes it a distance square to the wall: at a cosine of 0.5 the eye stops two
         // margins short along the ray, which is one margin from the surface. A wall farther off
         // than needed is clamped back to dist.
         along = mathDot(start.minus(hit.point), dir) - WallMargin / cosine;
         along = along < 0 ? 0 : (along > dist ? dist : along);
      }
   }
   // Distances that would carry the eye out of the numbers leave it at the
   // orbit point.
   const Point3F end = start.minus(dir.times(along));
   transform->setColumn(3, isFinite(end) ? end : start);
   resumeCollision();
   if (mOrbitObject)
      mOrbitObject->resumeCollision();
}

//-----------------------------------------------------------------------------
// Ticks

void Camera::processTick(const Move *move)
{
   Parent::processTick(move);
   // Without a move the camera neither turns nor travels, and nothing is marked for sending.
   if (move)
   {
      if (editorActive && mMode != FlyMode)
         setFlyMode();

      // Taken before the move is applied, because the change vectors of a ghost are measured from
      // here.
      const Point3F startPos = getPosition();
      const Point3F startRot = mRot;
      mRot.x += move->pitch;
      // Pitch is held so the view cannot tip over; yaw has no limit and may grow past a full turn.
      mRot.x = mRot.x < -MaxPitch ? -MaxPitch : (mRot.x > MaxPitch ? MaxPitch : mRot.x);
      mRot.z += move->yaw;

      Point3F position;
      if (isOrbiting(mMode))
      {
         if (mMode == OrbitObjectMode)
            refreshOrbitPoint();
         // The matrix must stand on the orbit point with the new angles before validateEyePoint
         // reads its forward column and moves it back.
         setPosition(mOrbitPoint, mRot);
         validateEyePoint(1, &mObjToWorld);
         position = mOrbitPoint;
      }
      else
      {
         // At the default speed of 40 a full move covers 40 * 0.032 = 1.28 units in a tick, or
         // 2.56 with either trigger held.
         const F32 speed = sMovementSpeed * ((move->trigger[0] || move->trigger[1]) ? 2.0f : 1.0f);
         // The axes come from the matrix as the last tick left it, since the new angles enter it
         // only with setPosition below.
         Point3F step = mObjToWorld.getColumn(0).times(move->x);
         step.addInPlace(mObjToWorld.getColumn(1).times(move->y));
         step.addInPlace(mObjToWorld.getColumn(2).times(move->z));
         position = startPos.plus(step.times(TickSeconds * speed));
         setPosition(position, mRot);
      }

      if (isGhost())
      {
         mDeltaPos = position;
         mDeltaRot = mRot;
         // The vectors point from the end back to the start, so a delta of 1 gives the start of
         // the tick and 0 its end. Going from x = 10 to 12 stores -2, and a delta of 0.5 shows 11.
         mDeltaPosVec = startPos.minus(position);
         mDeltaRotVec = startRot.minus(mRot);
      }
      else
         markDirty(MoveMask);
   }
   if (getControllingClient() && getContainer())
      updateLiquidState();
}

void Camera::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   const Point3F rot = mDeltaRot.plus(mDeltaRotVec.times(delta));
   if (!isOrbiting(mMode))
   {
      setRenderPosition(mDeltaPos.plus(mDeltaPosVec.times(delta)), rot);
      return;
   }
   if (mMode == OrbitObjectMode)
      refreshOrbitPoint();
   // While orbiting, the render matrix stays on the orbit point and the pulled-back eye goes into
   // mObjToWorld. The followed point is read afresh for each frame, so mDeltaPos plays no part
   // here.
   setRenderPosition(mOrbitPoint, rot);
   validateEyePoint(1, &mObjToWorld);
}

//-----------------------------------------------------------------------------
// The view

ShapeBase *Camera::observedShape() const
{
   // The cast gives null both for no orbit object and for one that is no shape, so callers need to
   // test only the result. The data block is checked before its flag is read.
   ShapeBase *shape = dynamic_cast<ShapeBase *>(mOrbitObject);
   return shape && shape->getShapeDataBlock() && shape->getShapeDataBlock()->observeThroughObject ? shape : nullptr;
}

void Camera::getCameraTransform(F32 *pos, MatrixF *transform)
{
   // An observed shape supplies the view itself. The render transform serves only a flying ghost,
   // because in the orbit modes it holds the orbit point and not the eye.
   if (ShapeBase *shape = observedShape())
      shape->getCameraTransform(pos, transform);
   else if (isGhost() && !isOrbiting(mMode))
      *transform = getRenderTransform();   // a flying ghost's eye moves between ticks too
   else
      getEyeTransform(transform);
}

F32 Camera::getCameraFov() const
{
   ShapeBase *shape = observedShape();
   return shape ? shape->getCameraFov() : Parent::getCameraFov();
}

F32 Camera::getDefaultCameraFov() const
{
   ShapeBase *shape = observedShape();
   return shape ? shape->getDefaultCameraFov() : Parent::getDefaultCameraFov();
}

void Camera::setCameraFov(F32 fov)
{
   // The new value goes to the observed shape and not to this camera, which matches where
   // getCameraFov reads it.
   if (ShapeBase *shape = observedShape())
      shape->setCameraFov(fov);
   else
      Parent::setCameraFov(fov);
}

bool Camera::isValidCameraFov(F32 fov) const
{
   ShapeBase *shape = observedShape();
   return shape ? shape->isValidCameraFov(fov) : Parent::isValidCameraFov(fov);
}

F32 Camera::getDamageFlash() const
{
   // Unlike the view, the flash does not depend on observeThroughObject: on the server, orbiting
   // any shape is enough to take over its value.
   ShapeBase *shape = dynamic_cast<ShapeBase *>(mOrbitObject);
   if (isServerObject() && mMode == OrbitObjectMode && shape)
      return shape->getDamageFlash();
   return Parent::getDamageFlash();
}

F32 Camera::getWhiteOut() const
{
   ShapeBase *shape = dynamic_cast<ShapeBase *>(mOrbitObject);
   if (isServerObject() && mMode == OrbitObjectMode && shape)
      return shape->getWhiteOut();
   return Parent::getWhiteOut();
}

void Camera::renderPrimary(SceneState *state, SceneRenderImage *)
{
   if (!editorActive)
      return;
   Vector<Point3F> lines;
   appendBoxLines(Box3F(-1, -1, -1, 1, 1, 1), lines);
   drawEditorLines(state, this, 1, 1, 1, lines);
}

//-----------------------------------------------------------------------------
// Replication

U32 Camera::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   // The client steering this camera moves it by its own moves, so after the initial update it
   // gets a single set bit and no position here. Other clients get a clear bit, then the move flag
   // and its data.
   const bool controlled = connection && connection == static_cast<NetConnection *>(getControllingClient());
   if (stream->writeBit(controlled && !(mask & InitialUpdateMask)))
      return 0;
   if (stream->writeBit((mask & MoveMask) != 0))
   {
      const Point3F position = getPosition();
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
      stream->write(mRot.x);
      stream->write(mRot.z);
   }
   return 0;
}

void Camera::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // Bits are read in the order packUpdate writes them: a set first bit ends the data, and the
   // second is read only when the first is clear.
   if (stream->readBit() || !stream->readBit())
      return;
   Point3F position, rot(0, 0, 0);
   stream->read(&position.x);
   stream->read(&position.y);
   stream->read(&position.z);
   stream->read(&rot.x);
   stream->read(&rot.z);
   // A packet that ended too early leaves the camera alone; a complete one holding infinities or
   // NaN is refused, so such values do not reach the matrices.
   if (!stream->isValid())
      return;
   if (!isFinite(position) || !isFinite(rot))
   {
      refuse(connection);
      return;
   }
   placeFromPacket(position, rot);
}

void Camera::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   const Point3F position = getPosition();
   stream->write(position.x);
   stream->write(position.y);
   stream->write(position.z);
   // readPacketData sets the same reference at the same place in the stream. Both sides must agree
   // on it before the packed orbit point is handled.
   stream->setReferencePoint(position);
   stream->write(mRot.x);
   stream->write(mRot.z);

   // A client that lacks the orbit object's ghost orbits where it stands.
   S32 mode = mMode;
   S32 ghostIndex = -1;
   Point3F point = mOrbitPoint;
   if (mode == OrbitObjectMode)
   {
      // Only the local mode and point change when no ghost is found; the server's camera goes on
      // orbiting the object. It also means -1 is not written as an index.
      ghostIndex = mOrbitObject && connection ? connection->clientGhostIndex(mOrbitObject) : -1;
      if (ghostIndex == -1)
      {
         mode = OrbitPointMode;
         if (mOrbitObject)
            point = mOrbitObject->getWorldBox().getCenter();
      }
   }
   stream->writeUInt(U32(mode), ModeBits);
   // A flying camera ends its data here, and the reader must stop at the same test. Any field
   // added to one side needs the same place in the other.
   if (!isOrbiting(mode))
      return;
   stream->write(mMinOrbitDist);
   stream->write(mMaxOrbitDist);
   stream->write(mCurOrbitDist);
   if (mode == OrbitObjectMode)
   {
      stream->writeBit(mObservingClientObject);
      stream->writeUInt(U32(ghostIndex), NetConnection::GhostIndexBitSize);
   }
   else
      stream->writePackedPoint(point, 0.01f);
}

void Camera::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   Point3F position, rot(0, 0, 0);
   stream->read(&position.x);
   stream->read(&position.y);
   stream->read(&position.z);
   // Checked before the position becomes the stream's reference point. The connection is blamed
   // only if the data was all there.
   if (!isFinite(position))
   {
      if (stream->isValid())
         refuse(connection);
      return;
   }
   stream->setReferencePoint(position);
   stream->read(&rot.x);
   stream->read(&rot.z);
   const S32 mode = S32(stream->readUInt(ModeBits));

   // Everything is read into locals and stored only after the checks, so a refused packet leaves
   // no half-changed camera. Starting from the current values lets a packet without orbit data
   // keep them.
   F32 minDist = mMinOrbitDist, maxDist = mMaxOrbitDist, curDist = mCurOrbitDist;
   Point3F point = mOrbitPoint;
   bool observing = false;
   GameBase *orbit = nullptr;
   if (isOrbiting(mode))
   {
      stream->read(&minDist);
      stream->read(&maxDist);
      stream->read(&curDist);
      if (mode == OrbitObjectMode)
      {
         observing = stream->readBit();
         const S32 index = S32(stream->readUInt(NetConnection::GhostIndexBitSize));
         // An index that names no ghost, or one that is no game object,
         // leaves the camera without an orbit object.
         orbit = connection ? dynamic_cast<GameBase *>(connection->ghostForIndex(index)) : nullptr;
      }
      else
         stream->readPackedPoint(&point, 0.01f);
   }
   if (!stream->isValid())
      return;
   if (!isFinite(rot) || !finite(minDist) || !finite(maxDist) || !finite(curDist) || !isFinite(point))
   {
      refuse(connection);
      return;
   }

   mMode = mode;
   mObservingClientObject = observing;
   mMinOrbitDist = minDist;
   mMaxOrbitDist = maxDist;
   mCurOrbitDist = curDist;
   mOrbitPoint = point;
   // The same object arriving again keeps its notification and process order untouched. A camera
   // does not take itself as the object to orbit.
   if (orbit != mOrbitObject)
   {
      dropOrbitObject();
      if (orbit && orbit != this)
         takeOrbitObject(orbit);
   }
   placeFromPacket(position, rot);
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(Camera, getPosition, const char *, 2, 2,
              "()Get the position of the camera.\n\n@returns A string of form \"x y z\".")
{
   return scriptPointText(object->getPosition());
}

ConsoleMethod(Camera, setOrbitMode, void, 7, 8,
              "(GameBase orbitObject, transform mat, float minDistance, float maxDistance, float curDistance, bool "
              "ownClientObject)Set the camera to orbit around some given object.\n\n@param   orbitObject  Object we "
              "want to orbit.\n@param   mat          A set of fields: posX posY posZ aaX aaY aaZ aaTheta\n@param   "
              "minDistance  Minimum distance to keep from object.\n@param   maxDistance  Maximum distance to keep "
              "from object.\n@param   curDistance  Distance to set initially from object.\n@param   ownClientObj Are "
              "we observing an object owned by us?")
{
   // A name that finds nothing and an object that is no GameBase both give null, and the camera
   // then flies instead of keeping its old orbit.
   GameBase *orbit = dynamic_cast<GameBase *>(Sim::findObject(argv[2]));
   if (!orbit)
   {
      Con::printWarning("Cannot orbit non-existing object.");
      object->setFlyMode();
      return;
   }
   // Fields missing from the text keep these zeros.
   Point3F position(0, 0, 0);
   AngAxisF rotation(Point3F(0, 0, 0), 0);
   strScan(argv[3], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &rotation.axis.x,
           &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   // argv[7] is read only when all eight arguments were given; without it the object counts as not
   // owned.
   object->setOrbitMode(orbit, position, rotation, F32(atof(argv[4])), F32(atof(argv[5])), F32(atof(argv[6])),
                        argc == 8 && strToBool(argv[7]));
}

ConsoleMethod(Camera, setFlyMode, void, 2, 2, "()Set the camera to be able to fly freely.")
{
   object->setFlyMode();
}
