/*
 * Holds the numbers that shape emission, forces them into workable ranges at registration and
 * carries them over the network as a packed bit stream. When there is a particles text, validate
 * splits it into names and fills two lists, one of pointers and one of ids. Of these only the ids
 * are sent, so the receiving side rebuilds the pointers through resolveIds at preload. Packing and
 * unpacking must keep the same order and widths, and both lean on the constructor's values for
 * fields the stream leaves out.
 */
#include "game/fx/particleEmitterData.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/fx/particleData.h"

#include <cstring>

ImplementDataBlockClass(ParticleEmitterData);
ConsoleDatablockType(TypeParticleEmitterDataPtr, ParticleEmitterData)

namespace
{
   // Gives packData and unpackData one shared reference for omitted fields. Changing a constructor
   // default for ejectionOffset, phiReferenceVel or phiVariance therefore changes what a cleared
   // bit means, and both ends must agree on it.
   const ParticleEmitterData &defaults()
   {
      // Never destroyed: it must outlive the class registry at exit.
      static const ParticleEmitterData *instance = new ParticleEmitterData;
      return *instance;
   }

   void writeClamped(BitStream *stream, S32 value, S32 bits)
   {
      // The largest value the field can hold: 10 bits give 1023, so 1500 is sent as 1023 and -5 as
      // 0. Without the clamp the high bits would not fit the field.
      const S32 top = S32((1u << bits) - 1);
      stream->writeUInt(U32(value < 0 ? 0 : value > top ? top : value), bits);
   }

   /// A float's whole part as the network form truncates it; values no S32
   /// holds go as its limits, which the field then clamps.
   S32 truncated(F32 value)
   {
      // Written as a negated comparison so that NaN lands here too and ends up as 0 in the field.
      // Casting NaN or an out-of-range float to S32 is undefined.
      if (!(value > -2.0e9f))
         return -2000000000;
      if (value > 2.0e9f)
         return 2000000000;
      return S32(value);
   }
}

ParticleEmitterData::ParticleEmitterData()
   : ejectionPeriodMS(100), periodVarianceMS(0), ejectionVelocity(2.0f), velocityVariance(1.0f),
     ejectionOffset(0.0f), thetaMin(0.0f), thetaMax(90.0f), phiReferenceVel(0.0f), phiVariance(360.0f),
     overrideAdvance(false), orientParticles(false), orientOnVelocity(true), particleString(nullptr), lifetimeMS(0),
     lifetimeVarianceMS(0), useEmitterSizes(false), useEmitterColors(false)
{
}

void ParticleEmitterData::declareFields()
{
   Parent::declareFields();
   addField("ejectionPeriodMS", TypeS32, FieldOffset(ejectionPeriodMS, ParticleEmitterData));
   addField("periodVarianceMS", TypeS32, FieldOffset(periodVarianceMS, ParticleEmitterData));
   addField("ejectionVelocity", TypeF32, FieldOffset(ejectionVelocity, ParticleEmitterData));
   addField("velocityVariance", TypeF32, FieldOffset(velocityVariance, ParticleEmitterData));
   addField("ejectionOffset", TypeF32, FieldOffset(ejectionOffset, ParticleEmitterData));
   addField("thetaMin", TypeF32, FieldOffset(thetaMin, ParticleEmitterData));
   addField("thetaMax", TypeF32, FieldOffset(thetaMax, ParticleEmitterData));
   addField("phiReferenceVel", TypeF32, FieldOffset(phiReferenceVel, ParticleEmitterData));
   addField("phiVariance", TypeF32, FieldOffset(phiVariance, ParticleEmitterData));
   addField("overrideAdvance", TypeBool, FieldOffset(overrideAdvance, ParticleEmitterData));
   addField("orientParticles", TypeBool, FieldOffset(orientParticles, ParticleEmitterData));
   addField("orientOnVelocity", TypeBool, FieldOffset(orientOnVelocity, ParticleEmitterData));
   // Scripts write this field as particles, although the member is particleString. It stays raw
   // text until validate splits it.
   addField("particles", TypeString, FieldOffset(particleString, ParticleEmitterData));
   addField("lifetimeMS", TypeS32, FieldOffset(lifetimeMS, ParticleEmitterData));
   addField("lifetimeVarianceMS", TypeS32, FieldOffset(lifetimeVarianceMS, ParticleEmitterData));
   addField("useEmitterSizes", TypeBool, FieldOffset(useEmitterSizes, ParticleEmitterData));
   addField("useEmitterColors", TypeBool, FieldOffset(useEmitterColors, ParticleEmitterData));
}

bool ParticleEmitterData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   return validate();
}

bool ParticleEmitterData::validate()
{
   const char *name = getName() ? getName() : "";
   if (ejectionPeriodMS < 1)
   {
      Con::printWarning("ParticleEmitterData(%s) period < 1 ms", name);
      ejectionPeriodMS = 1;
   }
   // Runs after the period is fixed because it compares against the corrected value: period 0 with
   // variance 5 becomes period 1 with variance 0.
   if (periodVarianceMS >= ejectionPeriodMS)
   {
      Con::printWarning("ParticleEmitterData(%s) periodVariance >= period", name);
      periodVarianceMS = ejectionPeriodMS - 1;
   }
   if (periodVarianceMS < 0)
      periodVarianceMS = 0;
   if (ejectionVelocity < 0.0f)
   {
      Con::printWarning("ParticleEmitterData(%s) ejectionVelocity < 0.0f", name);
      ejectionVelocity = 0.0f;
   }
   // Keeping the variance within the velocity means the slowest draw in addParticle is 0, not a
   // speed that sends the particle backwards.
   if (velocityVariance > ejectionVelocity)
   {
      Con::printWarning("ParticleEmitterData(%s) velocityVariance > ejectionVelocity", name);
      velocityVariance = ejectionVelocity;
   }
   if (ejectionOffset < 0.0f)
   {
      Con::printWarning("ParticleEmitterData(%s) ejectionOffset < 0", name);
      ejectionOffset = 0.0f;
   }
   if (thetaMin < 0.0f)
   {
      Con::printWarning("ParticleEmitterData(%s) thetaMin < 0.0", name);
      thetaMin = 0.0f;
   }
   if (thetaMax > 180.0f)
   {
      Con::printWarning("ParticleEmitterData(%s) thetaMax > 180.0", name);
      thetaMax = 180.0f;
   }
   // Has to follow the clamp of thetaMax: 190 and 200 first become 190 and 180, and only then does
   // thetaMin drop to 180.
   if (thetaMin > thetaMax)
   {
      Con::printWarning("ParticleEmitterData(%s) thetaMin > thetaMax", name);
      thetaMin = thetaMax;
   }
   if (phiVariance < 0.0f || phiVariance > 360.0f)
   {
      Con::printWarning("ParticleEmitterData(%s) invalid phiVariance", name);
      phiVariance = phiVariance < 0.0f ? 0.0f : 360.0f;
   }
   // A null text is accepted when ids are already there, as after unpackData. An empty text is
   // refused even then.
   if ((!particleString && dataBlockIds.size() == 0) || (particleString && !particleString[0]))
   {
      Con::printWarning("ParticleEmitterData(%s) no particleString, invalid datablock", name);
      return false;
   }
   // Must come before the copy below, whose buffer has room for exactly 255 characters and the
   // terminator.
   if (particleString && strlen(particleString) > MaxParticleString)
   {
      Con::printError("ParticleEmitterData(%s) particle string too long [> 255 chars]", name);
      return false;
   }
   // An equal variance is allowed, so a lifetime of 100 with variance 300 becomes 100 and 100, and
   // a lifetime of 0 forces the variance to 0.
   if (lifetimeMS < lifetimeVarianceMS)
   {
      Con::printWarning("ParticleEmitterData(%s) lifetimeVarianceMS >= lifetimeMS", name);
      lifetimeVarianceMS = lifetimeMS;
   }
   if (lifetimeVarianceMS < 0)
      lifetimeVarianceMS = 0;
   if (!particleString)
      return true;

   char text[MaxParticleString + 1];
   // strtok_r writes terminators into the text it splits, so it works on a copy and leaves the
   // interned string intact.
   strcpy(text, particleString);
   // Both lists start over, otherwise a reload would append the same blocks again.
   dataBlocks.clear();
   dataBlockIds.clear();
   bool anyToken = false;
   char *save = nullptr;
   for (char *token = strtok_r(text, " \t", &save); token; token = strtok_r(nullptr, " \t", &save))
   {
      anyToken = true;
      ParticleData *data = nullptr;
      if (!Sim::findObject(token, data))
      {
         Con::printWarning("ParticleEmitterData(%s) unable to find particle datablock: %s", name, token);
         continue;
      }
      // The two lists grow together here, so their indexes match. A name given twice takes two
      // slots and is picked more often: in "a b b", b holds two of three.
      dataBlocks.pushBack(data);
      dataBlockIds.pushBack(S32(data->getId()));
   }
   if (!anyToken)
   {
      Con::printWarning("ParticleEmitterData(%s) invalid particles string.  No datablocks found", name);
      return false;
   }
   if (dataBlocks.size() == 0)
   {
      Con::printWarning("ParticleEmitterData(%s) unable to find any particle datablocks", name);
      return false;
   }
   return true;
}

void ParticleEmitterData::resolveIds()
{
   const char *name = getName() ? getName() : "";
   dataBlocks.clear();
   // The ids themselves are left alone, so one that finds nothing now can still resolve on a later
   // call. Until then dataBlocks is shorter and its indexes no longer match the ids.
   for (S32 id : dataBlockIds)
   {
      ParticleData *data = nullptr;
      if (!Sim::findObject(SimObjectId(id), data))
      {
         Con::printWarning("ParticleEmitterData(%s) unable to find particle datablock: %d", name, id);
         continue;
      }
      dataBlocks.pushBack(data);
   }
}

bool ParticleEmitterData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Missing particle blocks do not fail the preload; with none resolved, addParticle returns
   // without emitting.
   resolveIds();
   return true;
}

ParticleEmitterData *ParticleEmitterData::findById(SimObjectId id)
{
   ParticleEmitterData *data = nullptr;
   return Sim::findObject(id, data) ? data : nullptr;
}

ParticleEmitterData *ParticleEmitterData::findByName(const char *name)
{
   ParticleEmitterData *data = nullptr;
   return name && Sim::findObject(name, data) ? data : nullptr;
}

void ParticleEmitterData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const ParticleEmitterData &reference = defaults();
   writeClamped(stream, ejectionPeriodMS, 10);
   writeClamped(stream, periodVarianceMS, 10);
   // Speeds travel as whole hundredths: 2.5 is sent as 250 and read back as 2.5. The 16 bits reach
   // 655.35, the 14 bits of the variance 163.83.
   writeClamped(stream, truncated(ejectionVelocity * 100.0f), 16);
   writeClamped(stream, truncated(velocityVariance * 100.0f), 14);
   if (stream->writeBit(ejectionOffset != reference.ejectionOffset))
      writeClamped(stream, truncated(ejectionOffset * 100.0f), 16);
   writeClamped(stream, truncated(thetaMin), 8);
   writeClamped(stream, truncated(thetaMax), 8);
   if (stream->writeBit(phiReferenceVel != reference.phiReferenceVel))
      writeClamped(stream, truncated(phiReferenceVel), 9);
   if (stream->writeBit(phiVariance != reference.phiVariance))
      writeClamped(stream, truncated(phiVariance), 9);
   stream->writeBit(overrideAdvance);
   stream->writeBit(orientParticles);
   stream->writeBit(orientOnVelocity);
   // Lifetimes travel in steps of 32 ms, rounded down: 1000 >> 5 is 31, which is read back as 992.
   // The largest that fits is 1023 * 32 = 32736.
   writeClamped(stream, lifetimeMS >> 5, 10);
   writeClamped(stream, lifetimeVarianceMS >> 5, 10);
   stream->writeBit(useEmitterSizes);
   stream->writeBit(useEmitterColors);
   // Capped to the limit the reader enforces, since unpackData rejects a larger count outright.
   const U32 count = dataBlockIds.size() < MaxParticleIds ? dataBlockIds.size() : U32(MaxParticleIds);
   stream->write(count);
   for (U32 i = 0; i < count; i++)
      stream->write(dataBlockIds[i]);
}

void ParticleEmitterData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   const ParticleEmitterData &reference = defaults();
   ejectionPeriodMS = S32(stream->readUInt(10));
   periodVarianceMS = S32(stream->readUInt(10));
   ejectionVelocity = F32(stream->readUInt(16)) / 100.0f;
   velocityVariance = F32(stream->readUInt(14)) / 100.0f;
   ejectionOffset = stream->readBit() ? F32(stream->readUInt(16)) / 100.0f : reference.ejectionOffset;
   thetaMin = F32(stream->readUInt(8));
   thetaMax = F32(stream->readUInt(8));
   phiReferenceVel = stream->readBit() ? F32(stream->readUInt(9)) : reference.phiReferenceVel;
   phiVariance = stream->readBit() ? F32(stream->readUInt(9)) : reference.phiVariance;
   overrideAdvance = stream->readBit();
   orientParticles = stream->readBit();
   orientOnVelocity = stream->readBit();
   lifetimeMS = S32(stream->readUInt(10) << 5);
   lifetimeVarianceMS = S32(stream->readUInt(10) << 5);
   useEmitterSizes = stream->readBit();
   useEmitterColors = stream->readBit();
   U32 count = 0;
   stream->read(&count);
   dataBlockIds.clear();
   // The count is checked before the loop, so a bad one cannot drive the reads or grow the list.
   // The ids are already cleared and stay empty.
   if (count > MaxParticleIds)
   {
      stream->setError();
      return;
   }
   for (U32 i = 0; i < count && stream->isValid(); i++)
   {
      S32 id = 0;
      stream->read(&id);
      dataBlockIds.pushBack(id);
   }
}

ConsoleMethod(ParticleEmitterData, reload, void, 2, 2, "(void)Reloads this emitter")
{
   // The validation's result is ignored: what resolved is kept.
   object->validate();
   // Needed when there is no text, because validate then returns before it touches either list.
   object->resolveIds();
}
