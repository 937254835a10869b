// ProjectileData: the shared tuning of a kind of projectile (a bullet, a
// grenade, a rocket): its shape, its flight, its light and the effects it
// leaves (trails in air and water, explosions on land and in water, a
// splash where it crosses water, decals where it explodes, a looping
// sound). Script makes it on the server; each client gets a copy.
//
// Invariants a caller must know:
// - lifetime, armingDelay and fadeDelay are script milliseconds stored as
//   32 ms ticks, each within 0..4095 (what 12 bits carry); the float fields
//   are clamped by their validators.
// - On a client after preload the non-empty decals come first in `decals`
//   and `decalCount` counts them.
// - velInheritFactor and muzzleVelocity are for the script that launches a
//   projectile; they are not sent.
//
// Network form (packData / unpackData, after GameBaseData's part):
//   text      projectileShapeName (at most 255 characters)
//   1 bit     faceViewer
//   1 bit     scale differs from 1 1 1; then 3 x F32
//   6 x       particleEmitter, particleWaterEmitter, explosion,
//             waterExplosion, splash, sound: 1 bit, then id - 3 in 10 bits
//   6 x       decals: the same
//   1 bit     hasLight; then lightRadius / 20 (unit float, 8 bits),
//             lightColor r g b (unit floats, 7 bits each)
//   1 bit     hasWaterLight; then waterLightColor r g b (7 bits each)
//   3 x 12    lifetime, armingDelay, fadeDelay in ticks
//   1 bit     isBallistic; then gravityMod, bounceElasticity,
//             bounceFriction (F32 each)
#pragma once
#include "core/resManager.h"
#include "game/gameBase.h"
#include "math/mathColor.h"

class AudioProfile;
class DecalData;
class ExplosionData;
class ParticleEmitterData;
class SplashData;
class TSShape;

class ProjectileData : public GameBaseData
{
   DeclareConsoleClass(ProjectileData, GameBaseData);

public:
   enum
   {
      DecalCount = 6,
      MaxTicks = 4095,
   };

   ProjectileData();
   static void declareFields();

   /// On a client resolves the received references (an id naming nothing
   /// of the reference's class is reported and left empty); clamps the
   /// light colours.
   bool onAdd() override;
   /// Loads the shape (failing with "ProjectileData::load: Couldn't load
   /// shape" when it cannot) and resolves the decals.
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   ParticleEmitterData *particleEmitter;
   ParticleEmitterData *particleWaterEmitter;
   InternedString projectileShapeName;
   Point3F scale;
   AudioProfile *sound;
   ExplosionData *explosion;
   ExplosionData *waterExplosion;
   SplashData *splash;
   DecalData *decals[DecalCount];
   bool hasLight;
   F32 lightRadius;
   ColorF lightColor;
   bool hasWaterLight;
   ColorF waterLightColor;
   bool isBallistic;
   F32 velInheritFactor;
   F32 muzzleVelocity;
   S32 lifetime;
   S32 armingDelay;
   S32 fadeDelay;
   F32 bounceElasticity;
   F32 bounceFriction;
   F32 gravityMod;

   /// Sent with the datablock; no script field sets it.
   bool faceViewer;
   /// Client: how many decals are set (they come first).
   U32 decalCount;
   ResourceHandle<TSShape> projectileShape;
   /// The shape's "activate" and "maintain" sequences, -1 when absent.
   S32 activateSeq;
   S32 maintainSeq;

   // Ids received from the server, until resolved.
   S32 particleEmitterId;
   S32 particleWaterEmitterId;
   S32 explosionId;
   S32 waterExplosionId;
   S32 splashId;
   S32 soundId;
   S32 decalIds[DecalCount];
};

DeclareConsoleType(TypeProjectileDataPtr)
