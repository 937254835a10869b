// ParticleEmitter: a client-side world object that ejects, moves, ages and
// draws particles for its owner (an emitter node, an explosion, a piece of
// debris, a projectile...).
//
// An owner constructs it, sets a ParticleEmitterData, registers it, then
// calls emitAlongSegment, emitAtPoint or emitBurst as it likes. When the
// owner goes away it calls deleteWhenEmpty and forgets the emitter, which
// deletes itself at the first tick after its last particle died.
//
// Invariants a caller must know:
// - Emitters live on clients only and are never sent over the network.
// - A registered emitter joins the client scene, container and process list
//   only once it has particles; until then it costs nothing per frame.
// - Every particle record comes from the ParticlePool and goes back to it;
//   the list runs newest first.
#pragma once
#include "dgl/textureManager.h"
#include "game/fx/particlePool.h"
#include "game/gameBase.h"

class ParticleEmitterData;

class ParticleEmitter : public GameBase
{
   typedef GameBase Parent;

public:
   ParticleEmitter();
   ~ParticleEmitter() override;

   bool onAdd() override;
   void onRemove() override;
   void setTransform(const MatrixF &transform) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void advanceTime(F32 seconds) override;

   void setSizes(const F32 sizes[4]);
   void setColors(const ColorF colors[4]);

   void emitAlongSegment(const Point3F &start, const Point3F &end, const Point3F &axis,
                         const Point3F &inheritedVelocity, U32 milliseconds);
   void emitAtPoint(const Point3F &point, bool useLastPosition, const Point3F &axis,
                    const Point3F &inheritedVelocity, U32 milliseconds);
   void emitBurst(const Point3F &point, const Point3F &normal, F32 radius, const Point3F &inheritedVelocity,
                  S32 count);
   void deleteWhenEmpty() { mDeleteWhenEmpty = true; }

   ParticleEmitterData *getEmitterData() const { return mEmitterData; }
   const F32 *getSizes() const { return mSizes; }
   const ColorF *getColors() const { return mColors; }
   /// The newest live particle; follow Particle::next for the rest.
   Particle *getParticles() const { return mParticles; }
   U32 getParticleCount() const;
   bool isDead() const { return mDead; }
   bool hasLastPosition() const { return mHasLastPosition; }
   U32 getTimeToNextParticle() const { return mTimeToNextParticle; }
   S32 getLifetime() const { return mLifetime; }
   /// The texture frame a particle shows: with animateTexture its age in
   /// frames modulo numFrames (0 without texture names), else 0.
   static U32 textureFrame(const Particle *particle);
   /// How many particles renderObject drew the last time it ran.
   U32 getDrawnCount() const { return mDrawnCount; }

private:
   void addParticle(const Point3F &position, const Point3F &axis, const Point3F &inheritedVelocity,
                    const Point3F &axisx);
   /// Moves a particle born inside a step by the rest of it; false when it
   /// died within that rest (it is then back in the pool).
   bool advanceNewParticle(Particle *particle, U32 ms);
   void growBoxToParticles();
   void joinClientWorld();
   void releaseParticles();

   // Drawing (particleEmitterRender.cpp).
   void setupLighting(bool anyAllowLighting);
   void resetLighting();
   void setupParticleColor(const Particle *particle);
   void renderBillboardParticle(const Particle *particle, const Point3F *basePoints, const MatrixF &cameraRotation,
                                F32 spinFactor);
   void renderOrientedParticle(const Particle *particle, const Point3F &cameraPosition);

   bool mLit;
   bool mLastAllowLighting;
   TextureRef mWhiteTexture;
   ParticleEmitterData *mEmitterData;
   bool mUpdateBox;
   Particle *mParticles;
   U32 mInternalClock;
   U32 mTimeToNextParticle;
   Point3F mLastPosition;
   bool mHasLastPosition;
   bool mDeleteWhenEmpty;
   bool mDead;
   S32 mLifetime;
   U32 mElapsedTime;
   F32 mSizes[4];
   ColorF mColors[4];

   SceneState *mLastState;
   U32 mLastStateKey;
   U32 mDrawnCount;
};
