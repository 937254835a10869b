// PathCamera: a camera that glides along a path of knots script feeds it
// (fly-throughs, cut scenes). The path is a CameraSpline; the server and
// every client move the camera each tick at the knots' speeds, and the
// server replicates its window of knots and its place along them.
// PathCameraData, its datablock, adds nothing to ShapeBaseData.
//
// Invariants a caller must know:
// - position is absolute: its integer part is a knot's number, which a knot
//   keeps while the window slides. The window holds nodeCount knots
//   (at most NodeWindow), numbered nodeBase onward; position stays within
//   them.
// - Forward and Backward run at the knots' speeds and hold at the window's
//   end; a set target stops the camera exactly on it (state Stop).
// - The datablock's script "onNode" (id, knot) runs on the server whenever
//   a tick carries the camera into another knot.
// - Not ghostable by view, as the observer camera; in no container or scene.
//
// Update layout (packUpdate/unpackUpdate), after ShapeBase's; the dirty
// masks all share bit 25, so marking one writes every section:
//   1 bit   state follows; then state (3 bits: 0 forward, 1 backward, 2 stop)
//   1 bit   position follows; then position (F32)
//   1 bit   target follows; then 1 bit targetSet, and when set target (F32)
//   1 bit   window follows; then nodeBase (S32), nodeCount (S32, 0..20) and
//           per knot from the front: position (3 x F32), rotation (4 x F32:
//           x, y, z, w), speed (F32), type (2 bits), path (1 bit)
//   1 bit   the receiving connection controls the camera (not an initial
//           update); read and ignored
// A reader refuses ("Invalid packet.") a window of more than 20 or fewer
// than 0 knots, and a place, rotation or speed that is not a finite number.
#pragma once
#include "game/cameraSpline.h"
#include "game/shapeBase.h"

class PathCameraData : public ShapeBaseData
{
   DeclareConsoleClass(PathCameraData, ShapeBaseData);
};

class PathCamera : public ShapeBase
{
   DeclareConsoleClass(PathCamera, ShapeBase);

public:
   enum
   {
      WindowMask = ShapeBase::NextFreeMask,
      PositionMask = ShapeBase::NextFreeMask + 1,
      TargetMask = ShapeBase::NextFreeMask + 2,
      StateMask = ShapeBase::NextFreeMask + 3,
   };
   enum State
   {
      Forward = 0,
      Backward = 1,
      Stop = 2,
   };
   enum
   {
      CameraObjectType = 0x1000,
      /// The most knots the camera holds at once.
      NodeWindow = 20,
      StateBits = 3,
      TickMs = 32,
   };

   PathCamera();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void getCameraTransform(F32 *pos, MatrixF *transform) override;
   /// While the mission is edited: a wire box of half extents 1.
   void renderPrimary(SceneState *state, SceneRenderImage *image) override;

   /// Appends (prepends) a knot, sliding a full window over by one.
   void pushBack(CameraSpline::Knot *knot);
   void pushFront(CameraSpline::Knot *knot);
   /// Drops the front knot while more than one is held; the knots keep
   /// their numbers (nodeBase advances) and clients are sent the window.
   void popFront();
   /// The place within the window, applied at once.
   void setPosition(F32 position);
   void setTarget(F32 target);
   void setState(State state);
   /// One knot where the camera is (at speed, or the speed there when 0),
   /// position 0, running forward.
   void reset(F32 speed);

   F32 getPathPosition() const { return mPosition; }
   S32 getState() const { return mState; }
   S32 getNodeBase() const { return mNodeBase; }
   S32 getNodeCount() const { return mNodeCount; }
   bool isTargetSet() const { return mTargetSet; }
   F32 getTarget() const { return mTarget; }
   CameraSpline &getSpline() { return mSpline; }

private:
   /// The transform of the knot at absolute position; false without knots
   /// or where it is no finite transform.
   bool transformAt(F32 position, MatrixF *transform);
   /// Moves position one tick along the path by the state.
   void advancePosition();

   F32 mDeltaTime;
   F32 mDeltaTimeVec;
   CameraSpline mSpline;
   S32 mNodeBase;
   S32 mNodeCount;
   F32 mPosition;
   S32 mState;
   F32 mTarget;
   bool mTargetSet;
};
