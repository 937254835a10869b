// Mission markers: shape-based objects that mark places rather than things.
// WayPoint carries a name and a team, SpawnSphere a radius and weights.
// Markers are sent to every client but take part in the scene (container,
// drawing, collision) only while the mission is being edited.
//
// Invariants a caller must know:
// - A marker needs a MissionMarkerData; registration fails without one.
// - Outside the editor a marker is in no container: ray casts and box
//   searches do not find it. A client's way points are all in the set
//   "WayPointSet".
// - A way point's team set on the server replicates; on a ghost it only
//   changes the local value.
//
// Dirty bits: PositionMask 0x2000000; WayPoint UpdateNameMask 0x4000000,
// UpdateTeamMask 0x8000000, UpdateHiddenMask 0x10000000; SpawnSphere
// UpdateSphereMask 0x4000000.
//
// Update layout, after ShapeBase's:
//   MissionMarker  1 bit position follows; then the transform
//                  (BitStream::writeTransform) and scale (3 x F32)
//   WayPoint       1 bit, name (string); 1 bit, team (S32); 1 bit, hidden (1 bit)
//   SpawnSphere    1 bit, radius, sphereWeight, indoorWeight, outdoorWeight (4 x F32)
#pragma once
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"

class MissionMarkerData : public ShapeBaseData
{
   DeclareConsoleClass(MissionMarkerData, ShapeBaseData);
};

class MissionMarker : public ShapeBase
{
   DeclareConsoleClass(MissionMarker, ShapeBase);

public:
   enum
   {
      PositionMask = 0x2000000,
   };
   enum
   {
      StaticObjectType = 0x1,
      StaticShapeObjectType = 0x2000,
   };

   MissionMarker();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void inspectPostApply() override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   bool isInScene() const { return mAddedToScene; }

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

protected:
   bool mAddedToScene;
};

/// A way point's team: the number and the way point that owns the record
/// (set when the way point is added on the server).
struct WayPointTeam
{
   S32 id = 0;
   class WayPoint *owner = nullptr;
};

DeclareConsoleType(TypeWayPointTeam)

class WayPoint : public MissionMarker
{
   DeclareConsoleClass(WayPoint, MissionMarker);

public:
   enum
   {
      UpdateNameMask = 0x4000000,
      UpdateTeamMask = 0x8000000,
      UpdateHiddenMask = 0x10000000,
   };

   WayPoint();
   static void declareFields();

   bool onAdd() override;
   void inspectPostApply() override;
   /// Stores the flag; on the server marks UpdateHiddenMask.
   void setHidden(bool hidden) override;

   InternedString getName() const { return mName; }
   S32 getTeam() const { return mTeam.id; }

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

private:
   InternedString mName;
   WayPointTeam mTeam;
};

class SpawnSphere : public MissionMarker
{
   DeclareConsoleClass(SpawnSphere, MissionMarker);

public:
   enum
   {
      UpdateSphereMask = 0x4000000,
   };

   SpawnSphere();
   static void declareFields();

   bool onAdd() override;
   void inspectPostApply() override;

   F32 getRadius() const { return mRadius; }

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

private:
   F32 mRadius;
   F32 mSphereWeight;
   F32 mIndoorWeight;
   F32 mOutdoorWeight;
};
