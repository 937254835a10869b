/*
 * Tracks which objects are inside a convex volume and tells script when they enter, stay or leave.
 * tryEnterObject adds to mObjects; on the server, processTick tests the members again from time to
 * time and leave removes those that are outside. Each member carries a delete notification, so
 * list and notifications must change together. Events go to the datablock, whose script methods
 * here pass them on to the members of the trigger's group. Shape and place reach mVolume through
 * setTriggerPolyhedron and setTransform, which the editor field and network updates both end up
 * using.
 */
#include "game/trigger.h"
#include "math/mathFinite.h"

#include "console/consoleTypes.h"
#include "collision/collision.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/editorLines.h"
#include "game/triggerPolyhedron.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementDataBlockClass(TriggerData);
ImplementNetObjectClass(Trigger);

namespace
{
   const U32 TickMs = 32;

   // Holds an object's id as text for script calls. The largest U32 has 10 digits, so 16
   // characters are enough, and a temporary lives until the call it is passed to has returned.
   struct IdText
   {
      char text[16];
      explicit IdText(const SimObject *object) { strFormat(text, sizeof(text), "%u", object->getId()); }
   };
}

//----------------------------------------------------------------------------
// TriggerData

TriggerData::TriggerData() : tickPeriodMS(100)
{
}

void TriggerData::declareFields()
{
   Parent::declareFields();
   addField("tickPeriodMS", TypeS32, FieldOffset(tickPeriodMS, TriggerData));
}

bool TriggerData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A negative period would read as a huge unsigned one: nothing would
   // ever leave.
   if (tickPeriodMS < 0)
   {
      Con::printWarning("TriggerData(%s): tickPeriodMS %d is negative, raised to 0.", getName() ? getName() : "",
                        tickPeriodMS);
      tickPeriodMS = 0;
   }
   return true;
}

void TriggerData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(tickPeriodMS);
}

void TriggerData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&tickPeriodMS);
   if (tickPeriodMS < 0)
      tickPeriodMS = 0;
}

ConsoleMethod(TriggerData, onEnterTrigger, void, 4, 4, "( Trigger t, SimObject intruder)")
{
   Trigger *trigger = dynamic_cast<Trigger *>(Sim::findObject(argv[2]));
   if (!trigger || !trigger->getGroup())
      return;
   IdText id(trigger);
   SimGroup *group = trigger->getGroup();
   // The size is read again on each pass because an onTrigger handler may change the group.
   for (U32 i = 0; i < group->size(); i++)
      Con::callMethod(group->at(i), 3, "onTrigger", id.text, "1");
}

ConsoleMethod(TriggerData, onLeaveTrigger, void, 4, 4, "( Trigger t, SimObject intruder)")
{
   Trigger *trigger = dynamic_cast<Trigger *>(Sim::findObject(argv[2]));
   // Only the last object to leave is reported. Two objects that enter and then leave send "1",
   // "1" and a single "0". This relies on the leaver being out of mObjects before the callback
   // runs.
   if (!trigger || !trigger->getGroup() || trigger->getNumObjects() != 0)
      return;
   IdText id(trigger);
   SimGroup *group = trigger->getGroup();
   for (U32 i = 0; i < group->size(); i++)
      Con::callMethod(group->at(i), 3, "onTrigger", id.text, "0");
}

ConsoleMethod(TriggerData, onTickTrigger, void, 3, 3, "(Trigger t)")
{
   Trigger *trigger = dynamic_cast<Trigger *>(Sim::findObject(argv[2]));
   if (!trigger || !trigger->getGroup())
      return;
   IdText id(trigger);
   SimGroup *group = trigger->getGroup();
   for (U32 i = 0; i < group->size(); i++)
      Con::callMethod(group->at(i), 2, "onTriggerTick", id.text);
}

//----------------------------------------------------------------------------
// Trigger

Trigger::Trigger() : mLastThink(0), mCurrTick(0)
{
   mTypeMask |= TriggerObjectType;
   mNetFlags &= ~U32(Ghostable);
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

void Trigger::declareFields()
{
   Parent::declareFields();
   addField("polyhedron", TypeTriggerPolyhedron, FieldOffset(mPolyhedronField, Trigger));
}

bool Trigger::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Runs before the polyhedron field is read below, so a volume changed by the script's onAdd
   // still takes effect.
   if (isServerObject())
      Con::callMethod(this, 2, "onAdd", IdText(this).text);
   // A ghost keeps the volume its first update brought.
   setTriggerPolyhedron(isServerObject() ? mPolyhedronField : mVolume.getPolyhedron());
   enterScene();
   return true;
}

void Trigger::onRemove()
{
   if (isServerObject())
      Con::callMethod(this, 2, "onRemove", IdText(this).text);
   // Objects still inside get no onLeaveTrigger here; only their notifications are withdrawn,
   // before the list that names them is emptied.
   for (GameBase *object : mObjects)
      clearNotify(object);
   mObjects.clear();
   getConvexList()->deleteUnreferenced();
   leaveScene();
   Parent::onRemove();
}

bool Trigger::onNewDataBlock(GameBaseData *db)
{
   if (!dynamic_cast<TriggerData *>(db) || !Parent::onNewDataBlock(db))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void Trigger::onDeleteNotify(SimObject *object)
{
   for (U32 i = 0; i < mObjects.size(); i++)
      if (mObjects[i] == object)
      {
         // Erased before the script call, so getNumObjects no longer counts the object. One match
         // is enough, since tryEnterObject never lists an object twice.
         mObjects.erase(i);
         if (isServerObject() && mDataBlock)
            Con::callMethod(mDataBlock, 3, "onLeaveTrigger", IdText(this).text, IdText(object).text);
         break;
      }
   Parent::onDeleteNotify(object);
}

void Trigger::onEditorEnable()
{
   mNetFlags |= Ghostable;
   setScopeAlways();
}

void Trigger::onEditorDisable()
{
   mNetFlags &= ~U32(Ghostable);
   clearScopeAlways();
}

void Trigger::setTriggerPolyhedron(const ConvexPolyhedron &polyhedron)
{
   mObjBox = mVolume.setPolyhedron(polyhedron);
   // The transform itself is unchanged; setting it again refreshes mVolume and, on the server,
   // marks the trigger dirty.
   setTransform(mObjToWorld);
}

void Trigger::setTransform(const MatrixF &transform)
{
   // Goes first because mVolume is then given the mWorldToObj that belongs to the new transform.
   Parent::setTransform(transform);
   mVolume.setBaseTransform(mWorldToObj, mObjScale);
   if (isServerObject())
      markDirty(InitialUpdateMask);
}

bool Trigger::testObject(GameBase *object)
{
   return mVolume.contains(object, getWorldBox());
}

void Trigger::tryEnterObject(GameBase *object)
{
   // A member is not entered again, which gives one onEnterTrigger per stay and one notification
   // per object.
   for (GameBase *inside : mObjects)
      if (inside == object)
         return;
   if (!testObject(object))
      return;
   // The list and the notification are complete before script runs, so a handler that deletes the
   // object is handled by onDeleteNotify.
   mObjects.pushBack(object);
   deleteNotify(object);
   if (isServerObject() && mDataBlock)
      Con::callMethod(mDataBlock, 3, "onEnterTrigger", IdText(this).text, IdText(object).text);
}

void Trigger::leave(U32 index)
{
   // The pointer is copied first because erasing removes its slot. The only caller is processTick,
   // past its client check, so no server test is needed here.
   GameBase *object = mObjects[index];
   mObjects.erase(index);
   clearNotify(object);
   if (mDataBlock)
      Con::callMethod(mDataBlock, 3, "onLeaveTrigger", IdText(this).text, IdText(object).text);
}

void Trigger::processTick(const Move *move)
{
   Parent::processTick(move);
   if (isClientObject() || mObjects.size() == 0)
      return;
   const U32 period = U32(getTriggerData()->tickPeriodMS);
   // With a period of 100 the counter passes 0, 32, 64 and 96 and waits each time; at 128 the
   // fifth tick does the work and resets it, so members are tested every 160 ms. A period of 0
   // works on every second tick. While the trigger is empty the counter stands still.
   if (period + mLastThink >= mCurrTick)
   {
      mCurrTick += TickMs;
      return;
   }
   mCurrTick = 0;
   mLastThink = 0;
   // Walking backward means an erased entry does not shift those still to be tested. The index is
   // checked again because a script called from leave may have shortened the list further.
   for (U32 i = mObjects.size(); i-- > 0;)
      if (i < mObjects.size() && !testObject(mObjects[i]))
         leave(i);
   // Checked again, since the loop above may have emptied the trigger.
   if (mObjects.size() != 0 && mDataBlock)
      Con::callMethod(mDataBlock, 2, "onTickTrigger", IdText(this).text);
}

void Trigger::collectConvexes(const Box3F &box, Convex *querying)
{
   TriggerVolume::collectBoxConvex(this, box, querying);
}

bool Trigger::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   F32 t;
   Point3F normal;
   // The ray is tested against the object-space box, not the polyhedron, so a hit can lie outside
   // the volume itself.
   if (!mObjBox.intersectSegment(start, end, t, normal))
      return false;
   hit->t = t;
   hit->object = this;
   // The reported normal points back along the ray instead of off the box face: a ray from (0, 0,
   // 5) to (0, 0, -5) gives (0, 0, 1), which is then turned into world space.
   VectorF back = start.minus(end);
   back.normalizeIfNonZero();
   mObjToWorld.transformVector(back);
   hit->normal = back;
   return true;
}

U32 Trigger::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   // Place, scale and volume are written whatever the mask says, so unpackUpdate reads them
   // without flags.
   stream->writeTransform(mObjToWorld);
   stream->write(mObjScale.x);
   stream->write(mObjScale.y);
   stream->write(mObjScale.z);
   writeTriggerPolyhedron(stream, mVolume.getPolyhedron());
   return left;
}

void Trigger::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   Point3F scale;
   ConvexPolyhedron polyhedron;
   stream->readTransform(&transform);
   stream->read(&scale.x);
   stream->read(&scale.y);
   stream->read(&scale.z);
   // Everything is read into locals first, so a refused update leaves the current volume and place
   // as they were.
   if (!readTriggerPolyhedron(stream, polyhedron) || !isFinitePlace(transform, scale))
   {
      if (connection)
         connection->setPacketError("Invalid packet.");
      return;
   }
   setTriggerPolyhedron(polyhedron);
   // The scale must be set before the transform, because setTransform passes mObjScale on to
   // mVolume.
   setScale(scale);
   setTransform(transform);
}

bool Trigger::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // A second call for the same state and key adds no second image.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortByPoint;
   image->poly[0] = getPosition();
   state->addRenderImage(image);
   return false;
}

void Trigger::renderObject(SceneState *state, SceneRenderImage *)
{
   const ConvexPolyhedron &polyhedron = mVolume.getPolyhedron();
   Vector<Point3F> lines;
   // Each edge adds its two end points, so the list is read in pairs; a box with 12 edges gives 24
   // points.
   for (const PolyhedronEdge &edge : polyhedron.edges)
   {
      lines.pushBack(polyhedron.points[edge.vertex[0]]);
      lines.pushBack(polyhedron.points[edge.vertex[1]]);
   }
   drawEditorLines(state, this, 1, 0, 1, lines);
}

ConsoleMethod(Trigger, getNumObjects, S32, 2, 2, "")
{
   return S32(object->getNumObjects());
}

ConsoleMethod(Trigger, getObject, S32, 3, 3, "(int idx)")
{
   S32 index = strToInt(argv[2]);
   // The sign is tested before the cast, which would turn a negative index into a huge one. An
   // index out of range answers -1.
   if (index < 0 || U32(index) >= object->getNumObjects())
      return -1;
   return S32(object->getObject(U32(index))->getId());
}
