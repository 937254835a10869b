/*
 * Holds the settings that shots of one kind share, and carries them from server to client. Script
 * fills the fields that declareFields exposes; packData writes the sent ones to a stream and
 * unpackData reads them back. References to other datablocks travel as ids, which onAdd, and
 * preload for the decals, turn back into pointers, so a client copy needs unpackData, onAdd and
 * preload in that order. A reference that cannot be resolved prints an error and stays null, while
 * a shape that cannot be loaded makes preload fail.
 */
#include "game/projectileData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/typeValidators.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "game/dataBlockIds.h"
#include "game/fx/explosion.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/splash.h"
#include "game/shapeBaseData.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "sim/decalData.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>

ImplementDataBlockClass(ProjectileData);

ConsoleDatablockType(TypeProjectileDataPtr, ProjectileData)

namespace
{
   FRangeValidator lightRadiusValidator(1.0f, 20.0f);
   FRangeValidator unitValidator(0.0f, 1.0f);
   FRangeValidator muzzleVelocityValidator(0.0f, 10000.0f);
   FRangeValidator elasticityValidator(0.0f, 0.999f);
   // The factor 32 is the length of a tick in milliseconds: script gives a time in milliseconds
   // and the field holds ticks, so 20000 becomes 625. The limits 0 and MaxTicks are in ticks.
   IRangeValidatorScaled ticksValidator(32, 0, ProjectileData::MaxTicks);

   /// Resolves a received id to an object of the reference's class; a
   /// failure prints the message with the id and leaves the reference null.
   template <class T> void resolve(T *&reference, S32 id, const char *message)
   {
      // A pointer that is already set wins over the id, and id 0 means no reference, so both cases
      // return without a message. A datablock filled by script, whose ids are still 0 from the
      // constructor, passes through unchanged.
      if (reference || id == 0)
         return;
      if (!Sim::findObject(SimObjectId(id), reference))
      {
         reference = nullptr;
         Con::printError(message, id);
      }
   }

   // Bounds a count before packData casts it to unsigned, where a negative one would turn into a
   // huge number.
   S32 clampTicks(S32 ticks)
   {
      return ticks < 0 ? 0 : (ticks > ProjectileData::MaxTicks ? ProjectileData::MaxTicks : ticks);
   }

   // The number is consumed even when it is rejected, so a NaN or infinity is replaced by the
   // fallback without shifting the fields that follow it in the stream.
   F32 readFinite(BitStream *stream, F32 fallback)
   {
      F32 value = 0;
      stream->read(&value);
      return std::isfinite(value) ? value : fallback;
   }
}

// The times here are already in ticks, since defaults do not pass through the scaling validator: a
// lifetime of 625 is 625 x 32 ms = 20 seconds. Sequence numbers start at -1 for none, and ids at 0
// for no reference.
ProjectileData::ProjectileData()
   : particleEmitter(nullptr), particleWaterEmitter(nullptr), projectileShapeName(StringTable->insert("")),
     scale(1, 1, 1), sound(nullptr), explosion(nullptr), waterExplosion(nullptr), splash(nullptr), hasLight(false),
     lightRadius(1), lightColor(1, 1, 1, 1), hasWaterLight(false), waterLightColor(1, 1, 1, 1), isBallistic(false),
     velInheritFactor(1), muzzleVelocity(50), lifetime(625), armingDelay(0), fadeDelay(625),
     bounceElasticity(0.999f), bounceFriction(0.3f), gravityMod(1), faceViewer(false), decalCount(0),
     activateSeq(-1), maintainSeq(-1), particleEmitterId(0), particleWaterEmitterId(0), explosionId(0),
     waterExplosionId(0), splashId(0), soundId(0)
{
   for (U32 i = 0; i < DecalCount; i++)
   {
      decals[i] = nullptr;
      decalIds[i] = 0;
   }
}

void ProjectileData::declareFields()
{
   Parent::declareFields();
   addField("particleEmitter", TypeParticleEmitterDataPtr, FieldOffset(particleEmitter, ProjectileData));
   addField("particleWaterEmitter", TypeParticleEmitterDataPtr, FieldOffset(particleWaterEmitter, ProjectileData));
   addField("projectileShapeName", TypeFilename, FieldOffset(projectileShapeName, ProjectileData));
   addField("scale", TypePoint3F, FieldOffset(scale, ProjectileData));
   addField("sound", TypeAudioProfilePtr, FieldOffset(sound, ProjectileData));
   addField("explosion", TypeExplosionDataPtr, FieldOffset(explosion, ProjectileData));
   addField("waterExplosion", TypeExplosionDataPtr, FieldOffset(waterExplosion, ProjectileData));
   addField("splash", TypeSplashDataPtr, FieldOffset(splash, ProjectileData));
   addFieldArray("decals", TypeDecalDataPtr, FieldOffset(decals, ProjectileData), DecalCount);
   addField("hasLight", TypeBool, FieldOffset(hasLight, ProjectileData));
   addValidatedField("lightRadius", TypeF32, FieldOffset(lightRadius, ProjectileData), &lightRadiusValidator);
   addField("lightColor", TypeColorF, FieldOffset(lightColor, ProjectileData));
   addField("hasWaterLight", TypeBool, FieldOffset(hasWaterLight, ProjectileData));
   addField("waterLightColor", TypeColorF, FieldOffset(waterLightColor, ProjectileData));
   addField("isBallistic", TypeBool, FieldOffset(isBallistic, ProjectileData));
   addValidatedField("velInheritFactor", TypeF32, FieldOffset(velInheritFactor, ProjectileData), &unitValidator);
   addValidatedField("muzzleVelocity", TypeF32, FieldOffset(muzzleVelocity, ProjectileData),
                     &muzzleVelocityValidator);
   addValidatedField("lifetime", TypeS32, FieldOffset(lifetime, ProjectileData), &ticksValidator);
   addValidatedField("armingDelay", TypeS32, FieldOffset(armingDelay, ProjectileData), &ticksValidator);
   addValidatedField("fadeDelay", TypeS32, FieldOffset(fadeDelay, ProjectileData), &ticksValidator);
   addValidatedField("bounceElasticity", TypeF32, FieldOffset(bounceElasticity, ProjectileData),
                     &elasticityValidator);
   addValidatedField("bounceFriction", TypeF32, FieldOffset(bounceFriction, ProjectileData), &unitValidator);
   addValidatedField("gravityMod", TypeF32, FieldOffset(gravityMod, ProjectileData), &unitValidator);
}

// An unresolved reference does not fail the add; the datablock then registers without that effect.
// The decals are left to preload.
bool ProjectileData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Only a client copy holds received ids.
   {
      resolve(particleEmitter, particleEmitterId,
              "ProjectileData::onAdd: Invalid packet, bad datablockId(particleEmitter): %d");
      resolve(particleWaterEmitter, particleWaterEmitterId,
              "ProjectileData::onAdd: Invalid packet, bad datablockId(particleWaterEmitter): %d");
      resolve(explosion, explosionId, "ProjectileData::onAdd: Invalid packet, bad datablockId(explosion): %d");
      resolve(waterExplosion, waterExplosionId,
              "ProjectileData::onAdd: Invalid packet, bad datablockId(waterExplosion): %d");
      resolve(splash, splashId, "ProjectileData::onAdd: Invalid packet, bad datablockId(splash): %d");
      resolve(sound, soundId, "ProjectileData::onAdd: Invalid packet, bad datablockid(sound): %d");
   }
   // packData sends the colour channels as unit floats, which can carry just 0 to 1.
   lightColor.clamp();
   waterLightColor.clamp();
   return true;
}

// Returns false, with the reason in errorText, if the named shape cannot be loaded. An empty shape
// name is accepted and leaves both sequences at -1.
bool ProjectileData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Cleared first so that a repeated preload cannot keep sequence numbers from an earlier shape.
   activateSeq = maintainSeq = -1;
   if (projectileShapeName && projectileShapeName[0])
   {
      bool missingFiles = false;
      if (!ShapeBaseData::loadShape(projectileShape, projectileShapeName, false, server, &missingFiles))
      {
         strFormat(errorText, errorSize, "ProjectileData::load: Couldn't load shape \"%s\"", projectileShapeName);
         return false;
      }
      TSShape *shape = &*projectileShape;
      // Both sequences are optional: the results are stored unchecked, and a shape without them
      // still loads.
      activateSeq = shape->findSequence(shape->findName("activate"));
      maintainSeq = shape->findSequence(shape->findName("maintain"));
      // An instance with materials leaves the shape's textures loaded.
      if (!server && TextureManager::isActive())
         TSShapeInstance(projectileShape, true);
   }
   // The lookup runs just for an empty slot with a received id. A bad id empties the slot and
   // prints an error, but preload goes on.
   for (U32 i = 0; i < DecalCount; i++)
      if (!decals[i] && decalIds[i] != 0 && !Sim::findObject(SimObjectId(decalIds[i]), decals[i]))
      {
         decals[i] = nullptr;
         Con::printError("ProjectileData::preload Invalid packet, bad datablockId(decals): 0x%x", U32(decalIds[i]));
      }
   if (!server)
   {
      // Moves the decals that exist to the front, so that the first decalCount slots are all
      // usable. Slots holding A, null, B become A, B with a count of 2. Working in place is fine
      // because decalCount never gets ahead of i.
      decalCount = 0;
      for (U32 i = 0; i < DecalCount; i++)
         if (decals[i])
            decals[decalCount++] = decals[i];
      // Without this, a moved decal would also remain in its old slot, like B in the third one.
      for (U32 i = decalCount; i < DecalCount; i++)
         decals[i] = nullptr;
   }
   return true;
}

// The order and bit widths here must match unpackData exactly, because the stream carries no field
// names; change both together.
void ProjectileData::packData(BitStream *stream)
{
   Parent::packData(stream);
   // Each reference below is passed as pointer and id together, since a copy filled by unpackData
   // has null pointers and just the ids until they are resolved.
   const bool packed = isPacked();
   stream->writeText(projectileShapeName ? projectileShapeName : "");
   stream->writeBit(faceViewer);
   // writeBit returns the bit it wrote, so the usual scale of 1, 1, 1 costs a single bit. The
   // light and ballistic blocks below use the same pattern.
   if (stream->writeBit(scale.x != 1 || scale.y != 1 || scale.z != 1))
   {
      stream->write(scale.x);
      stream->write(scale.y);
      stream->write(scale.z);
   }
   DataBlockIds::write(stream, DataBlockIds::sent(particleEmitter, particleEmitterId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(particleWaterEmitter, particleWaterEmitterId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(explosion, explosionId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(waterExplosion, waterExplosionId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(splash, splashId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(sound, soundId, packed));
   for (U32 i = 0; i < DecalCount; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(decals[i], decalIds[i], packed));
   if (stream->writeBit(hasLight))
   {
      // Dividing by 20, the validator's upper limit, brings the radius into 0 to 1: a radius of 5
      // goes as 0.25 and comes back as about 5, rounded to 8 bits. Alpha is not sent, so the
      // receiver keeps its own.
      stream->writeUnitFloat(lightRadius / 20.0f, 8);
      stream->writeUnitFloat(lightColor.red, 7);
      stream->writeUnitFloat(lightColor.green, 7);
      stream->writeUnitFloat(lightColor.blue, 7);
   }
   if (stream->writeBit(hasWaterLight))
   {
      stream->writeUnitFloat(waterLightColor.red, 7);
      stream->writeUnitFloat(waterLightColor.green, 7);
      stream->writeUnitFloat(waterLightColor.blue, 7);
   }
   stream->writeUInt(U32(clampTicks(lifetime)), 12);
   stream->writeUInt(U32(clampTicks(armingDelay)), 12);
   stream->writeUInt(U32(clampTicks(fadeDelay)), 12);
   if (stream->writeBit(isBallistic))
   {
      stream->write(gravityMod);
      stream->write(bounceElasticity);
      stream->write(bounceFriction);
   }
}

void ProjectileData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   projectileShapeName = stream->readInternedString(true);
   faceViewer = stream->readBit();
   // No scale in the stream means 1 on each axis, so a value from an earlier unpack must not
   // survive.
   scale.set(1, 1, 1);
   if (stream->readBit())
   {
      scale.x = readFinite(stream, 1);
      scale.y = readFinite(stream, 1);
      scale.z = readFinite(stream, 1);
   }
   // The old pointers must go, because resolve skips a reference that is already set and would
   // ignore the new id.
   particleEmitter = particleWaterEmitter = nullptr;
   explosion = waterExplosion = nullptr;
   splash = nullptr;
   sound = nullptr;
   particleEmitterId = DataBlockIds::read(stream);
   particleWaterEmitterId = DataBlockIds::read(stream);
   explosionId = DataBlockIds::read(stream);
   waterExplosionId = DataBlockIds::read(stream);
   splashId = DataBlockIds::read(stream);
   soundId = DataBlockIds::read(stream);
   for (U32 i = 0; i < DecalCount; i++)
   {
      decals[i] = nullptr;
      decalIds[i] = DataBlockIds::read(stream);
   }
   hasLight = stream->readBit();
   if (hasLight)
   {
      lightRadius = stream->readUnitFloat(8) * 20.0f;
      lightColor.red = stream->readUnitFloat(7);
      lightColor.green = stream->readUnitFloat(7);
      lightColor.blue = stream->readUnitFloat(7);
   }
   hasWaterLight = stream->readBit();
   if (hasWaterLight)
   {
      waterLightColor.red = stream->readUnitFloat(7);
      waterLightColor.green = stream->readUnitFloat(7);
      waterLightColor.blue = stream->readUnitFloat(7);
   }
   // These arrive as ticks, so they are stored without the millisecond scaling that script values
   // get.
   lifetime = S32(stream->readUInt(12));
   armingDelay = S32(stream->readUInt(12));
   fadeDelay = S32(stream->readUInt(12));
   isBallistic = stream->readBit();
   if (isBallistic)
   {
      // The fallbacks equal the constructor's defaults. If the shot is not ballistic, nothing is
      // read and the three fields keep their present values.
      gravityMod = readFinite(stream, 1);
      bounceElasticity = readFinite(stream, 0.999f);
      bounceFriction = readFinite(stream, 0.3f);
   }
}
