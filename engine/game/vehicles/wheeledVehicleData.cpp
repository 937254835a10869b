/*
 * Holds the script defaults, network form and load-time checks of three datablocks: tire, spring
 * and wheeled vehicle. Constructors set defaults, declareFields exposes members to script,
 * packData and unpackData carry them over the network, and preload turns names and ids into usable
 * objects. Packing and unpacking of floats share one table per class, so both directions keep the
 * same order. unpackData stores only ids for sounds and the tire emitter, and preload must follow
 * it to resolve them. The vehicle's preload also derives its wheel list from the shape through
 * findWheels, so that list is neither a script field nor sent.
 */
#include "game/vehicles/wheeledVehicleData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/dataBlockIds.h"
#include "game/fx/particleEmitterData.h"
#include "platform/platformString.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdio>
#include <memory>

ImplementDataBlockClass(WheeledVehicleTire);
ImplementDataBlockClass(WheeledVehicleSpring);
ImplementDataBlockClass(WheeledVehicleData);

namespace
{
   /// A float read from the stream, or fallback when it is not finite.
   F32 readFloat(BitStream *stream, F32 fallback)
   {
      // isfinite rejects NaN and both infinities. Zero, negative and very large finite values
      // pass, so range checks remain the job of preload.
      F32 value = 0;
      stream->read(&value);
      return std::isfinite(value) ? value : fallback;
   }

   // The array reference lets the compiler deduce N from the table, so a new table entry is
   // written and read without touching the loops. The template also refuses a table of another
   // class's members.
   template <class T, size_t N> void writeFloats(BitStream *stream, const T &data, F32 T::*const (&fields)[N])
   {
      for (F32 T::*field : fields)
         stream->write(data.*field);
   }

   template <class T, size_t N>
   void readFloats(BitStream *stream, T &data, const T &defaults, F32 T::*const (&fields)[N])
   {
      for (F32 T::*field : fields)
         data.*field = readFloat(stream, defaults.*field);
   }

   // The order here is the order on the wire, and differs from the order of the declarations:
   // radius comes fifth. Moving, adding or dropping an entry changes the network form, so both
   // ends need the same table.
   F32 WheeledVehicleTire::*const TireFloats[] = {
      &WheeledVehicleTire::mass,
      &WheeledVehicleTire::staticFriction,
      &WheeledVehicleTire::kineticFriction,
      &WheeledVehicleTire::restitution,
      &WheeledVehicleTire::radius,
      &WheeledVehicleTire::lateralForce,
      &WheeledVehicleTire::lateralDamping,
      &WheeledVehicleTire::lateralRelaxation,
      &WheeledVehicleTire::longitudinalForce,
      &WheeledVehicleTire::longitudinalDamping,
      &WheeledVehicleTire::logitudinalRelaxation,
   };
   F32 WheeledVehicleSpring::*const SpringFloats[] = {
      &WheeledVehicleSpring::length,
      &WheeledVehicleSpring::force,
      &WheeledVehicleSpring::damping,
      &WheeledVehicleSpring::antiSwayForce,
   };
   F32 WheeledVehicleData::*const VehicleFloats[] = {
      &WheeledVehicleData::maxWheelSpeed,
      &WheeledVehicleData::engineCrelix,
      &WheeledVehicleData::engineBrake,
      &WheeledVehicleData::brakeCrelix,
   };

   // The default object is built on the first call, not during static initialisation, because its
   // constructor already needs StringTable. The same holds one instance for the whole run, so the
   // fallbacks always match the constructor.
   const WheeledVehicleTire &tireDefaults()
   {
      static const WheeledVehicleTire defaults;
      return defaults;
   }
   const WheeledVehicleSpring &springDefaults()
   {
      static const WheeledVehicleSpring defaults;
      return defaults;
   }
   const WheeledVehicleData &vehicleDefaults()
   {
      static const WheeledVehicleData defaults;
      return defaults;
   }

   // Two steps: the text becomes the shape's name index, then that index is looked up among the
   // sequences. Callers treat -1 as not found.
   S32 findSequence(const TSShape *shape, const char *name)
   {
      return shape->findSequence(shape->findName(name));
   }
}

//-----------------------------------------------------------------------------
// Tire

WheeledVehicleTire::WheeledVehicleTire()
   : shapeName(StringTable->insert("")), mass(0), radius(0.6f), staticFriction(1), kineticFriction(0.5f),
     restitution(1), lateralForce(10), lateralDamping(1), lateralRelaxation(1), longitudinalForce(10),
     longitudinalDamping(1), logitudinalRelaxation(1)
{
}

// The quoted names are what script must write, and they need not match the member: shapeFile fills
// shapeName. The loaded shape handle is left out because preload derives it.
void WheeledVehicleTire::declareFields()
{
   Parent::declareFields();
   addField("shapeFile", TypeFilename, FieldOffset(shapeName, WheeledVehicleTire));
   addField("mass", TypeF32, FieldOffset(mass, WheeledVehicleTire));
   addField("radius", TypeF32, FieldOffset(radius, WheeledVehicleTire));
   addField("staticFriction", TypeF32, FieldOffset(staticFriction, WheeledVehicleTire));
   addField("kineticFriction", TypeF32, FieldOffset(kineticFriction, WheeledVehicleTire));
   addField("restitution", TypeF32, FieldOffset(restitution, WheeledVehicleTire));
   addField("lateralForce", TypeF32, FieldOffset(lateralForce, WheeledVehicleTire));
   addField("lateralDamping", TypeF32, FieldOffset(lateralDamping, WheeledVehicleTire));
   addField("lateralRelaxation", TypeF32, FieldOffset(lateralRelaxation, WheeledVehicleTire));
   addField("longitudinalForce", TypeF32, FieldOffset(longitudinalForce, WheeledVehicleTire));
   addField("longitudinalDamping", TypeF32, FieldOffset(longitudinalDamping, WheeledVehicleTire));
   addField("logitudinalRelaxation", TypeF32, FieldOffset(logitudinalRelaxation, WheeledVehicleTire));
}

bool WheeledVehicleTire::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // A tire without a shape is valid. It keeps the radius from script or the network, and nothing
   // is loaded.
   if (!shapeName || !shapeName[0])
      return true;
   // The old handle is dropped first, so a repeated preload cannot go on with an earlier shape.
   // Without a ResourceManager the handle stays empty and the check below fails the preload.
   shape = ResourceHandle<TSShape>();
   if (::ResourceManager)
      shape = ResourceHandle<TSShape>(shapeName);
   if (!shape)
   {
      strFormat(errorText, errorSize, "WheeledVehicleTire: Couldn't load shape \"%s\"", shapeName);
      return false;
   }
   // Half the height of the bounds replaces any radius set before: bounds from z -0.4 to 0.4 give
   // 0.4. An edit to radius in script therefore has no effect on a tire with a shape.
   radius = (shape->bounds.max.z - shape->bounds.min.z) * 0.5f;
   return true;
}

void WheeledVehicleTire::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->writeText(shapeName ? shapeName : "");
   writeFloats(stream, *this, TireFloats);
}

void WheeledVehicleTire::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   // The buffer has room for 255 characters and the terminator. It dies with this call, so
   // shapeName must point at the interned copy and not at the buffer.
   char text[256];
   stream->readText(text);
   shapeName = StringTable->insert(text);
   readFloats(stream, *this, tireDefaults(), TireFloats);
}

//-----------------------------------------------------------------------------
// Spring

WheeledVehicleSpring::WheeledVehicleSpring() : length(1), force(10), damping(1), antiSwayForce(1)
{
}

void WheeledVehicleSpring::declareFields()
{
   Parent::declareFields();
   addField("length", TypeF32, FieldOffset(length, WheeledVehicleSpring));
   addField("force", TypeF32, FieldOffset(force, WheeledVehicleSpring));
   addField("damping", TypeF32, FieldOffset(damping, WheeledVehicleSpring));
   addField("antiSwayForce", TypeF32, FieldOffset(antiSwayForce, WheeledVehicleSpring));
}

bool WheeledVehicleSpring::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Written as a negated comparison because every comparison with NaN is false: length <= 0 would
   // let NaN through, while this form rejects it.
   if (!(length > 0))
   {
      strFormat(errorText, errorSize, "WheeledVehicleSpring: length must be above 0");
      return false;
   }
   return true;
}

void WheeledVehicleSpring::packData(BitStream *stream)
{
   Parent::packData(stream);
   writeFloats(stream, *this, SpringFloats);
}

void WheeledVehicleSpring::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   readFloats(stream, *this, springDefaults(), SpringFloats);
}

//-----------------------------------------------------------------------------
// Vehicle

WheeledVehicleData::WheeledVehicleData()
   : tireEmitter(nullptr), maxWheelSpeed(40), engineCrelix(1), engineBrake(1), brakeCrelix(1), wheelCount(0),
     steeringSequence(-1), brakeLightSequence(-1), tireEmitterId(0)
{
   // Id 0 means that there is nothing to resolve, so a block that was never unpacked skips the
   // lookups in preload.
   for (S32 i = 0; i < MaxSounds; i++)
   {
      sound[i] = nullptr;
      soundId[i] = 0;
   }
}

void WheeledVehicleData::declareFields()
{
   Parent::declareFields();
   addField("jetSound", TypeAudioProfilePtr, FieldOffset(sound[JetSound], WheeledVehicleData));
   addField("engineSound", TypeAudioProfilePtr, FieldOffset(sound[EngineSound], WheeledVehicleData));
   addField("squealSound", TypeAudioProfilePtr, FieldOffset(sound[SquealSound], WheeledVehicleData));
   addField("WheelImpactSound", TypeAudioProfilePtr, FieldOffset(sound[WheelImpactSound], WheeledVehicleData));
   addField("tireEmitter", TypeParticleEmitterDataPtr, FieldOffset(tireEmitter, WheeledVehicleData));
   addField("maxWheelSpeed", TypeF32, FieldOffset(maxWheelSpeed, WheeledVehicleData));
   addField("engineCrelix", TypeF32, FieldOffset(engineCrelix, WheeledVehicleData));
   addField("engineBrake", TypeF32, FieldOffset(engineBrake, WheeledVehicleData));
   addField("brakeCrelix", TypeF32, FieldOffset(brakeCrelix, WheeledVehicleData));
}

bool WheeledVehicleData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Only the client looks up ids. A pointer that is already set is kept, and an id that finds no
   // object leaves the slot null without failing the preload, so code using a sound or the emitter
   // must accept null.
   if (!server)
   {
      for (S32 i = 0; i < MaxSounds; i++)
         if (!sound[i] && soundId[i] != 0 && !Sim::findObject(SimObjectId(soundId[i]), sound[i]))
            sound[i] = nullptr;
      if (!tireEmitter && tireEmitterId != 0 && !Sim::findObject(SimObjectId(tireEmitterId), tireEmitter))
         tireEmitter = nullptr;
   }
   findWheels(shapeResource ? &*shapeResource : nullptr);
   return true;
}

void WheeledVehicleData::findWheels(TSShape *shape)
{
   // Cleared before the null test, so a repeated preload starts afresh and a vehicle without a
   // shape ends with no wheels and no sequences.
   wheelCount = 0;
   steeringSequence = -1;
   brakeLightSequence = -1;
   if (!shape)
      return;
   // A temporary instance is needed because only an animated one shows where a hub stands during
   // its spring sequence. The results are copied into wheels, so it can be freed on return.
   std::unique_ptr<TSShapeInstance> instance(new TSShapeInstance(shape, false));
   TSThread *thread = instance->createThread();

   // The loop index is the number in the node name, while wheelCount is the slot. With hub0 and
   // hub2 only, hub2 goes to wheels[1] but still looks for "spring2".
   for (S32 i = 0; i < MaxWheels; i++)
   {
      char name[16];
      snprintf(name, sizeof(name), "hub%d", i);
      const S32 node = shape->findNode(shape->findName(name));
      if (node < 0)
         continue;
      Wheel &wheel = wheels[wheelCount];
      // Slots are reused by later preloads, so an old opposite or springLength has to be wiped.
      wheel = Wheel();
      wheel.springNode = node;
      snprintf(name, sizeof(name), "spring%d", i);
      wheel.springSequence = findSequence(shape, name);
      if (wheel.springSequence == -1 || !thread)
      {
         wheel.springSequence = -1;
         wheel.position = shape->defaultTranslations[U32(node)];
      }
      else
      {
         // The hub is sampled at the start and the end of the sequence, with animate after each
         // change so that nodeTransforms are current. The length is signed, start minus end: z of
         // -0.5 and then -0.2 gives -0.3.
         instance->setThreadSequence(thread, wheel.springSequence, 0);
         instance->animate();
         wheel.position = instance->nodeTransforms[U32(node)].getPosition();
         instance->setPos(thread, 1);
         instance->animate();
         wheel.springLength = wheel.position.z - instance->nodeTransforms[U32(node)].getPosition().z;
         // A sequence that does not move the hub in z counts as no spring animation.
         if (wheel.springLength == 0)
            wheel.springSequence = -1;
      }
      // A hub level with an earlier one makes an axle with it: the second
      // becomes the exact mirror image of the first.
      for (S32 j = 0; j < wheelCount; j++)
      {
         Wheel &other = wheels[j];
         if (std::fabs(other.position.y - wheel.position.y) < 0.5f)
         {
            // With hub0 at (0.8, 1.5, 0.3) and hub1 at (-0.7, 1.6, 0.3), y differs by 0.1, below
            // 0.5, so hub1 is moved to (-0.8, 1.5, 0.3).
            wheel.position.set(-other.position.x, other.position.y, other.position.z);
            wheel.opposite = j;
            other.opposite = wheelCount;
            break;
         }
      }
      // Raised only after the pairing, so the loop above compares with earlier wheels and not with
      // this one, and wheelCount there is this wheel's own index.
      wheelCount++;
   }
   steeringSequence = findSequence(shape, "steering");
   brakeLightSequence = findSequence(shape, "brakelight");
}

void WheeledVehicleData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const bool packed = isPacked();
   DataBlockIds::write(stream, DataBlockIds::sent(tireEmitter, tireEmitterId, packed));
   // Sounds go out in the order of the Sound enum, so reordering the enum changes the network
   // form.
   for (S32 i = 0; i < MaxSounds; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(sound[i], soundId[i], packed));
   writeFloats(stream, *this, VehicleFloats);
}

void WheeledVehicleData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   // Pointers are cleared because preload skips a slot that has one; an old pointer would
   // otherwise hide the newly received id.
   tireEmitter = nullptr;
   tireEmitterId = DataBlockIds::read(stream);
   for (S32 i = 0; i < MaxSounds; i++)
   {
      sound[i] = nullptr;
      soundId[i] = DataBlockIds::read(stream);
   }
   readFloats(stream, *this, vehicleDefaults(), VehicleFloats);
}
