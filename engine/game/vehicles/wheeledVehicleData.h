// The datablocks of the wheeled vehicle: WheeledVehicleTire (one tire model,
// shared by any number of wheels), WheeledVehicleSpring (one suspension
// spring) and WheeledVehicleData (the vehicle, a VehicleData). Script
// attaches a tire and a spring to each wheel of each vehicle object; the
// vehicle datablock names neither.
//
// Invariants a caller must know:
// - After WheeledVehicleData::preload, wheels[0 .. wheelCount) hold the hubs
//   "hub0" .. "hub7" found in the shape, in order, with no gaps; wheels on
//   one axle name each other as opposite and are exact mirror images in x.
// - A tire with a shape takes its radius from the shape's bounds.
// - Every float read from the network that is not a finite number takes
//   the field's default.
//
// Network forms (packData; unpackData reads the same). "F32" is a raw
// 32-bit float, "ref" one bit and, when set, the datablock id - 3 in 10 bits.
//   Tire:    text shapeFile (at most 255 characters), F32 mass,
//            staticFriction, kineticFriction, restitution, radius,
//            lateralForce, lateralDamping, lateralRelaxation,
//            longitudinalForce, longitudinalDamping, logitudinalRelaxation
//   Spring:  F32 length, force, damping, antiSwayForce
//   Vehicle: the VehicleData form, then ref tireEmitter; ref jetSound,
//            engineSound, squealSound, WheelImpactSound; F32 maxWheelSpeed,
//            engineCrelix, engineBrake, brakeCrelix
#pragma once
#include "console/simDatablock.h"
#include "core/resManager.h"
#include "game/vehicles/vehicleData.h"

class TSShape;

class WheeledVehicleTire : public SimDataBlock
{
   DeclareConsoleClass(WheeledVehicleTire, SimDataBlock);

public:
   WheeledVehicleTire();
   static void declareFields();
   /// Loads the shape when shapeFile names one; its bounds give the radius.
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   InternedString shapeName;
   ResourceHandle<TSShape> shape;
   F32 mass;
   F32 radius;
   F32 staticFriction;
   F32 kineticFriction;
   F32 restitution;
   F32 lateralForce;
   F32 lateralDamping;
   F32 lateralRelaxation;
   F32 longitudinalForce;
   F32 longitudinalDamping;
   F32 logitudinalRelaxation;
};

class WheeledVehicleSpring : public SimDataBlock
{
   DeclareConsoleClass(WheeledVehicleSpring, SimDataBlock);

public:
   WheeledVehicleSpring();
   static void declareFields();
   /// A length at or below 0 (or not a number) fails: the suspension
   /// divides by it.
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   F32 length;
   F32 force;
   F32 damping;
   F32 antiSwayForce;
};

class WheeledVehicleData : public VehicleData
{
   DeclareConsoleClass(WheeledVehicleData, VehicleData);

public:
   enum
   {
      MaxWheels = 8,
   };
   enum Sound
   {
      JetSound,
      EngineSound,
      SquealSound,
      WheelImpactSound,
      MaxSounds,
   };

   /// One wheel found in the shape.
   struct Wheel
   {
      /// The wheel on the same axle, or -1.
      S32 opposite = -1;
      /// Hub position in shape space with the spring fully extended.
      Point3F position;
      S32 springNode = -1;
      /// The "spring%d" sequence, or -1.
      S32 springSequence = -1;
      /// Travel of the hub along z over the spring sequence.
      F32 springLength = 0;
   };

   WheeledVehicleData();
   static void declareFields();
   /// VehicleData's, then the sounds and the tire emitter resolved from
   /// their ids (client) and the wheels found in the shape.
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   AudioProfile *sound[MaxSounds];
   ParticleEmitterData *tireEmitter;
   F32 maxWheelSpeed;
   F32 engineCrelix;
   F32 engineBrake;
   F32 brakeCrelix;

   Wheel wheels[MaxWheels];
   S32 wheelCount;
   S32 steeringSequence;
   S32 brakeLightSequence;

   // Ids received from the server until preload resolves them (0: none).
   S32 soundId[MaxSounds];
   S32 tireEmitterId;

private:
   /// Fills wheels, wheelCount and the two sequences from the shape.
   void findWheels(TSShape *shape);
};
