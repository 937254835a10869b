// FlyingVehicleData: the datablock of the flying vehicle. It tunes the lift
// that holds the hover height, the manoeuvring thrust, the surface forces
// against sliding, the steering and self-levelling turning moments, the
// jets, the contrails and the two sounds.
//
// Invariants a caller must know:
// - maxSteeringAngle starts at pi here (the vehicle steers by turning
//   moments, not by an angle).
// - After preload node[] holds the jet nozzles "JetNozzle0", "JetNozzle1",
//   "JetNozzleX", "JetNozzleX", "JetNozzle2", "JetNozzle3" (pairs by jet
//   direction: forward, backward, up) and the contrails "contrail0" to
//   "contrail3", -1 when absent; maxSpeed = maneuveringForce / minDrag
//   while minDrag is above 0 (100 otherwise), the contrails' top speed.
// - Every float read from the network that is not a finite number takes
//   the field's default.
//
// Network form (packData; unpackData reads the same), after VehicleData's.
// "F32" is a raw 32-bit float, "ref" one bit and, when set, the datablock
// id - 3 in 10 bits:
//   ref x2  jetSound, engineSound
//   ref x4  forwardJetEmitter, backwardJetEmitter, downJetEmitter,
//           trailEmitter
//   F32 x15 maneuveringForce, horizontalSurfaceForce, verticalSurfaceForce,
//           autoInputDamping, steeringForce, steeringRollForce, rollForce,
//           autoAngularForce, rotationalDrag, autoLinearForce, maxAutoSpeed,
//           hoverHeight, createHoverHeight, minTrailSpeed,
//           vertThrustMultiple
#pragma once
#include "game/vehicles/vehicleData.h"

class FlyingVehicleData : public VehicleData
{
   DeclareConsoleClass(FlyingVehicleData, VehicleData);

public:
   enum Sounds
   {
      JetSound,
      EngineSound,
      MaxSounds,
   };
   enum Emitters
   {
      ForwardJetEmitter,
      BackwardJetEmitter,
      DownwardJetEmitter,
      TrailEmitter,
      MaxEmitters,
   };
   enum Nodes
   {
      ForwardJetNode0,
      ForwardJetNode1,
      BackwardJetNode0,
      BackwardJetNode1,
      DownwardJetNode0,
      DownwardJetNode1,
      TrailNode0,
      TrailNode1,
      TrailNode2,
      TrailNode3,
      MaxNodes,
   };

   FlyingVehicleData();
   static void declareFields();
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   AudioProfile *sound[MaxSounds];
   ParticleEmitterData *emitter[MaxEmitters];
   F32 maneuveringForce;
   F32 horizontalSurfaceForce;
   F32 verticalSurfaceForce;
   F32 autoInputDamping;
   F32 steeringForce;
   F32 steeringRollForce;
   F32 rollForce;
   F32 autoAngularForce;
   F32 rotationalDrag;
   F32 autoLinearForce;
   F32 maxAutoSpeed;
   F32 hoverHeight;
   F32 createHoverHeight;
   F32 minTrailSpeed;
   F32 vertThrustMultiple;

   F32 maxSpeed;
   S32 node[MaxNodes];

   // Ids received from the server until preload resolves them (0: none).
   S32 soundId[MaxSounds];
   S32 emitterId[MaxEmitters];
};
