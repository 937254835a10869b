/*
 * Describes explosions in datablocks and plays them on the client. An ExplosionData arrives
 * through unpackData with plain object ids, which onAdd turns into pointers before it forces the
 * values into the ranges the players rely on, while preload fetches the shape and its animation.
 * An Explosion needs its datablock, transform and normal before it is registered, because onAdd
 * may set it off right there; otherwise processTick does so once the delay is over. Setting it off
 * throws debris, starts nested explosions, the shape, the sound and the particles, after which
 * ticks count towards deletion and frames feed emitters, light and drawing. A separate console
 * function tests with rays whether a blast reaches an object.
 */
#include "game/fx/explosion.h"
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "console/typeValidators.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/dataBlockIds.h"
#include "game/fx/cameraFX.h"
#include "game/fx/debris.h"
#include "game/fx/fxClientWorld.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"
#include "lightingSystem/lightManager.h"
#include "math/mathDirections.h"
#include "math/mathTypes.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

ImplementDataBlockClass(ExplosionData);
ConsoleDatablockType(TypeExplosionDataPtr, ExplosionData)
ImplementConsoleClass(Explosion);

namespace
{
   // The top of 20 is also the divisor packData uses to bring a light radius into 0..1, so both
   // must change together.
   FRangeValidator lightRadiusValidator(0.0f, 20.0f);

   // Saturates instead of wrapping, so an oversized value arrives as the largest one the field
   // holds: with 14 bits, 20000 goes as 16383 and -5 as 0. The width must stay below 32, or the
   // shift is undefined.
   void writeClamped(BitStream *stream, S32 value, S32 bits)
   {
      const S32 top = S32((1u << bits) - 1);
      stream->writeUInt(U32(value < 0 ? 0 : value > top ? top : value), bits);
   }

   /// A float's whole part as the network form truncates it; values no S32
   /// holds go as its limits, which the field then clamps.
   S32 truncated(F32 value)
   {
      // Written as a negated comparison so that a value that is not a number also lands here;
      // writeClamped then sends it as 0.
      if (!(value > -2.0e9f))
         return -2000000000;
      if (value > 2.0e9f)
         return 2000000000;
      return S32(value);
   }

   /// A whole float; a value that is not a number spoils the stream.
   F32 readFinite(BitStream *stream)
   {
      // Starts at 0, and the error path returns 0 as well, so fields read from a spoiled stream
      // hold a usable number until the caller notices the error.
      F32 value = 0.0f;
      stream->read(&value);
      if (!std::isfinite(value))
      {
         stream->setError();
         return 0.0f;
      }
      return value;
   }

   // Reads x, y and z in separate statements because the order has to match writePoint, and the
   // evaluation order of function arguments is not fixed.
   Point3F readFinitePoint(BitStream *stream)
   {
      Point3F point;
      point.x = readFinite(stream);
      point.y = readFinite(stream);
      point.z = readFinite(stream);
      return point;
   }

   void writePoint(BitStream *stream, const Point3F &point)
   {
      stream->write(point.x);
      stream->write(point.y);
      stream->write(point.z);
   }

   // Never returns null, so the result can go straight to a %s in the console messages.
   const char *nameOf(const SimObject *object)
   {
      return object && object->getName() ? object->getName() : "";
   }
}

//-----------------------------------------------------------------------------
// ExplosionData

ExplosionData::ExplosionData()
   : explosionShape(StringTable->insert("")), soundProfile(nullptr), faceViewer(false), particleEmitter(nullptr),
     particleDensity(10), particleRadius(1.0f), explosionScale(1, 1, 1), playSpeed(1.0f), debrisList(nullptr),
     debrisThetaMin(0), debrisThetaMax(90), debrisPhiMin(0), debrisPhiMax(360), debrisNum(1),
     debrisNumVariance(0), debrisVelocity(2.0f), debrisVelocityVariance(0), delayMS(0), delayVariance(0),
     lifetimeMS(1000), lifetimeVariance(0), offset(0), shakeCamera(false), camShakeFreq(10, 10, 10),
     camShakeAmp(1, 1, 1), camShakeDuration(1.5f), camShakeRadius(10.0f), camShakeFalloff(10.0f),
     lightStartRadius(0), lightEndRadius(0), lightStartColor(1, 1, 1, 1), lightEndColor(1, 1, 1, 1),
     soundProfileId(0), particleEmitterId(0), debrisId(0), explosionAnimation(-1)
{
   for (U32 i = 0; i < EmitterCount; i++)
   {
      emitterList[i] = nullptr;
      emitterIds[i] = 0;
   }
   for (U32 i = 0; i < SubExplosionCount; i++)
   {
      explosionList[i] = nullptr;
      explosionIds[i] = 0;
   }
   // With the first time at 0 and the others at 1, keyCount gives 2 for an untouched datablock,
   // and its size stays at 1 for the whole life.
   times[0] = 0.0f;
   for (U32 i = 1; i < KeyCount; i++)
      times[i] = 1.0f;
   for (U32 i = 0; i < KeyCount; i++)
      sizes[i].set(1, 1, 1);
}

void ExplosionData::declareFields()
{
   Parent::declareFields();
   addField("explosionShape", TypeFilename, FieldOffset(explosionShape, ExplosionData));
   addField("soundProfile", TypeAudioProfilePtr, FieldOffset(soundProfile, ExplosionData));
   addField("faceViewer", TypeBool, FieldOffset(faceViewer, ExplosionData));
   addField("particleEmitter", TypeParticleEmitterDataPtr, FieldOffset(particleEmitter, ExplosionData));
   addField("particleDensity", TypeS32, FieldOffset(particleDensity, ExplosionData));
   addField("particleRadius", TypeF32, FieldOffset(particleRadius, ExplosionData));
   addField("explosionScale", TypePoint3F, FieldOffset(explosionScale, ExplosionData));
   addField("playSpeed", TypeF32, FieldOffset(playSpeed, ExplosionData));
   addFieldArray("emitter", TypeParticleEmitterDataPtr, FieldOffset(emitterList, ExplosionData), EmitterCount);
   addField("debris", TypeDebrisDataPtr, FieldOffset(debrisList, ExplosionData));
   addField("debrisThetaMin", TypeF32, FieldOffset(debrisThetaMin, ExplosionData));
   addField("debrisThetaMax", TypeF32, FieldOffset(debrisThetaMax, ExplosionData));
   addField("debrisPhiMin", TypeF32, FieldOffset(debrisPhiMin, ExplosionData));
   addField("debrisPhiMax", TypeF32, FieldOffset(debrisPhiMax, ExplosionData));
   addField("debrisNum", TypeS32, FieldOffset(debrisNum, ExplosionData));
   addField("debrisNumVariance", TypeS32, FieldOffset(debrisNumVariance, ExplosionData));
   addField("debrisVelocity", TypeF32, FieldOffset(debrisVelocity, ExplosionData));
   addField("debrisVelocityVariance", TypeF32, FieldOffset(debrisVelocityVariance, ExplosionData));
   addFieldArray("subExplosion", TypeExplosionDataPtr, FieldOffset(explosionList, ExplosionData),
                 SubExplosionCount);
   addField("delayMS", TypeS32, FieldOffset(delayMS, ExplosionData));
   addField("delayVariance", TypeS32, FieldOffset(delayVariance, ExplosionData));
   addField("lifetimeMS", TypeS32, FieldOffset(lifetimeMS, ExplosionData));
   addField("lifetimeVariance", TypeS32, FieldOffset(lifetimeVariance, ExplosionData));
   addField("offset", TypeF32, FieldOffset(offset, ExplosionData));
   addFieldArray("times", TypeF32, FieldOffset(times, ExplosionData), KeyCount);
   addFieldArray("sizes", TypePoint3F, FieldOffset(sizes, ExplosionData), KeyCount);
   addField("shakeCamera", TypeBool, FieldOffset(shakeCamera, ExplosionData));
   addField("camShakeFreq", TypePoint3F, FieldOffset(camShakeFreq, ExplosionData));
   addField("camShakeAmp", TypePoint3F, FieldOffset(camShakeAmp, ExplosionData));
   addField("camShakeDuration", TypeF32, FieldOffset(camShakeDuration, ExplosionData));
   addField("camShakeRadius", TypeF32, FieldOffset(camShakeRadius, ExplosionData));
   addField("camShakeFalloff", TypeF32, FieldOffset(camShakeFalloff, ExplosionData));
   // Validated on assignment from script because the network form cannot carry a radius beyond the
   // validator's range.
   addValidatedField("lightStartRadius", TypeF32, FieldOffset(lightStartRadius, ExplosionData),
                     &lightRadiusValidator);
   addValidatedField("lightEndRadius", TypeF32, FieldOffset(lightEndRadius, ExplosionData), &lightRadiusValidator);
   addField("lightStartColor", TypeColorF, FieldOffset(lightStartColor, ExplosionData));
   addField("lightEndColor", TypeColorF, FieldOffset(lightEndColor, ExplosionData));
}

bool ExplosionData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Ids are resolved first, then the ranges are enforced. validate also covers values from the
   // network, where rounding can leave one below its minimum: a lifetimeMS of 20 is sent as 0 and
   // raised to 1 here.
   resolveIds();
   validate();
   return true;
}

// Fills in only pointers that are still null, so references set directly by script win over ids.
// An id of 0 means no object. A failed look-up prints an error but does not stop the datablock
// from being added; the code that plays the explosion skips null references.
void ExplosionData::resolveIds()
{
   if (!soundProfile && soundProfileId != 0 && !Sim::findObject(SimObjectId(soundProfileId), soundProfile))
      Con::printError("Error, unable to load sound profile for explosion datablock");
   if (!particleEmitter && particleEmitterId != 0 &&
       !Sim::findObject(SimObjectId(particleEmitterId), particleEmitter))
      Con::printError("Error, unable to load particle emitter for explosion datablock");
   if (!debrisList && debrisId != 0 && !Sim::findObject(SimObjectId(debrisId), debrisList))
      Con::printError("ExplosionData::onAdd: Invalid packet, bad datablockId(debris): 0x%x", U32(debrisId));
   for (U32 i = 0; i < EmitterCount; i++)
      if (!emitterList[i] && emitterIds[i] != 0 && !Sim::findObject(SimObjectId(emitterIds[i]), emitterList[i]))
         Con::printError("ExplosionData::onAdd: Invalid packet, bad datablockId(particle emitter): 0x%x",
                         U32(emitterIds[i]));
   for (U32 i = 0; i < SubExplosionCount; i++)
      if (!explosionList[i] && explosionIds[i] != 0 &&
          !Sim::findObject(SimObjectId(explosionIds[i]), explosionList[i]))
         Con::printError("ExplosionData::onAdd: Invalid packet, bad datablockId(explosion): 0x%x",
                         U32(explosionIds[i]));
}

// Corrects values in place and warns rather than refusing the datablock. The order matters where
// one limit depends on another: a maximum is corrected before its minimum is compared with it, and
// a base value before its variance.
void ExplosionData::validate()
{
   const char *name = nameOf(this);
   if (explosionScale.x < 0.01f || explosionScale.y < 0.01f || explosionScale.z < 0.01f)
   {
      Con::printWarning("ExplosionData(%s)::onAdd: ExplosionScale components must be >= 0.01", name);
      explosionScale.x = explosionScale.x < 0.01f ? 0.01f : explosionScale.x;
      explosionScale.y = explosionScale.y < 0.01f ? 0.01f : explosionScale.y;
      explosionScale.z = explosionScale.z < 0.01f ? 0.01f : explosionScale.z;
   }
   if (debrisThetaMin < 0.0f)
   {
      Con::printWarning("ExplosionData(%s) debrisThetaMin < 0.0", name);
      debrisThetaMin = 0.0f;
   }
   // Capped before the comparison below, so a range of 200 to 270 becomes 180 to 180 and not 200
   // to 180.
   if (debrisThetaMax > 180.0f)
   {
      Con::printWarning("ExplosionData(%s) debrisThetaMax > 180.0", name);
      debrisThetaMax = 180.0f;
   }
   if (debrisThetaMin > debrisThetaMax)
   {
      Con::printWarning("ExplosionData(%s) debrisThetaMin > debrisThetaMax", name);
      debrisThetaMin = debrisThetaMax;
   }
   if (debrisPhiMin < 0.0f)
   {
      Con::printWarning("ExplosionData(%s) debrisPhiMin < 0.0", name);
      debrisPhiMin = 0.0f;
   }
   if (debrisPhiMax > 360.0f)
   {
      Con::printWarning("ExplosionData(%s) debrisPhiMax > 360.0", name);
      debrisPhiMax = 360.0f;
   }
   if (debrisPhiMin > debrisPhiMax)
   {
      Con::printWarning("ExplosionData(%s) debrisPhiMin > debrisPhiMax", name);
      debrisPhiMin = debrisPhiMax;
   }
   // Keeps the count and its variance within the 10 bits packData gives them, which reach 1023.
   if (debrisNum > 1000)
   {
      Con::printWarning("ExplosionData(%s) debrisNum > 1000", name);
      debrisNum = 1000;
   }
   if (debrisNumVariance > 1000)
   {
      Con::printWarning("ExplosionData(%s) debrisNumVariance > 1000", name);
      debrisNumVariance = 1000;
   }
   // A negative variance would make the draw's modulus 0 or negative.
   if (debrisNumVariance < 0)
      debrisNumVariance = 0;
   if (debrisVelocity < 0.1f)
   {
      Con::printWarning("ExplosionData(%s) debrisVelocity < 0.1", name);
      debrisVelocity = 0.1f;
   }
   if (debrisVelocityVariance > 1000.0f)
   {
      Con::printWarning("ExplosionData(%s) debrisVelocityVariance > 1000", name);
      debrisVelocityVariance = 1000.0f;
   }
   // Keeps the divisor in startShape away from zero. It is also the smallest nonzero step of the
   // network form, which counts in twentieths.
   if (playSpeed < 0.05f)
   {
      Con::printWarning("ExplosionData(%s) playSpeed < 0.05", name);
      playSpeed = 0.05f;
   }
   if (lifetimeMS < 1)
   {
      Con::printWarning("ExplosionData(%s) lifetimeMS < 1", name);
      lifetimeMS = 1;
   }
   // With the variance no larger than the lifetime, the lowest value varied can draw is 0, so the
   // lifetime cannot turn negative.
   if (lifetimeVariance > lifetimeMS)
   {
      Con::printWarning("ExplosionData(%s) lifetimeVariance > lifetimeMS", name);
      lifetimeVariance = lifetimeMS;
   }
   if (lifetimeVariance < 0)
      lifetimeVariance = 0;
   if (delayMS < 0)
   {
      Con::printWarning("ExplosionData(%s) delayMS < 0", name);
      delayMS = 0;
   }
   // Serves the same purpose for the delay, which processTick casts to unsigned: a negative delay
   // would become a huge one and the explosion would never go off.
   if (delayVariance > delayMS)
   {
      Con::printWarning("ExplosionData(%s) delayVariance > delayMS", name);
      delayVariance = delayMS;
   }
   if (delayVariance < 0)
      delayVariance = 0;
   if (offset < 0.0f)
   {
      Con::printWarning("ExplosionData(%s) offset < 0.0", name);
      offset = 0.0f;
   }
   // A shake of no length or a negative falloff would divide by zero.
   if (shakeCamera && !(camShakeDuration >= 0.001f))
   {
      Con::printWarning("ExplosionData(%s) camShakeDuration < 0.001, the camera does not shake", name);
      shakeCamera = false;
   }
   if (camShakeFalloff < 0.0f)
   {
      Con::printWarning("ExplosionData(%s) camShakeFalloff < 0.0", name);
      camShakeFalloff = 0.0f;
   }
}

bool ExplosionData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // An explosion without a shape is valid and consists of its other effects. The handle and the
   // animation are reset so that a second preload after the name was cleared leaves nothing of the
   // former shape behind.
   if (!explosionShape || !explosionShape[0])
   {
      explosionShapeHandle = ResourceHandle<TSShape>();
      explosionAnimation = -1;
      return true;
   }
   bool missingFiles = false;
   if (!ShapeBaseData::loadShape(explosionShapeHandle, explosionShape, false, server, &missingFiles))
   {
      strFormat(errorText, errorSize, "ExplosionData: Couldn't load shape \"%s\"", explosionShape);
      return false;
   }
   TSShape *shape = &*explosionShapeHandle;
   // Only the sequence named "ambient" is played. startShape treats -1 as nothing to play and then
   // shows no shape at all.
   explosionAnimation = shape->findSequence(shape->findName("ambient"));
   // An instance with materials leaves the shape's textures loaded.
   if (!server && TextureManager::isActive())
      TSShapeInstance(explosionShapeHandle, true);
   return true;
}

// The typed look-up decides; its output is passed on only on success, so callers need to test for
// null and nothing else.
ExplosionData *ExplosionData::findById(SimObjectId id)
{
   ExplosionData *data = nullptr;
   return Sim::findObject(id, data) ? data : nullptr;
}

ExplosionData *ExplosionData::findByName(const char *name)
{
   ExplosionData *data = nullptr;
   return name && Sim::findObject(name, data) ? data : nullptr;
}

// Counts the size keys worth sending: all up to and including the first whose time reaches 1,
// since later ones lie beyond the end of life. Times of 0, 0.5, 1, 1 give 3. If none reaches 1,
// all of them count.
U32 ExplosionData::keyCount() const
{
   for (U32 i = 0; i < KeyCount; i++)
      if (times[i] >= 1.0f)
         return i + 1;
   return KeyCount;
}

// Writes fields in exactly the order and widths unpackData reads them; a change on one side needs
// the same change on the other, or everything after it is misread. Most numbers are sent as scaled
// whole numbers, so the receiver gets a rounded-down copy.
void ExplosionData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const bool packed = isPacked();
   stream->writeText(explosionShape ? explosionShape : "");
   DataBlockIds::write(stream, DataBlockIds::sent(soundProfile, soundProfileId, packed));
   DataBlockIds::write(stream, DataBlockIds::sent(particleEmitter, particleEmitterId, packed));
   writeClamped(stream, particleDensity, 14);
   stream->write(particleRadius);
   stream->writeBit(faceViewer);
   // One bit tells whether a scale follows, which saves 48 bits for the usual scale of 1.
   // Otherwise each part goes in hundredths: 1.5 is sent as 150, and the most that fits is 655.35.
   if (stream->writeBit(explosionScale.x != 1.0f || explosionScale.y != 1.0f || explosionScale.z != 1.0f))
   {
      writeClamped(stream, truncated(explosionScale.x * 100.0f), 16);
      writeClamped(stream, truncated(explosionScale.y * 100.0f), 16);
      writeClamped(stream, truncated(explosionScale.z * 100.0f), 16);
   }
   writeClamped(stream, truncated(playSpeed * 20.0f), 14);
   // Angles travel as whole degrees, so 22.7 arrives as 22. Eight bits reach 255, enough for
   // theta's 180, while phi's 360 needs nine.
   writeClamped(stream, truncated(debrisThetaMin), 8);
   writeClamped(stream, truncated(debrisThetaMax), 8);
   writeClamped(stream, truncated(debrisPhiMin), 9);
   writeClamped(stream, truncated(debrisPhiMax), 9);
   writeClamped(stream, debrisNum, 10);
   writeClamped(stream, debrisNumVariance, 10);
   // Speeds travel in tenths, up to 1638.3.
   writeClamped(stream, truncated(debrisVelocity * 10.0f), 14);
   writeClamped(stream, truncated(debrisVelocityVariance * 10.0f), 14);
   // Times travel in units of 32 ms, so a delay of 100 is sent as 3 and arrives as 96.
   writeClamped(stream, delayMS >> 5, 16);
   writeClamped(stream, delayVariance >> 5, 16);
   writeClamped(stream, lifetimeMS >> 5, 16);
   writeClamped(stream, lifetimeVariance >> 5, 16);
   stream->write(offset);
   stream->writeBit(shakeCamera);
   writePoint(stream, camShakeFreq);
   writePoint(stream, camShakeAmp);
   stream->write(camShakeDuration);
   stream->write(camShakeRadius);
   stream->write(camShakeFalloff);
   DataBlockIds::write(stream, DataBlockIds::sent(debrisList, debrisId, packed));
   for (U32 i = 0; i < EmitterCount; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(emitterList[i], emitterIds[i], packed));
   for (U32 i = 0; i < SubExplosionCount; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(explosionList[i], explosionIds[i], packed));
   const U32 keys = keyCount();
   // Three bits carry at most 7, which bounds how large KeyCount may grow. All times are written
   // before the sizes, and unpackData reads them in two loops to match.
   stream->writeUInt(keys, 3);
   for (U32 i = 0; i < keys; i++)
      stream->writeUnitFloat(times[i], 8);
   for (U32 i = 0; i < keys; i++)
   {
      writeClamped(stream, truncated(sizes[i].x * 100.0f), 14);
      writeClamped(stream, truncated(sizes[i].y * 100.0f), 14);
      writeClamped(stream, truncated(sizes[i].z * 100.0f), 14);
   }
   stream->writeUnitFloat(lightStartRadius / 20.0f, 8);
   stream->writeUnitFloat(lightEndRadius / 20.0f, 8);
   // Only red, green and blue are sent; the receiver's light alphas keep the value they had, which
   // is 1 on a freshly constructed datablock.
   stream->writeUnitFloat(lightStartColor.red, 7);
   stream->writeUnitFloat(lightStartColor.green, 7);
   stream->writeUnitFloat(lightStartColor.blue, 7);
   stream->writeUnitFloat(lightEndColor.red, 7);
   stream->writeUnitFloat(lightEndColor.green, 7);
   stream->writeUnitFloat(lightEndColor.blue, 7);
}

// Stores references as ids only, since the objects they name may not exist yet on this side; onAdd
// resolves them.
void ExplosionData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   explosionShape = stream->readInternedString(true);
   // Cleared, as are the other references below, because resolveIds leaves a non-null pointer
   // alone and would otherwise keep an old object instead of looking up the new id.
   soundProfile = nullptr;
   soundProfileId = DataBlockIds::read(stream);
   particleEmitter = nullptr;
   particleEmitterId = DataBlockIds::read(stream);
   particleDensity = S32(stream->readUInt(14));
   particleRadius = readFinite(stream);
   faceViewer = stream->readBit();
   if (stream->readBit())
   {
      explosionScale.x = F32(stream->readUInt(16)) / 100.0f;
      explosionScale.y = F32(stream->readUInt(16)) / 100.0f;
      explosionScale.z = F32(stream->readUInt(16)) / 100.0f;
   }
   else
      explosionScale.set(1, 1, 1);
   playSpeed = F32(stream->readUInt(14)) / 20.0f;
   debrisThetaMin = F32(stream->readUInt(8));
   debrisThetaMax = F32(stream->readUInt(8));
   debrisPhiMin = F32(stream->readUInt(9));
   debrisPhiMax = F32(stream->readUInt(9));
   debrisNum = S32(stream->readUInt(10));
   debrisNumVariance = S32(stream->readUInt(10));
   debrisVelocity = F32(stream->readUInt(14)) / 10.0f;
   debrisVelocityVariance = F32(stream->readUInt(14)) / 10.0f;
   delayMS = S32(stream->readUInt(16) << 5);
   delayVariance = S32(stream->readUInt(16) << 5);
   lifetimeMS = S32(stream->readUInt(16) << 5);
   lifetimeVariance = S32(stream->readUInt(16) << 5);
   offset = readFinite(stream);
   shakeCamera = stream->readBit();
   camShakeFreq = readFinitePoint(stream);
   camShakeAmp = readFinitePoint(stream);
   camShakeDuration = readFinite(stream);
   camShakeRadius = readFinite(stream);
   camShakeFalloff = readFinite(stream);
   debrisList = nullptr;
   debrisId = DataBlockIds::read(stream);
   for (U32 i = 0; i < EmitterCount; i++)
   {
      emitterList[i] = nullptr;
      emitterIds[i] = DataBlockIds::read(stream);
   }
   for (U32 i = 0; i < SubExplosionCount; i++)
   {
      explosionList[i] = nullptr;
      explosionIds[i] = DataBlockIds::read(stream);
   }
   const U32 keys = stream->readUInt(3);
   // The three bits can hold a count above the arrays' length. Going on would write past times and
   // sizes, so the stream is marked bad and the rest is left unread.
   if (keys > KeyCount)
   {
      stream->setError();
      return;
   }
   // Keys beyond the sent count are not touched and keep their earlier values, by default time 1
   // and size 1.
   for (U32 i = 0; i < keys; i++)
      times[i] = stream->readUnitFloat(8);
   for (U32 i = 0; i < keys; i++)
   {
      sizes[i].x = F32(stream->readUInt(14)) / 100.0f;
      sizes[i].y = F32(stream->readUInt(14)) / 100.0f;
      sizes[i].z = F32(stream->readUInt(14)) / 100.0f;
   }
   lightStartRadius = stream->readUnitFloat(8) * 20.0f;
   lightEndRadius = stream->readUnitFloat(8) * 20.0f;
   lightStartColor.red = stream->readUnitFloat(7);
   lightStartColor.green = stream->readUnitFloat(7);
   lightStartColor.blue = stream->readUnitFloat(7);
   lightEndColor.red = stream->readUnitFloat(7);
   lightEndColor.green = stream->readUnitFloat(7);
   lightEndColor.blue = stream->readUnitFloat(7);
}

//-----------------------------------------------------------------------------
// Explosion

MRandomLCG &Explosion::random()
{
   static MRandomLCG generator(S32(0xDEADBEEF));
   return generator;
}

Explosion::Explosion()
   : mDataBlock(nullptr), mExplosionInstance(nullptr), mExplosionThread(nullptr), mCurrentMS(0), mEndingMS(1000),
     mRandAngle(6.2831853f * random().nextFloat()), mInitialNormal(0, 0, 1), mFade(1.0f), mFog(0.0f),
     mActive(false), mDelayMS(0), mGeneration(0), mInLightSet(false), mLastState(nullptr), mLastStateKey(0)
{
   mTypeMask |= ExplosionObjectType;
   for (U32 i = 0; i < ExplosionData::EmitterCount; i++)
      mEmitterList[i] = nullptr;
}

Explosion::~Explosion()
{
   // The explosion owns its shape instance. The emitters are handed off in onRemove instead and
   // are not deleted here.
   delete mExplosionInstance;
}

// Must run before registration: onAdd measures the offset and the camera shake from this position,
// and may throw debris along this normal straight away. The fade scales the particle burst as well
// as the drawn alpha.
void Explosion::place(const Point3F &position, const Point3F &normal, F32 fade)
{
   setPosition(position);
   mInitialNormal = normal;
   mFade = fade;
   mFog = 0.0f;
}

bool Explosion::onNewDataBlock(GameBaseData *db)
{
   // The class is checked before the parent accepts the datablock, so a wrong one is refused with
   // mDataBlock unchanged. The script callback comes last, when the new datablock is already in
   // place.
   ExplosionData *data = dynamic_cast<ExplosionData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mDataBlock = data;
   scriptOnNewDataBlock();
   return true;
}

// Draws a whole number from value - variance to value + variance, both included. For 10 and 3 the
// remainder by 7 is 0 to 6, which gives 7 to 13. Without a variance nothing is drawn and the
// generator does not advance.
S32 Explosion::varied(S32 value, S32 variance)
{
   if (variance <= 0)
      return value;
   return value + S32(random().nextInt() % U32(2 * variance + 1)) - variance;
}

bool Explosion::onAdd()
{
   // Explosions exist only where there is a connection to a server, so registration fails
   // elsewhere and the creator has to delete the object. The datablock must be set by now, since
   // it is read next.
   if (!GameConnection::getServerConnection() || !Parent::onAdd())
      return false;
   const ExplosionData &data = *mDataBlock;
   mDelayMS = varied(data.delayMS, data.delayVariance);
   const S32 life = varied(data.lifetimeMS, data.lifetimeVariance);
   mEndingMS = life > 0 ? U32(life) : 0;

   if (std::fabs(data.offset) > 0.001f)
   {
      MRandomLCG &r = random();
      // y is drawn from 0 to 1 and the others from -1 to 1, so the direction covers half of the
      // space around the point. The basis then turns that half to go with the surface normal.
      Point3F away(2.0f * r.nextFloat() - 1.0f, r.nextFloat(), 2.0f * r.nextFloat() - 1.0f);
      away.normalizeIfNonZero();
      MatrixF basis;
      mathBasisAlongDirection(basis, mInitialNormal);
      basis.transformVector(away);
      MatrixF moved = getTransform();
      // The direction has unit length, so the explosion moves by the whole offset, not by a random
      // part of it.
      moved.setPosition(getPosition().plus(away.times(data.offset)));
      setTransform(moved);
   }
   // Done at registration, after the offset has moved the explosion, so the distance is measured
   // from the final position. A delay does not hold the shake back.
   if (data.shakeCamera)
      shakeViewer();
   // Without a delay the explosion goes off before it joins the world, so startShape has already
   // set the object box by then. A failure here makes the registration fail.
   if (mDelayMS == 0 && !explode())
      return false;

   fxJoinClientWorld(this);
   // An explosion with both radii at 0 stays out of the light set. mInLightSet records the entry
   // so that onRemove undoes only what was done here.
   if (data.lightStartRadius != 0.0f || data.lightEndRadius != 0.0f)
   {
      mLight.type = qnLightRecord::Point;
      mLight.radius = data.lightStartRadius;
      mLight.colour = data.lightStartColor;
      if (Sim::gLightSet)
      {
         Sim::gLightSet->addObject(this);
         mInLightSet = true;
      }
   }
   return true;
}

// Follows the chain of control, as when a controlled player in turn controls a vehicle, and
// answers true if any link uses the eye point. An object that is not a ShapeBase ends the walk
// with false.
bool Explosion::viewerUsesEyePoint(GameBase *control) const
{
   for (ShapeBase *shape = dynamic_cast<ShapeBase *>(control); shape; shape = shape->getControlObject())
      if (shape->usesEyePoint())
         return true;
   return false;
}

void Explosion::shakeViewer()
{
   GameConnection *connection = GameConnection::getServerConnection();
   GameBase *control = connection ? connection->getControlObject() : nullptr;
   if (!control || viewerUsesEyePoint(control))
      return;
   const ExplosionData &data = *mDataBlock;
   const F32 distance = control->getPosition().minus(getPosition()).length();
   // Also turns away a radius of 0, because no distance is below it, and so protects the division
   // that follows.
   if (!(distance < data.camShakeRadius))
      return;
   // The shake weakens with the square of this value. With a radius of 10, a viewer 5 away gets 1
   // + 10 * 5 / 10 = 6 and so 1/36 of the amplitude; at the centre it is the full amplitude, near
   // the edge about 1/121.
   const F32 root = 1.0f + 10.0f * distance / data.camShakeRadius;
   CameraShake *shake = new CameraShake;
   shake->setDuration(data.camShakeDuration);
   shake->setFrequency(data.camShakeFreq);
   shake->setFalloff(data.camShakeFalloff);
   shake->setAmplitude(data.camShakeAmp.times(1.0f / (root * root)));
   shake->init();
   gCameraFXList.add(shake);
}

bool Explosion::explode()
{
   // Set before anything else so that processTick cannot set the same explosion off twice.
   mActive = true;
   if (!GameConnection::getServerConnection())
      return false;
   throwDebris();
   startSubExplosions();
   startShape();
   if (mDataBlock->soundProfile)
      alxPlayProfile(mDataBlock->soundProfile, &getTransform());
   startParticles();
   return true;
}

void Explosion::throwDebris()
{
   const ExplosionData &data = *mDataBlock;
   if (!data.debrisList)
      return;
   // A variance above the count draws no pieces rather than a negative count.
   const S32 count = varied(data.debrisNum, data.debrisNumVariance);
   // Raised half a unit along the world's z axis, whatever the normal is.
   const Point3F start = getPosition().plus(Point3F(0, 0, 0.5f));
   for (S32 i = 0; i < count; i++)
   {
      Point3F direction;
      mathRandomConeDirection(direction, mInitialNormal, data.debrisThetaMin, data.debrisThetaMax, data.debrisPhiMin,
                              data.debrisPhiMax);
      // The variance works in both directions: 2 with a variance of 0.5 gives speeds from 1.5 to
      // 2.5.
      const F32 speed = data.debrisVelocity + data.debrisVelocityVariance * (2.0f * random().nextFloat() - 1.0f);
      Debris *piece = new Debris;
      piece->setDataBlock(data.debrisList);
      piece->setTransform(getTransform());
      // Follows setTransform because init sets the position again; in the other order the raised
      // start would be lost. Both must precede registration.
      piece->init(start, direction.times(speed));
      if (!piece->registerObject())
      {
         Con::printWarning("Could not register debris for class: %s", nameOf(data.debrisList));
         // A piece that failed to register is still owned here.
         delete piece;
      }
   }
}

// Registering a nested explosion without a delay sets it off inside this call, so the nesting is a
// recursion. Datablocks can refer to themselves or to each other in a circle, and the generation
// count is what ends it: generations run from 0 to MaxGenerations - 1.
void Explosion::startSubExplosions()
{
   const ExplosionData &data = *mDataBlock;
   // Looked for first so that the depth warning appears only when there is something to leave out.
   bool any = false;
   for (ExplosionData *sub : data.explosionList)
      any = any || sub;
   if (!any)
      return;
   if (mGeneration + 1 >= MaxGenerations)
   {
      Con::printWarning("ExplosionData(%s): sub-explosions nest deeper than %d, the deeper ones are not made",
                        nameOf(mDataBlock), S32(MaxGenerations));
      return;
   }
   for (ExplosionData *sub : data.explosionList)
   {
      if (!sub)
         continue;
      Explosion *explosion = new Explosion;
      // Must be set before registration, which may start the next generation at once. The nested
      // explosion gets a fade of 1, not this one's.
      explosion->mGeneration = mGeneration + 1;
      explosion->setDataBlock(sub);
      explosion->setTransform(getTransform());
      explosion->place(getPosition(), mInitialNormal, 1.0f);
      if (!explosion->registerObject())
         delete explosion;
   }
}

// Needs both a loaded shape and its animation. When it runs, the animation decides how long the
// explosion lasts, replacing the lifetime drawn in onAdd.
void Explosion::startShape()
{
   const ExplosionData &data = *mDataBlock;
   if (!data.explosionShapeHandle || data.explosionAnimation == -1)
      return;
   delete mExplosionInstance;
   mExplosionInstance = new TSShapeInstance(data.explosionShapeHandle, true);
   mExplosionThread = mExplosionInstance->createThread();
   mExplosionInstance->setThreadSequence(mExplosionThread, data.explosionAnimation, 0.0f);
   mExplosionThread->timeScale = data.playSpeed;
   // The clock restarts so that time spent on the delay does not shorten the animation.
   mCurrentMS = 0;
   const F32 duration = data.explosionShapeHandle->sequences[U32(data.explosionAnimation)].duration;
   // A sequence of 2 seconds at a speed of 0.5 lasts 4000 ms.
   mEndingMS = U32(duration / std::fabs(data.playSpeed) * 1000.0f);
   setScale(Point3F(mObjScale.x * data.explosionScale.x, mObjScale.y * data.explosionScale.y,
                    mObjScale.z * data.explosionScale.z));
   mObjBox = data.explosionShapeHandle->bounds;
   // The world box derives from the object box and the scale, so it is brought up to date after
   // both have changed.
   recomputeWorldBox();
}

// Starts two kinds of emitter: a single burst that is let go at once, and lasting ones that are
// kept in mEmitterList for advanceTime to feed until onRemove.
void Explosion::startParticles()
{
   const ExplosionData &data = *mDataBlock;
   if (data.particleEmitter)
   {
      ParticleEmitter *burst = new ParticleEmitter;
      burst->setDataBlock(data.particleEmitter);
      if (burst->registerObject())
      {
         // The fade thins the burst: a density of 10 at a fade of 0.5 gives 5 particles.
         // deleteWhenEmpty then lets the emitter outlive this call until its particles are gone,
         // so no pointer to it is kept.
         burst->emitBurst(getPosition(), mInitialNormal, data.particleRadius, Point3F(0, 0, 0),
                          S32(F32(data.particleDensity) * mFade));
         burst->deleteWhenEmpty();
      }
      else
         delete burst;
   }
   for (U32 i = 0; i < ExplosionData::EmitterCount; i++)
   {
      if (!data.emitterList[i])
         continue;
      ParticleEmitter *emitter = new ParticleEmitter;
      emitter->setDataBlock(data.emitterList[i]);
      // Stored only after successful registration; on failure the slot stays null and is skipped
      // everywhere.
      if (emitter->registerObject())
         mEmitterList[i] = emitter;
      else
      {
         Con::printWarning("Could not register emitter for particle of class: %s", nameOf(mDataBlock));
         delete emitter;
      }
   }
}

void Explosion::onRemove()
{
   // Emitters are told to delete themselves once empty, so particles already in the air can finish
   // after the explosion is gone. Iterating by reference lets the slots be cleared, and no later
   // call reaches a released emitter.
   for (ParticleEmitter *&emitter : mEmitterList)
   {
      if (emitter)
         emitter->deleteWhenEmpty();
      emitter = nullptr;
   }
   if (mInLightSet && Sim::gLightSet)
      Sim::gLightSet->removeObject(this);
   mInLightSet = false;
   leaveScene();
   Parent::onRemove();
}

void Explosion::processTick(const Move *move)
{
   Parent::processTick(move);
   mCurrentMS += ProcessList::TickMs;
   if (mCurrentMS >= mEndingMS)
   {
      // Returns right after deletion, since the object must not be used any more.
      deleteObject();
      return;
   }
   // Handles delayed explosions only; the others became active in onAdd. The comparison is strict,
   // so the explosion goes off on the first tick that passes the delay, not on one that equals it.
   if (!mActive && mCurrentMS > U32(mDelayMS))
      explode();
}

void Explosion::advanceTime(F32 seconds)
{
   if (seconds == 0.0f || !GameConnection::getServerConnection())
      return;
   const Point3F position = getPosition();
   // Start and end of the segment are the same point because the explosion does not move. The time
   // is cut to whole milliseconds, so 0.0167 s counts as 16.
   for (ParticleEmitter *emitter : mEmitterList)
      if (emitter)
         emitter->emitAlongSegment(position, position, mInitialNormal, Point3F(0, 0, 0), U32(seconds * 1000.0f));
   if (mExplosionInstance)
      mExplosionInstance->advanceTime(seconds);
}

void Explosion::registerLights(LightManager *manager, bool lightingScene)
{
   if (lightingScene || !mDataBlock)
      return;
   const ExplosionData &data = *mDataBlock;
   // The share of life that has passed, from which radius and colour are blended linearly: from 10
   // to 0, the radius is 5 at half time. A life of 0 counts as finished and avoids the division.
   const F32 t = mEndingMS ? F32(mCurrentMS) / F32(mEndingMS) : 1.0f;
   mLight.position = getRenderedPosition();
   mLight.radius = data.lightStartRadius + (data.lightEndRadius - data.lightStartRadius) * t;
   mLight.colour.red = data.lightStartColor.red + (data.lightEndColor.red - data.lightStartColor.red) * t;
   mLight.colour.green = data.lightStartColor.green + (data.lightEndColor.green - data.lightStartColor.green) * t;
   mLight.colour.blue = data.lightStartColor.blue + (data.lightEndColor.blue - data.lightStartColor.blue) * t;
   mLight.colour.alpha = data.lightStartColor.alpha + (data.lightEndColor.alpha - data.lightStartColor.alpha) * t;
   // The manager is given the address of a member, not of a local, so the light still exists after
   // this call returns.
   manager->addLight(&mLight);
}

bool Explosion::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // The same object can be offered several times in one traversal; the pair of state and key lets
   // only the first offer through, so it is not drawn twice.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   if (mExplosionInstance)
   {
      // Fog depends on the distance to the camera and the height difference. It matters only to
      // the shape, so without one it is set to 0.
      const Point3F position = getRenderedPosition();
      const Point3F camera = state->getCameraPosition();
      mFog = state->getFogAmount(position.minus(camera).length(), position.z - camera.z);
   }
   else
      mFog = 0.0f;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortByPoint;
   image->sortKey = mDataBlock ? mDataBlock->getId() : 0;
   state->setImageSortPoint(this, image);
   state->addRenderImage(image);
   return false;
}

// Finds the first key at or after t and blends linearly from the one before it. With times 0, 0.5,
// 1 and sizes 1, 3, 1, a t of 0.25 lies halfway to the second key and gives 2. Past the last key
// the scale passed in is returned.
Point3F Explosion::sizeAt(const ExplosionData &data, F32 t, const Point3F &scale)
{
   for (U32 i = 1; i < ExplosionData::KeyCount; i++)
   {
      if (data.times[i] < t)
         continue;
      const F32 span = data.times[i] - data.times[i - 1];
      // Two keys at the same time would divide by zero; the later size is taken instead.
      const F32 f = span > 0.0f ? (t - data.times[i - 1]) / span : 1.0f;
      const Point3F &a = data.sizes[i - 1];
      const Point3F &b = data.sizes[i];
      return a.plus(b.minus(a).times(f));
   }
   return scale;
}

void Explosion::renderObject(SceneState *state, SceneRenderImage *)
{
   // The viewport and both matrices are saved because the object's own projection is loaded for
   // this draw; the end of the method restores them.
   GLint viewport[4];
   glGetIntegerv(GL_VIEWPORT, viewport);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();

   MatrixF orientation;
   if (mDataBlock->faceViewer)
   {
      // Turns the shape along the line of sight and then rolls it by the angle drawn at
      // construction, so that explosions of one kind side by side do not look identical.
      Point3F toExplosion = getRenderedPosition().minus(state->getCameraPosition());
      toExplosion.normalizeIfNonZero();
      mathBasisAlongDirection(orientation, toExplosion);
      MatrixF spin;
      mathEulerToMatrix(Point3F(0, mRandAngle, 0), spin);
      orientation.postMultiply(spin);
   }
   else
      mathBasisAlongDirection(orientation, mInitialNormal);
   orientation.setPosition(getRenderedPosition());
   dgl::MultMatrix(orientation);

   const F32 t = mEndingMS ? F32(mCurrentMS) / F32(mEndingMS) : 1.0f;
   // Overwrites the object's scale on each draw. The old scale is passed in only as the fallback
   // for a t beyond the last key.
   mObjScale = sizeAt(*mDataBlock, t, mObjScale);
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);

   if (mExplosionInstance)
   {
      mExplosionInstance->animate();
      // At full fade the fog is applied as a texture. Otherwise that fog is switched off and its
      // effect is folded into the alpha: a fog of 0.25 and a fade of 0.5 give 0.75 * 0.5 = 0.375.
      if (mFade == 1.0f)
      {
         TSShapeInstance::prepareFogTexture(mFog, &state->getFogColor());
         mExplosionInstance->setAlphaAlways(1.0f);
      }
      else
      {
         TSShapeInstance::prepareFogTexture(0.0f, &state->getFogColor());
         mExplosionInstance->setAlphaAlways((1.0f - mFog) * mFade);
      }
      mExplosionInstance->render();
   }

   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   // glPopMatrix acts on the stack of the current matrix mode, so each pop selects its mode first.
   // The method ends in modelview mode.
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

//-----------------------------------------------------------------------------
// Coverage

ConsoleFunction(calcExplosionCoverage, F32, 4, 4, "(Point3F source, SceneObject originator, bitset coverageMask)")
{
   // Parts missing from the text stay 0.
   Point3F source(0, 0, 0);
   std::sscanf(argv[1], "%g %g %g", &source.x, &source.y, &source.z);
   // Base 0 accepts decimal as well as 0x notation.
   const U32 mask = U32(std::strtoul(argv[3], nullptr, 0));
   SceneObject *object = nullptr;
   if (!Sim::findObject(argv[2], object))
   {
      Con::printWarning("calcExplosionCoverage: couldn't find object: %s", argv[2]);
      return 1.0f;
   }
   Container *container = object->getContainer();
   if (object->isClientObject() || !container)
   {
      Con::printWarning("calcExplosionCoverage: object is on the client, or not in the container system");
      return 1.0f;
   }
   // One sum tests all three parts, since an infinite part or one that is not a number makes the
   // sum non-finite too.
   if (!std::isfinite(source.x + source.y + source.z))
      return 1.0f;
   // Aims at the middle of the object's box. The scale is applied by hand in object space before
   // the transform takes the point to the world.
   Point3F target = object->getObjBox().getCenter();
   const Point3F &scale = object->getScale();
   target.set(target.x * scale.x, target.y * scale.y, target.z * scale.z);
   object->getTransform().transformPoint(target);

   // The rays end inside the object, so its own collision would block them. Every path from here
   // on must reach resumeCollision.
   object->suspendCollision();
   RayHit hit;
   F32 coverage = 1.0f;
   if (container->castRay(source, target, mask, &hit))
   {
      // Blocked straight on: a path over the top still reaches it.
      const Point3F above = source.plus(Point3F(0, 0, 1));
      // The detour goes one unit straight up and from there to the target; coverage is lost only
      // if either leg is blocked too.
      if (container->castRay(source, above, mask, &hit) || container->castRay(above, target, mask, &hit))
         coverage = 0.0f;
   }
   object->resumeCollision();
   return coverage;
}
