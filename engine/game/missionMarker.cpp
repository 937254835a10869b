/*
 * Implements markers that replicate from server to clients and enter the scene only while the
 * editor is active. Each class's packUpdate calls its parent first and then writes its own flag
 * bits and values, and unpackUpdate mirrors that order exactly. mAddedToScene pairs entering the
 * scene with leaving it, whichever of onAdd, onRemove or the editor calls causes it. Edits mark
 * dirty bits, which select what the next update carries.
 */
#include "game/missionMarker.h"
#include "math/mathFinite.h"

#include "game/editorLines.h"

#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"
#include "sim/pathMarker.h"

#include <cmath>

ImplementDataBlockClass(MissionMarkerData);
ImplementNetObjectClass(MissionMarker);
ImplementNetObjectClass(WayPoint);
ImplementNetObjectClass(SpawnSphere);

//----------------------------------------------------------------------------
// MissionMarker

MissionMarker::MissionMarker() : mAddedToScene(false)
{
   mTypeMask |= StaticObjectType | StaticShapeObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

bool MissionMarker::onAdd()
{
   // The cast also yields null for a missing data block, so both a missing block and one of the
   // wrong class fail the registration.
   if (!Parent::onAdd() || !dynamic_cast<MissionMarkerData *>(mDataBlock))
      return false;
   // A marker without a shape still has a box to pick and draw.
   if (mObjBox.min.x >= mObjBox.max.x)
   {
      // Equal x bounds count as empty too, and the replacement is a cube one unit wide centred on
      // the marker's origin.
      mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
      // The transform itself does not change; it is set again so that the world bounds follow the
      // new box.
      setTransform(mObjToWorld);
   }
   // A marker created while the editor is already open has missed the enabling call, so it enters
   // the scene here.
   if (editorActive)
      onEditorEnable();
   return true;
}

void MissionMarker::onRemove()
{
   // Leaves the scene before the parent's removal, while the object is still registered.
   if (mAddedToScene)
      onEditorDisable();
   Parent::onRemove();
}

bool MissionMarker::onNewDataBlock(GameBaseData *db)
{
   // The class is tested first, so the parent never takes on a block this marker cannot use. The
   // script callback runs only after both have accepted it.
   if (!dynamic_cast<MissionMarkerData *>(db) || !Parent::onNewDataBlock(db))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void MissionMarker::inspectPostApply()
{
   Parent::inspectPostApply();
   // The inspector may have changed the position or scale, so both are sent again.
   markDirty(PositionMask);
}

void MissionMarker::onEditorEnable()
{
   // Makes a repeated call harmless: enterScene runs once however often the editor is enabled, and
   // onEditorDisable has the matching guard.
   if (mAddedToScene)
      return;
   enterScene();
   mAddedToScene = true;
}

void MissionMarker::onEditorDisable()
{
   if (!mAddedToScene)
      return;
   leaveScene();
   mAddedToScene = false;
}

U32 MissionMarker::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & PositionMask) != 0))
   {
      stream->writeTransform(mObjToWorld);
      stream->write(mObjScale.x);
      stream->write(mObjScale.y);
      stream->write(mObjScale.z);
   }
   return left;
}

void MissionMarker::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      // Read into locals first, so a rejected update leaves the marker where it was.
      MatrixF transform;
      Point3F scale;
      stream->readTransform(&transform);
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      // By this point every value has been taken from the stream, so it stays aligned for a
      // derived class, which goes on reading after this return. A NaN or infinity in the place
      // flags the connection, if there is one.
      if (!isFinitePlace(transform, scale))
      {
         if (connection)
            connection->setPacketError("Invalid packet.");
         return;
      }
      setTransform(transform);
      setScale(scale);
   }
}

bool MissionMarker::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // One render pass may ask about the same object several times; the state and key identify the
   // pass, so the marker adds at most one image to it.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   // Recorded before the visibility test, so a marker out of view is not tested again in the same
   // pass.
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   // The image is handed to the state here and is not freed by the marker.
   state->addRenderImage(image);
   return false;
}

void MissionMarker::renderObject(SceneState *state, SceneRenderImage *)
{
   Vector<Point3F> lines;
   appendBoxLines(mObjBox, lines);
   drawEditorLines(state, this, 1, 1, 0, lines);
}

//----------------------------------------------------------------------------
// WayPoint team type

ConsoleType(TypeWayPointTeam, sizeof(WayPointTeam), "WayPointTeam")

ConsoleGetType(TypeWayPointTeam)
{
   return Con::intToScratchString(static_cast<WayPointTeam *>(data)->id);
}

ConsoleSetType(TypeWayPointTeam)
{
   WayPointTeam *team = static_cast<WayPointTeam *>(data);
   // An empty assignment resets the team to 0.
   team->id = argc >= 1 ? strToInt(argv[0]) : 0;
   // The owner is null until onAdd sets it on the server. A team given before then is only stored,
   // and onAdd marks it for sending.
   if (team->owner && !team->owner->isGhost())
      team->owner->markDirty(WayPoint::UpdateTeamMask);
}

//----------------------------------------------------------------------------
// WayPoint

WayPoint::WayPoint() : mName(StringTable->insert("", true))
{
}

void WayPoint::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("name", TypeCaseString, FieldOffset(mName, WayPoint));
   addField("team", TypeWayPointTeam, FieldOffset(mTeam, WayPoint));
   endFieldGroup("Misc");
}

bool WayPoint::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isClientObject())
   {
      // Ghosts join the set so that client code can find way points that are in no scene
      // container.
      if (Sim::gWayPointSet)
         Sim::gWayPointSet->addObject(this);
   }
   else
   {
      // Set only on the server, so the team setter has no owner to mark on a ghost.
      mTeam.owner = this;
      markDirty(UpdateNameMask | UpdateTeamMask);
   }
   return true;
}

void WayPoint::inspectPostApply()
{
   Parent::inspectPostApply();
   // Null and empty names both become the interned empty string, so getName returns a valid
   // pointer after an edit.
   if (!mName || !mName[0])
      mName = StringTable->insert("", true);
   markDirty(UpdateNameMask | UpdateTeamMask);
}

void WayPoint::setHidden(bool hidden)
{
   mHidden = hidden;
   if (isServerObject())
      markDirty(UpdateHiddenMask);
}

U32 WayPoint::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & UpdateNameMask) != 0))
      stream->writeText(mName ? mName : "");
   if (stream->writeBit((mask & UpdateTeamMask) != 0))
      stream->write(mTeam.id);
   // Two bits are needed: the first says that a value follows, the second is the value. A single
   // bit could not tell "now visible" from "unchanged".
   if (stream->writeBit((mask & UpdateHiddenMask) != 0))
      stream->writeBit(mHidden);
   return left;
}

void WayPoint::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      char name[256];
      stream->readText(name);
      // The buffer ends with this block, so the name is interned and the member points at the
      // table's copy.
      mName = StringTable->insert(name, true);
   }
   if (stream->readBit())
      stream->read(&mTeam.id);
   if (stream->readBit())
      mHidden = stream->readBit();
}

//----------------------------------------------------------------------------
// SpawnSphere

SpawnSphere::SpawnSphere() : mRadius(100), mSphereWeight(100), mIndoorWeight(100), mOutdoorWeight(100)
{
}

void SpawnSphere::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Dimensions");
   addField("radius", TypeF32, FieldOffset(mRadius, SpawnSphere));
   endFieldGroup("Dimensions");
   beginFieldGroup("Weight");
   addField("sphereWeight", TypeF32, FieldOffset(mSphereWeight, SpawnSphere));
   addField("indoorWeight", TypeF32, FieldOffset(mIndoorWeight, SpawnSphere));
   addField("outdoorWeight", TypeF32, FieldOffset(mOutdoorWeight, SpawnSphere));
   endFieldGroup("Weight");
}

bool SpawnSphere::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Marks the sphere values for the first update to clients.
   if (isServerObject())
      markDirty(UpdateSphereMask);
   return true;
}

void SpawnSphere::inspectPostApply()
{
   Parent::inspectPostApply();
   markDirty(UpdateSphereMask);
}

U32 SpawnSphere::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   // One bit covers the radius and all three weights, so changing one resends all four. Its value
   // equals WayPoint's UpdateNameMask, which is harmless because neither class derives from the
   // other.
   if (stream->writeBit((mask & UpdateSphereMask) != 0))
   {
      stream->write(mRadius);
      stream->write(mSphereWeight);
      stream->write(mIndoorWeight);
      stream->write(mOutdoorWeight);
   }
   return left;
}

void SpawnSphere::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      stream->read(&mRadius);
      stream->read(&mSphereWeight);
      stream->read(&mIndoorWeight);
      stream->read(&mOutdoorWeight);
   }
}
