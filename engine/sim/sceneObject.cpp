/*
 * Keeps a world object's placement consistent and gives other code defaults to override. A move
 * goes through setTransform, which renews the inverse matrix, the world box and sphere, the zones
 * and bins, and last the separate render copies. enterScene and leaveScene put the object into a
 * container and a scene graph and take it out, choosing client or server by whether it is a ghost;
 * the destructor does the removal for an object still placed. Lighting options travel in a fixed
 * bit order, and ghosts take their ambient colour from the surface below them. The script methods
 * at the end wrap the same accessors.
 */
#include "sim/sceneObject.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"
#include "math/mathTypes.h"
#include "platform/platformAssert.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>
#include <cstring>

ImplementConsoleClassFull(SceneObject, 0, AbstractClassRep::NotNetworked, 0);

namespace
{
   const char *const ZoneManagerOnly = "Pure virtual (essentially) function called.  Should never execute this";
   const char *const PortalOwnerOnly = "Error, (essentially) pure virtual function called.  Any object this is "
                                       "called on should override this function";
   // These two mark "no zone range" and "no bin". Zero would not do, since it is a usable index.
   const U32 NoZoneRange = 0xFFFFFFFF;
   const U32 NoBin = 0xFFFFFFFF;
}

SceneObject::SceneObject()
   : mLightingEnabled(true), mReceiveLMLighting(true), mReceiveSunLight(true), mUseAdaptiveSelfIllumination(false),
     mUseCustomAmbientLighting(false), mCustomAmbientSelfIllumination(false), mCustomAmbientLighting(0, 0, 0, 1),
     mLightGroupName(nullptr), mUseLightingOcclusion(true), mTransformChangeCount(0),
     mRenderWorldBox(0, 0, 0, 0, 0, 0), mZoneRefHead(nullptr), mBinRefHead(nullptr), mBinMinX(NoBin),
     mBinMaxX(NoBin), mBinMinY(NoBin), mBinMaxY(NoBin), mContainerSeqKey(0), mGlobalBounds(false),
     mSceneGraph(nullptr), mZoneRangeStart(NoZoneRange), mCurrentZoneCount(0), mTraversalState(0),
     mLastRenderState(nullptr), mLastRenderKey(0)
{
   mTypeMask = 0;
   // Until a first sample succeeds, getLightingAmbientColor answers with this mid grey.
   mLightingCache.valid = false;
   mLightingCache.dirty = false;
   mLightingCache.sampled = ColorF(0.5f, 0.5f, 0.5f, 1);
   mLightingCache.blending = false;
   mLightingCache.current = ColorF(0.5f, 0.5f, 0.5f, 1);
   mLightingCache.blendTime = 0;
}

SceneObject::DestroyListener SceneObject::smDestroyListeners[MaxDestroyListeners];
// Static storage is zero before any constructor of a global runs, so listeners may be added during
// static initialisation.
U32 SceneObject::smDestroyListenerCount;

void SceneObject::addDestroyListener(DestroyListener listener)
{
   AssertFatal(smDestroyListenerCount < MaxDestroyListeners, "SceneObject::addDestroyListener: too many listeners");
   // Tested again besides the assertion, so that a listener too many is left out and not written
   // past the array if execution goes on.
   if (smDestroyListenerCount < MaxDestroyListeners)
      smDestroyListeners[smDestroyListenerCount++] = listener;
}

SceneObject::~SceneObject()
{
   // Listeners run while the object is still in its graph and container. The derived parts are
   // already destroyed by then, so a listener may use the pointer as a SceneObject or as a key,
   // but not as the derived class.
   for (U32 i = 0; i < smDestroyListenerCount; i++)
      smDestroyListeners[i](this);
   // An object destroyed while placed leaves its scene graph and its bins:
   // the next query must not meet freed memory.
   if (mSceneGraph)
      mSceneGraph->removeObject(this);
   if (getContainer())
      getContainer()->removeObject(this);
}

void SceneObject::declareFields()
{
   // Position and rotation both write into the one matrix, straight through its offset. Nothing
   // derived from it follows by itself; onAdd and applyEditedFields bring the inverse and the
   // boxes up to date.
   beginFieldGroup("Transform");
   addField("position", TypeMatrixPosition, FieldOffset(mObjToWorld, SceneObject));
   addField("rotation", TypeMatrixRotation, FieldOffset(mObjToWorld, SceneObject));
   addField("scale", TypePoint3F, FieldOffset(mObjScale, SceneObject));
   endFieldGroup("Transform");
}

void SceneObject::declareLightingFields()
{
   beginFieldGroup("Lighting");
   addField("receiveSunLight", TypeBool, FieldOffset(mReceiveSunLight, SceneObject));
   addField("receiveLMLighting", TypeBool, FieldOffset(mReceiveLMLighting, SceneObject));
   addField("useAdaptiveSelfIllumination", TypeBool, FieldOffset(mUseAdaptiveSelfIllumination, SceneObject));
   addField("useCustomAmbientLighting", TypeBool, FieldOffset(mUseCustomAmbientLighting, SceneObject));
   addField("customAmbientSelfIllumination", TypeBool, FieldOffset(mCustomAmbientSelfIllumination, SceneObject));
   addField("customAmbientLighting", TypeColorF, FieldOffset(mCustomAmbientLighting, SceneObject));
   addField("lightGroupName", TypeString, FieldOffset(mLightGroupName, SceneObject));
   addField("useLightingOcclusion", TypeBool, FieldOffset(mUseLightingOcclusion, SceneObject));
   endFieldGroup("Lighting");
}

// While this is null, resolveLightGroupName finds no lights at all.
SceneObject::LightObjectTest SceneObject::smLightObjectTest = nullptr;

// Splits the name at each ';' and gathers the ghost indices of the lights found. These indices
// belong to one connection, so the list is built anew for each connection it is packed for. For
// "lampA;setB" it takes lampA and then the direct members of setB; a light reached twice is listed
// twice.
void SceneObject::resolveLightGroupName(NetConnection *connection)
{
   mLightIds.clear();
   if (!mLightGroupName || !mLightGroupName[0] || !smLightObjectTest || !connection)
      return;
   auto addLight = [&](SimObject *object) {
      if (!smLightObjectTest(object))
         return;
      // The static cast is unchecked: smLightObjectTest must accept nothing but NetObjects. A
      // light with no ghost on this connection gives a negative index and is skipped.
      const S32 index = connection->findGhostIndex(static_cast<NetObject *>(object));
      if (index >= 0)
         mLightIds.pushBack(index);
   };
   const char *text = mLightGroupName;
   while (*text)
   {
      const char *end = strchr(text, ';');
      const size_t length = end ? size_t(end - text) : strlen(text);
      char name[256];
      // An entry of 256 characters or more is passed over whole, not cut short, as a shortened
      // name could match another object.
      if (length < sizeof(name))
      {
         memcpy(name, text, length);
         name[length] = 0;
         SimObject *found = length ? Sim::findObject(name) : nullptr;
         if (SimSet *set = dynamic_cast<SimSet *>(found))
         {
            for (SimObject *member : *set)
               addLight(member);
         }
         else if (found)
            addLight(found);
      }
      // Steps over the entry and then at most one ';', so "a;;b" yields an empty entry in between,
      // which looks up nothing.
      text += length;
      if (*text == ';')
         text++;
   }
}

// The order and widths must match unpackLightingOptions exactly. A ghost does not resolve names;
// it sends the indices it once received.
void SceneObject::packLightingOptions(NetConnection *connection, BitStream *stream)
{
   stream->writeBit(mReceiveSunLight);
   stream->writeBit(mUseAdaptiveSelfIllumination);
   stream->writeBit(mUseCustomAmbientLighting);
   stream->writeBit(mCustomAmbientSelfIllumination);
   stream->writeColorF(mCustomAmbientLighting);
   stream->writeBit(mReceiveLMLighting);
   stream->writeBit(mUseLightingOcclusion);
   if (!isGhost())
      resolveLightGroupName(connection);
   const U32 count = mLightIds.size() < U32(MaxSentLightGroupGhosts) ? mLightIds.size() : U32(MaxSentLightGroupGhosts);
   // Three bits hold at most 7, so MaxSentLightGroupGhosts must not exceed that; a ghost index has
   // 12 bits, up to 4095. Lights beyond the limit are left out from the end of the list.
   stream->writeUInt(count, 3);
   for (U32 i = 0; i < count; i++)
      stream->writeUInt(U32(mLightIds[i]), 12);
}

void SceneObject::unpackLightingOptions(BitStream *stream)
{
   mReceiveSunLight = stream->readBit();
   mUseAdaptiveSelfIllumination = stream->readBit();
   mUseCustomAmbientLighting = stream->readBit();
   mCustomAmbientSelfIllumination = stream->readBit();
   stream->readColorF(&mCustomAmbientLighting);
   mReceiveLMLighting = stream->readBit();
   mUseLightingOcclusion = stream->readBit();
   const U32 count = stream->readUInt(3);
   mLightIds.clear();
   for (U32 i = 0; i < count; i++)
      mLightIds.pushBack(S32(stream->readUInt(12)));
}

bool SceneObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The fields may have written the matrix directly before this point, so everything derived from
   // it is computed here for the first time.
   mWorldToObj = mObjToWorld;
   mathMatrixAffineInverse(mWorldToObj);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   return true;
}

void SceneObject::onRemove()
{
   Parent::onRemove();
}

void SceneObject::inspectPostApply()
{
   Parent::inspectPostApply();
   applyEditedFields();
}

// Edited fields land in mObjToWorld and mObjScale without passing the setters. Handing the same
// values back through them renews the inverse, the boxes and the zones, and setScale also reports
// the scale as dirty.
void SceneObject::applyEditedFields()
{
   if (isGhost())
      return;
   MatrixF transform = mObjToWorld;
   setTransform(transform);
   Point3F scale = mObjScale;
   setScale(scale);
}

void SceneObject::suspendCollision()
{
   // A counter and not a flag, so suspensions can nest: after two suspends, one resume still
   // leaves collision off. A resume too many is ignored at zero.
   mCollisionDisableCount++;
}

void SceneObject::resumeCollision()
{
   if (mCollisionDisableCount > 0)
      mCollisionDisableCount--;
}

bool SceneObject::sampleAmbientLight(const RayHit &, ColorF &)
{
   return false;
}

// Works in two stages: if setTransform has marked the cache dirty, one ray is cast downwards for a
// new sample; then the colour moves from the current value towards the target by the time since
// the last call. It answers true in every case, with the last colour when there is no valid
// sample.
bool SceneObject::getLightingAmbientColor(ColorF *colour)
{
   PROFILE_SCOPE(GetLightingAmbientColor);
   LightingCache &cache = mLightingCache;
   if (cache.dirty)
   {
      // Cleared before the cast, so a miss is not retried on each call; the next attempt waits for
      // the next move.
      cache.dirty = false;
      cache.valid = false;
      Container *container = getContainer();
      if (container)
      {
         Point3F start = mRenderWorldBox.getCenter();
         Point3F end = start.minus(Point3F(0.0f, 0.0f, AmbientRayLength));
         RayHit hit;
         // The ray starts at the centre of the object's own box, so the object's collision is
         // suspended for the length of the cast.
         suspendCollision();
         bool found = container->castRay(start, end, AmbientSurfaceTypes, &hit);
         resumeCollision();
         SceneObject *surface = found ? dynamic_cast<SceneObject *>(hit.object) : nullptr;
         if (surface && std::isfinite(hit.point.x) && std::isfinite(hit.point.y) && std::isfinite(hit.point.z))
         {
            ColorF sampled = cache.sampled;
            if (surface->sampleAmbientLight(hit, sampled))
            {
               cache.sampled = sampled;
               cache.valid = true;
            }
         }
      }
   }

   if (!cache.valid)
   {
      // With blending off, the next valid sample is taken over at once and does not fade in from
      // an old colour.
      cache.blending = false;
      *colour = cache.current;
      return true;
   }

   ColorF target = mReceiveLMLighting ? cache.sampled : ColorF(0.0f, 0.0f, 0.0f, 1.0f);
   U32 now = Platform::getVirtualMilliseconds();
   ColorF next = target;
   if (cache.blending)
   {
      // Per elapsed millisecond, so that calls every frame still move.
      F32 step = (F32)(U32)(now - cache.blendTime) * AmbientBlendPerMs;
      next = cache.current;
      F32 *channels[3] = {&next.red, &next.green, &next.blue};
      const F32 goals[3] = {target.red, target.green, target.blue};
      // Each channel moves by one step and stops at its goal: from 0.2 towards 0.5 with a step of
      // 0.1 it reaches 0.3, and from 0.45 exactly 0.5. A falling channel above 1 drops to 1 at
      // most, so 1.5 becomes 1.0 and not 1.4, unless its goal is higher.
      for (U32 i = 0; i < 3; i++)
      {
         F32 &value = *channels[i];
         if (value < goals[i])
         {
            value = value + step < goals[i] ? value + step : goals[i];
            if (value <= 0.0f)
               value = 0.0f;
         }
         else if (value > goals[i])
         {
            F32 lowered = value - step < 1.0f ? value - step : 1.0f;
            value = lowered > goals[i] ? lowered : goals[i];
         }
      }
      // Alpha is not blended; it takes the target's value directly.
      next.alpha = target.alpha;
   }
   cache.current = next;
   cache.blendTime = now;
   cache.blending = true;
   *colour = next;
   return true;
}

// The order matters: the world box has to be new before the zones and bins are worked out from it.
// The zones are renewed only for an object that is in a graph and holds at least one zone.
void SceneObject::setTransform(const MatrixF &transform)
{
   mObjToWorld = transform;
   mWorldToObj = transform;
   mathMatrixAffineInverse(mWorldToObj);
   recomputeWorldBox();
   if (mSceneGraph && mCurrentZoneCount != 0)
   {
      mSceneGraph->zoneRemove(this);
      mSceneGraph->zoneInsert(this);
      if (getContainer())
         getContainer()->refreshBins(this);
   }
   if (isGhost())
   {
      // Ghosts alone count their moves and ask for a new ambient sample; the ray itself waits
      // until the colour is wanted.
      mTransformChangeCount++;
      mLightingCache.dirty = true;
   }
   // The render transform jumps to the new place too, so code that smooths motion must call
   // setRenderMatrix after this, not before.
   setRenderMatrix(transform);
}

void SceneObject::setScale(const Point3F &scale)
{
   // Stored first, because setTransform rebuilds the world box from the scale. onScaleChanged
   // therefore sees the finished placement.
   mObjScale = scale;
   MatrixF transform = mObjToWorld;
   setTransform(transform);
   onScaleChanged();
   markDirty(ScaleMask);
}

void SceneObject::setRenderMatrix(const MatrixF &transform)
{
   mRenderObjToWorld = transform;
   mRenderWorldToObj = transform;
   mathMatrixAffineInverse(mRenderWorldToObj);
   recomputeRenderWorldBox();
}

namespace
{
   // Scales the box about the object's origin, then encloses the turned result in an axis-aligned
   // box. The sphere goes round that outer box: a box of ±0.25 with scale 2 and no rotation
   // becomes ±0.5, with a radius of about 0.866.
   void boundScaledBox(const Box3F &objBox, const Point3F &scale, const MatrixF &transform, Box3F &out,
                       SphereF &sphere)
   {
      out.min.set(objBox.min.x * scale.x, objBox.min.y * scale.y, objBox.min.z * scale.z);
      out.max.set(objBox.max.x * scale.x, objBox.max.y * scale.y, objBox.max.z * scale.z);
      mathMatrixTransformBox(transform, out.min, out.max);
      sphere.center = out.getCenter();
      sphere.radius = out.max.minus(sphere.center).length();
   }
}

void SceneObject::recomputeWorldBox()
{
   boundScaledBox(mObjBox, mObjScale, mObjToWorld, mWorldBox, mWorldSphere);
}

void SceneObject::recomputeRenderWorldBox()
{
   boundScaledBox(mObjBox, mObjScale, mRenderObjToWorld, mRenderWorldBox, mRenderWorldSphere);
}

void SceneObject::setPosition(const Point3F &position)
{
   MatrixF transform = mObjToWorld;
   transform.setPosition(position);
   setTransform(transform);
}

bool SceneObject::castRay(const Point3F &, const Point3F &, RayHit *)
{
   return false;
}

bool SceneObject::castRayVisual(const Point3F &start, const Point3F &end, RayHit *hit)
{
   // Slab test against the unscaled object box. A start on a face, moving
   // in, enters at t = 0; a start inside misses; a segment parallel to an
   // axis only needs to lie within that axis's slab.
   F32 entry = -1.0f;
   F32 exit = 1.0f;
   S32 face = -1;
   const F32 s[3] = {start.x, start.y, start.z};
   const F32 e[3] = {end.x, end.y, end.z};
   const F32 lo[3] = {mObjBox.min.x, mObjBox.min.y, mObjBox.min.z};
   const F32 hi[3] = {mObjBox.max.x, mObjBox.max.y, mObjBox.max.z};
   for (S32 axis = 0; axis < 3; axis++)
   {
      F32 axisEntry, axisExit;
      S32 axisFace;
      if (e[axis] <= s[axis])
      {
         if (lo[axis] > s[axis] || hi[axis] < e[axis])
            return false;
         if (e[axis] == s[axis])
            continue;
         // A ray from x = 1 to x = -1 against a box of ±0.25 has a span of 2: it enters at 0.75 /
         // 2 = 0.375 and leaves at 1.25 / 2 = 0.625, through face 0, which is +x.
         F32 span = s[axis] - e[axis];
         axisEntry = hi[axis] <= s[axis] ? (s[axis] - hi[axis]) / span : -1.0f;
         axisExit = e[axis] < lo[axis] ? (s[axis] - lo[axis]) / span : 1.0f;
         axisFace = axis * 2;
      }
      else
      {
         if (lo[axis] > e[axis] || hi[axis] < s[axis])
            return false;
         F32 span = e[axis] - s[axis];
         axisEntry = s[axis] <= lo[axis] ? (lo[axis] - s[axis]) / span : -1.0f;
         axisExit = e[axis] > hi[axis] ? (hi[axis] - s[axis]) / span : 1.0f;
         axisFace = axis * 2 + 1;
      }
      // The latest entry and the earliest exit over the three axes bound the part inside the box;
      // once the exit comes before the entry, the segment passes by. On a tie the earlier axis
      // keeps the face.
      if (axisEntry > entry)
      {
         entry = axisEntry;
         face = axisFace;
      }
      if (axisExit < exit)
         exit = axisExit;
      if (exit < entry)
         return false;
   }
   // A start inside the box leaves entry at -1 and so misses. A null hit also gives false, even
   // where the segment does strike the box.
   if (entry < 0.0f || face < 0 || !hit)
      return false;

   // Faces +x, -x, +y, -y, +z, -z.
   Point3F normal(0, 0, 0);
   F32 sign = (face & 1) ? -1.0f : 1.0f;
   if (face / 2 == 0)
      normal.x = sign;
   else if (face / 2 == 1)
      normal.y = sign;
   else
      normal.z = sign;
   // Only the normal is turned into world space; t stays a fraction of the segment and needs no
   // conversion.
   mObjToWorld.transformVector(normal);
   hit->t = entry;
   hit->object = this;
   hit->normal = normal;
   hit->material = 0;
   return true;
}

// Only objects that manage zones may be asked, and they override this. The count is set to 0 so
// that a caller that gets past the assertion reads no zones.
bool SceneObject::getObjectZones(SceneObject *, U32 *, U32 &count)
{
   AssertFatal(false, ZoneManagerOnly);
   count = 0;
   return false;
}

U32 SceneObject::getPointZone(const Point3F &)
{
   AssertFatal(false, PortalOwnerOnly);
   return 0;
}

bool SceneObject::scopeStep(const Point3F &, F32, void *)
{
   return false;
}

void SceneObject::renderObject(SceneState *, SceneRenderImage *)
{
}

bool SceneObject::prepRenderImage(SceneState *, U32, U32, bool)
{
   return false;
}

bool SceneObject::onAddToScene(SceneGraph *sceneGraph)
{
   mSceneGraph = sceneGraph;
   // The graph pointer is set first, since setTransform relies on it to keep the zones up to date
   // from here on.
   sceneGraph->zoneInsert(this);
   return true;
}

void SceneObject::onRemoveFromScene()
{
   // The zones are given up while the pointer is still there; clearing it first would leave the
   // object listed in them.
   if (mSceneGraph)
      mSceneGraph->zoneRemove(this);
   mSceneGraph = nullptr;
}

void SceneObject::portalTransformView(U32, const MatrixF &, MatrixF &)
{
   AssertFatal(false, PortalOwnerOnly);
}

void SceneObject::portalTransformPoint(U32, Point3F &)
{
   AssertFatal(false, PortalOwnerOnly);
}

bool SceneObject::portalComputeFrustum(U32, const F64 *, F64, F64, const RectI &, F64 *, RectI &, bool)
{
   AssertFatal(false, PortalOwnerOnly);
   return false;
}

void SceneObject::portalOpen(U32, SceneState *, SceneState *)
{
   AssertFatal(false, PortalOwnerOnly);
}

void SceneObject::portalClose(U32, SceneState *, SceneState *)
{
   AssertFatal(false, PortalOwnerOnly);
}

void SceneObject::portalGetPlane(U32, Plane3F &)
{
   AssertFatal(false, PortalOwnerOnly);
}

// The container comes first and does not depend on a scene graph: without one the object can still
// be placed in the container, though the call returns false.
bool SceneObject::enterScene()
{
   if (isGhost())
   {
      gClientContainer.addObject(this);
      return gClientSceneGraph ? gClientSceneGraph->insertObject(this) : false;
   }
   gServerContainer.addObject(this);
   return gServerSceneGraph ? gServerSceneGraph->insertObject(this) : false;
}

void SceneObject::leaveScene()
{
   // Both steps are conditional, so calling this for an object that was never placed does no harm.
   if (mSceneGraph)
      mSceneGraph->removeObject(this);
   if (getContainer())
      getContainer()->removeObject(this);
}

void SceneObject::enableGlobalBounds()
{
   Container *container = getContainer();
   // The object leaves its bins before the box and the flag change and is placed again afterwards,
   // so that removal still works from the state it was placed with. An object in no container only
   // gets the new box and flag.
   if (container)
      container->takeOutOfBins(this);
   mGlobalBounds = true;
   mObjBox = Box3F(-1e10f, -1e10f, -1e10f, 1e10f, 1e10f, 1e10f);
   if (container)
      container->placeInBins(this);
}

//----------------------------------------------------------------------------
// Script methods.

namespace
{
   char *formatResult(const char *format, ...) CRELIX_PRINTF_FORMAT(1, 2);

   char *formatResult(const char *format, ...)
   {
      // Enough for the longest result here: seven "%g" numbers of at most 12 characters with six
      // blanks make 90. "%g" keeps six significant digits, so a value read back by script may
      // differ slightly from the stored one.
      const U32 size = 256;
      char *buffer = Con::allocReturnBuffer(size);
      va_list arguments;
      va_start(arguments, format);
      strFormatV(buffer, size, format, arguments);
      va_end(arguments);
      return buffer;
   }

   const char *formatBox(const Box3F &box)
   {
      return formatResult("%g %g %g %g %g %g", box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z);
   }
}

ConsoleMethod(SceneObject, getTransform, const char *, 2, 2, "Get transform of object.")
{
   const MatrixF &m = object->getTransform();
   Point3F position = m.getPosition();
   AngAxisF rotation;
   rotation.setFromMatrix(m);
   return formatResult("%g %g %g %g %g %g %g", position.x, position.y, position.z, rotation.axis.x,
                       rotation.axis.y, rotation.axis.z, rotation.angle);
}

ConsoleMethod(SceneObject, getPosition, const char *, 2, 2, "Get position of object.")
{
   Point3F p = object->getPosition();
   return formatResult("%g %g %g", p.x, p.y, p.z);
}

ConsoleMethod(SceneObject, getForwardVector, const char *, 2, 2,
              "Returns a vector indicating the direction this object is facing.")
{
   // Column 1 is the object's y axis in world space, which serves as forward.
   Point3F forward = object->getTransform().getColumn(1);
   return formatResult("%g %g %g", forward.x, forward.y, forward.z);
}

ConsoleMethod(SceneObject, setTransform, void, 3, 3, "(Transform T)")
{
   const MatrixF &current = object->getTransform();
   Point3F position = current.getPosition();
   AngAxisF rotation;
   // The current values are loaded before the scan, so numbers missing from the text keep them. "1
   // 2 3" scans three numbers and only moves the object; a fourth is what makes the rotation
   // count.
   rotation.setFromMatrix(current);
   S32 count = strScan(argv[2], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z,
                       &rotation.axis.x, &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   MatrixF transform = current;
   if (count > 3)
      rotation.toMatrix(transform);
   // Set after the rotation, so the scanned position stands whatever toMatrix writes.
   transform.setPosition(position);
   object->setTransform(transform);
}

ConsoleMethod(SceneObject, getScale, const char *, 2, 2, "Get scaling as a Point3F.")
{
   const Point3F &scale = object->getScale();
   return formatResult("%g %g %g", scale.x, scale.y, scale.z);
}

ConsoleMethod(SceneObject, setScale, void, 3, 3, "(Point3F scale)")
{
   // Unlike setTransform, missing numbers do not keep the current value: "2" gives a scale of (2,
   // 0, 0), not a uniform 2.
   Point3F scale(0, 0, 0);
   strScan(argv[2], "%g %g %g", &scale.x, &scale.y, &scale.z);
   object->setScale(scale);
}

ConsoleMethod(SceneObject, getWorldBox, const char *, 2, 2,
              "Returns six fields, two Point3Fs, containing the min and max points of the worldbox.")
{
   return formatBox(object->getWorldBox());
}

ConsoleMethod(SceneObject, getWorldBoxCenter, const char *, 2, 2, "Returns the center of the world bounding box.")
{
   Point3F center = object->getWorldBox().getCenter();
   return formatResult("%g %g %g", center.x, center.y, center.z);
}

ConsoleMethod(SceneObject, getObjectBox, const char *, 2, 2, "Returns the bounding box relative to the object's origin.")
{
   // This box is in object space and without the scale, unlike the one from getWorldBox.
   return formatBox(object->getObjBox());
}
