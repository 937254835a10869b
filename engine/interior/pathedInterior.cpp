/*
 * Moves a piece of a building along a path of markers and keeps the clients' copies in step with
 * the server's. On the server processTick advances a time towards a target, placeOnPath turns that
 * time into a transform, and the dirty bits make packUpdate send the new time. On a ghost
 * unpackUpdate stores the received times, places the door by the same placeOnPath and drives the
 * sounds. Each side looks the path up in its own path manager, so a time means something only once
 * the path key has been resolved or received. Drawing and collision do nothing until onAdd has
 * loaded the interior.
 */
#include "interior/pathedInterior.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/dataBlockIds.h"
#include "interior/interior.h"
#include "interior/interiorConvex.h"
#include "interior/interiorRes.h"
#include "lightingSystem/lightManager.h"
#include "math/mathFinite.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"
#include "sim/pathManager.h"
#include "sim/pathMarker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ImplementDataBlockClass(PathedInteriorData);
ImplementNetObjectClass(PathedInterior);

namespace
{
   // The order must follow the Sound enum, because declareFields pairs a name with a slot of the
   // sounds array by index alone.
   const char *const SoundFields[PathedInteriorData::SoundCount] = {"StartSound", "SustainSound", "StopSound"};

   // The list is built at the first call, so it does not depend on the order in which static
   // objects are constructed. It holds plain pointers: onAdd appends a ghost and onRemove must
   // take it out again.
   Vector<PathedInterior *> &clientList()
   {
      static Vector<PathedInterior *> list;
      return list;
   }

   // Server and client keep separate path managers, so a key has to be looked up on the side the
   // object lives on.
   PathManager *managerOf(bool ghost)
   {
      return ghost ? gClientPathManager : gServerPathManager;
   }

   // Marks a base field nobody has set. Zero would not do, since it is a legitimate position or
   // scale; onAdd finds the mark with a finiteness test.
   const F32 NotSet = std::nanf("");
}

//-----------------------------------------------------------------------------
// The datablock.

PathedInteriorData::PathedInteriorData()
{
   for (U32 i = 0; i < SoundCount; i++)
   {
      sounds[i] = nullptr;
      soundIds[i] = 0;
   }
}

void PathedInteriorData::declareFields()
{
   // One offset expression serves the whole array: slot 1, SustainSound, lies one pointer size
   // past sounds[0].
   for (U32 i = 0; i < SoundCount; i++)
      addField(SoundFields[i], TypeAudioProfilePtr, FieldOffset(sounds[0], PathedInteriorData) + i * sizeof(sounds[0]));
   Parent::declareFields();
}

// On the client this turns the ids that unpackData received into profiles, so it has to run after
// unpacking. An id that finds nothing, or an object of another type, leaves the pointer null and
// that sound is not played.
bool PathedInteriorData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   if (!server)
      for (U32 i = 0; i < SoundCount; i++)
      {
         // Id 0 is what the constructor leaves and means no sound; a slot that already has its
         // profile is kept as it is.
         if (sounds[i] || soundIds[i] == 0)
            continue;
         SimObject *found = Sim::findObject(SimObjectId(soundIds[i]));
         sounds[i] = dynamic_cast<AudioProfile *>(found);
      }
   return true;
}

// The sounds go before the parent's data, and unpackData must read in the same order, since
// nothing in the stream marks where a part begins.
void PathedInteriorData::packData(BitStream *stream)
{
   for (U32 i = 0; i < SoundCount; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(sounds[i], soundIds[i], isPacked()));
   Parent::packData(stream);
}

void PathedInteriorData::unpackData(BitStream *stream)
{
   for (U32 i = 0; i < SoundCount; i++)
   {
      // Cleared so that preload resolves the id read next; it skips a slot that still holds a
      // pointer.
      sounds[i] = nullptr;
      soundIds[i] = DataBlockIds::read(stream);
   }
   Parent::unpackData(stream);
}

//-----------------------------------------------------------------------------
// The door.

PathedInterior::PathedInterior()
   : mInteriorResource(nullptr), mInteriorIndex(-1), mName(nullptr), mPathIndex(0),
     mFileOffset(0, 0, 0), mInterior(nullptr), mPathKey(-1), mCurrentTime(0), mTargetTime(0), mOffset(0, 0, 0),
     mData(nullptr), mSoundHandle(0), mMoving(false), mSplineEntry(nullptr), mSplineKnots(0)
{
   // Assigned, not or-ed in, so the object has this type bit alone whatever the base constructors
   // set.
   mTypeMask = InteriorObjectType;
   mNetFlags |= Ghostable;
   // Not set until the fields or the creator set them.
   for (F32 &element : mBaseTransform.m)
      element = NotSet;
   mBaseScale.set(NotSet, NotSet, NotSet);
}

PathedInterior::~PathedInterior()
{
   // Empties the spline of the knots that rebuildSpline allocated with new.
   mSpline.removeAll();
}

void PathedInterior::declareFields()
{
   Parent::declareFields();
   addField("interiorResource", TypeFilename, FieldOffset(mInteriorResource, PathedInterior));
   addField("interiorIndex", TypeS32, FieldOffset(mInteriorIndex, PathedInterior));
   // Position and rotation are two fields over the same matrix. A mission may give just one of
   // them, which is why onAdd fills the two parts from the creator's transform separately.
   addField("basePosition", TypeMatrixPosition, FieldOffset(mBaseTransform, PathedInterior));
   addField("baseRotation", TypeMatrixRotation, FieldOffset(mBaseTransform, PathedInterior));
   addField("baseScale", TypePoint3F, FieldOffset(mBaseScale, PathedInterior));
   addField("pathIndex", TypeS32, FieldOffset(mPathIndex, PathedInterior));
   addField("offset", TypePoint3F, FieldOffset(mFileOffset, PathedInterior));
}

const Vector<PathedInterior *> &PathedInterior::getClientList()
{
   return clientList();
}

bool PathedInterior::onNewDataBlock(GameBaseData *db)
{
   // Null for a datablock of another class; updateSounds then only tracks the state and plays
   // nothing.
   mData = dynamic_cast<PathedInteriorData *>(db);
   return Parent::onNewDataBlock(db);
}

bool PathedInterior::onAdd()
{
   // What the base fields leave unset comes from the transform and scale
   // the creator gave.
   if (!isGhost())
   {
      const MatrixF &transform = getTransform();
      // The last column of the matrix holds the translation, and its x alone decides whether the
      // position was given.
      if (!std::isfinite(mBaseTransform(0, 3)))
         for (S32 row = 0; row < 4; row++)
            mBaseTransform(row, 3) = transform(row, 3);
      if (!std::isfinite(mBaseTransform(0, 0)))
         for (S32 row = 0; row < 3; row++)
            for (S32 column = 0; column < 3; column++)
               mBaseTransform(row, column) = transform(row, column);
      // The constructor filled the bottom row with NaN as well. Setting it to 0 0 0 1 leaves none
      // there, whichever fields were given.
      for (S32 column = 0; column < 3; column++)
         mBaseTransform(3, column) = 0.0f;
      mBaseTransform(3, 3) = 1.0f;
      if (!isFinite(mBaseScale))
         mBaseScale = getScale();
   }
   // Ghosts pass through this test too: one whose base transform never arrived still holds NaN and
   // is refused.
   if (!isFinitePlace(mBaseTransform, mBaseScale))
   {
      Con::printError("PathedInterior::onAdd: the base transform or scale is not a number");
      return false;
   }
   if (!Parent::onAdd())
      return false;

   const char *file = mInteriorResource ? mInteriorResource : "";
   ResourceHandle<InteriorResource> handle;
   // A ghost's file name came over the network, so it is loaded only from a path that
   // isWritablePath accepts. An empty name loads nothing and ends in the error below.
   if (*file && ResourceManager && (!isGhost() || ResourceManager::isWritablePath(file)))
      handle.assign(ResourceManager->load(file, false));
   if (!handle.isLoaded())
   {
      Con::printError("PathedInterior::onAdd: unable to load interior: %s", file);
      return false;
   }
   // mInterior, set below, is a plain pointer into this resource, so the handle is kept in a
   // member beside it.
   mResource = handle;
   const InteriorResource &resource = *mResource;
   // The default index of -1 is refused here, as is a slot of the resource that holds no interior.
   if (mInteriorIndex < 0 || U32(mInteriorIndex) >= U32(resource.subObjectInteriors.size()) ||
       !resource.subObjectInteriors[U32(mInteriorIndex)])
   {
      Con::printError("PathedInterior::onAdd: %s has no moving interior %d", file, mInteriorIndex);
      return false;
   }
   mInterior = resource.subObjectInteriors[U32(mInteriorIndex)];

   setObjBox(mInterior->boundingBox);
   setScale(mBaseScale);
   setTransform(mBaseTransform);

   if (isGhost())
   {
      clientList().pushBack(this);
      char path[1024];
      const char *slash = std::strrchr(file, '/');
      // Keeps the directory part: "data/doors/a.dif" gives "data/doors", and a name without a
      // slash gives an empty path.
      std::snprintf(path, sizeof(path), "%.*s", slash ? S32(slash - file) : 0, file);
      mInterior->prepareForRendering(path);
      if (mPathKey >= 0)
      {
         // The same sum as in resolvePathKey, done here from the received base and the client's
         // own path. unpackUpdate does not place a door that has not been added yet, so the first
         // placing happens here.
         mOffset = mBaseTransform.getPosition().minus(pathPoint(0));
         placeOnPath();
      }
   }
   if (!enterScene())
      return false;
   if (!isGhost())
      scriptOnAdd();
   return true;
}

void PathedInterior::onRemove()
{
   if (isGhost())
   {
      // The sustain sound may still be playing; once the object is gone nothing else holds its
      // handle.
      if (mSoundHandle)
         alxStopSource(mSoundHandle);
      mSoundHandle = 0;
      Vector<PathedInterior *> &list = clientList();
      for (U32 i = 0; i < list.size(); i++)
         if (list[i] == this)
         {
            list.erase(i);
            break;
         }
   }
   else
      scriptOnRemove();
   getConvexList()->deleteUnreferenced();
   leaveScene();
   Parent::onRemove();
}

//-----------------------------------------------------------------------------
// The path.

U32 PathedInterior::duration() const
{
   // A missing manager or an unresolved key gives 0, which processTick treats as a path that never
   // moves.
   PathManager *manager = managerOf(isGhost());
   return manager && mPathKey >= 0 ? manager->pathDuration(U32(mPathKey)) : 0;
}

// Sender and receiver must get the same count here or the rest of the packet is misread. Both
// therefore ask only after the key is settled: packUpdate resolves it first, unpackUpdate stores
// the received one first.
U32 PathedInterior::timeBits() const
{
   PathManager *manager = managerOf(isGhost());
   return manager && mPathKey >= 0 ? manager->pathTimeBitCount(U32(mPathKey)) : 0;
}

// Makes one knot per marker. The entry and its knot count are remembered so that pathPoint can
// tell when the spline belongs to another path or length. A marker without a rotation or smoothing
// entry gets the default rotation and a linear segment.
void PathedInterior::rebuildSpline()
{
   mSpline.removeAll();
   PathManager *manager = managerOf(isGhost());
   const PathEntry *entry = manager && mPathKey >= 0 ? manager->getPath(U32(mPathKey)) : nullptr;
   mSplineEntry = entry;
   mSplineKnots = entry ? entry->positions.size() : 0;
   if (!entry)
      return;
   for (U32 i = 0; i < entry->positions.size(); i++)
   {
      const QuaternionF rotation = i < U32(entry->rotations.size()) ? entry->rotations[i] : QuaternionF();
      const S32 path = i < U32(entry->smoothingTypes.size()) && entry->smoothingTypes[i] ? CameraSpline::Knot::Spline
                                                                                          : CameraSpline::Knot::Linear;
      mSpline.push_back(new CameraSpline::Knot(entry->positions[i], rotation, 1.0f, CameraSpline::Knot::Normal, path));
   }
}

// Walks the markers' time spans to find the segment holding ms. With spans 1000 and 2000, ms 1500
// falls in segment 1 at (1500 - 1000) / 2000 = 0.25, so the spline is read at 1.25.
Point3F PathedInterior::pathPoint(F64 ms)
{
   PathManager *manager = managerOf(isGhost());
   const PathEntry *entry = manager && mPathKey >= 0 ? manager->getPath(U32(mPathKey)) : nullptr;
   if (!entry || entry->positions.empty())
      return Point3F(0, 0, 0);
   if (entry != mSplineEntry || mSplineKnots != U32(entry->positions.size()))
      rebuildSpline();
   const U32 knots = entry->positions.size();
   // The segment the time falls in, and how far along it.
   F64 start = 0;
   for (U32 k = 0; k < knots; k++)
   {
      const U32 span = k < U32(entry->msToNext.size()) ? entry->msToNext[k] : 0;
      // A span of 0 is passed over, which also keeps the division below away from zero.
      if (span > 0 && ms < start + span)
      {
         const F32 along = F32((ms - start) / span);
         if (k + 1 < knots)
         {
            CameraSpline::Knot at;
            mSpline.value(F32(k) + along, &at, true);
            return at.position;
         }
         // The last knot's time leads back to the first.
         const Point3F &a = entry->positions[k], &b = entry->positions[0];
         // This closing stretch is not part of the spline, so it is a straight line whatever the
         // marker's smoothing says.
         return a.plus(b.minus(a).times(along));
      }
      start += span;
   }
   // Reached when no span holds the time, for instance when all spans are 0 or ms equals their
   // sum.
   return entry->positions[knots - 1];
}

// Runs at the start of every server operation that needs the path and returns at once when the key
// is known. Until a Path turns up in the group the key stays -1 and the next call tries again.
// Ghosts get the key from the server instead.
void PathedInterior::resolvePathKey()
{
   if (isGhost() || mPathKey != -1)
      return;
   SimGroup *group = getGroup();
   if (!group)
      return;
   for (SimObject *object : *group)
      if (Path *path = dynamic_cast<Path *>(object))
      {
         // A path that has no id yet is updated first and asked again; if the id is still
         // negative, no offset is taken.
         if (path->getPathId() < 0)
            path->updatePath();
         mPathKey = path->getPathId();
         break;
      }
   // The offset makes the door stand at its base position at time 0: base (10,0,0) with a path
   // starting at (4,0,0) gives (6,0,0), which is then added to every later path point.
   if (mPathKey >= 0)
      mOffset = mBaseTransform.getPosition().minus(pathPoint(0));
}

// Only the translation follows the path; the rotation stays that of the base transform. The render
// matrix is set as well so that drawing and collision agree on the place.
void PathedInterior::placeOnPath()
{
   MatrixF placed = mBaseTransform;
   placed.setPosition(pathPoint(mCurrentTime).plus(mOffset));
   setTransform(placed);
   setRenderMatrix(placed);
}

void PathedInterior::setPathPosition(S32 ms)
{
   resolvePathKey();
   const S32 end = S32(duration());
   // Without a path the duration is 0, so any request ends up at 0. With a duration of 6000, 9000
   // becomes 6000 and -5 becomes 0.
   ms = ms < 0 ? 0 : (ms > end ? end : ms);
   // Giving both times the same value also stops a door that was moving, since processTick does
   // nothing while they are equal.
   mTargetTime = ms;
   mCurrentTime = ms;
   if (mPathKey >= 0)
      placeOnPath();
   markDirty(TargetMask | CurrentMask);
}

void PathedInterior::setTargetPosition(S32 ms)
{
   resolvePathKey();
   const S32 end = S32(duration());
   if (ms < Backward)
      ms = 0;
   else if (ms > end)
      ms = end;
   // Asking again for the same target marks nothing, so it causes no traffic. The current time is
   // left alone; processTick walks it towards the target.
   if (ms != mTargetTime)
   {
      mTargetTime = ms;
      markDirty(TargetMask);
   }
}

void PathedInterior::processTick(const Move *move)
{
   Parent::processTick(move);
   // Ghosts do not move by themselves; they go where the received times put them.
   if (isGhost())
      return;
   resolvePathKey();
   const F64 end = duration();
   // The two endless targets are negative and the current time is not, so they never compare equal
   // here and the door keeps going.
   if (mPathKey < 0 || !(end > 0) || F64(mTargetTime) == mCurrentTime)
      return;
   const F64 tick = TickMs;
   F64 step;
   if (mTargetTime == Forward)
      step = tick;
   else if (mTargetTime == Backward)
      step = -tick;
   else
   {
      // The last step is shortened to land exactly on the target: from 1000 towards 1010 it is 10,
      // from 1000 towards 900 the steps are -32, -32, -32 and -4.
      step = std::trunc(F64(mTargetTime) - mCurrentTime);
      step = step > tick ? tick : (step < -tick ? -tick : step);
   }
   mCurrentTime += step;
   // Wraps for the endless targets. With a duration of 1000, 992 + 32 = 1024 becomes 24, and 10 -
   // 32 = -22 becomes 978. The loops end because a duration of 0 has returned above.
   while (mCurrentTime > end)
      mCurrentTime -= end;
   while (mCurrentTime < 0)
      mCurrentTime += end;
   placeOnPath();
   markDirty(CurrentMask);
}

//-----------------------------------------------------------------------------
// Replication.

U32 PathedInterior::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // Must come before the initial block, which sends the key, and before timeBits, which depends
   // on it.
   resolvePathKey();
   if (stream->writeBit(mask & InitialMask))
   {
      stream->writeText(mInteriorResource ? mInteriorResource : "");
      stream->write(U32(mInteriorIndex));
      stream->writeTransform(mBaseTransform);
      stream->write(mBaseScale.x);
      stream->write(mBaseScale.y);
      stream->write(mBaseScale.z);
      // An unresolved key of -1 travels as 0xFFFFFFFF, which unpackUpdate accepts as "no path".
      stream->write(U32(mPathKey));
   }
   const U32 bits = timeBits();
   if (stream->writeBit((mask & CurrentMask) && mPathKey != -1))
      stream->writeUInt(U32(mCurrentTime), S32(bits));
   if (stream->writeBit((mask & TargetMask) && mPathKey != -1))
   {
      // The endless targets are negative and cannot go into an unsigned field, so two flag bits
      // carry them.
      if (stream->writeBit(mTargetTime < 0))
         stream->writeBit(mTargetTime == Forward);
      else
         stream->writeUInt(U32(mTargetTime), S32(bits));
   }
   return retMask;
}

void PathedInterior::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // The connection may be null, in which case the update is dropped without a report.
   auto refuse = [&] {
      if (connection)
         connection->setPacketError("Invalid packet.");
   };
   if (stream->readBit())
   {
      mInteriorResource = stream->readInternedString(true);
      // Index, transform, scale and key are read into locals and reach the members only after the
      // checks below have passed.
      U32 index = 0, key = 0;
      stream->read(&index);
      MatrixF transform;
      stream->readTransform(&transform);
      Point3F scale;
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      stream->read(&key);
      const bool known = key == 0xFFFFFFFF || (gClientPathManager && key < gClientPathManager->getPathCount());
      if (!stream->isValid() || !isFinitePlace(transform, scale) || !known ||
          (mInteriorResource && *mInteriorResource && !ResourceManager::isWritablePath(mInteriorResource)))
      {
         refuse();
         return;
      }
      mInteriorIndex = S32(index);
      mBaseTransform = transform;
      mBaseScale = scale;
      mPathKey = S32(key);
   }
   const U32 bits = timeBits();
   if (stream->readBit())
   {
      // Read with the width of the path whose key was stored just above, or in an earlier update.
      // Before the object is added the time is only kept, and onAdd places the door.
      mCurrentTime = stream->readUInt(S32(bits));
      if (isProperlyAdded() && mPathKey >= 0)
         placeOnPath();
   }
   if (stream->readBit())
   {
      if (stream->readBit())
         mTargetTime = stream->readBit() ? Forward : Backward;
      else
         mTargetTime = S32(stream->readUInt(S32(bits)));
   }
   if (!stream->isValid())
   {
      refuse();
      return;
   }
   // The server sends the time only while it changes: the door moves until
   // the time it received is its target.
   if (isProperlyAdded() && mPathKey >= 0)
      updateSounds(mTargetTime < 0 ? duration() > 0 : mCurrentTime != F64(mTargetTime));
}

// Acts only when the state changes, so the repeated updates of a moving door do not restart its
// sounds.
void PathedInterior::updateSounds(bool moving)
{
   if (!mData || moving == mMoving)
   {
      mMoving = moving;
      return;
   }
   mMoving = moving;
   // The sustain sound is ended on either change, before the new sounds start; clearing the handle
   // keeps it from being stopped a second time.
   if (mSoundHandle)
      alxStopSource(mSoundHandle);
   mSoundHandle = 0;
   const MatrixF &at = getTransform();
   if (moving)
   {
      if (mData->sounds[PathedInteriorData::StartSound])
         alxPlayProfile(mData->sounds[PathedInteriorData::StartSound], &at);
      // Only this sound's handle is kept, because it must be stopped later; the start and stop
      // sounds run out by themselves.
      if (mData->sounds[PathedInteriorData::SustainSound])
         mSoundHandle = alxPlayProfile(mData->sounds[PathedInteriorData::SustainSound], &at);
   }
   else if (mData->sounds[PathedInteriorData::StopSound])
      alxPlayProfile(mData->sounds[PathedInteriorData::StopSound], &at);
}

//-----------------------------------------------------------------------------
// Drawing and collision.

bool PathedInterior::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // The object may be reached several times in one pass, through different zones. The state and
   // key of the last visit let it through once.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (mPathKey < 0 || !mInterior)
      return false;
   // One rendered zone is enough, and the loop stops there, so a door that spans several zones
   // still adds a single image.
   for (const ZoneRef *ref = getZoneRefs(); ref; ref = ref->nextInObject)
      if (ref->zone >= 0 && U32(ref->zone) < state->getNumZones() && state->getZoneState(U32(ref->zone)).render)
      {
         SceneRenderImage *image = new SceneRenderImage;
         image->object = this;
         image->sortType = SortNormal;
         state->addRenderImage(image);
         break;
      }
   return false;
}

void PathedInterior::renderObject(SceneState *state, SceneRenderImage *)
{
   // onAdd prepares the interior only on ghosts, and nothing may be drawn before that.
   if (!mInterior || !mInterior->preparedForRender)
      return;
   // Both matrix stacks are pushed here and must both be popped at the end, or the objects drawn
   // next would inherit this door's matrices.
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   const GLfloat white[4] = {1, 1, 1, 1};
   // A white material lets the colours of the lights set up below through unchanged.
   glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
   glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().qnSetupLights(this);
   // The scale is multiplied in after the transform, so GL applies it to the vertices first, in
   // the interior's own space.
   dgl::MultMatrix(getRenderTransform());
   const Point3F &scale = getScale();
   glScalef(scale.x, scale.y, scale.z);
   glEnable(GL_CULL_FACE);
   mInterior->renderLit();
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().resetGLLights();
   glDisable(GL_CULL_FACE);
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
}

bool PathedInterior::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   if (!mInterior)
      return false;
   // Written before the test, so the hit names this object even when the ray then misses.
   hit->object = this;
   return mInterior->castRay(start, end, hit);
}

void PathedInterior::collectConvexes(const Box3F &box, Convex *querying)
{
   if (mInterior)
      collectInteriorConvexes(this, mInterior, getConvexList(), box, querying);
}

bool PathedInterior::collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &)
{
   if (!mInterior)
      return false;
   // The interior delivers its polygons in its own space, so the list needs the placement and the
   // owner before any are added.
   list->setTransform(&getTransform(), getScale());
   list->currentObject = this;
   return mInterior->buildPolyList(list, box, getWorldTransform(), getScale());
}

//-----------------------------------------------------------------------------
// Script.

ConsoleMethod(PathedInterior, setPathPosition, void, 3, 3, "")
{
   // argv[2] is the first argument of the script call; text that is not a number counts as 0.
   object->setPathPosition(S32(std::atoi(argv[2])));
}

ConsoleMethod(PathedInterior, setTargetPosition, void, 3, 3, "")
{
   object->setTargetPosition(S32(std::atoi(argv[2])));
}
