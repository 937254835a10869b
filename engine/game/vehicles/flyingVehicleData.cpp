/*
 * Holds the flying vehicle's tuning values, exposes them to script and carries them to clients.
 * Sounds and emitters travel as ids: packData writes them, unpackData stores them beside cleared
 * pointers, and preload on the client turns them into objects. preload also looks up the shape's
 * nodes and derives the top speed, neither of which is sent. One table of float members drives
 * both directions of the stream, which keeps writer and reader in step.
 */
#include "game/vehicles/flyingVehicleData.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/dataBlockIds.h"
#include "game/fx/particleEmitterData.h"
#include "ts/tsShape.h"

#include <cmath>

ImplementDataBlockClass(FlyingVehicleData);

namespace
{
   typedef F32 FlyingVehicleData::*FloatField;

   // Built on first use and then shared, so a bad float can be replaced by the value the
   // constructor would give.
   const FlyingVehicleData &classDefaults()
   {
      static const FlyingVehicleData defaults;
      return defaults;
   }

   // The order of this table is the order on the wire. A float added here is sent and read without
   // further code, but both ends must have the same table.
   const FloatField Floats[] = {
      &FlyingVehicleData::maneuveringForce,  &FlyingVehicleData::horizontalSurfaceForce,
      &FlyingVehicleData::verticalSurfaceForce, &FlyingVehicleData::autoInputDamping,
      &FlyingVehicleData::steeringForce,     &FlyingVehicleData::steeringRollForce,
      &FlyingVehicleData::rollForce,         &FlyingVehicleData::autoAngularForce,
      &FlyingVehicleData::rotationalDrag,    &FlyingVehicleData::autoLinearForce,
      &FlyingVehicleData::maxAutoSpeed,      &FlyingVehicleData::hoverHeight,
      &FlyingVehicleData::createHoverHeight, &FlyingVehicleData::minTrailSpeed,
      &FlyingVehicleData::vertThrustMultiple,
   };

   // Leaves a pointer that is already set and an id of 0 alone. An id that finds no object of the
   // right type leaves null without failing the preload, so the vehicle just lacks that sound or
   // emitter.
   template <class T> void resolveSilently(T *&pointer, S32 id)
   {
      if (!pointer && id != 0 && !Sim::findObject(SimObjectId(id), pointer))
         pointer = nullptr;
   }

   // Indexed by the Nodes enum, so the order must match it. The repeated name makes both backward
   // jet nodes resolve to the same shape node.
   const char *const NodeNames[FlyingVehicleData::MaxNodes] = {
      "JetNozzle0", "JetNozzle1", "JetNozzleX", "JetNozzleX", "JetNozzle2",
      "JetNozzle3", "contrail0",  "contrail1",  "contrail2",  "contrail3",
   };
}

FlyingVehicleData::FlyingVehicleData()
   : maneuveringForce(0), horizontalSurfaceForce(0), verticalSurfaceForce(0), autoInputDamping(1), steeringForce(1),
     steeringRollForce(1), rollForce(1), autoAngularForce(0), rotationalDrag(0), autoLinearForce(0),
     maxAutoSpeed(0), hoverHeight(2), createHoverHeight(2), minTrailSpeed(1), vertThrustMultiple(1), maxSpeed(100)
{
   // Assigned in the body because the field belongs to a base class, whose constructor has already
   // run.
   maxSteeringAngle = 3.14159274f;
   for (S32 i = 0; i < MaxSounds; i++)
   {
      sound[i] = nullptr;
      soundId[i] = 0;
   }
   for (S32 i = 0; i < MaxEmitters; i++)
   {
      emitter[i] = nullptr;
      emitterId[i] = 0;
   }
   // -1 stands for no node until preload has searched the shape.
   for (S32 &index : node)
      index = -1;
}

// Script can set the tuning values, sounds and emitters. The received ids, node indices and
// maxSpeed stay out, since unpackData and preload fill them.
void FlyingVehicleData::declareFields()
{
   Parent::declareFields();
   addField("jetSound", TypeAudioProfilePtr, FieldOffset(sound[JetSound], FlyingVehicleData));
   addField("engineSound", TypeAudioProfilePtr, FieldOffset(sound[EngineSound], FlyingVehicleData));
   addField("maneuveringForce", TypeF32, FieldOffset(maneuveringForce, FlyingVehicleData));
   addField("horizontalSurfaceForce", TypeF32, FieldOffset(horizontalSurfaceForce, FlyingVehicleData));
   addField("verticalSurfaceForce", TypeF32, FieldOffset(verticalSurfaceForce, FlyingVehicleData));
   addField("autoInputDamping", TypeF32, FieldOffset(autoInputDamping, FlyingVehicleData));
   addField("steeringForce", TypeF32, FieldOffset(steeringForce, FlyingVehicleData));
   addField("steeringRollForce", TypeF32, FieldOffset(steeringRollForce, FlyingVehicleData));
   addField("rollForce", TypeF32, FieldOffset(rollForce, FlyingVehicleData));
   addField("autoAngularForce", TypeF32, FieldOffset(autoAngularForce, FlyingVehicleData));
   addField("rotationalDrag", TypeF32, FieldOffset(rotationalDrag, FlyingVehicleData));
   addField("autoLinearForce", TypeF32, FieldOffset(autoLinearForce, FlyingVehicleData));
   addField("maxAutoSpeed", TypeF32, FieldOffset(maxAutoSpeed, FlyingVehicleData));
   addField("hoverHeight", TypeF32, FieldOffset(hoverHeight, FlyingVehicleData));
   addField("createHoverHeight", TypeF32, FieldOffset(createHoverHeight, FlyingVehicleData));
   addField("forwardJetEmitter", TypeParticleEmitterDataPtr,
            FieldOffset(emitter[ForwardJetEmitter], FlyingVehicleData));
   addField("backwardJetEmitter", TypeParticleEmitterDataPtr,
            FieldOffset(emitter[BackwardJetEmitter], FlyingVehicleData));
   addField("downJetEmitter", TypeParticleEmitterDataPtr,
            FieldOffset(emitter[DownwardJetEmitter], FlyingVehicleData));
   addField("trailEmitter", TypeParticleEmitterDataPtr, FieldOffset(emitter[TrailEmitter], FlyingVehicleData));
   addField("minTrailSpeed", TypeF32, FieldOffset(minTrailSpeed, FlyingVehicleData));
   addField("vertThrustMultiple", TypeF32, FieldOffset(vertThrustMultiple, FlyingVehicleData));
}

// Runs after the parent's preload, whose failure ends it. A missing sound, emitter or node does
// not fail it. The top speed is where thrust and linear drag balance: a force of 3000 with a drag
// of 60 gives 50.
bool FlyingVehicleData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Ids arrive through unpackData, so only the client has any to resolve.
   if (!server)
   {
      for (S32 i = 0; i < MaxSounds; i++)
         resolveSilently(sound[i], soundId[i]);
      for (S32 i = 0; i < MaxEmitters; i++)
         resolveSilently(emitter[i], emitterId[i]);
   }
   // Without a shape every index becomes -1, which also clears results of an earlier preload.
   for (S32 i = 0; i < MaxNodes; i++)
      node[i] = shapeResource ? shapeResource->findNode(shapeResource->findName(NodeNames[i])) : -1;
   // Without drag the top speed would be infinite or no number, and the
   // contrails' emission time with it.
   maxSpeed = minDrag > 0 ? maneuveringForce / minDrag : 100.0f;
   return true;
}

// The order of sounds, emitters and floats must match unpackData, because the stream holds no
// field names. Pointer and id are both handed over, so that a reference not yet resolved can still
// be sent by its id.
void FlyingVehicleData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const bool packed = isPacked();
   for (S32 i = 0; i < MaxSounds; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(sound[i], soundId[i], packed));
   for (S32 i = 0; i < MaxEmitters; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(emitter[i], emitterId[i], packed));
   for (FloatField field : Floats)
      stream->write(this->*field);
}

// Fills this datablock from the stream; its references are usable only after preload.
void FlyingVehicleData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   for (S32 i = 0; i < MaxSounds; i++)
   {
      // The old pointer must go, because resolveSilently skips one that is set and the new id
      // would be ignored.
      sound[i] = nullptr;
      soundId[i] = DataBlockIds::read(stream);
   }
   for (S32 i = 0; i < MaxEmitters; i++)
   {
      emitter[i] = nullptr;
      emitterId[i] = DataBlockIds::read(stream);
   }
   for (FloatField field : Floats)
   {
      // The value is read before it is judged, so a bad one still uses up its 32 bits and the
      // following fields stay aligned. An infinite hoverHeight, for example, becomes 2.
      F32 value = 0;
      stream->read(&value);
      this->*field = std::isfinite(value) ? value : classDefaults().*field;
   }
}
