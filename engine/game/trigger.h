// Triggers: invisible volumes that tell script when objects enter, stay in
// and leave them. The engine's movers call tryEnterObject for the triggers
// they meet (they find them through the box convex a trigger gives to
// collision working lists); the trigger then checks every
// floor(tickPeriodMS / 32) + 2 ticks whether its objects are still inside.
//
// Script callbacks, server only, on the datablock: "onEnterTrigger"
// (trigger, object), "onLeaveTrigger" (trigger, object), "onTickTrigger"
// (trigger) after a check that leaves objects inside; on the trigger
// "onAdd" and "onRemove".
//
// Invariants a caller must know:
// - Triggers exist only on the server unless the world editor is on (then
//   they are ghosted to every client, which draws their edges).
// - An object stays in the list until a check finds it outside or it is
//   deleted; the period counter only runs while the list is not empty.
// - A datablock's negative tickPeriodMS is raised to 0 at its onAdd.
//
// TriggerData network form, after GameBaseData's: tickPeriodMS (S32, raw).
//
// Update layout (packUpdate/unpackUpdate, after GameBase's), all of it
// whenever any bit is dirty:
//   object-to-world transform (BitStream::writeTransform)
//   scale (3 x F32)
//   the polyhedron (triggerPolyhedron.h network form)
// A ghost refuses ("Invalid packet.") a polyhedron the packet cannot hold
// or whose edges name faces or points past it.
#pragma once
#include "core/tVector.h"
#include "game/gameBase.h"
#include "game/triggerVolume.h"

class TriggerData : public GameBaseData
{
   DeclareConsoleClass(TriggerData, GameBaseData);

public:
   TriggerData();
   static void declareFields();
   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   S32 tickPeriodMS;
};

class Trigger : public GameBase
{
   DeclareConsoleClass(Trigger, GameBase);

public:
   enum
   {
      TriggerObjectType = 0x20,
   };

   Trigger();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void onDeleteNotify(SimObject *object) override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   void setTransform(const MatrixF &transform) override;
   void processTick(const Move *move) override;

   /// Appends the object and calls "onEnterTrigger" when it is not inside
   /// yet and testObject holds.
   void tryEnterObject(GameBase *object);
   /// Whether the object's polygons (or box) reach into the volume.
   bool testObject(GameBase *object);
   /// Copies the volume; the object box follows its points.
   void setTriggerPolyhedron(const ConvexPolyhedron &polyhedron);
   const ConvexPolyhedron &getPolyhedron() const { return mVolume.getPolyhedron(); }
   U32 getNumObjects() const { return mObjects.size(); }
   GameBase *getObject(U32 index) const { return mObjects[index]; }

   void collectConvexes(const Box3F &box, Convex *querying) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

private:
   TriggerData *getTriggerData() const { return static_cast<TriggerData *>(mDataBlock); }
   /// Removes the object at index (its notification dropped) and tells
   /// script it left.
   void leave(U32 index);

   ConvexPolyhedron mPolyhedronField;   ///< the script field; the volume takes a copy at onAdd
   TriggerVolume mVolume;
   Vector<GameBase *> mObjects;
   U32 mLastThink;
   U32 mCurrTick;
};
