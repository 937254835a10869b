// Debris: client-side pieces thrown out by explosions, by shapes that blow
// up or eject shell casings: a small shape, a part of a broken shape, or a
// textured square, that flies under gravity, spins, bounces off terrain,
// interiors and (unless it ignores water) water, trails up to two particle
// emitters, may explode, stand upright or come to rest after its last
// bounce, fades out in its last second and deletes itself at its end.
//
// A creator makes a Debris on a client with a connection to a server, sets
// its DebrisData, optionally its transform and a part instance, calls init
// and registers it.
//
// Invariants a caller must know:
// - After DebrisData::onAdd: velocityVariance <= velocity, friction and
//   elasticity within -10..10, 0 <= lifetimeVariance <= lifetime <= 1000,
//   numBounces <= 10000 with a variance no larger, spin speeds ordered.
// - A piece never moves through what its ray hits: a hit puts it back to
//   the hit point before the bounce moves it on.
//
// Datablock stream (packData / unpackData, after GameBaseData's part):
//   raw   elasticity, friction, numBounces, bounceVariance, minSpinSpeed,
//         maxSpinSpeed (32 bits each)
//   bytes render2D, explodeOnMaxBounce, staticOnMaxBounce, snapOnMaxBounce
//   raw   lifetime, lifetimeVariance, minSpinSpeed, maxSpinSpeed (again),
//         velocity, velocityVariance
//   bytes fade, useRadiusMass; raw baseRadius, gravModifier,
//         terminalVelocity; byte ignoreWater
//   text  texture, shapeFile (at most 255 characters each)
//   2 x   emitter: 1 bit, then id - 3 in 10 bits; then the explosion alike
// A float that is not a number marks the stream invalid.
#pragma once
#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "core/resManager.h"

class ExplosionData;
class ParticleEmitter;
class ParticleEmitterData;
class TSPartInstance;
class TSShape;
class TSShapeInstance;

class DebrisData : public GameBaseData
{
   DeclareConsoleClass(DebrisData, GameBaseData);

public:
   enum
   {
      EmitterCount = 2,
   };

   DebrisData();
   static void declareFields();

   bool onAdd() override;
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// Look-ups for other datablocks: null when missing or of another class.
   static DebrisData *findById(SimObjectId id);
   static DebrisData *findByName(const char *name);

   InternedString textureName;
   InternedString shapeName;
   bool render2D;
   ParticleEmitterData *emitterList[EmitterCount];
   ExplosionData *explosion;
   F32 elasticity;
   F32 friction;
   S32 numBounces;
   S32 bounceVariance;
   F32 minSpinSpeed;
   F32 maxSpinSpeed;
   F32 gravModifier;
   F32 terminalVelocity;
   F32 velocity;
   F32 velocityVariance;
   F32 lifetime;
   F32 lifetimeVariance;
   bool useRadiusMass;
   F32 baseRadius;
   bool explodeOnMaxBounce;
   bool staticOnMaxBounce;
   bool snapOnMaxBounce;
   bool fade;
   bool ignoreWater;

   S32 emitterIds[EmitterCount];
   S32 explosionId;
   ResourceHandle<TSShape> shape;
   TextureRef texture;

private:
   void validate();
};

DeclareConsoleType(TypeDebrisDataPtr)

class Debris : public GameBase
{
   DeclareConsoleClass(Debris, GameBase);

public:
   enum
   {
      DebrisObjectType = 0x400000,
      /// What a piece bounces off; water joins unless it ignores water.
      BounceTypes = 0x4 | 0x8,
      WaterType = 0x10,
   };

   Debris();
   ~Debris() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void setVelocity(const Point3F &velocity) override { mVelocity = velocity; }
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void advanceTime(F32 seconds) override;

   /// Sets the position and the velocity.
   void init(const Point3F &position, const Point3F &velocity);
   /// A part of a broken shape to show in place of the datablock's shape
   /// (before registration; the piece takes a use of its source).
   void setPartInstance(TSPartInstance *part);

   DebrisData *getDebrisData() const { return mDataBlock; }
   Point3F getVelocity() const override { return mVelocity; }
   F32 getLifetime() const { return mLifetime; }
   S32 getBounces() const { return mNumBounces; }
   bool isStatic() const { return mStatic; }
   F32 getElasticity() const { return mElasticity; }
   F32 getFriction() const { return mFriction; }
   F32 getRadius() const { return mRadius; }
   const F32 *getSpinSpeeds() const { return mRotAngles; }
   ParticleEmitter *getEmitter(U32 index) const { return index < DebrisData::EmitterCount ? mEmitterList[index] : nullptr; }
   /// The alpha the piece is drawn with now.
   F32 currentAlpha() const;

private:
   void step(F32 dt);
   bool bounce(const Point3F &newPosition, F32 dt);
   void afterLastBounce();
   void explode();
   void emit(F32 dt);

   DebrisData *mDataBlock;
   S32 mNumBounces;
   F32 mSize;
   Point3F mLastPos;
   Point3F mVelocity;
   F32 mLifetime;
   TSShapeInstance *mShape;
   TSPartInstance *mPart;
   F32 mRotAngles[3];
   F32 mRadius;
   bool mStatic;
   F32 mElasticity;
   F32 mFriction;
   ParticleEmitter *mEmitterList[DebrisData::EmitterCount];
   SceneState *mLastState;
   U32 mLastStateKey;
};
