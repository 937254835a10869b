// Explosions: a short-lived client-side effect. When its delay has passed an
// explosion throws debris, starts its sub-explosions, shows a shape that
// grows and shrinks over its life, plays a sound, bursts particles and keeps
// up to four emitters going; a nearby viewer's camera shakes and a light
// fades from its start to its end radius and colour.
//
// A creator makes an Explosion on a client that has a connection to a
// server, sets its ExplosionData, calls place and registers it. It deletes
// itself at the first tick at which its time reaches its end (the shape's
// "ambient" sequence length when a shape plays, else the lifetime); its
// emitters die out on their own.
//
// Invariants a caller must know:
// - Sub-explosions nest at most MaxGenerations deep, so a datablock that
//   names itself (or a cycle of them) makes a bounded number of explosions.
// - After ExplosionData::onAdd every field is within its range: positive
//   scale, ordered debris angles, lifetime at least 1 ms, variances no
//   larger than what they vary, a camera shake that lasts at least 1 ms
//   (else none) and a falloff that is not negative.
//
// Datablock stream (packData / unpackData, after GameBaseData's part):
//   text      explosionShape (at most 255 characters)
//   1 bit     sound profile set; then its id - 3 in 10 bits
//   1 bit     particle emitter set; then its id - 3 in 10 bits
//   14 bits   particleDensity; F32 particleRadius; 1 bit faceViewer
//   1 bit     explosionScale differs from (1, 1, 1); then 3 x 16 bits x 100
//   14 bits   playSpeed x 20
//   8 + 8     debrisThetaMin, debrisThetaMax; 9 + 9 debrisPhiMin, debrisPhiMax
//   10 + 10   debrisNum, debrisNumVariance
//   14 + 14   debrisVelocity x 10, debrisVelocityVariance x 10
//   4 x 16    delayMS, delayVariance, lifetimeMS, lifetimeVariance, each >> 5
//   F32       offset; 1 bit shakeCamera; 3 x F32 camShakeFreq; 3 x F32
//             camShakeAmp; F32 camShakeDuration, camShakeRadius, camShakeFalloff
//   1 bit     debris set; then id - 3 in 10 bits
//   4 x       emitter: 1 bit, then id - 3 in 10 bits
//   5 x       subExplosion: 1 bit, then id - 3 in 10 bits
//   3 bits    key count k (1..4); k x 8-bit unit times; k x 3 x 14 bits sizes x 100
//   8 + 8     lightStartRadius / 20, lightEndRadius / 20 as unit floats
//   6 x 7     lightStartColor r g b, lightEndColor r g b as unit floats
// Values are clamped into their fields when written. A key count over 4 or
// a float that is not a number marks the stream invalid.
#pragma once
#include "game/gameBase.h"
#include "lightingSystem/qnLightRecord.h"
#include "math/mathColor.h"
#include "math/mathRandom.h"
#include "core/resManager.h"

class AudioProfile;
class DebrisData;
class ParticleEmitter;
class ParticleEmitterData;
class TSShape;
class TSShapeInstance;
class TSThread;

class ExplosionData : public GameBaseData
{
   DeclareConsoleClass(ExplosionData, GameBaseData);

public:
   enum
   {
      EmitterCount = 4,
      SubExplosionCount = 5,
      KeyCount = 4,
   };

   ExplosionData();
   static void declareFields();

   bool onAdd() override;
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// Look-ups for other datablocks: null when missing or of another class.
   static ExplosionData *findById(SimObjectId id);
   static ExplosionData *findByName(const char *name);
   /// How many of times[] the network form carries: one more than the index
   /// of the first time at or past 1, at most KeyCount.
   U32 keyCount() const;

   InternedString explosionShape;
   AudioProfile *soundProfile;
   bool faceViewer;
   ParticleEmitterData *particleEmitter;
   S32 particleDensity;
   F32 particleRadius;
   Point3F explosionScale;
   F32 playSpeed;
   ParticleEmitterData *emitterList[EmitterCount];
   DebrisData *debrisList;
   F32 debrisThetaMin;
   F32 debrisThetaMax;
   F32 debrisPhiMin;
   F32 debrisPhiMax;
   S32 debrisNum;
   S32 debrisNumVariance;
   F32 debrisVelocity;
   F32 debrisVelocityVariance;
   ExplosionData *explosionList[SubExplosionCount];
   S32 delayMS;
   S32 delayVariance;
   S32 lifetimeMS;
   S32 lifetimeVariance;
   F32 offset;
   F32 times[KeyCount];
   Point3F sizes[KeyCount];
   bool shakeCamera;
   Point3F camShakeFreq;
   Point3F camShakeAmp;
   F32 camShakeDuration;
   F32 camShakeRadius;
   F32 camShakeFalloff;
   F32 lightStartRadius;
   F32 lightEndRadius;
   ColorF lightStartColor;
   ColorF lightEndColor;

   // Received ids, resolved at onAdd.
   S32 soundProfileId;
   S32 particleEmitterId;
   S32 emitterIds[EmitterCount];
   S32 debrisId;
   S32 explosionIds[SubExplosionCount];

   ResourceHandle<TSShape> explosionShapeHandle;
   /// The shape's "ambient" sequence, -1 when none.
   S32 explosionAnimation;

private:
   void validate();
   void resolveIds();
};

DeclareConsoleType(TypeExplosionDataPtr)

class Explosion : public GameBase
{
   DeclareConsoleClass(Explosion, GameBase);

public:
   enum
   {
      ExplosionObjectType = 0x80000,
      /// Sub-explosions of sub-explosions... stop at this depth.
      MaxGenerations = 8,
   };

   Explosion();
   ~Explosion() override;

   bool onAdd() override;
   void onRemove() override;
   void registerLights(LightManager *manager, bool lightingScene) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void advanceTime(F32 seconds) override;

   /// Sets the position, the normal and the fade (1 when the caller has
   /// none) and clears the fog amount.
   void place(const Point3F &position, const Point3F &normal, F32 fade);

   ExplosionData *getExplosionData() const { return mDataBlock; }
   U32 getCurrentTime() const { return mCurrentMS; }
   U32 getEndTime() const { return mEndingMS; }
   S32 getDelay() const { return mDelayMS; }
   bool hasExploded() const { return mActive; }
   const Point3F &getNormal() const { return mInitialNormal; }
   F32 getFade() const { return mFade; }
   ParticleEmitter *getEmitter(U32 index) const { return index < ExplosionData::EmitterCount ? mEmitterList[index] : nullptr; }
   const qnLightRecord &getLight() const { return mLight; }
   TSShapeInstance *getShapeInstance() const { return mExplosionInstance; }
   /// How deep among sub-explosions this one is (0: started by its creator).
   U32 getGeneration() const { return mGeneration; }
   /// The scale the size keys give at t (time / end time) from scale.
   static Point3F sizeAt(const ExplosionData &data, F32 t, const Point3F &scale);

   /// The explosion code's own generator (seeded with 0xDEADBEEF).
   static MRandomLCG &random();

private:
   bool explode();
   void throwDebris();
   void startSubExplosions();
   void startShape();
   void startParticles();
   void shakeViewer();
   bool viewerUsesEyePoint(GameBase *control) const;
   S32 varied(S32 value, S32 variance);

   ExplosionData *mDataBlock;
   TSShapeInstance *mExplosionInstance;
   TSThread *mExplosionThread;
   ParticleEmitter *mEmitterList[ExplosionData::EmitterCount];
   U32 mCurrentMS;
   U32 mEndingMS;
   F32 mRandAngle;
   qnLightRecord mLight;
   Point3F mInitialNormal;
   F32 mFade;
   F32 mFog;
   bool mActive;
   S32 mDelayMS;
   U32 mGeneration;
   bool mInLightSet;
   SceneState *mLastState;
   U32 mLastStateKey;
};
