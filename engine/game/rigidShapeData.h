// RigidShapeData: the datablock of a rigid shape, a shape nobody drives that
// falls, tumbles, floats and is pushed about. It tunes the rigid body, the
// collision and contact tolerances, impacts and their sounds, the drag, the
// camera and the water effects.
//
// Invariants a caller must know:
// - After preload mass (the shape datablock's) is above 0, integration lies
//   in [0, 64], dragForce is at least 0.01, vertFactor lies in [0, 1] and
//   massCenter is 0 0 0; each bad value is put in range with one message
//   (a mass at or below 0 fails preload instead).
// - The two impact sounds and the emitters travel as datablock ids that
//   preload resolves; the five water sounds are looked up as they arrive.
// - Every float read from the network that is not a finite number takes
//   the field's default.
//
// Network form (packData; unpackData reads the same), after ShapeBaseData's.
// "F32" is a raw 32-bit float, "ref" one bit and, when set, the datablock id
// - 3 in 10 bits:
//   F32 x2  bodyRestitution, bodyFriction
//   ref x2  softImpactSound, hardImpactSound
//   F32 x6  minImpactSpeed, softImpactSpeed, hardImpactSpeed, minRollSpeed,
//           maxDrag, minDrag
//   S32     integration
//   F32 x2  collisionTol, contactTol
//   F32 x6  massCenter x y z, massBox x y z
//   1 bit   cameraRoll; F32 x3 cameraLag, cameraDecay, cameraOffset
//   F32 x2  triggerDustHeight, dustHeight
//   F32 x4  exitSplashSoundVelocity, softSplashSoundVelocity,
//           mediumSplashSoundVelocity, hardSplashSoundVelocity
//   ref x5  exitingWater, impactWaterEasy, impactWaterMedium,
//           impactWaterHard, waterWakeSound
//   ref x3  dustEmitter, splashEmitter[0..1]
//   F32 x8  splashFreqMod, splashVelEpsilon, dragForce, vertFactor,
//           normalForce, restorativeForce, rollForce, pitchForce
//   F32 x3  dustTrailOffset x y z
//   F32 x2  triggerTrailHeight, dustTrailFreqMod
//   ref     dustTrailEmitter
#pragma once
#include "game/shapeBaseData.h"
#include "game/vehicles/vehicleData.h"

class AudioProfile;
class ParticleEmitterData;

class RigidShapeData : public ShapeBaseData
{
   DeclareConsoleClass(RigidShapeData, ShapeBaseData);

public:
   enum
   {
      MaxIntegration = VehicleData::MaxIntegration,
      NumSplashEmitters = VehicleData::VC_NUM_SPLASH_EMITTERS,
   };

   RigidShapeData();
   static void declareFields();
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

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
   ParticleEmitterData *splashEmitterList[NumSplashEmitters];
   F32 splashFreqMod;
   F32 splashVelEpsilon;
   F32 exitSplashSoundVelocity;
   F32 softSplashSoundVelocity;
   F32 mediumSplashSoundVelocity;
   F32 hardSplashSoundVelocity;
   AudioProfile *waterSound[VehicleData::MaxWaterSounds];
   F32 dragForce;
   F32 vertFactor;
   F32 normalForce;
   F32 restorativeForce;
   F32 rollForce;
   F32 pitchForce;
   ParticleEmitterData *dustTrailEmitter;
   Point3F dustTrailOffset;
   F32 triggerTrailHeight;
   F32 dustTrailFreqMod;

   // Ids received from the server until preload resolves them (0: none).
   S32 softImpactSoundId;
   S32 hardImpactSoundId;
   S32 dustEmitterId;
   S32 splashEmitterId[NumSplashEmitters];
   S32 dustTrailEmitterId;
};
