// Paths laid out in a mission: a Path is a group of Marker objects, each
// marker one knot (position, rotation, time to the next knot, smoothing).
// The server gathers every path into its path manager, which numbers them;
// markers are ghosted and shown only while the mission editor is active.
//
// Invariants a caller must know:
// - A path has no id (-1) until "pathOnMissionLoadDone" (or a rebuild after
//   "clearServerPaths") gives it one; with an id, adding, removing or
//   editing its markers rebuilds its knots in the server path manager.
// - A marker's "seqNum" is its place in the group when it joined.
#pragma once
#include "console/simSet.h"
#include "sim/editorActive.h"
#include "sim/sceneObject.h"

class Path : public SimGroup
{
   DeclareConsoleClass(Path, SimGroup);

public:
   Path();
   static void declareFields();

   bool processArguments(S32, const char **) override { return true; }
   void addObject(SimObject *object) override;
   void removeObject(SimObject *object) override;

   /// Rebuilds this path's knots in the server path manager, markers by
   /// "seqNum"; takes a new id when it has none (or its id names no path).
   void updatePath();
   S32 getPathId() const { return mPathId; }

private:
   S32 mPathId;
   U32 mPathGeneration;   ///< the path manager's generation when the id was taken
   [[maybe_unused]] bool mIsLooping;   ///< read and written only through its field
};

class Marker : public SceneObject
{
   DeclareConsoleClass(Marker, SceneObject);

public:
   enum
   {
      MarkerObjectType = 0x40,
   };

   Marker();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void onGroupAdd() override;
   void inspectPostApply() override;
   void onEditorEnable() override;
   void onEditorDisable() override;

   /// The transform, nothing left dirty. A transform that is not finite is
   /// an invalid packet ("Invalid packet Marker::unpackUpdate()").
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   /// The marker's shape: four green line loops, the faces of a small
   /// tetrahedron of radius r about centre. Leaves face culling off.
   static void drawShape(F32 radius, const Point3F &centre);

   S32 mSeqNum;
   S32 mKnotType;        ///< 0 "Normal", 1 "Position Only", 2 "Kink"
   S32 mMSToNext;
   S32 mSmoothingType;   ///< 1 "Spline", 0 "Linear"
};
