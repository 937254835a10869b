// VehicleData: the datablock every vehicle kind shares. It tunes the rigid
// body, collision and contact tolerances, impacts and their sounds, the
// camera, jets, dust, damage smoke and water effects.
//
// Invariants a caller must know:
// - After preload, mass (the shape datablock's) is above 0, integration lies
//   in [0, 64] and numDmgEmitterAreas in [0, 2]: the block comes from the
//   server, and each bad value is put in range with one message naming the
//   field (a mass at or below 0 fails preload instead).
// - The two impact sounds and the emitters travel as datablock ids that
//   preload resolves; the five water sounds are looked up as they arrive.
//
// Network form (packData; unpackData reads the same), after ShapeBaseData's.
// "F32" is a raw 32-bit float, "ref" one bit and, when set, the datablock id
// - 3 in 10 bits:
//   F32     bodyRestitution, bodyFriction
//   ref x2  softImpactSound, hardImpactSound
//   F32 x5  minImpactSpeed, softImpactSpeed, hardImpactSpeed, minRollSpeed,
//           maxSteeringAngle
//   F32     maxDrag, then minDrag
//   S32     integration
//   F32     collisionTol, contactTol
//   F32 x6  massCenter x y z, massBox x y z
//   F32 x3  jetForce, jetEnergyDrain, minJetEnergy
//   1 bit   cameraRoll; F32 x3 cameraLag, cameraDecay, cameraOffset
//   F32 x3  triggerDustHeight, dustHeight, numDmgEmitterAreas
//   F32 x4  exitSplashSoundVelocity, softSplashSoundVelocity,
//           mediumSplashSoundVelocity, hardSplashSoundVelocity
//   ref x5  exitingWater, impactWaterEasy, impactWaterMedium,
//           impactWaterHard, waterWakeSound
//   ref x6  dustEmitter, damageEmitter[0..2], splashEmitter[0..1]
//   F32 x6  damageEmitterOffset[0] x y z, damageEmitterOffset[1] x y z
//   F32 x2  damageLevelTolerance[0..1]
//   F32 x2  splashFreqMod, splashVelEpsilon
//   F32 x2  collDamageThresholdVel, collDamageMultiplier
// A float read that is not a finite number takes the field's default.
#pragma once
#include "game/shapeBaseData.h"

class AudioProfile;
class ParticleEmitterData;

class VehicleData : public ShapeBaseData
{
   DeclareConsoleClass(VehicleData, ShapeBaseData);

public:
   enum
   {
      MaxIntegration = 64,
      VC_NUM_DAMAGE_EMITTER_AREAS = 2,
      VC_NUM_DAMAGE_EMITTERS = 3,
      VC_NUM_SPLASH_EMITTERS = 2,
      VC_BUBBLE_EMITTER = 2,
   };
   enum WaterSound
   {
      ExitWater,
      ImpactSoft,
      ImpactMedium,
      ImpactHard,
      Wake,
      MaxWaterSounds,
   };

   VehicleData();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   /// ShapeBaseData's, then the range checks above and (client) the impact
   /// sounds and (both sides) the emitters resolved from their ids.
   bool preload(bool server, char *errorText, U32 errorSize) override;

   F32 jetForce;
   F32 jetEnergyDrain;
   F32 minJetEnergy;
   Point3F massCenter;
   Point3F massBox;
   F32 bodyRestitution;
   F32 bodyFriction;
   AudioProfile *softImpactSound;
   AudioProfile *hardImpactSound;
   F32 minImpactSpeed;
   F32 softImpactSpeed;
   F32 hardImpactSpeed;
   F32 minRollSpeed;
   F32 maxSteeringAngle;
   F32 maxDrag;
   F32 minDrag;
   S32 integration;
   F32 collisionTol;
   F32 contactTol;
   bool cameraRoll;
   F32 cameraLag;
   F32 cameraDecay;
   F32 cameraOffset;
   ParticleEmitterData *dustEmitter;
   F32 triggerDustHeight;
   F32 dustHeight;
   ParticleEmitterData *damageEmitterList[VC_NUM_DAMAGE_EMITTERS];
   ParticleEmitterData *splashEmitterList[VC_NUM_SPLASH_EMITTERS];
   Point3F damageEmitterOffset[VC_NUM_DAMAGE_EMITTER_AREAS];
   F32 damageLevelTolerance[VC_NUM_DAMAGE_EMITTER_AREAS];
   F32 numDmgEmitterAreas;
   F32 splashFreqMod;
   F32 splashVelEpsilon;
   F32 exitSplashSoundVelocity;
   F32 softSplashSoundVelocity;
   F32 mediumSplashSoundVelocity;
   F32 hardSplashSoundVelocity;
   AudioProfile *waterSound[MaxWaterSounds];
   F32 collDamageThresholdVel;
   F32 collDamageMultiplier;

   // Ids received from the server until preload resolves them (0: none).
   S32 softImpactSoundId;
   S32 hardImpactSoundId;
   S32 dustEmitterId;
   S32 damageEmitterId[VC_NUM_DAMAGE_EMITTERS];
   S32 splashEmitterId[VC_NUM_SPLASH_EMITTERS];

private:
   /// Puts integration and numDmgEmitterAreas in range, each with one
   /// message; false when the mass is not above 0.
   bool checkFields(char *errorText, U32 errorSize);
   void resolveEmitters();
};
