// HoverVehicleData: the datablock of the hover vehicle. It tunes the two
// stabiliser springs, the thrusts, the righting and steering turning
// moments, the drag, the floating behaviour, the sounds and the jets and
// dust trail.
//
// Invariants a caller must know:
// - After preload dragForce is above 0.01 - or exactly 0.01 - and
//   vertFactor and floatingThrustFactor lie in [0, 1], each corrected with
//   its warning; maxThrustSpeed = (mainThrustForce + strafeThrustForce) /
//   dragForce and massCenter is 0 0 0.
// - jetNode[] holds the nodes "JetNozzle0", "JetNozzle1", "JetNozzleX",
//   "JetNozzleX", "JetNozzle2", "JetNozzle3" (-1 when absent), in pairs by
//   thrust direction: forward, backward, none.
// - Every float read from the network that is not a finite number takes
//   the field's default.
//
// Network form (packData; unpackData reads the same), after VehicleData's.
// "F32" is a raw 32-bit float, "ref" one bit and, when set, the datablock
// id - 3 in 10 bits:
//   F32 x17 dragForce, vertFactor, floatingThrustFactor, mainThrustForce,
//           reverseThrustForce, strafeThrustForce, turboFactor, stabLenMin,
//           stabLenMax, stabSpringConstant, stabDampingConstant, gyroDrag,
//           normalForce, restorativeForce, steeringForce, rollForce,
//           pitchForce
//   F32 x3  dustTrailOffset x y z
//   F32 x2  triggerTrailHeight, dustTrailFreqMod
//   ref x3  jetSound, engineSound, floatSound
//   ref x3  the jet emitters: forward, backward, downward
//   ref     dustTrailEmitter
//   F32 x3  floatingGravMag, brakingForce, brakingActivationSpeed
#pragma once
#include "game/vehicles/vehicleData.h"

class HoverVehicleData : public VehicleData
{
   DeclareConsoleClass(HoverVehicleData, VehicleData);

public:
   enum Sounds
   {
      JetSound,
      EngineSound,
      FloatSound,
      MaxSounds,
   };
   enum JetDirections
   {
      ForwardJets,
      BackwardJets,
      DownwardJets,
      MaxJetEmitters,
   };
   enum
   {
      MaxJetNodes = 6,
   };

   HoverVehicleData();
   static void declareFields();
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   F32 dragForce;
   F32 vertFactor;
   F32 floatingThrustFactor;
   F32 mainThrustForce;
   F32 reverseThrustForce;
   F32 strafeThrustForce;
   F32 turboFactor;
   F32 stabLenMin;
   F32 stabLenMax;
   F32 stabSpringConstant;
   F32 stabDampingConstant;
   F32 gyroDrag;
   F32 normalForce;
   F32 restorativeForce;
   F32 steeringForce;
   F32 rollForce;
   F32 pitchForce;
   AudioProfile *sound[MaxSounds];
   ParticleEmitterData *dustTrailEmitter;
   Point3F dustTrailOffset;
   F32 triggerTrailHeight;
   F32 dustTrailFreqMod;
   F32 floatingGravMag;
   F32 brakingForce;
   F32 brakingActivationSpeed;
   ParticleEmitterData *jetEmitter[MaxJetEmitters];

   /// (mainThrustForce + strafeThrustForce) / dragForce, set by preload.
   F32 maxThrustSpeed;
   S32 jetNode[MaxJetNodes];

   // Ids received from the server until preload resolves them (0: none).
   S32 soundId[MaxSounds];
   S32 jetEmitterId[MaxJetEmitters];
   S32 dustTrailEmitterId;
};
