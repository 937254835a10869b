/*
 * Describes a kind of particle, checks its settings, sends them to clients in a compact form and
 * stamps them onto new particles. Values set by script or read by unpackData go through validate
 * in onAdd, and preload then loads the textures on clients. After that, initializeParticle fills
 * in each particle an emitter has aimed. packData and unpackData must match field by field, and
 * both lean on the constructor's defaults for values that are left out of the stream.
 */
#include "game/fx/particleData.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/fx/particlePool.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstring>

ImplementDataBlockClass(ParticleData);

namespace
{
   /// The reference for fields the network form sends only when changed.
   const ParticleData &defaults()
   {
      // Never destroyed: it must outlive the class registry at exit.
      static const ParticleData *instance = new ParticleData;
      // Both ends of the connection must construct the same values: a field equal to its default
      // is sent as a single 0 bit and restored from here.
      return *instance;
   }
}

ParticleData::ParticleData()
   : dragCoefficient(0.0f), windCoefficient(1.0f), gravityCoefficient(0.0f), inheritedVelFactor(0.0f),
     constantAcceleration(0.0f), lifetimeMS(1000), lifetimeVarianceMS(0), spinSpeed(0.0f), spinRandomMin(0.0f),
     spinRandomMax(0.0f), useInvAlpha(false), animateTexture(false), framesPerSec(1), allowLighting(false),
     numFrames(1)
{
   // Null marks an unused slot; packData stops counting names at the first one.
   for (InternedString &name : animTexName)
      name = nullptr;
   for (U32 i = 0; i < KeyCount; i++)
   {
      colors[i] = ColorF(1.0f, 1.0f, 1.0f, 1.0f);
      sizes[i] = 1.0f;
   }
   // Two keys span the life, at 0 and 1. The other two lie at 2, past its end, so sentKeyCount
   // gives 2 for an untouched datablock.
   times[0] = 0.0f;
   times[1] = 1.0f;
   times[2] = 2.0f;
   times[3] = 2.0f;
}

ParticleData::~ParticleData()
{
}

void ParticleData::declareFields()
{
   Parent::declareFields();
   addField("dragCoefficient", TypeF32, FieldOffset(dragCoefficient, ParticleData));
   addField("windCoefficient", TypeF32, FieldOffset(windCoefficient, ParticleData));
   addField("gravityCoefficient", TypeF32, FieldOffset(gravityCoefficient, ParticleData));
   addField("inheritedVelFactor", TypeF32, FieldOffset(inheritedVelFactor, ParticleData));
   addField("constantAcceleration", TypeF32, FieldOffset(constantAcceleration, ParticleData));
   addField("lifetimeMS", TypeS32, FieldOffset(lifetimeMS, ParticleData));
   addField("lifetimeVarianceMS", TypeS32, FieldOffset(lifetimeVarianceMS, ParticleData));
   addField("spinSpeed", TypeF32, FieldOffset(spinSpeed, ParticleData));
   addField("spinRandomMin", TypeF32, FieldOffset(spinRandomMin, ParticleData));
   addField("spinRandomMax", TypeF32, FieldOffset(spinRandomMax, ParticleData));
   addField("useInvAlpha", TypeBool, FieldOffset(useInvAlpha, ParticleData));
   addField("animateTexture", TypeBool, FieldOffset(animateTexture, ParticleData));
   addField("framesPerSec", TypeS32, FieldOffset(framesPerSec, ParticleData));
   // Shares its storage with animTexName[0], so whichever of the two fields is set last decides
   // the first texture.
   addField("textureName", TypeFilename, FieldOffset(animTexName, ParticleData));
   addFieldArray("animTexName", TypeFilename, FieldOffset(animTexName, ParticleData), MaxTextures);
   addFieldArray("colors", TypeColorF, FieldOffset(colors, ParticleData), KeyCount);
   addFieldArray("sizes", TypeF32, FieldOffset(sizes, ParticleData), KeyCount);
   addFieldArray("times", TypeF32, FieldOffset(times, ParticleData), KeyCount);
   addField("allowLighting", TypeBool, FieldOffset(allowLighting, ParticleData));
}

bool ParticleData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   return validate();
}

// Repairs or rejects the settings in order. Drag, lifetime, variance and key times are corrected
// and the check goes on; a bad spin, frame count or frame rate ends it at once with false, so the
// checks below that point do not run.
bool ParticleData::validate()
{
   const char *name = getName() ? getName() : "";
   if (dragCoefficient < 0.0f)
   {
      Con::printWarning("ParticleData(%s) drag coeff less than 0", name);
      dragCoefficient = 0.0f;
   }
   if (lifetimeMS < 1)
   {
      Con::printWarning("ParticleData(%s) lifetime < 1 ms", name);
      lifetimeMS = 1;
   }
   // Runs after the lifetime has been raised to at least 1, so the result cannot be negative:
   // lifetime 1000 with variance 1200 gives variance 999.
   if (lifetimeVarianceMS >= lifetimeMS)
   {
      Con::printWarning("ParticleData(%s) lifetimeVariance >= lifetime", name);
      lifetimeVarianceMS = lifetimeMS - 1;
   }
   // A negative variance would make the lifetime draw divide by nothing
   // sensible; it means none.
   if (lifetimeVarianceMS < 0)
      lifetimeVarianceMS = 0;
   if (spinSpeed > 10000.0f || spinSpeed < -10000.0f)
   {
      Con::printWarning("ParticleData(%s) spinSpeed invalid", name);
      return false;
   }
   if (spinRandomMin > 10000.0f || spinRandomMin < -10000.0f)
   {
      Con::printWarning("ParticleData(%s) spinRandomMin invalid", name);
      spinRandomMin = -360.0f;
      return false;
   }
   if (spinRandomMin > spinRandomMax)
   {
      Con::printWarning("ParticleData(%s) spinRandomMin greater than spinRandomMax", name);
      // Mirrors the minimum to the other side of the maximum: min 10 and max 4 become min -2 and
      // max 4. The datablock is still refused this time.
      spinRandomMin = spinRandomMax - (spinRandomMin - spinRandomMax);
      return false;
   }
   if (spinRandomMax > 10000.0f || spinRandomMax < -10000.0f)
   {
      Con::printWarning("ParticleData(%s) spinRandomMax invalid", name);
      spinRandomMax = 360.0f;
      return false;
   }
   if (numFrames > U32(MaxTextures))
   {
      Con::printWarning("ParticleData(%s) numFrames invalid", name);
      numFrames = MaxTextures;
      return false;
   }
   // The unsigned cast lets one test catch both ends: -1 becomes 4294967295 and fails like 201
   // does.
   if (U32(framesPerSec) > 200)
   {
      Con::printWarning("ParticleData(%s) framesPerSec invalid", name);
      framesPerSec = 20;
      return false;
   }
   // The first key is forced to the start of life without a warning. Later keys are raised to the
   // one before them, so 0, 0.5, 0.3, 1 becomes 0, 0.5, 0.5, 1.
   times[0] = 0.0f;
   for (U32 i = 1; i < KeyCount; i++)
   {
      if (times[i - 1] > times[i])
      {
         Con::printWarning("ParticleData(%s) times[%d] < times[%d]", name, S32(i), S32(i - 1));
         times[i] = times[i - 1];
      }
   }
   return true;
}

bool ParticleData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Textures are needed only for drawing, so the server succeeds here without touching them or
   // numFrames.
   if (server)
      return true;
   return loadTextures(errorText, errorSize);
}

bool ParticleData::loadTextures(char *errorText, U32 errorSize)
{
   bool result = true;
   // Counted afresh on each call, so a reload does not add to the earlier total.
   numFrames = 0;
   for (U32 i = 0; i < MaxTextures; i++)
   {
      if (!animTexName[i] || !animTexName[i][0])
         continue;
      textures[i].set(animTexName[i], TextureKind::Mipped, false);
      if (textures[i].isNull())
      {
         // The loop carries on after a missing texture, so the others still load and errorText
         // ends up naming the last one missing. The missing one still counts as a frame.
         strFormat(errorText, errorSize, "Missing particle texture: %s", animTexName[i]);
         result = false;
      }
      numFrames++;
   }
   return result;
}

void ParticleData::initializeParticle(Particle *particle, const Point3F &inheritedVelocity)
{
   particle->dataBlock = this;
   // Adds to the velocity the emitter has already set, so that must be done before this call. The
   // acceleration is taken from the sum and therefore acts along the particle's final direction,
   // or against it when constantAcceleration is negative.
   particle->velocity.addInPlace(inheritedVelocity.times(inheritedVelFactor));
   particle->acceleration = particle->velocity.times(constantAcceleration);
   particle->totalLifetime = U32(lifetimeMS);
   // The test keeps a range of 0 away from the random draw; the lifetime is then exactly
   // lifetimeMS.
   if (lifetimeVarianceMS != 0)
      particle->totalLifetime = U32(lifetimeMS + S32(ParticlePool::randomInt(lifetimeVarianceMS)));
   // The random part is spread between the two limits: with spinSpeed 0, limits -90 and 90 and a
   // draw of 0.75, the spin is -90 + 0.75 * 180 = 45.
   particle->spinSpeed =
      spinSpeed + spinRandomMin + ParticlePool::random().nextFloat() * (spinRandomMax - spinRandomMin);
}

U32 ParticleData::sentKeyCount() const
{
   // Keys after the first one at or past time 1 cannot affect a life that runs from 0 to 1, so
   // they are not sent. Times 0, 0.4, 1, 2 give 3 keys. The last key needs no test, because all
   // four are sent if the loop finds nothing.
   for (U32 i = 0; i < KeyCount - 1; i++)
      if (times[i] >= 1.0f)
         return i + 1;
   return KeyCount;
}

//------------------------------------------------------------------------------
// Network form (layout in the header)

namespace
{
   /// The low bits of value, clamped into what they can hold.
   void writeClamped(BitStream *stream, S32 value, S32 bits)
   {
      // The largest value the bits can hold, 1023 for 10 bits. Without the clamp a larger value
      // would lose its high bits and arrive as an unrelated small one.
      const S32 top = S32((1u << bits) - 1);
      stream->writeUInt(U32(value < 0 ? 0 : value > top ? top : value), bits);
   }

   void writeFloatIfChanged(BitStream *stream, F32 value, F32 reference)
   {
      if (stream->writeBit(value != reference))
         stream->write(value);
   }

   /// A raw float that must be finite, else the stream is refused.
   F32 readFiniteFloat(BitStream *stream)
   {
      F32 value = 0.0f;
      stream->read(&value);
      if (!std::isfinite(value))
      {
         // Marks the whole stream as bad; the 0 returned only lets the caller finish its reads.
         stream->setError();
         return 0.0f;
      }
      return value;
   }
}

void ParticleData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const ParticleData &reference = defaults();
   // Each scaled field is divided by its largest sendable value to fit a unit float, and
   // unpackData multiplies by the same number. Drag thus covers 0 to 5, and gravity, which is
   // signed, -10 to 10.
   stream->writeUnitFloat(dragCoefficient / 5.0f, 10);
   writeFloatIfChanged(stream, windCoefficient, reference.windCoefficient);
   stream->writeSignedUnitFloat(gravityCoefficient / 10.0f, 12);
   stream->writeUnitFloat(inheritedVelFactor, 9);
   writeFloatIfChanged(stream, constantAcceleration, reference.constantAcceleration);
   // Sent in steps of 32 ms, so clients get a rounded-down lifetime: 1000 becomes 31 and is read
   // back as 992. The longest that fits is 1023 * 32 = 32736 ms.
   writeClamped(stream, lifetimeMS >> 5, 10);
   writeClamped(stream, lifetimeVarianceMS >> 5, 10);
   writeFloatIfChanged(stream, spinSpeed, reference.spinSpeed);
   // One bit covers both limits, so a change to either sends the pair.
   if (stream->writeBit(spinRandomMin != reference.spinRandomMin || spinRandomMax != reference.spinRandomMax))
   {
      // The offset of 1000 makes negative spins fit an unsigned field: -360 is sent as 640.
      // Fractions are cut off, and the 11 bits cover -1000 to 1047.
      writeClamped(stream, S32(spinRandomMin + 1000.0f), 11);
      writeClamped(stream, S32(spinRandomMax + 1000.0f), 11);
   }
   stream->writeBit(useInvAlpha);

   const U32 keys = sentKeyCount();
   // There is at least one key and at most four, so the count less one fits in 2 bits.
   stream->writeUInt(keys - 1, 2);
   for (U32 i = 0; i < keys; i++)
   {
      stream->writeUnitFloat(colors[i].red, 7);
      stream->writeUnitFloat(colors[i].green, 7);
      stream->writeUnitFloat(colors[i].blue, 7);
      stream->writeUnitFloat(colors[i].alpha, 7);
      stream->writeUnitFloat(sizes[i] / 50.0f, 14);
      stream->writeUnitFloat(times[i], 8);
   }

   // Names are sent as an unbroken run from slot 0, so the first null slot ends the list.
   U32 names = 0;
   while (names < MaxTextures && animTexName[names])
      names++;
   stream->writeUInt(names, 6);
   for (U32 i = 0; i < names; i++)
      stream->writeText(animTexName[i], 255);
   stream->writeBit(allowLighting);
}

void ParticleData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   dragCoefficient = stream->readUnitFloat(10) * 5.0f;
   // An unset bit assigns the default instead of leaving the field alone, so a datablock that is
   // sent again does not keep an old value.
   windCoefficient = stream->readBit() ? readFiniteFloat(stream) : defaults().windCoefficient;
   gravityCoefficient = stream->readSignedUnitFloat(12) * 10.0f;
   inheritedVelFactor = stream->readUnitFloat(9);
   constantAcceleration = stream->readBit() ? readFiniteFloat(stream) : defaults().constantAcceleration;
   lifetimeMS = S32(stream->readUInt(10) << 5);
   lifetimeVarianceMS = S32(stream->readUInt(10) << 5);
   spinSpeed = stream->readBit() ? readFiniteFloat(stream) : defaults().spinSpeed;
   if (stream->readBit())
   {
      spinRandomMin = F32(S32(stream->readUInt(11)) - 1000);
      spinRandomMax = F32(S32(stream->readUInt(11)) - 1000);
   }
   else
   {
      spinRandomMin = defaults().spinRandomMin;
      spinRandomMax = defaults().spinRandomMax;
   }
   useInvAlpha = stream->readBit();

   // Keys beyond the count keep what they held; in a fresh datablock that is the constructor's
   // time of 2, which is past the end of life.
   const U32 keys = stream->readUInt(2) + 1;
   for (U32 i = 0; i < keys; i++)
   {
      colors[i].red = stream->readUnitFloat(7);
      colors[i].green = stream->readUnitFloat(7);
      colors[i].blue = stream->readUnitFloat(7);
      colors[i].alpha = stream->readUnitFloat(7);
      sizes[i] = stream->readUnitFloat(14) * 50.0f;
      times[i] = stream->readUnitFloat(8);
   }

   const U32 names = stream->readUInt(6);
   // Six bits can hold up to 63, more than the array has slots, so the count must be refused
   // before it is used.
   if (names > MaxTextures)
   {
      stream->setError();
      return;
   }
   for (U32 i = 0; i < MaxTextures; i++)
   {
      // Slots past the count are set to null, so names from an earlier version of the datablock do
      // not linger.
      if (i >= names)
      {
         animTexName[i] = nullptr;
         continue;
      }
      char text[256];
      stream->readText(text);
      animTexName[i] = StringTable->insert(text);
   }
   allowLighting = stream->readBit();
}

ConsoleMethod(ParticleData, reload, void, 2, 2, "(void)Reloads this particle")
{
   // Both results are ignored: a bad field was reset by the validation and
   // a missing texture leaves its frame empty.
   object->validate();
   char errorText[256] = "";
   object->loadTextures(errorText, sizeof(errorText));
}
