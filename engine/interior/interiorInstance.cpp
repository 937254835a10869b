/*
 * Places one interior resource in the world and ties it to the scene graph, the network, the
 * lightmap manager and collision. onAdd loads the resource, compares its CRC on a ghost and builds
 * the per-instance data that freeLevelData releases. packUpdate and unpackUpdate must handle the
 * same bits in the same order, and their light groups depend on both sides having filled
 * mLightGrouper with the same keys. Queries for zones, ambient light and collision go to detail
 * level 0 only, while vertex colours, lights, sub-objects and material lists are kept per level.
 */
#include "interior/interiorInstance.h"

#include "audio/audioDataBlock.h"
#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "interior/interior.h"
#include "interior/interiorConvex.h"
#include "interior/interiorDynamicLightCache.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorRes.h"
#include "interior/interiorSubObject.h"
#include "interior/lightUpdateGrouper.h"
#include "math/mathFinite.h"
#include "math/mathRoutineTable.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

ImplementNetObjectClass(InteriorInstance);

namespace
{
   // inspectPreApply's record of the audio fields, for inspectPostApply.
   struct
   {
      // A single record serves all instances, so inspectPreApply and inspectPostApply of one
      // object must not be interleaved with those of another.
      AudioProfile *profile;
      AudioEnvironment *environment;
   } gInspected = {nullptr, nullptr};

   // Ten bits carry offsets 0 to 1023, which is the 0x3FF mask in writeAudio; the two have to
   // change together.
   const U32 DataBlockIdBits = 10;
}

// A lightmap handle of -1 stands for no registration with the lightmap manager, and onRemove tests
// for it before unregistering.
InteriorInstance::InteriorInstance()
   : mInteriorFile(nullptr), mAudioProfile(nullptr), mAudioEnvironment(nullptr), mUseGLLighting(false),
     mShowTerrainInside(false), mOwnedResource(nullptr), mInteriorCrc(0), mRenderSortKey(0),
     mSkinBase("base"), mForcedDetailLevel(-1), mAlarmState(false), mDoesGLLighting(false),
     mLastLightUpdateTime(0), mLightmapHandle(-1), mLightGrouper(nullptr)
{
   mTypeMask = StaticObjectType | InteriorObjectType | StaticRenderedObjectType | InteriorTypeBit;
   mNetFlags |= Ghostable | ScopeAlways;
}

InteriorInstance::~InteriorInstance()
{
   InteriorDynamicLightCache::forgetInstance(this);
   freeLevelData();
   // Only the resource made by addDetailLevel is owned through a plain pointer; a loaded one is
   // held by mResource.
   delete mOwnedResource;
}

// Leaves each list empty and the grouper null, so it can run more than once: onAdd calls it before
// building and the destructor calls it at the end. Entries may be null, as in mMaterialLists for a
// level without materials, and deleting null does nothing.
void InteriorInstance::freeLevelData()
{
   for (InstanceLightData *data : mLightData)
      delete data;
   mLightData.clear();
   for (Vector<InteriorSubObject *> *level : mSubObjects)
   {
      for (InteriorSubObject *object : *level)
         delete object;
      delete level;
   }
   mSubObjects.clear();
   delete mLightGrouper;
   mLightGrouper = nullptr;
   for (Vector<ColorI> *colours : mVertexColors)
      delete colours;
   mVertexColors.clear();
   for (Vector<ColorI> *colours : mAlarmVertexColors)
      delete colours;
   mAlarmVertexColors.clear();
   for (MaterialList *list : mMaterialLists)
      delete list;
   mMaterialLists.clear();
}

void InteriorInstance::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Media");
   addField("interiorFile", TypeFilename, FieldOffset(mInteriorFile, InteriorInstance));
   endFieldGroup("Media");
   beginFieldGroup("Audio");
   addField("audioProfile", TypeAudioProfilePtr, FieldOffset(mAudioProfile, InteriorInstance));
   addField("audioEnvironment", TypeAudioEnvironmentPtr, FieldOffset(mAudioEnvironment, InteriorInstance));
   endFieldGroup("Audio");
   beginFieldGroup("Misc");
   addField("useGLLighting", TypeBool, FieldOffset(mUseGLLighting, InteriorInstance));
   addField("showTerrainInside", TypeBool, FieldOffset(mShowTerrainInside, InteriorInstance));
   endFieldGroup("Misc");
}

void InteriorInstance::consoleInit()
{
   Con::bindVariable("pref::Interior::LightUpdatePeriod", TypeS32, &InteriorPrefs::lightUpdatePeriod);
   Con::bindVariable("pref::Interior::ShowEnvironmentMaps", TypeBool, &InteriorPrefs::showEnvironmentMaps);
   Con::bindVariable("pref::Interior::DynamicLights", TypeBool, &InteriorPrefs::dynamicLights);
   Con::bindVariable("pref::Interior::VertexLighting", TypeBool, &InteriorPrefs::vertexLighting);
   Con::bindVariable("pref::Interior::TexturedFog", TypeBool, &InteriorPrefs::texturedFog);
   Con::bindVariable("pref::Interior::lockArrays", TypeBool, &InteriorPrefs::lockArrays);
   Con::bindVariable("pref::Interior::detailAdjust", TypeF32, &InteriorPrefs::detailAdjust);
}

//-----------------------------------------------------------------------------
// Detail levels.

InteriorResource *InteriorInstance::getResource() const
{
   // A loaded file takes precedence over levels added by hand. The result is null when there is
   // neither, which is why the queries below test getNumDetailLevels before they use it.
   if (mResource.isLoaded())
      return const_cast<InteriorResource *>(mResource.operator->());
   return mOwnedResource;
}

U32 InteriorInstance::getNumDetailLevels() const
{
   const InteriorResource *resource = getResource();
   return resource ? resource->detailLevels.size() : 0;
}

Interior *InteriorInstance::getDetailLevel(U32 index) const
{
   if (index >= getNumDetailLevels())
   {
      Con::printError("InteriorInstance::getDetailLevel: no detail level %u in %s (it has %u)", index,
                      mInteriorFile ? mInteriorFile : "", getNumDetailLevels());
      return nullptr;
   }
   return getResource()->detailLevels[index];
}

// Builds up an instance without a file. The instance takes over vertexColors, which freeLevelData
// deletes, and an empty alarm list is added beside it so that one level number indexes both lists.
// Only the very first level sets the object box; if that one is null, later levels do not set it
// either.
void InteriorInstance::addDetailLevel(Interior *interior, Vector<ColorI> *vertexColors)
{
   if (!mOwnedResource)
      mOwnedResource = new InteriorResource;
   if (mOwnedResource->detailLevels.empty() && interior)
   {
      setObjBox(interior->boundingBox);
      recomputeWorldBox();
   }
   mOwnedResource->detailLevels.pushBack(interior);
   mVertexColors.pushBack(vertexColors);
   mAlarmVertexColors.pushBack(new Vector<ColorI>);
}

const Vector<ColorI> *InteriorInstance::getDetailVertexColors(U32 level) const
{
   return level < mVertexColors.size() ? mVertexColors[level] : nullptr;
}

Vector<ColorI> *InteriorInstance::getVertexColors(U32 level, bool alarm)
{
   Vector<Vector<ColorI> *> &lists = alarm ? mAlarmVertexColors : mVertexColors;
   return level < lists.size() ? lists[level] : nullptr;
}

// A level without an interior or without either colour list is skipped, so null lists from
// addDetailLevel are allowed here.
void InteriorInstance::rebuildVertexColors()
{
   for (U32 level = 0; level < getNumDetailLevels(); level++)
   {
      Interior *interior = getDetailLevel(level);
      Vector<ColorI> *normal = getVertexColors(level, false), *alarm = getVertexColors(level, true);
      if (interior && normal && alarm)
         interior->computeVertexColors(mLightmapHandle, *normal, *alarm);
   }
}

const InteriorInstance::InstanceLightData *InteriorInstance::getLightData(U32 level) const
{
   return level < mLightData.size() ? mLightData[level] : nullptr;
}

MaterialList *InteriorInstance::getMaterialList(U32 level) const
{
   return level < mMaterialLists.size() ? mMaterialLists[level] : nullptr;
}

void InteriorInstance::setInteriorFile(const char *name)
{
   // The string table keeps the text, so the field does not depend on the caller's buffer, and a
   // null name is stored as the empty string.
   mInteriorFile = StringTable->insert(name ? name : "");
}

// Undoes the placement first and the scale second. For an unrotated building at x = 10 with scale
// 2, world x = 14 becomes 4 and then 2. A zero scale on any axis has no inverse: the result is
// false and local stays unwritten.
bool InteriorInstance::toInteriorSpace(const Point3F &world, Point3F &local) const
{
   const Point3F &scale = getScale();
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return false;
   getWorldTransform().transformPointTo(world, local);
   local.set(local.x / scale.x, local.y / scale.y, local.z / scale.z);
   return true;
}

//-----------------------------------------------------------------------------
// Adding and removing.

bool InteriorInstance::onAdd()
{
   const char *file = mInteriorFile ? mInteriorFile : "";
   // A name from a server opens only below the mod paths.
   ResourceHandle<InteriorResource> handle;
   if (*file && ResourceManager && (!isGhost() || ResourceManager::isWritablePath(file)))
      handle.assign(ResourceManager->load(file, true));
   // An empty name, a refused path and a failed load all end here. Only a ghost also sets the
   // error on its connection.
   if (!handle.isLoaded())
   {
      Con::printError("Unable to load interior: %s", file);
      if (NetConnection *connection = NetConnection::getServerConnection())
         if (isGhost())
            connection->setPacketError("Unable to load interior: %s", file);
      return false;
   }
   mResource = handle;
   InteriorResource *resource = getResource();

   if (isGhost())
   {
      // On a ghost mInteriorCrc holds the value read by unpackUpdate; on the server it is taken
      // from the loaded file below and sent by packUpdate. The files must match because light keys
      // are level and light indices into them.
      if (mResource.getCrc() != mInteriorCrc)
      {
         if (NetConnection *connection = NetConnection::getServerConnection())
            connection->setPacketError("Local interior file '%s' does not match version on server.", file);
         return false;
      }
      char path[1024];
      const char *slash = std::strrchr(file, '/');
      // The precision cuts the name at its last slash, so "a/b/c.dif" gives "a/b" and a name
      // without a slash gives an empty path.
      std::snprintf(path, sizeof(path), "%.*s", slash ? S32(slash - file) : 0, file);
      for (Interior *level : resource->detailLevels)
         if (!level->prepareForRendering(path))
            return false;
   }
   else
      mInteriorCrc = mResource.getCrc();

   if (!Parent::onAdd())
      return false;

   // Lists left from addDetailLevel or an earlier onAdd have to go first, or the entries pushed
   // below would no longer sit at the index of their level.
   freeLevelData();
   const U32 levels = resource->detailLevels.size();
   for (U32 i = 0; i < levels; i++)
   {
      mVertexColors.pushBack(new Vector<ColorI>);
      mAlarmVertexColors.pushBack(new Vector<ColorI>);
   }
   mRenderSortKey = StringTable::hashText(file);

   setObjBox(levels ? resource->detailLevels[0]->boundingBox : Box3F(0, 0, 0, 0, 0, 0));
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);

   buildLightStates();
   mLightGrouper = new LightUpdateGrouper(FirstLightGroupBit, LastLightGroupBit);
   // A key holds the level in its upper 16 bits and the light in its lower 16, so light 3 of level
   // 2 is 0x20003. Server and ghost add the keys in the same order, which lets packUpdate send
   // bare on/off bits without naming the lights.
   for (U32 level = 0; level < levels; level++)
      for (U32 light = 0; light < resource->detailLevels[level]->triggerableLightCount; light++)
         mLightGrouper->addKey((level << 16) | light);

   for (U32 level = 0; level < levels; level++)
   {
      mSubObjects.pushBack(new Vector<InteriorSubObject *>);
      // A sub-object whose cloneForInstance gives null is left out, so a position in mSubObjects
      // need not equal the position in the interior's own list.
      for (const InteriorSubObject *object : resource->detailLevels[level]->subObjects)
         if (InteriorSubObject *clone = object->cloneForInstance(this))
            mSubObjects.last()->pushBack(clone);
   }

   if (isGhost())
   {
      mLastLightUpdateTime = Platform::getVirtualMilliseconds();
      for (U32 level = 0; level < levels; level++)
      {
         Interior *interior = resource->detailLevels[level];
         gInteriorLMManager.addInstance(interior->lightmapHandle, mLightmapHandle, this);
         if (editorActive)
         {
            gInteriorLMManager.useBaseTextures(interior->lightmapHandle, mLightmapHandle);
            gInteriorLMManager.downloadGLTextures(interior->lightmapHandle);
         }
         mMaterialLists.pushBack(interior->materialList ? new MaterialList(*interior->materialList) : nullptr);
         // These lights were given no key above, so no update carries their state and each ghost
         // starts them itself. The split by index needs the triggerable lights to stand before the
         // others in animatedLights.
         for (U32 light = interior->triggerableLightCount; light < interior->animatedLights.size(); light++)
            activateLight(level, light);
      }
      reskin();
   }

   enterScene();
   return true;
}

void InteriorInstance::onRemove()
{
   getConvexList()->deleteUnreferenced();
   // Only levels of a loaded file were passed to addInstance by onAdd, so an instance built by
   // hand gets null here and unregisters nothing.
   InteriorResource *resource = mResource.isLoaded() ? getResource() : nullptr;
   if (isGhost() && resource && mLightmapHandle != -1)
      for (Interior *level : resource->detailLevels)
         if (level->lightmapHandle != -1)
            gInteriorLMManager.removeInstance(level->lightmapHandle, mLightmapHandle);
   leaveScene();
   Parent::onRemove();
}

// Field names are compared without regard to case. A change of place runs the script function
// onNeedRelight unless the instance uses GL lighting. The useGLLighting flag travels only in the
// initial part of packUpdate, so changing it has to mark InitMask, which sends the whole initial
// state again.
void InteriorInstance::onStaticModified(const char *field)
{
   if (!field)
      return;
   const bool placement =
      !strcasecmp(field, "position") || !strcasecmp(field, "rotation") || !strcasecmp(field, "scale");
   if (placement && !mUseGLLighting)
   {
      const char *argv[] = {"onNeedRelight"};
      Con::executeCommand(1, argv);
   }
   if (!strcasecmp(field, "useGLLighting"))
      markDirty(InitMask);
}

void InteriorInstance::inspectPreApply()
{
   gInspected.profile = mAudioProfile;
   gInspected.environment = mAudioEnvironment;
}

void InteriorInstance::inspectPostApply()
{
   if (gInspected.profile != mAudioProfile || gInspected.environment != mAudioEnvironment)
      markDirty(AudioMask);
   // gInspected records no transform, so the place is sent again whether or not it was edited.
   markDirty(TransformMask);
}

void InteriorInstance::setTransform(const MatrixF &transform)
{
   Parent::setTransform(transform);
   setRenderMatrix(transform);
   // What the frame's lights reach moved with the building.
   InteriorDynamicLightCache::forgetInstance(this);
   // The sub-objects are told after the object and render transforms are set, so they can read the
   // new place from their owner.
   for (Vector<InteriorSubObject *> *level : mSubObjects)
      for (InteriorSubObject *object : *level)
         object->ownerTransformChanged();
   if (isServerObject())
      markDirty(TransformMask);
}

//-----------------------------------------------------------------------------
// Zones.

bool InteriorInstance::onAddToScene(SceneGraph *sceneGraph)
{
   if (!Parent::onAddToScene(sceneGraph))
      return false;
   // The interior's zone 0 is the outside and gets no scene zone of its own. An interior with 5
   // zones registers 4, and with a range starting at 12 its zones 1 to 4 become scene zones 12 to
   // 15. The other zone methods convert with the same offset of one.
   if (getNumDetailLevels() && getResource()->detailLevels[0]->zones.size() > 1)
      sceneGraph->registerZones(this, getResource()->detailLevels[0]->zones.size() - 1);
   return true;
}

void InteriorInstance::onRemoveFromScene()
{
   if (mSceneGraph && mZoneRangeStart != 0xFFFFFFFF)
      mSceneGraph->unregisterZones(this);
   mZoneRangeStart = 0xFFFFFFFF;
   Parent::onRemoveFromScene();
}

U32 InteriorInstance::getPointZone(const Point3F &p)
{
   if (!getNumDetailLevels() || getResource()->detailLevels[0]->zones.empty())
      return 0;
   Point3F local;
   if (!toInteriorSpace(p, local))
      return 0;
   const S32 zone = getResource()->detailLevels[0]->findZone(local);
   // Zero and negative results both count as outside and become scene zone 0, as do a missing
   // level and a zero scale above.
   return zone <= 0 ? 0 : mZoneRangeStart + U32(zone) - 1;
}

bool InteriorInstance::getObjectZones(SceneObject *object, U32 *zones, U32 &count)
{
   // On entry count is the room in zones, on return the number written. It is cleared at once so
   // that each early return reports no zones.
   const U32 room = count;
   count = 0;
   if (!getNumDetailLevels())
      return false;
   const Point3F &scale = getScale();
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return false;

   // The other object's box into this interior's space: (1 / scale) x
   // world-to-object x its object-to-world, with its own scale.
   MatrixF toInterior;
   toInterior(0, 0) = 1.0f / scale.x;
   toInterior(1, 1) = 1.0f / scale.y;
   toInterior(2, 2) = 1.0f / scale.z;
   toInterior.postMultiply(getWorldTransform());
   toInterior.postMultiply(object->getTransform());
   const Point3F &otherScale = object->getScale();
   const Box3F &objectBox = object->getObjBox();
   Box3F box(objectBox.min.x * otherScale.x, objectBox.min.y * otherScale.y, objectBox.min.z * otherScale.z,
             objectBox.max.x * otherScale.x, objectBox.max.y * otherScale.y, objectBox.max.z * otherScale.z);

   Vector<U16> found;
   const bool outside = getResource()->detailLevels[0]->getZonesOfBox(box, toInterior, found);
   U32 kept = found.size();
   if (kept > MaxObjectZones)
   {
      Con::printWarning("Too many zones returned for query on %s.  Returning first %d", mInteriorFile,
                        S32(MaxObjectZones));
      kept = MaxObjectZones;
   }
   // The limit of MaxObjectZones gives a warning, while a smaller array from the caller cuts the
   // list silently.
   if (kept > room)
      kept = room;
   for (U32 i = 0; i < kept; i++)
      zones[i] = mZoneRangeStart + found[i] - 1;
   count = kept;
   return outside;
}

bool InteriorInstance::scopeStep(const Point3F &camera, F32, void *zoneFlags)
{
   if (!getNumDetailLevels())
      return false;
   Interior *interior = getResource()->detailLevels[0];
   const U32 zoneCount = interior->zones.size();
   if (zoneCount == 0)
      return false;
   // One byte per interior zone is used as a bool array by scopeVisibleZones, so it must be zeroed
   // before the call.
   Vector<U8> seen;
   seen.resize(zoneCount);
   std::memset(seen.address(), 0, zoneCount);
   Point3F local;
   if (!toInteriorSpace(camera, local))
      return false;
   const U32 sceneZone = getPointZone(camera);
   // Reverses the mapping of getPointZone: with a range starting at 12, scene zone 14 is interior
   // zone 14 - 12 + 1 = 3. Scene zone 0 stays 0, the outside.
   const S32 start = sceneZone == 0 ? 0 : S32(sceneZone - mZoneRangeStart + 1);
   const bool outside = interior->scopeVisibleZones(start, local, reinterpret_cast<bool *>(seen.address()));
   U8 *flags = static_cast<U8 *>(zoneFlags);
   // Flags are only ever set, so marks made by others stay. Zone 0 is passed over because it has
   // no slot in the range; the outside is reported by the return value instead.
   if (flags)
      for (U32 z = 1; z < zoneCount; z++)
         if (seen[z])
            flags[mZoneRangeStart + z - 1] = 1;
   return outside;
}

bool InteriorInstance::getLightingAmbientColor(ColorF *colour)
{
   *colour = ColorF(1, 1, 1, 1);
   return true;
}

//-----------------------------------------------------------------------------
// Network.

void InteriorInstance::writeAudio(BitStream *stream) const
{
   // Each datablock is one presence bit, then its id as an offset from DataBlockObjectIdFirst, so
   // the id five past the first goes out as 5. readAudio must take them in the same order, profile
   // before environment.
   const SimObject *datablocks[2] = {mAudioProfile, mAudioEnvironment};
   for (const SimObject *datablock : datablocks)
      if (stream->writeBit(datablock != nullptr))
         stream->writeUInt((datablock->getId() - DataBlockObjectIdFirst) & 0x3FF, DataBlockIdBits);
}

void InteriorInstance::readAudio(BitStream *stream)
{
   // Both are cleared first, so a presence bit of 0 removes an old setting. The casts leave null
   // when the id belongs to an object of another type.
   mAudioProfile = nullptr;
   mAudioEnvironment = nullptr;
   if (stream->readBit())
      mAudioProfile = dynamic_cast<AudioProfile *>(
         Sim::findObjectById(stream->readUInt(DataBlockIdBits) + DataBlockObjectIdFirst));
   if (stream->readBit())
      mAudioEnvironment = dynamic_cast<AudioEnvironment *>(
         Sim::findObjectById(stream->readUInt(DataBlockIdBits) + DataBlockObjectIdFirst));
}

namespace
{
   void writeMatrix(BitStream *stream, const MatrixF &matrix)
   {
      for (F32 value : matrix.m)
         stream->write(value);
   }

   void readMatrix(BitStream *stream, MatrixF &matrix)
   {
      for (F32 &value : matrix.m)
         stream->read(&value);
   }
}

bool InteriorInstance::acceptPlace(NetConnection *connection, BitStream *stream, const MatrixF &transform,
                                   const Point3F &scale)
{
   // Checked before anything is applied, so a truncated stream or a non-finite matrix or scale
   // never reaches the scene. When this returns false, unpackUpdate stops and leaves the rest of
   // the update unread.
   if (!stream->isValid() || !isFinitePlace(transform, scale))
   {
      if (connection)
         connection->setPacketError("Invalid packet.");
      return false;
   }
   setScale(scale);
   setTransform(transform);
   return true;
}

// An update takes one of two forms, chosen by its first bit after the parent's data. The initial
// form holds everything but light states and ends there. The later form is a row of flag bits,
// each followed by its data when set, except for the alarm bit, which is sent without a flag.
U32 InteriorInstance::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & InitMask) != 0))
   {
      stream->write(mInteriorCrc);
      stream->writeText(mInteriorFile ? mInteriorFile : "", 255);
      stream->writeBit(mShowTerrainInside);
      writeMatrix(stream, mObjToWorld);
      stream->writePoint3F(getScale());
      stream->writeBit(mAlarmState);
      stream->writeText(mSkinBase, 255);
      writeAudio(stream);
      stream->writeBit(mUseGLLighting);
      // The initial update carries no light states: the groups holding a
      // lit light go again as a later update, so a client that joins after
      // a light was switched on sees it as the others do.
      U32 litGroups = 0;
      Vector<U32> keys;
      for (U32 bit = FirstLightGroupBit; bit <= LastLightGroupBit && mLightGrouper; bit++)
      {
         mLightGrouper->keysForBit(bit, keys);
         for (U32 key : keys)
            if (lightKeyActive(key))
               litGroups |= 1u << bit;
      }
      // The groups are marked dirty rather than added to this update, since unpackUpdate returns
      // after the initial form without looking for them.
      if (litGroups && isServerObject())
         markDirty(litGroups);
      return retMask;
   }

   if (stream->writeBit((mask & TransformMask) != 0))
   {
      writeMatrix(stream, mObjToWorld);
      stream->writePoint3F(getScale());
   }
   stream->writeBit(mAlarmState);
   Vector<U32> keys;
   for (U32 bit = FirstLightGroupBit; bit <= LastLightGroupBit && mLightGrouper; bit++)
   {
      mLightGrouper->keysForBit(bit, keys);
      // No bit is written for the first empty group or any after it, and unpackUpdate stops at the
      // same one. A null mLightGrouper writes no group bits at all, so a reader with a different
      // grouper would misread what follows.
      if (keys.empty())
         break;
      if (stream->writeBit((mask & (1u << bit)) != 0))
         for (U32 key : keys)
            stream->writeBit(lightKeyActive(key));
   }
   if (stream->writeBit((mask & SkinBaseMask) != 0))
      stream->writeText(mSkinBase, 255);
   if (stream->writeBit((mask & AudioMask) != 0))
      writeAudio(stream);
   return retMask;
}

void InteriorInstance::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // Room for the 255 characters that packUpdate allows writeText, plus the terminator.
   char text[256];
   if (stream->readBit())
   {
      stream->read(&mInteriorCrc);
      stream->readText(text);
      mInteriorFile = StringTable->insert(text);
      mShowTerrainInside = stream->readBit();
      MatrixF transform;
      readMatrix(stream, transform);
      Point3F scale;
      stream->readPoint3F(&scale);
      if (!acceptPlace(connection, stream, transform, scale))
         return;
      // The initial form stores the alarm state and skin straight into the fields, while a later
      // update goes through setAlarmMode, setLightFromKey and setSkinBase.
      mAlarmState = stream->readBit();
      stream->readText(text);
      mSkinBase = StringTable->insert(text);
      readAudio(stream);
      mUseGLLighting = stream->readBit();
      mDoesGLLighting = mUseGLLighting;
      return;
   }

   if (stream->readBit())
   {
      MatrixF transform;
      readMatrix(stream, transform);
      Point3F scale;
      stream->readPoint3F(&scale);
      if (!acceptPlace(connection, stream, transform, scale))
         return;
   }
   setAlarmMode(stream->readBit());
   Vector<U32> keys;
   for (U32 bit = FirstLightGroupBit; bit <= LastLightGroupBit && mLightGrouper; bit++)
   {
      mLightGrouper->keysForBit(bit, keys);
      if (keys.empty())
         break;
      if (stream->readBit())
         for (U32 key : keys)
            setLightFromKey(key, stream->readBit());
   }
   if (stream->readBit())
   {
      stream->readText(text);
      setSkinBase(text);
   }
   if (stream->readBit())
      readAudio(stream);
}

//-----------------------------------------------------------------------------
// Lightmap bitmaps from the file again.

bool InteriorInstance::loadLightmapBitmaps(std::vector<std::vector<GBitmap *>> &bitmaps)
{
   const char *file = mInteriorFile ? mInteriorFile : "";
   Stream *stream = ResourceManager ? ResourceManager->openStream(file) : nullptr;
   if (!stream)
   {
      Con::printError("Unable to load interior: %s", file);
      return false;
   }
   // The whole file is read into a temporary resource, so the shared one in mResource is not
   // touched.
   InteriorResource fresh;
   const bool read = fresh.read(*stream);
   // Closed before the result is tested, so that a failed read does not leave the stream open.
   ResourceManager->closeStream(stream);
   if (!read)
      return false;
   bitmaps.assign(fresh.detailLevels.size(), std::vector<GBitmap *>());
   for (U32 level = 0; level < fresh.detailLevels.size(); level++)
   {
      Interior *interior = fresh.detailLevels[level];
      bitmaps[level].assign(interior->lightmaps.begin(), interior->lightmaps.end());
      // The pointers were copied, not the bitmaps. Emptying this list takes them away from fresh
      // before it is destroyed on return, and the caller must release them.
      interior->lightmaps.clear();
   }
   return true;
}

//-----------------------------------------------------------------------------
// Ambient light and collision.

// Vertex lighting under a hit: the surface's winding as a triangle strip,
// the first triangle holding the point, and per channel the plane through
// its corners lifted by their colours, read at the point.
bool InteriorInstance::sampleAmbientLight(const RayHit &hit, ColorF &colour)
{
   if ((S32)hit.face == -1 || !getNumDetailLevels())
      return false;
   const Interior *interior = getResource()->detailLevels[0];
   const U32 face = hit.face;
   Plane3F plane;
   if (!interior->getSurfacePlane(face, plane))
      return false;
   const Interior::Surface &surface = interior->surfaces[face];
   const U32 windingCount = interior->windings.size();
   // Written as a subtraction because start plus count could wrap round in 32 bits. With 12
   // windings, start 10 and count 4 are refused since 4 is more than the 2 left.
   if (surface.windingStart > windingCount || surface.windingCount > windingCount - surface.windingStart)
      return false;
   const Point3F &scale = getScale();
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return false;
   Point3F point;
   getWorldTransform().transformPointTo(hit.point, point);
   point.set(point.x / scale.x, point.y / scale.y, point.z / scale.z);
   const Point3F normal = plane.getNormal();

   U32 corners[3] = {0, 0, 0};
   Point3F p[3];
   bool found = false;
   for (U32 k = 2; k < surface.windingCount && !found; k++)
   {
      // Odd triangles of a strip swap their first two corners to keep one orientation: k = 2 gives
      // 0, 1, 2, then k = 3 gives 2, 1, 3, and k = 4 gives 2, 3, 4. The inside test below checks a
      // single sign and would fail on every other triangle without the swap.
      const U32 local[3] = {k % 2 == 0 ? k - 2 : k - 1, k % 2 == 0 ? k - 1 : k - 2, k};
      bool usable = true;
      for (U32 i = 0; i < 3 && usable; i++)
      {
         corners[i] = surface.windingStart + local[i];
         usable = interior->getWindingPoint(corners[i], p[i]);
      }
      if (!usable)
         return false;
      bool inside = true;
      for (U32 i = 0; i < 3 && inside; i++)
      {
         // The point is inside when it lies on the same side of all three edges, for corners
         // running clockwise as seen from the side the normal points to. A point exactly on an
         // edge gives 0 and counts as inside, so shared edges leave no gap.
         Point3F e = p[(i + 1) % 3].minus(p[i]);
         Point3F w = point.minus(p[i]);
         inside = !(mathDot(mathCross(w, e), normal) < 0.0f);
      }
      found = inside;
   }
   if (!found)
      return true; // valid, the old colour stays

   // Dominant axis; ties go to the later axis.
   const F32 a[3] = {std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
   U32 dominant = a[2] >= a[1] && a[2] >= a[0] ? 2 : (a[1] >= a[0] ? 1 : 0);
   // The two axes left over, in ascending order: y and z for x, x and z for y, x and y for z.
   const U32 o1 = dominant == 0 ? 1 : 0;
   const U32 o2 = dominant == 2 ? 1 : 2;
   auto at = [](Point3F &v, U32 axis) -> F32 & { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };

   const Vector<ColorI> *colors = getDetailVertexColors(0);
   ColorF cornerColour[3];
   for (U32 i = 0; i < 3; i++)
   {
      // Without vertex colours the corners count as white. An index past the end of an existing
      // list is refused instead.
      if (!colors || colors->empty())
         cornerColour[i] = ColorF(1, 1, 1, 1);
      else if (corners[i] < colors->size())
      {
         const ColorI &c = (*colors)[corners[i]];
         cornerColour[i] = ColorF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
      }
      else
         return false;
   }

   // Collected apart from colour, so that a return from inside the loop leaves the caller's old
   // value whole rather than partly replaced.
   ColorF result(0, 0, 0, 1);
   F32 *channels[3] = {&result.red, &result.green, &result.blue};
   for (U32 c = 0; c < 3; c++)
   {
      Point3F lifted[3];
      for (U32 i = 0; i < 3; i++)
      {
         // The coordinate on the dominant axis is replaced by the channel's value, which turns the
         // triangle into a plane of brightness over the other two axes. On a floor with corners
         // (0,0), (10,0) and (0,10) and red values 0, 1 and 0, the plane reads 0.5 at (5,0).
         lifted[i] = p[i];
         const F32 values[3] = {cornerColour[i].red, cornerColour[i].green, cornerColour[i].blue};
         at(lifted[i], dominant) = values[c];
      }
      Plane3F channelPlane;
      channelPlane.setFromPoints(lifted[0], lifted[1], lifted[2]);
      Point3F n = channelPlane.getNormal();
      // Corners in a line across the other two axes span no such plane.
      if (at(n, dominant) == 0.0f || !std::isfinite(at(n, dominant)))
         return true;
      // Solves the plane equation for the dominant coordinate. The normal's length cancels out in
      // the division, but a component of zero would not, hence the test above. The result is
      // clamped to 0..1 below.
      F32 value = -(at(n, o1) * at(point, o1) + at(n, o2) * at(point, o2) + channelPlane.d) / at(n, dominant);
      if (!std::isfinite(value))
         return true;
      *channels[c] = value > 1.0f ? 1.0f : (value <= 0.0f ? 0.0f : value);
   }
   colour = result;
   return true;
}


bool InteriorInstance::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   // Set before the test, so hit names this object even when the ray misses; only the return value
   // tells whether something was struck.
   hit->object = this;
   return getNumDetailLevels() && getResource()->detailLevels[0]->castRay(start, end, hit);
}

bool InteriorInstance::collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &)
{
   if (!getNumDetailLevels())
      return false;
   Interior *interior = getResource()->detailLevels[0];
   // The list needs the transform, scale and owner before buildPolyList starts to add polygons to
   // it. The sphere is not used; the box alone limits the search.
   list->setTransform(&getTransform(), getScale());
   list->currentObject = this;
   return interior->buildPolyList(list, box, getWorldTransform(), getScale());
}

void InteriorInstance::collectConvexes(const Box3F &box, Convex *querying)
{
   if (!getNumDetailLevels())
      return;
   // New convexes go on this object's own list, from which onRemove drops the unreferenced ones.
   collectInteriorConvexes(this, getResource()->detailLevels[0], getConvexList(), box, querying);
}
