/*
 * Runs a placed light on both sides of the connection. The server turns the emitter's name and the
 * attached object into ghost indices and sends them; the client turns these back into objects when
 * it needs them, moves the light with its target and fills one light record for the light manager.
 * A zone of -1 is the shared signal that the light has moved: setTransform sets it, and the next
 * registerLights finds the zone again. The mount settings reach followAttachedObject only through
 * the copies that registerLights makes.
 */
#include "lightingSystem/qnLightObject.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterNode.h"
#include "game/shapeBase.h"
#include "lightingSystem/qnLightObjectData.h"
#include "lightingSystem/qnLightObjectSupport.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(qnLightObject);
ImplementNetObjectClass(qnUniversalStaticLight);

namespace
{
   F32 clampUnit(F32 value)
   {
      return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
   }

   /// The ghost of an index on the client's connection to its server.
   NetObject *clientGhost(S32 index)
   {
      // Null without a server connection or for a negative index, so callers can pass the "no
      // ghost" value -1 straight in.
      NetConnection *connection = NetConnection::getServerConnection();
      return connection && index >= 0 ? connection->ghostForIndex(index) : nullptr;
   }
}

qnLightObject::qnLightObject()
   : mDataBlock(nullptr), mParticleColorAttenuation(1.0f), mParticleEmitterName(StringTable->insert("")),
     mHasEmitter(false), mEmitterGhostIndex(-1), mAttachedGhostIndex(-1), mZone(-1), mMountPoint(0)
{
}

qnLightObject::~qnLightObject()
{
   mEmitter = nullptr;
   mAttachedObject = nullptr;
}

void qnLightObject::declareFields()
{
   Parent::declareFields();
   addField("ParticleColorAttenuation", TypeF32, FieldOffset(mParticleColorAttenuation, qnLightObject));
   addField("ParticleEmitterName", TypeString, FieldOffset(mParticleEmitterName, qnLightObject));
}

bool qnLightObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Every bit is set, the two link bits included, so the first update also resolves the emitter
   // and the attached object.
   markDirty(0xFFFFFFFF);
   return true;
}

void qnLightObject::inspectPostApply()
{
   Parent::inspectPostApply();
   markDirty(0xFFFFFFFF);
}

bool qnLightObject::onNewDataBlock(GameBaseData *db)
{
   // A datablock of another class is refused before anything changes, so mDataBlock keeps its
   // earlier value.
   qnLightObjectData *data = dynamic_cast<qnLightObjectData *>(db);
   if (!data)
      return false;
   mDataBlock = data;
   return Parent::onNewDataBlock(db);
}

void qnLightObject::setTransform(const MatrixF &transform)
{
   // Calls SceneObject directly, stepping over fxLight. Clearing the zone makes the next
   // registration look it up and raise the record's change count, which a visibility cached for
   // the old place can be compared with.
   SceneObject::setTransform(transform);
   mZone = -1;
}

qnLightRecord *qnLightObject::getLinkedLightRecord()
{
   // Only an enabled static light that is switched on has a record to offer. The pointer leads
   // into this object and is good only while the object lives.
   if (!mDataBlock || !mDataBlock->staticLight || !mDataBlock->lightOn || !mEnable)
      return nullptr;
   return &mLight;
}

//----------------------------------------------------------------------------
// Attachment

bool qnLightObject::attachToObject(SimObject *object)
{
   // The cast turns a null object into a null target, so a failed lookup by the script method ends
   // here and leaves an existing attachment alone.
   GameBase *target = dynamic_cast<GameBase *>(object);
   if (!target)
      return false;
   // Ticking after the target lets the light see where the target has moved to in the same tick.
   if (isServerObject())
      setProcessAfter(target);
   mAttachedObject = target;
   markDirty(AttachMask);
   return true;
}

void qnLightObject::detachFromObject()
{
   // Does nothing on a client, whose link changes only through unpackUpdate: the server's
   // AttachMask update then carries no index and clears it there.
   if (!isServerObject())
      return;
   clearProcessAfter();
   mAttachedObject = nullptr;
   markDirty(AttachMask);
}

SceneObject *qnLightObject::getAttachedObject()
{
   return mAttachedObject;
}

void qnLightObject::followAttachedObject()
{
   if (mAttachedGhostIndex == -1)
      return;
   // The index can arrive before the ghost it names, so the lookup is repeated on each call until
   // it finds a GameBase.
   if (!mAttachedObject)
      mAttachedObject = dynamic_cast<GameBase *>(clientGhost(mAttachedGhostIndex));
   GameBase *target = mAttachedObject;
   if (!target)
      return;
   if (ShapeBase *shape = dynamic_cast<ShapeBase *>(target))
   {
      MatrixF transform;
      shape->getMountTransform(U32(mMountPoint), &transform);
      // The datablock's offset is applied in the mount point's own space, so it turns with the
      // shape.
      transform.postMultiply(mMountTransform);
      mAnimPosition = transform.getPosition();
      setTransform(transform);
      return;
   }
   // A target that is no ShapeBase has no mount points: the light takes over its position and
   // keeps its own rotation.
   mAnimPosition = target->getPosition();
   setPosition(mAnimPosition);
}

void qnLightObject::processTick(const Move *move)
{
   Parent::processTick(move);
   if (!isServerObject())
      return;
   // Retries a link that could not be sent. resolveLinks found the node but no ghost for it, so
   // the emitter bit is set again each tick until an index turns up, provided the name still finds
   // an object.
   if (mHasEmitter && mEmitterGhostIndex == -1 && mParticleEmitterName[0] &&
       Sim::findObject(mParticleEmitterName))
      markDirty(EmitterMask);
   // An attached object without a ghost index is retried in the same way.
   if (mAttachedObject && mAttachedGhostIndex == -1)
      markDirty(AttachMask);
}

//----------------------------------------------------------------------------
// Lights

ParticleEmitter *qnLightObject::resolveEmitter()
{
   if (mEmitterGhostIndex < 0)
      return nullptr;
   // The node may have no ghost or no emitter yet. A null result is not remembered as final, and
   // the next call looks again.
   if (!mEmitter)
   {
      if (ParticleEmitterNode *node = dynamic_cast<ParticleEmitterNode *>(clientGhost(mEmitterGhostIndex)))
         mEmitter = node->getEmitter();
   }
   return mEmitter;
}

void qnLightObject::registerLights(LightManager *manager, bool relight)
{
   if (!mEnable || !mDataBlock)
      return;
   qnLightObjectData &data = *mDataBlock;
   // Scene lighting collects the light without its animation.
   qnLightAnimationFlags saved;
   if (relight)
   {
      // The flags live in the datablock, which other lights can share, so they are cleared only
      // around animate and put back before any of the returns below.
      saved.save(data);
      qnLightAnimationFlags().restore(data);
   }
   // followAttachedObject reads these members and not the datablock, so a changed mount setting
   // takes effect after the next registration.
   mMountPoint = data.mountPoint;
   mMountTransform = data.mountTransform;
   animate();
   if (relight)
      saved.restore(data);

   if (!data.lightOn)
      return;
   if (data.staticLight ? !(data.effectsDTSObjects || relight) : relight)
      return;

   qnLightRecord &light = mLight;
   light.position = mAnimPosition;
   light.colour = mAnimColour;
   light.ambient.set(0, 0, 0, 1);
   light.radius = mAnimRadius;
   light.castsShadows = data.castsShadows;
   light.diffuseRestrictZone = data.diffuseRestrictZone;
   light.ambientRestrictZone = data.ambientRestrictZone;
   light.localAmbientAmount = data.localAmbientAmount;
   light.smoothSpotLight = data.smoothSpotLight;
   light.doubleSidedAmbient = data.doubleSidedAmbient;
   light.useNormals = data.useNormals;
   light.attachedColour = false;
   light.isLightObject = true;
   light.transform = mObjToWorld;
   // Only the orientation is kept here, as the record carries the position in a field of its own.
   light.transform.setPosition(Point3F(0, 0, 0));
   light.lightingModelName = StringTable->insert(data.getLightingModelName());

   if (mZone == -1 && isClientObject() && gClientSceneGraph)
   {
      SceneObject *zoneManager = nullptr;
      U32 zone = 0;
      gClientSceneGraph->findZone(getPosition(), zoneManager, zone);
      mZone = S32(zone);
      // Counted only when the zone was cleared, that is after a move, so a light at rest keeps its
      // count from frame to frame.
      light.changeCount++;
   }
   light.zone = mZone;
   light.secondZone = -1;
   // Takes the first zone the object touches besides its main one; further zones are ignored, and
   // -1 stays when there is none.
   for (const ZoneRef *ref = getZoneRefs(); ref; ref = ref->nextInObject)
   {
      if (ref->zone != mZone)
      {
         light.secondZone = ref->zone;
         break;
      }
   }

   if (ParticleEmitter *emitter = resolveEmitter())
   {
      // The particles' average replaces the animated colour. Each channel is scaled and then
      // limited to 0..1: an average red of 0.8 at an attenuation of 1.5 gives 1.2 and is stored as
      // 1.
      const ColorF average = qnAverageParticleColour(emitter);
      light.colour.set(clampUnit(average.red * mParticleColorAttenuation),
                       clampUnit(average.green * mParticleColorAttenuation),
                       clampUnit(average.blue * mParticleColorAttenuation),
                       clampUnit(average.alpha * mParticleColorAttenuation));
      light.attachedColour = true;
   }

   LightManager::applyMissionLightingFilter(light.colour, light.ambient, mZone);
   // Tested after the mission filter, which may change the colour. Alpha does not count: a black
   // light is not registered whatever its alpha.
   if (light.colour.red == 0.0f && light.colour.green == 0.0f && light.colour.blue == 0.0f)
      return;

   if (data.spotLight)
      light.type = data.staticLight ? qnLightRecord::StaticSpot : qnLightRecord::Spot;
   else
      light.type = data.staticLight ? qnLightRecord::StaticPoint : qnLightRecord::Point;
   if (data.spotLight)
   {
      Point3F origin(0, 0, 0), tip(0, 0, 1);
      mObjToWorld.transformPoint(origin);
      mObjToWorld.transformPoint(tip);
      // The direction runs from the tip back to the origin, against the cone's axis. For an
      // unrotated light it is (0, 0, -1), and the plane's normal, negated again, is (0, 0, 1), the
      // way the light shines.
      light.direction = origin.minus(tip);
      light.spotAngle = data.spotAngle;
      light.spotPlane.setFromPointNormal(light.position, light.direction.times(-1.0f));
   }
   manager->addLight(&light);
}

//----------------------------------------------------------------------------
// Network

void qnLightObject::resolveLinks(NetConnection *connection)
{
   // Ghost indices belong to one connection, so they are looked up anew for the connection being
   // written. A node without a ghost is made always in scope, and processTick asks for another
   // update while the index is -1.
   mHasEmitter = false;
   if (!mParticleEmitterName[0])
      mEmitterGhostIndex = -1;
   else if (ParticleEmitterNode *node = dynamic_cast<ParticleEmitterNode *>(Sim::findObject(mParticleEmitterName)))
   {
      mHasEmitter = true;
      const S32 index = connection->findGhostIndex(node);
      if (index >= 0)
         mEmitterGhostIndex = index;
      else
         node->setScopeAlways();
   }
   mAttachedGhostIndex = -1;
   if (GameBase *target = mAttachedObject)
      mAttachedGhostIndex = connection->findGhostIndex(target);
}

U32 qnLightObject::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & UpdateMask) != 0))
      stream->write(mParticleColorAttenuation);
   // Either bit resolves both links, and this must come before the two blocks below, which write
   // the indices found here.
   const bool links = (mask & (EmitterMask | AttachMask)) != 0;
   if (links)
      resolveLinks(connection);
   if (stream->writeBit((mask & EmitterMask) != 0))
   {
      if (stream->writeBit(mEmitterGhostIndex >= 0))
         stream->writeUInt(U32(mEmitterGhostIndex), NetConnection::GhostIndexBitSize);
   }
   if (stream->writeBit((mask & AttachMask) != 0))
   {
      if (stream->writeBit(mAttachedGhostIndex >= 0))
         stream->writeUInt(U32(mAttachedGhostIndex), NetConnection::GhostIndexBitSize);
   }
   return result;
}

void qnLightObject::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   if (stream->readBit())
   {
      // Read into a local first, so a value that is not finite is rejected before it can reach the
      // light's colour.
      F32 attenuation = 1.0f;
      stream->read(&attenuation);
      if (!std::isfinite(attenuation))
      {
         connection->setPacketError("Invalid packet qnLightObject::unpackUpdate()");
         return;
      }
      mParticleColorAttenuation = attenuation;
   }
   if (stream->readBit())
   {
      const S32 index = stream->readBit() ? S32(stream->readUInt(NetConnection::GhostIndexBitSize)) : -1;
      // The cached emitter is dropped only when the index changes; resolveEmitter then fetches the
      // one the new index names.
      if (index != mEmitterGhostIndex)
         mEmitter = nullptr;
      mEmitterGhostIndex = index;
   }
   if (stream->readBit())
   {
      if (stream->readBit())
      {
         const S32 index = S32(stream->readUInt(NetConnection::GhostIndexBitSize));
         if (index != mAttachedGhostIndex)
            mAttachedObject = nullptr;
         mAttachedGhostIndex = index;
         mAttached = true;
      }
      else
      {
         // No index means detached or not yet ghosted. With -1, followAttachedObject returns at
         // once and the light stays where it is.
         mAttachedGhostIndex = -1;
         mAttachedObject = nullptr;
         mAttached = false;
      }
   }
}

//----------------------------------------------------------------------------
// Drawing

void qnLightObject::renderObject(SceneState *state, SceneRenderImage *image)
{
   Parent::renderObject(state, image);
   if (!mDataBlock || !mDataBlock->spotLight || !editorActive)
      return;
   // The cone: its axis in green, four edges in yellow.
   const F32 r = mDataBlock->radius;
   // The angle is the full opening in degrees, hence 360 for half of it in radians. At 90 degrees
   // and a radius of 10, half is 45 degrees, and across and along are both about 7.07, so each
   // edge is as long as the radius.
   const F32 half = mDataBlock->spotAngle * F32(M_PI) / 360.0f;
   const F32 across = r * std::sin(half);
   const F32 along = r * std::cos(half);
   Point3F origin(0, 0, 0), axis(0, 0, r);
   Point3F edges[4] = {{across, 0, along}, {-across, 0, along}, {0, across, along}, {0, -across, along}};
   mObjToWorld.transformPoint(origin);
   mObjToWorld.transformPoint(axis);
   glBlendFunc(GL_ONE, GL_ZERO);
   glEnable(GL_DEPTH_TEST);
   glDisable(GL_TEXTURE_2D);
   glBegin(GL_LINES);
   glColor3f(0, 1, 0);
   glVertex3f(origin.x, origin.y, origin.z);
   glVertex3f(axis.x, axis.y, axis.z);
   glColor3f(1, 1, 0);
   for (Point3F &edge : edges)
   {
      mObjToWorld.transformPoint(edge);
      glVertex3f(origin.x, origin.y, origin.z);
      glVertex3f(edge.x, edge.y, edge.z);
   }
   glEnd();
   // Back to white, since the current colour would otherwise tint whatever is drawn next without
   // setting one.
   glColor4f(1, 1, 1, 1);
}

//----------------------------------------------------------------------------
// Script methods

ConsoleMethod(qnLightObject, attachToObject, void, 3, 3, "(SimObject obj) Attach to the SimObject obj.")
{
   object->attachToObject(Sim::findObject(argv[2]));
}

ConsoleMethod(qnLightObject, detachFromObject, void, 2, 2,
              "() Detach from the object previously set by attachToObject.")
{
   object->detachFromObject();
}
