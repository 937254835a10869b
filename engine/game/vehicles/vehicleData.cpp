/*
 * Holds the shared vehicle tuning: script fields, their defaults, the network form and the checks
 * made before use. On the sending side packData writes values and datablock ids; on the receiving
 * side unpackData stores them, clears the old pointers and keeps most ids for later. Preload then
 * corrects ranges and turns the kept ids into pointers, so it has to run after unpackData. The
 * float tables near the top are shared by packing and unpacking, which keeps both in the same
 * order.
 */
#include "game/vehicles/vehicleData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/dataBlockIds.h"
#include "game/fx/particleEmitterData.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"

#include <cmath>

ImplementDataBlockClass(VehicleData);

namespace
{
   // Built on first use and kept for the run. It supplies fallback values for received floats, so
   // these are the values of VehicleData's own constructor, even when the block being read belongs
   // to a derived kind.
   const VehicleData &classDefaults()
   {
      static const VehicleData defaults;
      return defaults;
   }

   // A pointer to a float member, which lets one table drive both writing from a block and reading
   // into one.
   typedef F32 VehicleData::*FloatField;

   /// A float read from the stream, or fallback when it is not finite.
   F32 readFloat(BitStream *stream, F32 fallback)
   {
      F32 value = 0;
      stream->read(&value);
      return std::isfinite(value) ? value : fallback;
   }

   void readField(BitStream *stream, VehicleData &data, FloatField field)
   {
      // The same member pointer picks the target and its fallback: a NaN received for
      // maxSteeringAngle becomes 0.785.
      data.*field = readFloat(stream, classDefaults().*field);
   }

   void readPoint(BitStream *stream, Point3F *point, const Point3F &fallback)
   {
      // Each component falls back on its own, so one bad number does not discard the other two.
      point->x = readFloat(stream, fallback.x);
      point->y = readFloat(stream, fallback.y);
      point->z = readFloat(stream, fallback.z);
   }

   /// The audio profile of a received id, null for none or another kind.
   AudioProfile *findProfile(S32 id)
   {
      AudioProfile *profile = nullptr;
      if (id != 0)
         Sim::findObject(SimObjectId(id), profile);
      return profile;
   }

   // Fills in a pointer from its received id. A pointer that is already set is kept, which leaves
   // script-assigned emitters alone and makes a repeated preload harmless. An id that cannot be
   // resolved is reported and leaves the pointer null, but does not make preload fail.
   void resolveEmitter(ParticleEmitterData *&pointer, S32 id, const char *field)
   {
      if (pointer || id == 0)
         return;
      if (!Sim::findObject(SimObjectId(id), pointer))
      {
         pointer = nullptr;
         Con::printError("VehicleData::preload Invalid packet, bad datablockId(%s): 0x%x", field, U32(id));
      }
   }

   // The order of entries in this and the following tables is the order on the wire. Moving,
   // adding or removing an entry changes the network form, so sender and receiver must be built
   // from the same tables.
   const FloatField SpeedFloats[] = {
      &VehicleData::minImpactSpeed, &VehicleData::softImpactSpeed, &VehicleData::hardImpactSpeed,
      &VehicleData::minRollSpeed,   &VehicleData::maxSteeringAngle,
      // Drag goes maximum first.
      &VehicleData::maxDrag,        &VehicleData::minDrag,
   };
   const FloatField JetFloats[] = {
      &VehicleData::jetForce, &VehicleData::jetEnergyDrain, &VehicleData::minJetEnergy,
   };
   const FloatField CameraFloats[] = {
      &VehicleData::cameraLag, &VehicleData::cameraDecay, &VehicleData::cameraOffset,
   };
   // The area count numDmgEmitterAreas is a float field, so it travels here among the other floats
   // rather than as an integer.
   const FloatField DustAndSplashFloats[] = {
      &VehicleData::triggerDustHeight,         &VehicleData::dustHeight,
      &VehicleData::numDmgEmitterAreas,        &VehicleData::exitSplashSoundVelocity,
      &VehicleData::softSplashSoundVelocity,   &VehicleData::mediumSplashSoundVelocity,
      &VehicleData::hardSplashSoundVelocity,
   };
   const FloatField LastFloats[] = {
      &VehicleData::splashFreqMod,          &VehicleData::splashVelEpsilon,
      &VehicleData::collDamageThresholdVel, &VehicleData::collDamageMultiplier,
   };

   // The table's length is deduced from the array, so a new entry is written without a count to
   // update; readFloats picks it up the same way.
   template <size_t N> void writeFloats(BitStream *stream, const VehicleData &data, const FloatField (&fields)[N])
   {
      for (FloatField field : fields)
         stream->write(data.*field);
   }

   template <size_t N> void readFloats(BitStream *stream, VehicleData &data, const FloatField (&fields)[N])
   {
      for (FloatField field : fields)
         readField(stream, data, field);
   }
}

// These values serve twice: as the starting point for script fields and, through classDefaults, as
// the replacement for received floats that are not finite. Changing one therefore changes both.
VehicleData::VehicleData()
   : jetForce(500), jetEnergyDrain(0.8f), minJetEnergy(1), bodyRestitution(1), bodyFriction(0),
     softImpactSound(nullptr), hardImpactSound(nullptr), minImpactSpeed(25), softImpactSpeed(25),
     hardImpactSpeed(50), minRollSpeed(0), maxSteeringAngle(0.785f), maxDrag(0), minDrag(0), integration(1),
     collisionTol(0.1f), contactTol(0.1f), cameraRoll(true), cameraLag(0), cameraDecay(0), cameraOffset(0),
     dustEmitter(nullptr), triggerDustHeight(3), dustHeight(1), numDmgEmitterAreas(0), splashFreqMod(300),
     splashVelEpsilon(0.5f), exitSplashSoundVelocity(2), softSplashSoundVelocity(1), mediumSplashSoundVelocity(2),
     hardSplashSoundVelocity(3), collDamageThresholdVel(20), collDamageMultiplier(0.05f), softImpactSoundId(0),
     hardImpactSoundId(0), dustEmitterId(0)
{
   // From here on the assigned members are inherited ones, which an initializer list cannot set,
   // so the vehicle's values replace the parent's in the body.
   shadowEnable = true;
   shadowCanMove = true;
   shadowCanAnimate = true;
   drag = 0.7f;
   density = 4;
   fullShadowLevel = 0.7f;
   noShadowLevel = 0.2f;
   // A null pointer with id 0 means no emitter; resolveEmitter returns early on that pair without
   // reporting anything.
   for (S32 i = 0; i < VC_NUM_DAMAGE_EMITTERS; i++)
   {
      damageEmitterList[i] = nullptr;
      damageEmitterId[i] = 0;
   }
   for (S32 i = 0; i < VC_NUM_SPLASH_EMITTERS; i++)
   {
      splashEmitterList[i] = nullptr;
      splashEmitterId[i] = 0;
   }
   for (S32 i = 0; i < VC_NUM_DAMAGE_EMITTER_AREAS; i++)
      damageLevelTolerance[i] = 0;
   for (AudioProfile *&sound : waterSound)
      sound = nullptr;
}

void VehicleData::declareFields()
{
   Parent::declareFields();
   addField("jetForce", TypeF32, FieldOffset(jetForce, VehicleData));
   addField("jetEnergyDrain", TypeF32, FieldOffset(jetEnergyDrain, VehicleData));
   addField("minJetEnergy", TypeF32, FieldOffset(minJetEnergy, VehicleData));
   addField("massCenter", TypePoint3F, FieldOffset(massCenter, VehicleData));
   addField("massBox", TypePoint3F, FieldOffset(massBox, VehicleData));
   addField("bodyRestitution", TypeF32, FieldOffset(bodyRestitution, VehicleData));
   addField("bodyFriction", TypeF32, FieldOffset(bodyFriction, VehicleData));
   addField("softImpactSound", TypeAudioProfilePtr, FieldOffset(softImpactSound, VehicleData));
   addField("hardImpactSound", TypeAudioProfilePtr, FieldOffset(hardImpactSound, VehicleData));
   addField("minImpactSpeed", TypeF32, FieldOffset(minImpactSpeed, VehicleData));
   addField("softImpactSpeed", TypeF32, FieldOffset(softImpactSpeed, VehicleData));
   addField("hardImpactSpeed", TypeF32, FieldOffset(hardImpactSpeed, VehicleData));
   addField("minRollSpeed", TypeF32, FieldOffset(minRollSpeed, VehicleData));
   addField("maxSteeringAngle", TypeF32, FieldOffset(maxSteeringAngle, VehicleData));
   addField("maxDrag", TypeF32, FieldOffset(maxDrag, VehicleData));
   addField("minDrag", TypeF32, FieldOffset(minDrag, VehicleData));
   addField("integration", TypeS32, FieldOffset(integration, VehicleData));
   addField("collisionTol", TypeF32, FieldOffset(collisionTol, VehicleData));
   addField("contactTol", TypeF32, FieldOffset(contactTol, VehicleData));
   addField("cameraRoll", TypeBool, FieldOffset(cameraRoll, VehicleData));
   addField("cameraLag", TypeF32, FieldOffset(cameraLag, VehicleData));
   addField("cameraDecay", TypeF32, FieldOffset(cameraDecay, VehicleData));
   addField("cameraOffset", TypeF32, FieldOffset(cameraOffset, VehicleData));
   addField("dustEmitter", TypeParticleEmitterDataPtr, FieldOffset(dustEmitter, VehicleData));
   addField("triggerDustHeight", TypeF32, FieldOffset(triggerDustHeight, VehicleData));
   addField("dustHeight", TypeF32, FieldOffset(dustHeight, VehicleData));
   // Script sees the name damageEmitter while the member is damageEmitterList; the element count
   // must match the array, as the field is addressed by offset.
   addFieldArray("damageEmitter", TypeParticleEmitterDataPtr, FieldOffset(damageEmitterList, VehicleData),
                 VC_NUM_DAMAGE_EMITTERS);
   addFieldArray("splashEmitter", TypeParticleEmitterDataPtr, FieldOffset(splashEmitterList, VehicleData),
                 VC_NUM_SPLASH_EMITTERS);
   addFieldArray("damageEmitterOffset", TypePoint3F, FieldOffset(damageEmitterOffset, VehicleData),
                 VC_NUM_DAMAGE_EMITTER_AREAS);
   addFieldArray("damageLevelTolerance", TypeF32, FieldOffset(damageLevelTolerance, VehicleData),
                 VC_NUM_DAMAGE_EMITTER_AREAS);
   addField("numDmgEmitterAreas", TypeF32, FieldOffset(numDmgEmitterAreas, VehicleData));
   addField("splashFreqMod", TypeF32, FieldOffset(splashFreqMod, VehicleData));
   addField("splashVelEpsilon", TypeF32, FieldOffset(splashVelEpsilon, VehicleData));
   addField("exitSplashSoundVelocity", TypeF32, FieldOffset(exitSplashSoundVelocity, VehicleData));
   addField("softSplashSoundVelocity", TypeF32, FieldOffset(softSplashSoundVelocity, VehicleData));
   addField("mediumSplashSoundVelocity", TypeF32, FieldOffset(mediumSplashSoundVelocity, VehicleData));
   addField("hardSplashSoundVelocity", TypeF32, FieldOffset(hardSplashSoundVelocity, VehicleData));
   // Five separate script names map onto slots of one array, so the WaterSound order decides which
   // sound each name sets and also the order in which packData sends them.
   addField("exitingWater", TypeAudioProfilePtr, FieldOffset(waterSound[ExitWater], VehicleData));
   addField("impactWaterEasy", TypeAudioProfilePtr, FieldOffset(waterSound[ImpactSoft], VehicleData));
   addField("impactWaterMedium", TypeAudioProfilePtr, FieldOffset(waterSound[ImpactMedium], VehicleData));
   addField("impactWaterHard", TypeAudioProfilePtr, FieldOffset(waterSound[ImpactHard], VehicleData));
   addField("waterWakeSound", TypeAudioProfilePtr, FieldOffset(waterSound[Wake], VehicleData));
   addField("collDamageThresholdVel", TypeF32, FieldOffset(collDamageThresholdVel, VehicleData));
   addField("collDamageMultiplier", TypeF32, FieldOffset(collDamageMultiplier, VehicleData));
}

//-----------------------------------------------------------------------------
// Preload

bool VehicleData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Runs before the emitters are resolved, so a block with an unusable mass fails without any id
   // lookups.
   if (!checkFields(errorText, errorSize))
      return false;
   // Only a client looks up the impact sounds. A sound that is not found stays null without a
   // message, unlike an emitter.
   if (!server)
   {
      if (!softImpactSound)
         softImpactSound = findProfile(softImpactSoundId);
      if (!hardImpactSound)
         hardImpactSound = findProfile(hardImpactSoundId);
   }
   resolveEmitters();
   return true;
}

bool VehicleData::checkFields(char *errorText, U32 errorSize)
{
   // The rigid body takes 1 / mass: a mass at or below 0 would make the
   // vehicle immovable or send it off to infinity.
   if (!(mass > 0))
   {
      // The test is written as a negated comparison so that a NaN mass, which compares false with
      // everything, is refused as well.
      strFormat(errorText, errorSize, "VehicleData: mass must be above 0");
      return false;
   }
   if (integration < 0 || integration > MaxIntegration)
   {
      Con::printError("VehicleData: integration must be between 0 and %d", S32(MaxIntegration));
      // Out-of-range values are clamped and loading goes on: 100 becomes 64 and -5 becomes 0. Zero
      // itself is accepted, so users of the field have to cope with it.
      integration = integration < 0 ? 0 : S32(MaxIntegration);
   }
   if (!(numDmgEmitterAreas >= 0 && numDmgEmitterAreas <= VC_NUM_DAMAGE_EMITTER_AREAS))
   {
      Con::printError("VehicleData: numDmgEmitterAreas must be between 0 and %d", S32(VC_NUM_DAMAGE_EMITTER_AREAS));
      // A count of 5 becomes 2 and -1 becomes 0. NaN also enters this branch through the negated
      // test and, since NaN > 2 is false, ends as 0. Keeping the count within 2 matches the size
      // of the offset and tolerance arrays.
      numDmgEmitterAreas = numDmgEmitterAreas > VC_NUM_DAMAGE_EMITTER_AREAS ? F32(VC_NUM_DAMAGE_EMITTER_AREAS) : 0;
   }
   return true;
}

void VehicleData::resolveEmitters()
{
   resolveEmitter(dustEmitter, dustEmitterId, "dustEmitter");
   for (S32 i = 0; i < VC_NUM_DAMAGE_EMITTERS; i++)
      resolveEmitter(damageEmitterList[i], damageEmitterId[i], "damageEmitter");
   for (S32 i = 0; i < VC_NUM_SPLASH_EMITTERS; i++)
      resolveEmitter(splashEmitterList[i], splashEmitterId[i], "splashEmitter");
}

//-----------------------------------------------------------------------------
// Network form (vehicleData.h)

void VehicleData::packData(BitStream *stream)
{
   Parent::packData(stream);
   // Impact sounds and emitters exist as a pointer, a received id or both, so DataBlockIds::sent
   // is given the two along with this flag to settle which id goes out.
   const bool packed = isPacked();
   stream->write(bodyRestitution);
   stream->write(bodyFriction);
   DataBlockIds::write(stream, DataBlockIds::sent(softImpactSound, softImpactSoundId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(hardImpactSound, hardImpactSoundId, packed));
   writeFloats(stream, *this, SpeedFloats);
   stream->write(integration);
   stream->write(collisionTol);
   stream->write(contactTol);
   stream->writePoint3F(massCenter);
   stream->writePoint3F(massBox);
   writeFloats(stream, *this, JetFloats);
   stream->writeBit(cameraRoll);
   writeFloats(stream, *this, CameraFloats);
   writeFloats(stream, *this, DustAndSplashFloats);
   // Water sounds have no stored id beside the pointer, so the id comes from the profile itself,
   // with 0 standing for no sound.
   for (AudioProfile *sound : waterSound)
      DataBlockIds::write(stream, sound ? S32(sound->getId()) : 0);
   DataBlockIds::write(stream, DataBlockIds::sent(dustEmitter, dustEmitterId, packed));
   for (S32 i = 0; i < VC_NUM_DAMAGE_EMITTERS; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(damageEmitterList[i], damageEmitterId[i], packed));
   for (S32 i = 0; i < VC_NUM_SPLASH_EMITTERS; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(splashEmitterList[i], splashEmitterId[i], packed));
   for (const Point3F &offset : damageEmitterOffset)
      stream->writePoint3F(offset);
   for (F32 tolerance : damageLevelTolerance)
      stream->write(tolerance);
   writeFloats(stream, *this, LastFloats);
}

// Reads must mirror packData step for step, because the stream carries no field names: one read
// too many or too few would shift everything after it.
void VehicleData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   const VehicleData &d = classDefaults();
   readField(stream, *this, &VehicleData::bodyRestitution);
   readField(stream, *this, &VehicleData::bodyFriction);
   // Clearing the pointer matters when a block is received again: preload looks up an id only
   // while its pointer is null, so an old pointer would hide the new id. The emitters below are
   // cleared for the same reason.
   softImpactSound = nullptr;
   softImpactSoundId = DataBlockIds::read(stream);
   hardImpactSound = nullptr;
   hardImpactSoundId = DataBlockIds::read(stream);
   readFloats(stream, *this, SpeedFloats);
   // An integer has no non-finite form to replace, so any value is stored here and checkFields
   // brings it into range during preload.
   stream->read(&integration);
   readField(stream, *this, &VehicleData::collisionTol);
   readField(stream, *this, &VehicleData::contactTol);
   readPoint(stream, &massCenter, d.massCenter);
   readPoint(stream, &massBox, d.massBox);
   readFloats(stream, *this, JetFloats);
   cameraRoll = stream->readBit();
   readFloats(stream, *this, CameraFloats);
   readFloats(stream, *this, DustAndSplashFloats);
   // Resolved at once with no id kept, so preload does not retry a lookup that fails here. The
   // profile has to be registered before this block is unpacked.
   for (AudioProfile *&sound : waterSound)
      sound = findProfile(DataBlockIds::read(stream));
   dustEmitter = nullptr;
   dustEmitterId = DataBlockIds::read(stream);
   for (S32 i = 0; i < VC_NUM_DAMAGE_EMITTERS; i++)
   {
      damageEmitterList[i] = nullptr;
      damageEmitterId[i] = DataBlockIds::read(stream);
   }
   for (S32 i = 0; i < VC_NUM_SPLASH_EMITTERS; i++)
   {
      splashEmitterList[i] = nullptr;
      splashEmitterId[i] = DataBlockIds::read(stream);
   }
   // All area entries are read whatever numDmgEmitterAreas says, since packData sends both arrays
   // in full.
   for (S32 i = 0; i < VC_NUM_DAMAGE_EMITTER_AREAS; i++)
      readPoint(stream, &damageEmitterOffset[i], d.damageEmitterOffset[i]);
   for (S32 i = 0; i < VC_NUM_DAMAGE_EMITTER_AREAS; i++)
      damageLevelTolerance[i] = readFloat(stream, d.damageLevelTolerance[i]);
   readFloats(stream, *this, LastFloats);
}
