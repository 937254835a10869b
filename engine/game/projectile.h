// Projectile: a fired shot. Script makes it on the server with a
// ProjectileData, a start position and velocity and the object that fired
// it; it flies in 32 ms ticks on the server and, predicted, on every client,
// straight or (ballistic) under gravity with bounces, casting one ray a tick.
// The first hit after its arming delay explodes it: the server calls the
// datablock's "onCollision" and "onExplode" and deletes it 500 ms later;
// clients make the explosion and a decal. On clients it also draws its
// shape, carries a light, plays a looping sound, leaves trails in air and
// water and splashes where it crosses a water surface.
//
// Invariants a caller must know:
// - For its first seven ticks a projectile cannot hit its source; from the
//   eighth on it lets go of it (the source id becomes 0).
// - Once exploded a projectile is hidden: it neither moves, draws, lights
//   nor sounds, and a second explode does nothing.
// - A source ghost index naming no shape-based ghost gives no source.
//
// Ghost update (packUpdate / unpackUpdate, after GameBase's part):
//   1 bit  initial (mask 0x2); then the position (packed point, scale 0.01),
//          1 bit speed > 0.02 (then the direction as angles of 10 bits and
//          min(speed x 32, 8191) in 13 bits), the tick count in 12 bits,
//          1 bit source ghosted (then its ghost index in 13 bits and the
//          source slot in 2 bits)
//   1 bit  explosion (mask 0x40 and hidden); then position and normal
//          (3 x F32 each) and the collide type (U32)
//   1 bit  bounce (mask 0x20); then position and velocity (3 x F32 each)
// A source that is not ghosted yet keeps 0x2 in the returned mask, so the
// initial block goes again.
#pragma once
#include "audio/audio.h"
#include "console/simObject.h"
#include "game/gameBase.h"
#include "game/projectileData.h"
#include "game/shapeBase.h"
#include "lightingSystem/qnLightRecord.h"

class ParticleEmitter;
class TSShapeInstance;
class TSThread;

class Projectile : public GameBase
{
   DeclareConsoleClass(Projectile, GameBase);

public:
   enum
   {
      BounceMask = 0x20,
      ExplosionMask = 0x40,
   };
   enum
   {
      StaticObjectType = 0x1,
      InteriorObjectType = 0x8,
      VehicleObjectType = 0x10000,
      DamagableItemObjectType = 0x8000000,
      /// What a projectile's ray meets.
      CollisionMask = StaticObjectType | TerrainObjectType | InteriorObjectType | PlayerObjectType |
                      VehicleObjectType | DamagableItemObjectType,
      /// Ticks during which the projectile cannot hit its source.
      SourceIdleTicks = 7,
   };
   static constexpr F32 TickSeconds = 0.032f;
   static constexpr F32 Gravity = 9.81f;
   /// The fastest speed the initial update carries: 8191 / 32.
   static constexpr F32 MaxSentSpeed = 8191.0f / 32.0f;

   Projectile();
   ~Projectile() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   void advanceTime(F32 seconds) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   /// Refuses ("Invalid packet.") numbers that are not finite.
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   F32 computeUpdatePriority(CameraScopeQuery *query, U32 updateMask, S32 updateSkips) override;

   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   void registerLights(LightManager *manager, bool lightingScene) override;

   /// Server: the datablock's "onCollision" with the hit object.
   void onCollision(const Point3F &position, const Point3F &normal, SceneObject *hitObject);
   /// Hides the projectile; a client makes the explosion and a decal, the
   /// server calls "onExplode", sends the explosion and deletes the
   /// projectile 500 ms later.
   void explode(const Point3F &position, const Point3F &normal, U32 collideType);
   /// Never used: prints a warning and returns false with time 0 and the
   /// origin.
   bool calculateImpact(F32 simTime, Point3F &pointOfImpact, F32 &impactTime);

   Point3F getVelocity() const override { return mCurrVelocity; }
   ProjectileData *getProjectileData() const { return mDataBlock; }
   ShapeBase *getSourceObject() const { return mSourceObject.get(); }
   S32 getSourceObjectId() const { return mSourceObjectId; }
   S32 getSourceSlot() const { return mSourceObjectSlot; }
   U32 getTickCount() const { return mCurrTick; }
   bool isHidden() const { return mHidden; }
   F32 getFadeValue() const { return mFadeValue; }
   const Point3F &getCurrentPosition() const { return mCurrPosition; }
   ParticleEmitter *getEmitter(bool water) const { return water ? mParticleWaterEmitter : mParticleEmitter; }
   AudioHandle getSound() const { return mSound; }
   const qnLightRecord &getLight() const { return mLight; }
   TSShapeInstance *getShapeInstance() const { return mProjectileShape; }
   TSThread *getActivateThread() const { return mActivateThread; }
   TSThread *getMaintainThread() const { return mMaintainThread; }

private:
   void updateSound();
   void emitParticles(const Point3F &from, const Point3F &to, const Point3F &velocity, U32 ms);
   /// Advances one thread by seconds of its own sequence.
   void advanceThread(TSThread *thread, F32 seconds);
   void refuse(NetConnection *connection);

   ProjectileData *mDataBlock;
   ParticleEmitter *mParticleEmitter;
   ParticleEmitter *mParticleWaterEmitter;
   AudioHandle mSound;
   Point3F mCurrPosition;
   Point3F mCurrVelocity;
   S32 mSourceObjectId;
   S32 mSourceObjectSlot;
   SimObjectRef<ShapeBase> mSourceObject;
   U32 mCurrTick;
   TSShapeInstance *mProjectileShape;
   TSThread *mActivateThread;
   TSThread *mMaintainThread;
   Point3F mLastPos;
   bool mHidden;
   F32 mFadeValue;
   Point3F mCurrDeltaBase;
   Point3F mCurrBackDelta;
   Point3F mExplosionPosition;
   Point3F mExplosionNormal;
   U32 mCollideHitType;
   qnLightRecord mLight;
   SceneState *mLastState;
   U32 mLastStateKey;
};
