/*
 * Keeps track of which zones each scene object lies in, and uses that for network scoping; it also
 * builds the fog texture. Zone managers register ranges of zone numbers, and rezoneObject asks
 * them where an object is. Each answer becomes a ZoneRef linked into two lists, the zone's and the
 * object's, which must change together. scopeScene walks those lists from the camera's zone. The
 * fog builders share distance tables that are rebuilt when a setter marks them dirty.
 */
#include "sceneGraph/sceneGraph.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "sim/decalManager.h"
#include "sim/netConnection.h"
#include "sim/sceneObject.h"
#include "terrain/sky.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstring>

SceneGraph *gClientSceneGraph = nullptr;
SceneGraph *gServerSceneGraph = nullptr;
// Shared by both graphs and raised for each scoping pass, so marks left on objects by earlier
// passes are stale without being cleared.
U32 SceneGraph::smStateKey = 0;

namespace
{
   // The mZoneRangeStart of an object that manages no zones.
   const U32 NoZoneRange = 0xFFFFFFFF;
   const U32 WaterObjectType = 0x10;

   // The distance tables of the fog texture, shared by both scene graphs
   // (only the client's renders).
   F32 sHaze[SceneGraph::FogTextureSize];
   // Next column's distance divided by this column's; it scales band fog from one texel to the
   // next.
   F32 sRatio[SceneGraph::FogTextureSize];
   U8 sHazeBytes[SceneGraph::FogTextureSize];

   // Touching faces count as contained.
   bool contains(const Box3F &outer, const Box3F &inner)
   {
      return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
             outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
   }

   bool isFinite(F32 value) { return std::isfinite(value); }

   // A channel mixed from band colours: truncated, its low byte kept.
   U8 lowByte(F32 value)
   {
      // Converting a NaN, an infinity or a value outside the S64 range is undefined in C++, so
      // such values give 0 first.
      if (!isFinite(value) || std::fabs(value) > 1e15f)
         return 0;
      // Wraps instead of clamping: 300 gives 44 and -1 gives 255.
      return U8(S64(value) & 0xFF);
   }

   U8 toByte(F32 value)
   {
      // Written as a negated test so that NaN gives 0 as well.
      if (!(value > 0.0f))
         return 0;
      return value >= 255.0f ? 255 : U8(value);
   }

   struct BoxSearch
   {
      SceneGraph *graph;
      SceneObject *exclude;
      Vector<SceneObject *> *found;
   };

   // Only gathers; the rezoning changes zone lists and is left until the container's walk has
   // ended.
   void collectInGraph(SceneObject *object, void *key)
   {
      BoxSearch *search = static_cast<BoxSearch *>(key);
      if (object != search->exclude && object->getSceneGraph() == search->graph)
         search->found->pushBack(object);
   }
}

SceneGraph::SceneGraph(bool isClient)
   : mIsClient(isClient), mFogTextureDirty(true), mFogInvVisibleDistance(0.0f), mFogHeightBase(0.0f),
     mFogInvHeightRange(0.0f), mNextZoneIndex(0), mNumZonesInUse(0), mLastCameraPosition(0, 0, 0),
     mNumFogVolumes(0), mFogDistance(250.0f), mVisibleDistance(500.0f), mFogColor(128, 128, 128, 1),
     mCurrentSky(nullptr), mCurrentTerrain(nullptr), mCurrentDecalManager(nullptr), mFreeZoneRefs(nullptr)
{
   for (FogVolume &volume : mFogVolumes)
      volume = FogVolume{0.0f, 0.0f, 0.0f, 0.0f, ColorF(0, 0, 0, 0)};
   freeZoneRef(allocZoneRef());   // the first block
}

SceneGraph::~SceneGraph()
{
   // Objects still placed forget this graph (their references go with the
   // blocks); zone managers have unregistered before, the root last.
   for (U32 zone = 0; zone < mZoneLists.size(); zone++)
   {
      ZoneRef *head = mZoneLists[zone];
      if (!head)
         continue;
      // Starts behind the head, because the head stands for the zone's manager and not for an
      // object in the zone.
      for (ZoneRef *ref = head->nextInZone; ref; ref = ref->nextInZone)
      {
         ref->object->mZoneRefHead = nullptr;
         ref->object->mCurrentZoneCount = 0;
         ref->object->mSceneGraph = nullptr;
      }
      // A manager with several zones has one head per zone; the first one met clears it and the
      // rest skip this.
      if (head->object->mSceneGraph == this)
      {
         head->object->mSceneGraph = nullptr;
         head->object->mZoneRangeStart = NoZoneRange;
      }
      delete head;
   }
   mNextZoneIndex = 0;
   mNumZonesInUse = 0;
   // References are freed with their block, never singly; the list heads are separate allocations,
   // deleted above.
   for (ZoneRef *block : mZoneRefBlocks)
      delete[] block;
}

//----------------------------------------------------------------------------
// Zone references.

ZoneRef *SceneGraph::allocZoneRef()
{
   // Free references are chained through nextInObject. A new block is linked in array order, and
   // its last element points at the old free list.
   if (!mFreeZoneRefs)
   {
      ZoneRef *block = new ZoneRef[ZoneRefBlockSize];
      for (U32 i = 0; i < ZoneRefBlockSize; i++)
      {
         block[i].object = nullptr;
         block[i].nextInZone = nullptr;
         block[i].previousInZone = nullptr;
         block[i].nextInObject = i + 1 < ZoneRefBlockSize ? &block[i + 1] : mFreeZoneRefs;
         block[i].zone = -1;
      }
      mFreeZoneRefs = block;
      mZoneRefBlocks.pushBack(block);
   }
   ZoneRef *ref = mFreeZoneRefs;
   mFreeZoneRefs = ref->nextInObject;
   ref->nextInObject = nullptr;
   return ref;
}

void SceneGraph::freeZoneRef(ZoneRef *ref)
{
   // The caller must have taken the reference out of both its lists, since the links are
   // overwritten here.
   ref->object = nullptr;
   ref->nextInZone = nullptr;
   ref->previousInZone = nullptr;
   ref->zone = -1;
   ref->nextInObject = mFreeZoneRefs;
   mFreeZoneRefs = ref;
}

ZoneRef *SceneGraph::getObjectZones(const SceneObject *object)
{
   return object->mZoneRefHead;
}

void SceneGraph::unlinkObjectZones(SceneObject *object)
{
   ZoneRef *ref = object->mZoneRefHead;
   while (ref)
   {
      // Read before freeZoneRef, which reuses nextInObject for the free list.
      ZoneRef *next = ref->nextInObject;
      // Needs no null test: each zone list begins with a head, so a linked reference has something
      // before it.
      ref->previousInZone->nextInZone = ref->nextInZone;
      if (ref->nextInZone)
         ref->nextInZone->previousInZone = ref->previousInZone;
      freeZoneRef(ref);
      ref = next;
   }
   object->mZoneRefHead = nullptr;
   object->mCurrentZoneCount = 0;
}

//----------------------------------------------------------------------------
// Objects.

bool SceneGraph::insertObject(SceneObject *object)
{
   // An object belongs to one graph at a time, so it leaves the old one first.
   if (object->mSceneGraph)
      object->mSceneGraph->removeObject(object);
   U32 type = object->getTypeMask();
   // The type bit is a cheap first test and the cast settles the class. The object inserted last
   // becomes the current one.
   if (type & TerrainBlock::TerrainObjectType)
      if (TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(object))
         mCurrentTerrain = terrain;
   if (type & Sky::EnvironmentObjectType)
      if (Sky *sky = dynamic_cast<Sky *>(object))
         mCurrentSky = sky;
   if (type & DecalManager::DecalManagerType)
      if (DecalManager *decals = dynamic_cast<DecalManager *>(object))
         mCurrentDecalManager = decals;
   if (type & WaterObjectType)
      mWaterObjects.pushBack(object);
   return object->onAddToScene(this);
}

bool SceneGraph::removeObject(SceneObject *object)
{
   if (object->mSceneGraph != this)
      return false;
   if (static_cast<SceneObject *>(mCurrentTerrain) == object)
      mCurrentTerrain = nullptr;
   if (static_cast<SceneObject *>(mCurrentSky) == object)
      mCurrentSky = nullptr;
   if (static_cast<SceneObject *>(mCurrentDecalManager) == object)
      mCurrentDecalManager = nullptr;
   S32 water = mWaterObjects.indexOf(object);
   if (water >= 0)
      mWaterObjects.erase(U32(water));
   // Called while mSceneGraph still names this graph; the pointer is cleared at the end.
   object->onRemoveFromScene();
   // A zone manager destroyed while placed reaches here from the base
   // destructor, past its own onRemoveFromScene: its zones still go.
   if (findManagerRecord(object) >= 0)
      unregisterZones(object);
   object->mSceneGraph = nullptr;
   return true;
}

void SceneGraph::copyWaterObjects(Vector<SceneObject *> &out) const
{
   out.resize(mWaterObjects.size());
   for (U32 i = 0; i < mWaterObjects.size(); i++)
      out[i] = mWaterObjects[i];
}

//----------------------------------------------------------------------------
// Zones.

S32 SceneGraph::findManagerRecord(const SceneObject *manager) const
{
   // The index holds only until the next unregisterZones, which erases from this vector.
   for (U32 i = 0; i < mZoneManagers.size(); i++)
      if (mZoneManagers[i].manager == manager)
         return S32(i);
   return -1;
}

SceneObject *SceneGraph::getZoneOwner(U32 zone) const
{
   ZoneRef *head = getZoneList(zone);
   return head ? head->object : nullptr;
}

void SceneGraph::rezoneInBox(SceneObject *manager)
{
   // Collects first and rezones afterwards. The manager itself is left out, so its own references
   // stay untouched.
   Container &container = mIsClient ? gClientContainer : gServerContainer;
   Vector<SceneObject *> found;
   BoxSearch search = {this, manager, &found};
   container.forEachObjectInBox(manager->getWorldBox(), 0xFFFFFFFF, collectInGraph, &search);
   for (SceneObject *object : found)
      rezoneObject(object);
}

void SceneGraph::registerZones(SceneObject *manager, U32 numZones)
{
   // Zone numbers are never reused, so a number is also the index into mZoneLists. Managers with 1
   // and 3 zones get 0 and 1 to 3; if the second unregisters, the next manager still starts at 4.
   U32 first = mNextZoneIndex;
   mNextZoneIndex += numZones;
   mNumZonesInUse += numZones;
   for (U32 i = 0; i < numZones; i++)
   {
      ZoneRef *head = new ZoneRef;
      head->object = manager;
      head->nextInZone = nullptr;
      head->previousInZone = nullptr;
      head->nextInObject = nullptr;
      head->zone = S32(first + i);
      mZoneLists.pushBack(head);
   }
   ZoneManagerRecord record = {manager, first, numZones};
   mZoneManagers.pushBack(record);
   manager->mZoneRangeStart = first;
   // Comes last, because rezoneObject drops answers for zones that have no list head yet.
   rezoneInBox(manager);
}

void SceneGraph::unregisterZones(SceneObject *manager)
{
   S32 index = findManagerRecord(manager);
   if (index < 0)
      return;
   // A copy, because the count is still needed after the record is erased.
   ZoneManagerRecord record = mZoneManagers[U32(index)];
   for (U32 zone = record.firstZone; zone < record.firstZone + record.numZones; zone++)
   {
      ZoneRef *head = mZoneLists[zone];
      // The slot stays as null so that the other zones keep their numbers.
      mZoneLists[zone] = nullptr;
      // Each reference leaves its object's list too, so the object's count
      // keeps matching its list.
      for (ZoneRef *ref = head->nextInZone; ref;)
      {
         ZoneRef *next = ref->nextInZone;
         SceneObject *object = ref->object;
         // The object's list is linked one way only, so the link that leads to ref has to be
         // searched from the start. The walk relies on ref being in that list.
         ZoneRef **link = &object->mZoneRefHead;
         while (*link != ref)
            link = &(*link)->nextInObject;
         *link = ref->nextInObject;
         object->mCurrentZoneCount--;
         freeZoneRef(ref);
         ref = next;
      }
      delete head;
   }
   mZoneManagers.erase(U32(index));
   mNumZonesInUse -= record.numZones;
   manager->mZoneRangeStart = NoZoneRange;
   // The pointer comparison also recognises a root that is already in its base destructor, where
   // dynamic_cast no longer sees a SceneRoot.
   bool isRoot = manager == (mIsClient ? gClientSceneRoot : gServerSceneRoot) || dynamic_cast<SceneRoot *>(manager);
   if (!isRoot)
      rezoneInBox(manager);
}

void SceneGraph::rezoneObject(SceneObject *object)
{
   PROFILE_SCOPE(SceneGraph_rezoneObject);
   // Starts from nothing, so the call can be repeated after any move.
   unlinkObjectZones(object);

   U32 zones[MaxObjectZones];
   U32 total = 0;
   bool overflowed = false;
   // Asks the newest manager first and works back to the oldest, stopping at the first that does
   // not report the object as reaching outward.
   for (S32 i = S32(mZoneManagers.size()) - 1; i >= 0; i--)
   {
      SceneObject *manager = mZoneManagers[U32(i)].manager;
      if (manager == object)
         continue;
      if (!dynamic_cast<SceneRoot *>(manager))
      {
         const Box3F &managerBox = manager->getWorldBox();
         const Box3F &objectBox = object->getWorldBox();
         // A manager is passed over when the boxes do not meet or when it lies wholly inside the
         // object. A SceneRoot is asked regardless of boxes.
         if (!managerBox.overlaps(objectBox) || contains(objectBox, managerBox))
            continue;
      }
      U32 answer[MaxObjectZones];
      U32 count = MaxObjectZones;
      bool outward = manager->getObjectZones(object, answer, count);
      // Cuts the answer to the room left: with total two short of MaxObjectZones and a count of 5,
      // two zones are copied. The error is printed once per call.
      if (count > MaxObjectZones || total + count > MaxObjectZones)
      {
         if (count > MaxObjectZones)
            count = MaxObjectZones;
         if (!overflowed)
            Con::printError("Zone Overflow!  Object will NOT render correctly.  Copying out as many as possible");
         overflowed = true;
         count = MaxObjectZones - total;
      }
      for (U32 k = 0; k < count; k++)
         zones[total++] = answer[k];
      if (!outward)
         break;
   }

   for (U32 k = 0; k < total; k++)
   {
      ZoneRef *head = getZoneList(zones[k]);
      if (!head)
         continue;   // a zone its manager does not (or no longer) own
      ZoneRef *ref = allocZoneRef();
      ref->object = object;
      ref->zone = S32(zones[k]);
      // Linked directly behind the head, which takes the same time however full the zone is.
      ref->previousInZone = head;
      ref->nextInZone = head->nextInZone;
      if (head->nextInZone)
         head->nextInZone->previousInZone = ref;
      head->nextInZone = ref;
      // Pushed at the front, so the object's list runs in reverse: zones 4 and 0 gathered in that
      // order leave 0 at mZoneRefHead. findZone and scopeScene read that first reference as a
      // manager's own zone.
      ref->nextInObject = object->mZoneRefHead;
      object->mZoneRefHead = ref;
      object->mCurrentZoneCount++;
   }
}

void SceneGraph::zoneInsert(SceneObject *object)
{
   rezoneObject(object);
   // An object that manages zones may now enclose its neighbours, so they are sorted again too.
   if (object->mZoneRangeStart != NoZoneRange)
      rezoneInBox(object);
}

void SceneGraph::zoneRemove(SceneObject *object)
{
   // Drops the object's references only; zones it manages stay registered until unregisterZones.
   unlinkObjectZones(object);
}

void SceneGraph::findZone(const Point3F &point, SceneObject *&manager, U32 &zone)
{
   manager = nullptr;
   zone = 0;
   if (mZoneManagers.empty())
      return;
   // The first manager is taken without testing the point, so a graph with any manager gives an
   // answer.
   manager = mZoneManagers[0].manager;
   zone = mZoneManagers[0].firstZone;
   bool found = true;
   // Goes one manager deeper per round. From zone 0, a manager lying in zone 0 that answers 2
   // makes 2 the current zone, and the search restarts for managers lying in zone 2. An answer of
   // 0 means the point is not inside.
   while (found)
   {
      found = false;
      for (U32 i = 1; i < mZoneManagers.size(); i++)
      {
         SceneObject *candidate = mZoneManagers[i].manager;
         ZoneRef *own = candidate->mZoneRefHead;
         if (!own || U32(own->zone) != zone)
            continue;
         U32 inner = candidate->getPointZone(point);
         if (inner != 0)
         {
            manager = candidate;
            zone = inner;
            found = true;
            break;
         }
      }
   }
}

//----------------------------------------------------------------------------
// Fog.

void SceneGraph::setFogDistance(F32 distance)
{
   // A refused value keeps the old distance and leaves the tables as they are.
   if (!isFinite(distance) || distance < 0.0f)
   {
      Con::printWarning("SceneGraph::setFogDistance - refusing fog distance %g", distance);
      return;
   }
   mFogDistance = distance;
   mFogTextureDirty = true;
}

void SceneGraph::setVisibleDistance(F32 distance)
{
   if (!isFinite(distance) || !(distance > 0.0f))
   {
      Con::printWarning("SceneGraph::setVisibleDistance - refusing visible distance %g", distance);
      return;
   }
   mVisibleDistance = distance;
   // The tables are rebuilt at the next fog build, not here.
   mFogTextureDirty = true;
}

void SceneGraph::setFogVolumes(U32 numVolumes, const FogVolume *volumes)
{
   if (numVolumes > MaxFogVolumes)
      numVolumes = MaxFogVolumes;
   mNumFogVolumes = 0;
   for (U32 i = 0; i < numVolumes; i++)
   {
      const FogVolume &volume = volumes[i];
      bool finite = isFinite(volume.visibleDistance) && isFinite(volume.minHeight) &&
                    isFinite(volume.maxHeight) && isFinite(volume.percentage);
      if (!finite || !(volume.visibleDistance > 0.0f) || !(volume.maxHeight > volume.minHeight))
      {
         Con::printWarning("SceneGraph::setFogVolumes - refusing fog volume %u (visible distance %g, heights %g to %g)",
                           i, volume.visibleDistance, volume.minHeight, volume.maxHeight);
         continue;
      }
      // Accepted volumes are packed together: if the second of three is refused, the third lands
      // in slot 1. The dirty flag is not needed, as the tables hold no band fog.
      mFogVolumes[mNumFogVolumes++] = volume;
   }
}

bool SceneGraph::prepareFogTexture(SceneState *state, F32 &visibleDistance, F32 &rowStep)
{
   if (mFogTexture.isNull())
   {
      GBitmap *bitmap = new GBitmap(FogTextureSize, FogTextureSize, false, GBitmap::RGBA);
      std::memset(bitmap->getBits(), 0, FogTextureSize * FogTextureSize * 4);
      mFogTexture = TextureRef(nullptr, bitmap, TextureKind::Registered, true);
      mFogTextureRef = mFogTexture;
   }
   // On false the two output values are not set, so callers must return without reading them.
   if (!mCurrentTerrain || mFogTexture.isNull() || !mFogTexture.getBitmap())
      return false;

   // Terrain heights are divided by 32: a low of 640 and a high of 3200 give a base of 20 and a
   // range of 80. The minimum of 5 keeps flat terrain from dividing by zero below.
   mFogHeightBase = mCurrentTerrain->getLowHeight() / 32.0f;
   F32 range = (F32(mCurrentTerrain->getHighHeight()) - F32(mCurrentTerrain->getLowHeight())) / 32.0f;
   if (range < 5.0f)
      range = 5.0f;
   rowStep = range / FogTextureSize;
   mFogInvHeightRange = 1.0f / range;
   visibleDistance = state->getVisibleDistance();
   mFogInvVisibleDistance = 1.0f / visibleDistance;
   if (mFogTextureDirty)
   {
      buildFogTables(state, visibleDistance);
      mFogTextureDirty = false;
   }
   return true;
}

void SceneGraph::buildFogTables(SceneState *state, F32 visibleDistance)
{
   const F32 step = visibleDistance / FogTextureSize;
   for (U32 x = 0; x < FogTextureSize; x++)
   {
      // Columns run from far to near and sample their centres. With a visible distance of 640 and
      // a step of 10, the first two distances are 635 and 625, so sRatio[0] is about 0.984. The
      // last ratio is -1, but it is applied only after the last texel is written.
      F32 distance = visibleDistance - step / 2 - x * step;
      F32 nextDistance = distance - step;
      sHaze[x] = state->getHaze(distance);
      sRatio[x] = nextDistance / distance;
      sHazeBytes[x] = toByte(sHaze[x] * 255.0f);
   }
}

void SceneGraph::buildFogTexture(SceneState *state)
{
   F32 visibleDistance, rowStep;
   if (!prepareFogTexture(state, visibleDistance, rowStep))
      return;
   GBitmap *bitmap = mFogTexture.getBitmap();
   ColorI color = mFogColor.toColorI();
   // The distance of column 0, where the tables start; the band fog is asked for once per row at
   // this length.
   const F32 length = visibleDistance - visibleDistance / (2 * FogTextureSize);
   const F32 cameraHeight = state->getCameraPosition().z;
   for (U32 y = 0; y < FogTextureSize; y++)
   {
      // The row's centre relative to the camera: base 20, row step 2 and camera height 30 give -9
      // for row 0.
      F32 height = mFogHeightBase + (y + 0.5f) * rowStep - cameraHeight;
      F32 band = state->getHeightFog(length, height);
      U8 *texel = bitmap->getBits() + y * FogTextureSize * 4;
      for (U32 x = 0; x < FogTextureSize; x++, texel += 4)
      {
         texel[0] = color.red;
         texel[1] = color.green;
         texel[2] = color.blue;
         texel[3] = toByte((sHaze[x] + band) * 255.0f);
         // Shrinks the band in proportion to distance, which spares a getHeightFog call per texel.
         band *= sRatio[x];
      }
   }
   TextureManager::refresh(mFogTexture.getEntry());
}

void SceneGraph::buildFogTextureSpecial(SceneState *state)
{
   F32 visibleDistance, rowStep;
   // Differs from buildFogTexture in giving each band its own colour, which it can do for at most
   // two bands per row.
   if (!prepareFogTexture(state, visibleDistance, rowStep))
      return;
   GBitmap *bitmap = mFogTexture.getBitmap();
   ColorI color = mFogColor.toColorI();
   const F32 length = visibleDistance - visibleDistance / (2 * FogTextureSize);
   const F32 cameraHeight = state->getCameraPosition().z;
   for (U32 y = 0; y < FogTextureSize; y++)
   {
      F32 height = mFogHeightBase + (y + 0.5f) * rowStep - cameraHeight;
      SceneState::BandFog bands[SceneState::MaxFogBands];
      U32 numBands = 0;
      state->getFogBands(length, height, bands, numBands);
      U8 *texel = bitmap->getBits() + y * FogTextureSize * 4;
      if (numBands > 2)
         continue;   // more bands than a texel mixes: the row keeps what it had
      for (U32 x = 0; x < FogTextureSize; x++, texel += 4)
      {
         if (numBands == 0)
         {
            texel[0] = color.red;
            texel[1] = color.green;
            texel[2] = color.blue;
            // Without bands the haze alone sets the alpha, so the byte prepared in the table is
            // enough.
            texel[3] = sHazeBytes[x];
            continue;
         }
         // The shares may not exceed 1 in total: the first band is served first, then the second,
         // then the haze. Amounts of 0.5 and 0.3 with a haze of 0.4 leave 0.2 for the haze.
         F32 s = bands[0].amount < 1.0f ? bands[0].amount : 1.0f;
         F32 t = 0.0f;
         if (numBands == 2)
         {
            t = bands[1].amount;
            if (s + t > 1.0f)
               t = 1.0f - s;
         }
         F32 z = sHaze[x];
         if (s + t + z > 1.0f)
            z = 1.0f - s - t;
         const ColorF &first = bands[0].color;
         // With one band t is 0 and this colour adds nothing; the fallback avoids reading an
         // unfilled entry.
         const ColorF &second = numBands == 2 ? bands[1].color : first;
         texel[0] = lowByte(s * first.red * 255 + z * mFogColor.red * 255 + t * second.red * 255);
         texel[1] = lowByte(s * first.green * 255 + z * mFogColor.green * 255 + t * second.green * 255);
         texel[2] = lowByte(s * first.blue * 255 + z * mFogColor.blue * 255 + t * second.blue * 255);
         texel[3] = toByte((s + t + z) * 255.0f);
         // Follows the texel, because the amounts belong to the current column until it is
         // written.
         for (U32 b = 0; b < numBands; b++)
            bands[b].amount *= sRatio[x];
      }
   }
   TextureManager::refresh(mFogTexture.getEntry());

   if (Con::getVariableBool("$pref::SceneGraph::dumpFogTexture"))
   {
      // Cleared before the file is opened, so one request makes one attempt even if opening fails.
      Con::setVariableBool("$pref::SceneGraph::dumpFogTexture", false);
      FileStream stream;
      if (stream.open("fogTextureTest.png", File::Write))
         bitmap->writePNG(stream);
   }
}

//----------------------------------------------------------------------------
// Network scoping.

void SceneGraph::scopeScene(const Point3F &camera, F32 visibleDistance, NetConnection *connection)
{
   SceneObject *manager;
   U32 startZone;
   // Scoping starts at the innermost manager around the camera, works outward, then visits
   // managers in flagged zones and finally the objects in them.
   findZone(camera, manager, startZone);
   if (!manager)
      return;
   Vector<U8> flags;
   // One flag per zone number handed out so far, including zones that have since been
   // unregistered.
   flags.resize(mNextZoneIndex);
   if (mNextZoneIndex)
      std::memset(&flags[0], 0, mNextZoneIndex);
   U32 key = ++smStateKey;

   auto visitManager = [&](SceneObject *object) {
      // Stamps the manager with this pass's key and lets scopeStep work on the zone flags; its
      // answer decides whether the walk goes further outward.
      if (object->isGhostable() && !object->isScopeAlways())
         connection->markInScope(object);
      object->mLastRenderKey = key;
      return object->scopeStep(camera, visibleDistance, flags.empty() ? nullptr : &flags[0]);
   };

   // Outward from the camera's manager through the zones that hold it.
   while (manager && visitManager(manager))
   {
      // Only reported: the walk continues with the first reference, or ends if there is none.
      if (manager->mCurrentZoneCount != 1)
         Con::printError("Error, must have one and only one zone to be a traversal root.  %s has %d",
                         manager->getName() ? manager->getName() : "", S32(manager->mCurrentZoneCount));
      ZoneRef *own = manager->mZoneRefHead;
      SceneObject *outer = own ? getZoneOwner(U32(own->zone)) : nullptr;
      // An owner that already carries this key has been visited, so stopping here keeps the walk
      // from circling.
      if (!outer || outer->mLastRenderKey == key)
         break;
      manager = outer;
   }

   for (U32 i = 1; i < mZoneManagers.size(); i++)
   {
      SceneObject *other = mZoneManagers[i].manager;
      ZoneRef *own = other->mZoneRefHead;
      // Catches managers the outward walk did not pass whose own zone is flagged by now. The size
      // test comes before the flag is read.
      if (other->mLastRenderKey != key && own && U32(own->zone) < flags.size() && flags[U32(own->zone)])
         visitManager(other);
   }

   const F32 limitSquared = visibleDistance * visibleDistance;
   for (U32 zone = 0; zone < flags.size(); zone++)
   {
      // The list is null when the zone's manager has unregistered.
      if (!flags[zone] || !mZoneLists[zone])
         continue;
      for (ZoneRef *ref = mZoneLists[zone]->nextInZone; ref; ref = ref->nextInZone)
      {
         SceneObject *object = ref->object;
         // An object spanning several flagged zones is examined once. The key is set before the
         // tests below, so a rejected object is not tried again.
         if (object->mLastRenderKey == key)
            continue;
         object->mLastRenderKey = key;
         if (!object->isGhostable() || object->isScopeAlways())
            continue;
         const SphereF &sphere = object->getWorldSphere();
         F32 distanceSquared = sphere.center.minus(camera).lengthSquared();
         // A centre within range passes without a square root; otherwise the sphere's near edge
         // decides. With a visible distance of 100, a centre at 110 and a radius of 20 give 90,
         // which is in scope.
         if (distanceSquared < limitSquared || std::sqrt(distanceSquared) - sphere.radius < visibleDistance)
            connection->markInScope(object);
      }
   }
}
