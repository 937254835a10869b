/*
 * Keeps a convex region with velocity, gravity and force settings and replicates it to clients. On
 * the server the volume comes from the polyhedron field when the zone is added; on a ghost it
 * comes from unpackUpdate. Both go through setPolyhedron and on to setTransform, which gives
 * mVolume its matrix and scale, so that testObject answers for the current place. Only the server
 * marks changes dirty or obeys activate and deactivate.
 */
#include "game/physicalZone.h"
#include "math/mathFinite.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/editorLines.h"
#include "game/triggerPolyhedron.h"
#include "math/mathIO.h"
#include "math/mathTypes.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(PhysicalZone);

namespace
{
   // Clamps to [-most, most], with the message when it had to.
   F32 clampReported(F32 value, F32 most, const char *message, const char *component = nullptr)
   {
      // A NaN fails both comparisons and is reported like any other value out of range. With a
      // limit of 40, 50 becomes 40 and -50 becomes -40.
      if (value >= -most && value <= most)
         return value;
      if (component)
         Con::printError(message, component);
      else
         Con::printError("%s", message);
      return value > 0 ? most : -most;   // NaN ends at -most
   }
}

PhysicalZone::PhysicalZone() : mActive(true), mVelocityMod(1), mGravityMod(1), mAppliedForce(0, 0, 0)
{
   mTypeMask |= PhysicalZoneObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

void PhysicalZone::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("velocityMod", TypeF32, FieldOffset(mVelocityMod, PhysicalZone));
   addField("gravityMod", TypeF32, FieldOffset(mGravityMod, PhysicalZone));
   addField("appliedForce", TypePoint3F, FieldOffset(mAppliedForce, PhysicalZone));
   // This field is separate from mVolume; onAdd copies it there on the server, so writing the
   // field alone does not reshape the zone.
   addField("polyhedron", TypeTriggerPolyhedron, FieldOffset(mPolyhedronField, PhysicalZone));
   endFieldGroup("Misc");
}

bool PhysicalZone::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mVelocityMod = clampReported(mVelocityMod, 40, "PhysicalZone: velocity mod out of range.  [-40, 40]");
   mGravityMod = clampReported(mGravityMod, 40, "PhysicalZone: GravityMod out of range.  [-40, 40]");
   const char *forceMessage = "PhysicalZone: applied force: %s out of range.  [-40000, 40000]";
   mAppliedForce.set(clampReported(mAppliedForce.x, 40000, forceMessage, "x"),
                     clampReported(mAppliedForce.y, 40000, forceMessage, "y"),
                     clampReported(mAppliedForce.z, 40000, forceMessage, "z"));
   // A ghost keeps the volume its first update brought.
   setPolyhedron(isServerObject() ? mPolyhedronField : mVolume.getPolyhedron());
   // Comes after setPolyhedron, so the zone enters the scene with its final box.
   enterScene();
   return true;
}

void PhysicalZone::onRemove()
{
   getConvexList()->deleteUnreferenced();
   leaveScene();
   Parent::onRemove();
}

void PhysicalZone::setPolyhedron(const ConvexPolyhedron &polyhedron)
{
   mObjBox = mVolume.setPolyhedron(polyhedron);
   // The box has changed under the same matrix, so the transform is applied again to bring what
   // depends on it up to date.
   setTransform(mObjToWorld);
}

void PhysicalZone::setTransform(const MatrixF &transform)
{
   Parent::setTransform(transform);
   // Follows the parent's call, so that mWorldToObj belongs to the new transform.
   mVolume.setBaseTransform(mWorldToObj, mObjScale);
   if (isServerObject())
      markDirty(ShapeMask);
}

bool PhysicalZone::testObject(SceneObject *object)
{
   return mVolume.contains(object, getWorldBox());
}

void PhysicalZone::collectConvexes(const Box3F &box, Convex *querying)
{
   TriggerVolume::collectBoxConvex(this, box, querying);
}

void PhysicalZone::activate()
{
   // A ghost takes its state from the server's updates, so a call on it changes nothing.
   if (!isServerObject())
      return;
   if (!mActive)
      markDirty(ActiveMask);
   mActive = true;
}

void PhysicalZone::deactivate()
{
   if (!isServerObject())
      return;
   // Marked only on a real change, so repeated calls cause no further updates.
   if (mActive)
      markDirty(ActiveMask);
   mActive = false;
}

U32 PhysicalZone::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & ShapeMask) != 0))
   {
      mathWriteMatrix(*stream, mObjToWorld);
      stream->write(mObjScale.x);
      stream->write(mObjScale.y);
      stream->write(mObjScale.z);
      writeTriggerPolyhedron(stream, mVolume.getPolyhedron());
      stream->write(mVelocityMod);
      stream->write(mGravityMod);
      stream->write(mAppliedForce.x);
      stream->write(mAppliedForce.y);
      stream->write(mAppliedForce.z);
   }
   // Written whatever the mask holds; ActiveMask serves only to cause an update, and unpackUpdate
   // reads this bit each time.
   stream->writeBit(mActive);
   return left;
}

void PhysicalZone::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      // Volume and place are read into locals first, so a refused packet leaves the zone's shape,
      // transform and settings as this method found them.
      MatrixF transform;
      Point3F scale;
      ConvexPolyhedron polyhedron;
      mathReadMatrix(*stream, &transform);
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      // A volume the packet cannot hold, or a place that is no number.
      if (!readTriggerPolyhedron(stream, polyhedron) || !isFinitePlace(transform, scale))
      {
         if (connection)
            connection->setPacketError("Invalid packet.");
         return;
      }
      stream->read(&mVelocityMod);
      stream->read(&mGravityMod);
      stream->read(&mAppliedForce.x);
      stream->read(&mAppliedForce.y);
      stream->read(&mAppliedForce.z);
      // setTransform comes last because it hands the volume both the new scale and the new matrix.
      setPolyhedron(polyhedron);
      setScale(scale);
      setTransform(transform);
   }
   mActive = stream->readBit();
}

ConsoleMethod(PhysicalZone, activate, void, 2, 2, "Activate the physical zone's effects.")
{
   object->activate();
}

ConsoleMethod(PhysicalZone, deactivate, void, 2, 2, "Deactivate the physical zone's effects.")
{
   object->deactivate();
}
