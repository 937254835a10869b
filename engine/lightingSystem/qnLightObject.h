// qnLightObject: the placed light of the lighting system. An effect light
// (fxLight) with a richer datablock (qnLightObjectData): static or dynamic,
// omni or spot, lit through a chosen lighting model, optionally restricted
// to its zones, casting shadows, following another object (at a mount point
// of a shape) and taking its colour from a particle emitter node's live
// particles. Every client ghost fills one light record each frame and
// registers it with the light manager.
//
// qnUniversalStaticLight is the same class under its own name.
//
// Invariants a caller must know:
// - A static light registers during relight (scene lighting collecting its
//   lights) and, with EffectsDTSObjects, in every frame; a dynamic light
//   only in frames, never during relight.
// - The client's links (emitter node, attached object, zone) are rebuilt
//   lazily: the zone after every transform change, the references after
//   every update that changes their ghost indices. An index naming no ghost
//   leaves the reference empty.
//
// Object update (after fxLight's part):
//   1 bit   UpdateMask (fxLight's) dirty; then F32 ParticleColorAttenuation
//   1 bit   EmitterMask dirty; then
//             1 bit  the emitter node has a ghost; then 12 bits its index
//   1 bit   AttachMask dirty; then
//             1 bit  the attached object has a ghost; then 12 bits its index
// A ParticleColorAttenuation that is not finite is an invalid packet
// ("Invalid packet qnLightObject::unpackUpdate()").
#pragma once
#include "game/fx/fxLight.h"
#include "lightingSystem/lightManager.h"

class ParticleEmitter;
class ParticleEmitterNode;
class qnLightObjectData;

class qnLightObject : public fxLight, public qnLightGroupMember
{
   DeclareConsoleClass(qnLightObject, fxLight);

public:
   enum
   {
      /// The emitter node's ghost index.
      EmitterMask = 0x40,
      /// The attached object's ghost index.
      AttachMask = 0x80,
   };

   qnLightObject();
   ~qnLightObject() override;
   static void declareFields();

   bool onAdd() override;
   void inspectPostApply() override;
   void registerLights(LightManager *manager, bool relight) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void setTransform(const MatrixF &transform) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void followAttachedObject() override;
   SceneObject *getAttachedObject() override;
   qnLightRecord *getLinkedLightRecord() override;

   /// Attaches to a GameBase (anything else changes nothing); false when
   /// nothing changed.
   bool attachToObject(SimObject *object);
   void detachFromObject();

   qnLightObjectData *getLightObjectData() const { return mDataBlock; }
   S32 getZone() const { return mZone; }
   S32 getEmitterGhostIndex() const { return mEmitterGhostIndex; }
   S32 getAttachedGhostIndex() const { return mAttachedGhostIndex; }
   bool hasEmitter() const { return mHasEmitter; }
   bool isAttached() const { return mAttached; }
   /// The record as this frame's registration left it (the last filled).
   qnLightRecord &lightRecord() { return mLight; }

protected:
   /// Server: the emitter node's and the attached object's ghost indices on
   /// the connection being written.
   void resolveLinks(NetConnection *connection);
   /// Client: the emitter the emitter index names, null while it has none.
   ParticleEmitter *resolveEmitter();

   qnLightObjectData *mDataBlock;
   F32 mParticleColorAttenuation;
   InternedString mParticleEmitterName;
   bool mHasEmitter;
   S32 mEmitterGhostIndex;
   SimObjectRef<ParticleEmitter> mEmitter;
   S32 mAttachedGhostIndex;
   SimObjectRef<GameBase> mAttachedObject;
   S32 mZone;
   S32 mMountPoint;
   MatrixF mMountTransform;
};

class qnUniversalStaticLight : public qnLightObject
{
   DeclareConsoleClass(qnUniversalStaticLight, qnLightObject);
};
