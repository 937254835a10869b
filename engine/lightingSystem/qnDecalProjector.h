// qnDecalProjector: a mission object that puts one decal onto the terrain or
// an interior where a ray from it meets one: 100 units along its local +z
// axis. The server casts the ray and sends the hit; each client ghost places
// the decal through the client's decal manager and owns it, so the decal is
// replaced when the projector moves (never more than one per projector) and
// goes with the ghost. The decal's tangent is the projector's local x axis,
// so turning the projector about its ray turns the decal. While the editors
// are active the projector shows the first tenth of its ray as a green
// line.
//
// Invariants a caller must know:
// - Without a client decal manager (none made yet) the ghost and the two
//   script functions place nothing.
// - A datablock that is not a DecalData leaves the projector without decal.
//
// Object update (after GameBase's part, every update):
//   transform  BitStream::writeTransform
//   1 bit      has projection; then F32 x 6 the hit point and normal
// A transform or float that is not finite is an invalid packet
// ("Invalid packet qnDecalProjector::unpackUpdate()").
#pragma once
#include "game/gameBase.h"

class DecalData;

class qnDecalProjector : public GameBase
{
   DeclareConsoleClass(qnDecalProjector, GameBase);

public:
   /// What the ray stops at: terrain and interiors.
   static const U32 ProjectionMask = 0xC;
   static constexpr F32 RayLength = 100.0f;

   qnDecalProjector();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void setTransform(const MatrixF &transform) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool onNewDataBlock(GameBaseData *db) override;

   /// Server: recasts the ray and records the hit.
   void projectDecal();
   /// Client ghost: replaces its decal (once added: decals are owned by the
   /// ghost's id).
   void updateClientDecal();

   DecalData *getDecalData() const { return mDecalData; }
   bool hasProjection() const { return mHasProjection; }
   const Point3F &getProjectionPoint() const { return mProjectionPoint; }
   const Point3F &getProjectionNormal() const { return mProjectionNormal; }
   /// The owner value its decals carry in the decal manager.
   U32 getDecalOwner() const { return getId(); }

private:
   DecalData *mDecalData;
   bool mHasProjection;
   Point3F mProjectionPoint;
   Point3F mProjectionNormal;
   bool mFirstUpdatePending;
};
