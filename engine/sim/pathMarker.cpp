/*
 * Turns the markers placed in a mission into knots of the server path manager and draws the
 * markers in the editor. Loading runs first: paths have no id yet, so adding markers does nothing
 * more until pathOnMissionLoadDone calls updatePath on each path in the mission tree. From then on
 * a path with an id rebuilds all its knots whenever a marker joins, leaves or is edited. Markers
 * enter the scene and become ghostable in onEditorEnable, and onEditorDisable undoes both.
 */
#include "sim/pathMarker.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"
#include "sim/pathManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

ImplementConsoleClass(Path);
ImplementNetObjectClass(Marker);

namespace
{
   const EnumTable::Enums KnotTypeEntries[] = {
      {0, "Normal"},
      {1, "Position Only"},
      {2, "Kink"},
   };
   // The count must match the number of entries above; the numbers in the entries, not their
   // places, are what a marker stores.
   const EnumTable KnotTypeTable(3, KnotTypeEntries);

   const EnumTable::Enums SmoothingEntries[] = {
      {1, "Spline"},
      {0, "Linear"},
   };
   const EnumTable SmoothingTable(2, SmoothingEntries);
}

//----------------------------------------------------------------------------
// Path

Path::Path() : mPathId(-1), mPathGeneration(0), mIsLooping(true)
{
}

void Path::declareFields()
{
   Parent::declareFields();
   addField("isLooping", TypeBool, FieldOffset(mIsLooping, Path));
}

void Path::addObject(SimObject *object)
{
   // The parent runs first so that the rebuild, which walks the group, already meets the new
   // marker.
   Parent::addObject(object);
   if (mPathId != -1 && dynamic_cast<Marker *>(object))
      updatePath();
}

void Path::removeObject(SimObject *object)
{
   // Here too the parent goes first; otherwise the rebuild would still count the marker that is
   // leaving.
   Parent::removeObject(object);
   if (mPathId != -1 && dynamic_cast<Marker *>(object))
      updatePath();
}

void Path::updatePath()
{
   if (!gServerPathManager)
      return;
   // An id from before "clearServerPaths" names nothing (or another path).
   if (mPathId < 0 || mPathGeneration != gServerPathManager->getGeneration())
   {
      mPathId = S32(gServerPathManager->allocatePath());
      mPathGeneration = gServerPathManager->getGeneration();
   }

   std::vector<Marker *> markers;
   for (U32 i = 0; i < size(); i++)
      if (Marker *marker = dynamic_cast<Marker *>(at(i)))
         markers.push_back(marker);
   // Equal "seqNum" values keep their order in the group, because the sort is stable: markers
   // numbered 2, 1, 2 come out as the second, the first, the third.
   std::stable_sort(markers.begin(), markers.end(),
                    [](const Marker *a, const Marker *b) { return a->mSeqNum < b->mSeqNum; });

   // Four parallel arrays: entry i of each describes the same knot, so every marker must push to
   // all four.
   Vector<Point3F> positions;
   Vector<QuaternionF> rotations;
   Vector<S32> msToNext;
   Vector<U32> smoothing;
   for (Marker *marker : markers)
   {
      positions.pushBack(marker->getTransform().getPosition());
      QuaternionF rotation;
      rotation.setFromMatrix(marker->getTransform());
      rotations.pushBack(rotation);
      msToNext.pushBack(marker->mMSToNext);
      smoothing.pushBack(U32(marker->mSmoothingType));
   }
   gServerPathManager->updatePath(U32(mPathId), positions, rotations, msToNext, smoothing);
}

ConsoleMethod(Path, getPathId, S32, 2, 2, "getPathId();")
{
   return object->getPathId();
}

ConsoleFunction(pathOnMissionLoadDone, void, 1, 1, "Load all path information from interiors.")
{
   SimGroup *mission = dynamic_cast<SimGroup *>(Sim::findObject("MissionGroup"));
   if (!mission)
      return;
   // The list grows while it is walked, so it is read by index; push_back may move the storage and
   // would leave iterators dangling. The walk goes level by level: a mission holding A and B, with
   // C inside A, gives mission, A, B, C. Paths are groups themselves and so land in the list, and
   // new ids are handed out in this order.
   std::vector<SimGroup *> groups(1, mission);
   for (size_t i = 0; i < groups.size(); i++)
      for (U32 k = 0; k < groups[i]->size(); k++)
         if (SimGroup *inner = dynamic_cast<SimGroup *>(groups[i]->at(k)))
            groups.push_back(inner);
   for (SimGroup *group : groups)
      if (Path *path = dynamic_cast<Path *>(group))
         path->updatePath();
}

//----------------------------------------------------------------------------
// Marker

Marker::Marker() : mSeqNum(0), mKnotType(0), mMSToNext(1000), mSmoothingType(1)
{
   mTypeMask = MarkerObjectType;
   // A marker starts out hidden from clients; onEditorEnable sets the flag again.
   mNetFlags &= ~U32(Ghostable);
}

void Marker::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("seqNum", TypeS32, FieldOffset(mSeqNum, Marker));
   addFieldArray("type", TypeEnum, FieldOffset(mKnotType, Marker), 1, &KnotTypeTable);
   addField("msToNext", TypeS32, FieldOffset(mMSToNext, Marker));
   addFieldArray("smoothingType", TypeEnum, FieldOffset(mSmoothingType, Marker), 1, &SmoothingTable);
   endFieldGroup("Misc");
}

bool Marker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Half a side is 0.25, the radius renderObject passes to drawShape. The world box is computed
   // again because the parent's onAdd worked from the object box as it was before this line.
   mObjBox = Box3F(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f);
   recomputeWorldBox();
   // A marker created while the editor is already open has to switch itself on here.
   if (editorActive)
      onEditorEnable();
   return true;
}

void Marker::onRemove()
{
   if (editorActive)
      onEditorDisable();
   Parent::onRemove();
}

void Marker::onGroupAdd()
{
   // The number comes from the group's size, so it can repeat: with three markers in a group,
   // removing the second and adding another gives the new one the same number as the third.
   // updatePath's stable sort settles such ties.
   mSeqNum = S32(getGroup()->size());
}

void Marker::inspectPostApply()
{
   if (Path *path = dynamic_cast<Path *>(getGroup()))
      path->updatePath();
}

void Marker::onEditorEnable()
{
   mNetFlags |= Ghostable;
   setScopeAlways();
   enterScene();
}

void Marker::onEditorDisable()
{
   leaveScene();
   mNetFlags &= ~U32(Ghostable);
   clearScopeAlways();
}

U32 Marker::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   // The whole transform is sent whatever the mask says, so unpackUpdate can read it without a
   // flag in front.
   stream->writeTransform(mObjToWorld);
   return 0;
}

void Marker::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   stream->readTransform(&transform);
   // A transform that is not finite numbers would put the ghost nowhere in
   // the client's bins.
   for (F32 value : transform.m)
      if (!std::isfinite(value))
      {
         if (connection)
            connection->setPacketError("Invalid packet Marker::unpackUpdate()");
         return;
      }
   setTransform(transform);
}

bool Marker::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // The same state and key may ask more than once; only the first request may add an image. The
   // pair is stored before the visibility test, so a marker found invisible is not tested again
   // either.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->sortType = SortNormal;
   state->addRenderImage(image);
   return false;
}

void Marker::renderObject(SceneState *state, SceneRenderImage *)
{
   // Both matrix stacks and the viewport are saved before loadObjectProjection and put back at the
   // end, so that the next object drawn finds them as they were. Each pop must run in the matrix
   // mode of its push, hence the switches of mode; the method leaves GL_MODELVIEW selected.
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   const RectI viewport = dgl::GetViewport();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(mObjToWorld);
   // Applied after the object matrix, so the scale acts along the marker's own axes.
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);
   drawShape(0.25f, Point3F(0, 0, 0));
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}

void Marker::drawShape(F32 radius, const Point3F &centre)
{
   static const Point3F corners[4] = {
      Point3F(-1, -1, 0), Point3F(0, 1, 0), Point3F(1, -1, 0), Point3F(0, -0.75f, 0.5f)};
   // Each row holds three indices into corners. With radius 0.25 and the centre at the origin,
   // corner 2 is drawn at (0.25, -0.25, 0) and the raised corner 3 at (0, -0.1875, 0.125).
   static const U32 faces[4][3] = {{0, 3, 1}, {3, 1, 2}, {0, 3, 2}, {0, 2, 1}};
   glDisable(GL_CULL_FACE);
   glColor3f(0, 1, 0);
   for (const U32 *face : faces)
   {
      glBegin(GL_LINE_LOOP);
      for (U32 k = 0; k < 3; k++)
      {
         const Point3F &corner = corners[face[k]];
         glVertex3f(corner.x * radius + centre.x, corner.y * radius + centre.y, corner.z * radius + centre.z);
      }
      glEnd();
   }
}
