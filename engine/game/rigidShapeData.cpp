/*
 * Carries the tuning values of a rigid shape from script to the simulation and over the network.
 * Script fills the fields registered in declareFields, packData writes them, and unpackData reads
 * them back in the same order, with shared member tables keeping the float runs of both sides in
 * step. Impact sounds and emitters arrive as ids, so preload must run after unpackData and before
 * those pointers are used. preload also forces several physics values into range. The
 * constructor's defaults double as replacements for non-finite floats that arrive in a packet.
 */
#include "game/rigidShapeData.h"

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

ImplementDataBlockClass(RigidShapeData);

namespace
{
   // A pointer to a float member lets one table drive both writing and reading, so a field cannot
   // be sent in one order and read in another.
   typedef F32 RigidShapeData::*FloatField;

   // Built on first use and then shared; the readers take their fallbacks from it, so changing a
   // constructor default also changes what replaces a bad float.
   const RigidShapeData &classDefaults()
   {
      static const RigidShapeData defaults;
      return defaults;
   }

   // The float is consumed from the stream even when it is rejected, so the values after it stay
   // aligned. Infinity and NaN become the fallback; finite values pass through unchecked, however
   // large or negative.
   F32 readFloat(BitStream *stream, F32 fallback)
   {
      F32 value = 0;
      stream->read(&value);
      return std::isfinite(value) ? value : fallback;
   }

   // Each coordinate falls back on its own: a point with only y not finite keeps its received x
   // and z.
   void readPoint(BitStream *stream, Point3F &point, const Point3F &fallback)
   {
      point.x = readFloat(stream, fallback.x);
      point.y = readFloat(stream, fallback.y);
      point.z = readFloat(stream, fallback.z);
   }

   // The order of entries in these tables is the network order. Adding, removing or moving an
   // entry changes the packet layout for sender and receiver alike, so both must be built from the
   // same tables.
   const FloatField BodyFloats[] = {&RigidShapeData::bodyRestitution, &RigidShapeData::bodyFriction};
   const FloatField SpeedFloats[] = {
      &RigidShapeData::minImpactSpeed, &RigidShapeData::softImpactSpeed, &RigidShapeData::hardImpactSpeed,
      &RigidShapeData::minRollSpeed,   &RigidShapeData::maxDrag,         &RigidShapeData::minDrag,
   };
   const FloatField ToleranceFloats[] = {&RigidShapeData::collisionTol, &RigidShapeData::contactTol};
   const FloatField CameraFloats[] = {
      &RigidShapeData::cameraLag, &RigidShapeData::cameraDecay, &RigidShapeData::cameraOffset,
   };
   const FloatField DustAndSplashFloats[] = {
      &RigidShapeData::triggerDustHeight,       &RigidShapeData::dustHeight,
      &RigidShapeData::exitSplashSoundVelocity, &RigidShapeData::softSplashSoundVelocity,
      &RigidShapeData::mediumSplashSoundVelocity, &RigidShapeData::hardSplashSoundVelocity,
   };
   const FloatField ForceFloats[] = {
      &RigidShapeData::splashFreqMod, &RigidShapeData::splashVelEpsilon, &RigidShapeData::dragForce,
      &RigidShapeData::vertFactor,    &RigidShapeData::normalForce,      &RigidShapeData::restorativeForce,
      &RigidShapeData::rollForce,     &RigidShapeData::pitchForce,
   };
   const FloatField TrailFloats[] = {&RigidShapeData::triggerTrailHeight, &RigidShapeData::dustTrailFreqMod};

   // N is deduced from the table, so a new entry is picked up here and in readFloats without a
   // count to update.
   template <size_t N> void writeFloats(BitStream *stream, const RigidShapeData &data, const FloatField (&fields)[N])
   {
      for (FloatField field : fields)
         stream->write(data.*field);
   }

   template <size_t N> void readFloats(BitStream *stream, RigidShapeData &data, const FloatField (&fields)[N])
   {
      for (FloatField field : fields)
         data.*field = readFloat(stream, classDefaults().*field);
   }

   // Id 0 means no sound and gives null without a lookup. An id that is not found, or is not an
   // AudioProfile, also gives null, and no message is printed.
   AudioProfile *findProfile(S32 id)
   {
      AudioProfile *profile = nullptr;
      if (id != 0 && !Sim::findObject(SimObjectId(id), profile))
         profile = nullptr;
      return profile;
   }

   // A pointer that is already set wins over the id, so a second preload or a value set by script
   // is left alone. An id that cannot be resolved prints an error and leaves null, but does not
   // make preload fail; code using the emitter must therefore accept null.
   void resolveEmitter(ParticleEmitterData *&pointer, S32 id, const char *field)
   {
      if (pointer || id == 0)
         return;
      if (!Sim::findObject(SimObjectId(id), pointer))
      {
         pointer = nullptr;
         Con::printError("RigidShapeData::preload Invalid packet, bad datablockId(%s): 0x%x", field, U32(id));
      }
   }
}

// The ids start at 0, which the resolving code reads as nothing to look up, so a datablock filled
// by script alone skips the lookups in preload.
RigidShapeData::RigidShapeData()
   : bodyRestitution(1), bodyFriction(0), softImpactSound(nullptr), hardImpactSound(nullptr), minImpactSpeed(25),
     softImpactSpeed(25), hardImpactSpeed(50), minRollSpeed(0), maxDrag(0), minDrag(0), integration(1),
     collisionTol(0.1f), contactTol(0.1f), cameraRoll(true), cameraLag(0), cameraDecay(0), cameraOffset(0),
     dustEmitter(nullptr), triggerDustHeight(3), dustHeight(1), splashFreqMod(300), splashVelEpsilon(0.5f),
     exitSplashSoundVelocity(2), softSplashSoundVelocity(1), mediumSplashSoundVelocity(2),
     hardSplashSoundVelocity(3), dragForce(0), vertFactor(0.25f), normalForce(30), restorativeForce(10),
     rollForce(2.5f), pitchForce(2.5f), dustTrailEmitter(nullptr), triggerTrailHeight(2.5f), dustTrailFreqMod(15),
     softImpactSoundId(0), hardImpactSoundId(0), dustEmitterId(0), dustTrailEmitterId(0)
{
   // These members are inherited, so they are assigned in the body, after the base constructor has
   // run, and replace whatever it gave them.
   shadowEnable = true;
   shadowCanMove = true;
   shadowCanAnimate = true;
   drag = 0.7f;
   density = 4;
   fullShadowLevel = 0.7f;
   noShadowLevel = 0.2f;
   for (S32 i = 0; i < NumSplashEmitters; i++)
   {
      splashEmitterList[i] = nullptr;
      splashEmitterId[i] = 0;
   }
   for (AudioProfile *&sound : waterSound)
      sound = nullptr;
}

// The strings are the names scripts use, and some differ from the member: splashEmitter fills
// splashEmitterList, and five separate names fill slots of waterSound. Renaming a string breaks
// scripts that set it, while renaming a member does not.
void RigidShapeData::declareFields()
{
   Parent::declareFields();
   addField("massCenter", TypePoint3F, FieldOffset(massCenter, RigidShapeData));
   addField("massBox", TypePoint3F, FieldOffset(massBox, RigidShapeData));
   addField("bodyRestitution", TypeF32, FieldOffset(bodyRestitution, RigidShapeData));
   addField("bodyFriction", TypeF32, FieldOffset(bodyFriction, RigidShapeData));
   addField("softImpactSound", TypeAudioProfilePtr, FieldOffset(softImpactSound, RigidShapeData));
   addField("hardImpactSound", TypeAudioProfilePtr, FieldOffset(hardImpactSound, RigidShapeData));
   addField("minImpactSpeed", TypeF32, FieldOffset(minImpactSpeed, RigidShapeData));
   addField("softImpactSpeed", TypeF32, FieldOffset(softImpactSpeed, RigidShapeData));
   addField("hardImpactSpeed", TypeF32, FieldOffset(hardImpactSpeed, RigidShapeData));
   addField("minRollSpeed", TypeF32, FieldOffset(minRollSpeed, RigidShapeData));
   addField("maxDrag", TypeF32, FieldOffset(maxDrag, RigidShapeData));
   addField("minDrag", TypeF32, FieldOffset(minDrag, RigidShapeData));
   addField("integration", TypeS32, FieldOffset(integration, RigidShapeData));
   addField("collisionTol", TypeF32, FieldOffset(collisionTol, RigidShapeData));
   addField("contactTol", TypeF32, FieldOffset(contactTol, RigidShapeData));
   addField("cameraRoll", TypeBool, FieldOffset(cameraRoll, RigidShapeData));
   addField("cameraLag", TypeF32, FieldOffset(cameraLag, RigidShapeData));
   addField("cameraDecay", TypeF32, FieldOffset(cameraDecay, RigidShapeData));
   addField("cameraOffset", TypeF32, FieldOffset(cameraOffset, RigidShapeData));
   addField("dustEmitter", TypeParticleEmitterDataPtr, FieldOffset(dustEmitter, RigidShapeData));
   addField("triggerDustHeight", TypeF32, FieldOffset(triggerDustHeight, RigidShapeData));
   addField("dustHeight", TypeF32, FieldOffset(dustHeight, RigidShapeData));
   addFieldArray("splashEmitter", TypeParticleEmitterDataPtr, FieldOffset(splashEmitterList, RigidShapeData),
                 NumSplashEmitters);
   addField("splashFreqMod", TypeF32, FieldOffset(splashFreqMod, RigidShapeData));
   addField("splashVelEpsilon", TypeF32, FieldOffset(splashVelEpsilon, RigidShapeData));
   addField("exitSplashSoundVelocity", TypeF32, FieldOffset(exitSplashSoundVelocity, RigidShapeData));
   addField("softSplashSoundVelocity", TypeF32, FieldOffset(softSplashSoundVelocity, RigidShapeData));
   addField("mediumSplashSoundVelocity", TypeF32, FieldOffset(mediumSplashSoundVelocity, RigidShapeData));
   addField("hardSplashSoundVelocity", TypeF32, FieldOffset(hardSplashSoundVelocity, RigidShapeData));
   // The VehicleData constants pick the slot. packData and unpackData walk waterSound by index, so
   // the values of those constants also decide the order of the five sounds in the packet.
   addField("exitingWater", TypeAudioProfilePtr, FieldOffset(waterSound[VehicleData::ExitWater], RigidShapeData));
   addField("impactWaterEasy", TypeAudioProfilePtr,
            FieldOffset(waterSound[VehicleData::ImpactSoft], RigidShapeData));
   addField("impactWaterMedium", TypeAudioProfilePtr,
            FieldOffset(waterSound[VehicleData::ImpactMedium], RigidShapeData));
   addField("impactWaterHard", TypeAudioProfilePtr,
            FieldOffset(waterSound[VehicleData::ImpactHard], RigidShapeData));
   addField("waterWakeSound", TypeAudioProfilePtr, FieldOffset(waterSound[VehicleData::Wake], RigidShapeData));
   addField("dragForce", TypeF32, FieldOffset(dragForce, RigidShapeData));
   addField("vertFactor", TypeF32, FieldOffset(vertFactor, RigidShapeData));
   addField("normalForce", TypeF32, FieldOffset(normalForce, RigidShapeData));
   addField("restorativeForce", TypeF32, FieldOffset(restorativeForce, RigidShapeData));
   addField("rollForce", TypeF32, FieldOffset(rollForce, RigidShapeData));
   addField("pitchForce", TypeF32, FieldOffset(pitchForce, RigidShapeData));
   addField("dustTrailEmitter", TypeParticleEmitterDataPtr, FieldOffset(dustTrailEmitter, RigidShapeData));
   addField("dustTrailOffset", TypePoint3F, FieldOffset(dustTrailOffset, RigidShapeData));
   addField("triggerTrailHeight", TypeF32, FieldOffset(triggerTrailHeight, RigidShapeData));
   addField("dustTrailFreqMod", TypeF32, FieldOffset(dustTrailFreqMod, RigidShapeData));
}

// Returns false only when the parent's preload fails or the mass is unusable; other bad values are
// corrected and loading goes on. It changes the datablock itself, so later readers see the
// corrected values.
bool RigidShapeData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // The rigid body takes 1 / mass, and each tick runs integration steps:
   // both come from the server and are checked as a vehicle's are.
   if (!(mass > 0))
   {
      // The negated comparison also catches a NaN mass, which a plain mass <= 0 would let through.
      strFormat(errorText, errorSize, "RigidShapeData: mass must be above 0");
      return false;
   }
   // The value is clamped to the nearer end: -5 becomes 0, and anything above MaxIntegration
   // becomes MaxIntegration.
   if (integration < 0 || integration > MaxIntegration)
   {
      Con::printError("RigidShapeData: integration must be between 0 and %d", S32(MaxIntegration));
      integration = integration < 0 ? 0 : S32(MaxIntegration);
   }
   // Sounds are looked up on the client only; on a server the pointers stay as script set them.
   if (!server)
   {
      if (!softImpactSound)
         softImpactSound = findProfile(softImpactSoundId);
      if (!hardImpactSound)
         hardImpactSound = findProfile(hardImpactSoundId);
   }
   resolveEmitter(dustEmitter, dustEmitterId, "dustEmitter");
   for (S32 i = 0; i < NumSplashEmitters; i++)
      resolveEmitter(splashEmitterList[i], splashEmitterId[i], "splashEmitter");
   // Written as a negation so that NaN is replaced too. The constructor's default is 0, so a
   // datablock that leaves dragForce unset gets the warning and ends up with 0.01.
   if (!(dragForce > 0.01f))
   {
      Con::printWarning("RigidShapeData::preload: dragForce must be at least 0.01");
      dragForce = 0.01f;
   }
   // 1.5 becomes 1 and -0.2 becomes 0. NaN fails both range tests and then the > 1 test, so it
   // becomes 0 as well.
   if (!(vertFactor >= 0 && vertFactor <= 1))
   {
      Con::printWarning("RigidShapeData::preload: vert factor must be [0, 1]");
      vertFactor = vertFactor > 1 ? 1.0f : 0.0f;
   }
   // Whatever script or the packet put in massCenter is discarded here, so after preload the field
   // no longer reflects what was set.
   massCenter.set(0, 0, 0);
   resolveEmitter(dustTrailEmitter, dustTrailEmitterId, "dustTrailEmitter");
   return true;
}

// The parent's part goes first, and every write below has its matching read at the same place in
// unpackData. Change the two together.
void RigidShapeData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const bool packed = isPacked();
   writeFloats(stream, *this, BodyFloats);
   DataBlockIds::write(stream, DataBlockIds::sent(softImpactSound, softImpactSoundId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(hardImpactSound, hardImpactSoundId, packed));
   writeFloats(stream, *this, SpeedFloats);
   stream->write(integration);
   writeFloats(stream, *this, ToleranceFloats);
   stream->writePoint3F(massCenter);
   stream->writePoint3F(massBox);
   stream->writeBit(cameraRoll);
   writeFloats(stream, *this, CameraFloats);
   writeFloats(stream, *this, DustAndSplashFloats);
   // Water sounds have no stored id, so the id comes straight from the pointer, with 0 standing
   // for an empty slot.
   for (AudioProfile *sound : waterSound)
      DataBlockIds::write(stream, sound ? S32(sound->getId()) : 0);
   DataBlockIds::write(stream, DataBlockIds::sent(dustEmitter, dustEmitterId, packed));
   for (S32 i = 0; i < NumSplashEmitters; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(splashEmitterList[i], splashEmitterId[i], packed));
   writeFloats(stream, *this, ForceFloats);
   stream->writePoint3F(dustTrailOffset);
   writeFloats(stream, *this, TrailFloats);
   DataBlockIds::write(stream, DataBlockIds::sent(dustTrailEmitter, dustTrailEmitterId, packed));
}

// Ranges are not checked here: integration, dragForce and vertFactor hold whatever finite value
// was sent until preload corrects them.
void RigidShapeData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   const RigidShapeData &d = classDefaults();
   readFloats(stream, *this, BodyFloats);
   // The old pointer has to be cleared, because preload looks up an id only when the pointer is
   // null; otherwise a second unpack would keep the previous sound. The emitters below are cleared
   // for the same reason.
   softImpactSound = nullptr;
   softImpactSoundId = DataBlockIds::read(stream);
   hardImpactSound = nullptr;
   hardImpactSoundId = DataBlockIds::read(stream);
   readFloats(stream, *this, SpeedFloats);
   stream->read(&integration);
   readFloats(stream, *this, ToleranceFloats);
   readPoint(stream, massCenter, d.massCenter);
   readPoint(stream, massBox, d.massBox);
   cameraRoll = stream->readBit();
   readFloats(stream, *this, CameraFloats);
   readFloats(stream, *this, DustAndSplashFloats);
   // These are resolved at once and the id is not kept, so preload cannot retry: a profile must
   // already be registered when this datablock is unpacked, or its slot stays null.
   for (AudioProfile *&sound : waterSound)
      sound = findProfile(DataBlockIds::read(stream));
   dustEmitter = nullptr;
   dustEmitterId = DataBlockIds::read(stream);
   for (S32 i = 0; i < NumSplashEmitters; i++)
   {
      splashEmitterList[i] = nullptr;
      splashEmitterId[i] = DataBlockIds::read(stream);
   }
   readFloats(stream, *this, ForceFloats);
   readPoint(stream, dustTrailOffset, d.dustTrailOffset);
   readFloats(stream, *this, TrailFloats);
   dustTrailEmitter = nullptr;
   dustTrailEmitterId = DataBlockIds::read(stream);
}
