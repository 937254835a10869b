/*
 * Holds, corrects and transmits the tuning values that HoverVehicle reads. declareFields registers
 * them for script, preload corrects them and derives maxThrustSpeed and jetNode, and packData and
 * unpackData carry them over the network. Three tables of member pointers fix both which floats
 * travel and in what order, so writer and reader share one definition. References arrive as ids:
 * unpackData stores them and clears the pointers, and preload must run afterwards to look them up.
 */
#include "game/vehicles/hoverVehicleData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/dataBlockIds.h"
#include "game/fx/particleEmitterData.h"
#include "math/mathTypes.h"
#include "ts/tsShape.h"

#include <cmath>

ImplementDataBlockClass(HoverVehicleData);

namespace
{
   typedef F32 HoverVehicleData::*FloatField;

   // A default-constructed block, built on the first call. Changing a default in the constructor
   // therefore also changes what a bad float from the network becomes.
   const HoverVehicleData &classDefaults()
   {
      static const HoverVehicleData defaults;
      return defaults;
   }

   // Replaces NaN and infinities on arrival, since a single one could spread through the forces
   // computed from it.
   F32 readFloat(BitStream *stream, F32 fallback)
   {
      F32 value = 0;
      stream->read(&value);
      return std::isfinite(value) ? value : fallback;
   }

   // The order here is the order in the stream. Adding, removing or moving an entry changes the
   // network form, so both ends must have the same table.
   const FloatField ForceFloats[] = {
      &HoverVehicleData::dragForce,           &HoverVehicleData::vertFactor,
      &HoverVehicleData::floatingThrustFactor, &HoverVehicleData::mainThrustForce,
      &HoverVehicleData::reverseThrustForce,  &HoverVehicleData::strafeThrustForce,
      &HoverVehicleData::turboFactor,         &HoverVehicleData::stabLenMin,
      &HoverVehicleData::stabLenMax,          &HoverVehicleData::stabSpringConstant,
      &HoverVehicleData::stabDampingConstant, &HoverVehicleData::gyroDrag,
      &HoverVehicleData::normalForce,         &HoverVehicleData::restorativeForce,
      &HoverVehicleData::steeringForce,       &HoverVehicleData::rollForce,
      &HoverVehicleData::pitchForce,
   };
   // Kept apart from ForceFloats because dustTrailOffset travels between the two.
   const FloatField TrailFloats[] = {
      &HoverVehicleData::triggerTrailHeight,
      &HoverVehicleData::dustTrailFreqMod,
   };
   // These travel last, after the datablock references.
   const FloatField FloatingFloats[] = {
      &HoverVehicleData::floatingGravMag,
      &HoverVehicleData::brakingForce,
      &HoverVehicleData::brakingActivationSpeed,
   };

   // N is deduced from the table, so a new entry is sent and read without a count to update.
   template <size_t N> void writeFloats(BitStream *stream, const HoverVehicleData &data, const FloatField (&fields)[N])
   {
      for (FloatField field : fields)
         stream->write(data.*field);
   }

   template <size_t N> void readFloats(BitStream *stream, HoverVehicleData &data, const FloatField (&fields)[N])
   {
      for (FloatField field : fields)
         data.*field = readFloat(stream, classDefaults().*field);
   }

   /// value put in [0, 1] with the warning when it lies outside.
   void clampUnit(F32 &value, const char *warning)
   {
      // NaN fails both comparisons and ends as 0 below. Likewise 1.5 becomes 1 and -0.2 becomes 0.
      if (value >= 0 && value <= 1)
         return;
      Con::printWarning("%s", warning);
      value = value > 1 ? 1.0f : 0.0f;
   }

   // Keeps a pointer that is already set and treats id 0 as no reference. An id that cannot be
   // found leaves null without a message, unlike dustTrailEmitter in preload.
   template <class T> void resolveSilently(T *&pointer, S32 id)
   {
      if (!pointer && id != 0 && !Sim::findObject(SimObjectId(id), pointer))
         pointer = nullptr;
   }
}

// maxThrustSpeed stays 0 until preload, and up to then HoverVehicle::getStabiliserLength returns
// stabLenMin. A dragForce left at its default 0 is raised by preload with a warning.
HoverVehicleData::HoverVehicleData()
   : dragForce(0), vertFactor(0.25f), floatingThrustFactor(0.15f), mainThrustForce(0), reverseThrustForce(0),
     strafeThrustForce(0), turboFactor(1), stabLenMin(0.5f), stabLenMax(2), stabSpringConstant(30),
     stabDampingConstant(10), gyroDrag(10), normalForce(30), restorativeForce(10), steeringForce(25),
     rollForce(2.5f), pitchForce(2.5f), dustTrailEmitter(nullptr), triggerTrailHeight(2.5f), dustTrailFreqMod(15),
     floatingGravMag(1), brakingForce(0), brakingActivationSpeed(0), maxThrustSpeed(0), dustTrailEmitterId(0)
{
   for (S32 i = 0; i < MaxSounds; i++)
   {
      sound[i] = nullptr;
      soundId[i] = 0;
   }
   for (S32 i = 0; i < MaxJetEmitters; i++)
   {
      jetEmitter[i] = nullptr;
      jetEmitterId[i] = 0;
   }
   // JetEffects::emitFromNode rejects negative nodes, so an unresolved nozzle emits nothing.
   for (S32 &node : jetNode)
      node = -1;
}

// maxThrustSpeed, jetNode and the id fields are not registered, because preload or unpackData
// fills them.
void HoverVehicleData::declareFields()
{
   Parent::declareFields();
   addField("dragForce", TypeF32, FieldOffset(dragForce, HoverVehicleData));
   addField("vertFactor", TypeF32, FieldOffset(vertFactor, HoverVehicleData));
   addField("floatingThrustFactor", TypeF32, FieldOffset(floatingThrustFactor, HoverVehicleData));
   addField("mainThrustForce", TypeF32, FieldOffset(mainThrustForce, HoverVehicleData));
   addField("reverseThrustForce", TypeF32, FieldOffset(reverseThrustForce, HoverVehicleData));
   addField("strafeThrustForce", TypeF32, FieldOffset(strafeThrustForce, HoverVehicleData));
   addField("turboFactor", TypeF32, FieldOffset(turboFactor, HoverVehicleData));
   addField("stabLenMin", TypeF32, FieldOffset(stabLenMin, HoverVehicleData));
   addField("stabLenMax", TypeF32, FieldOffset(stabLenMax, HoverVehicleData));
   addField("stabSpringConstant", TypeF32, FieldOffset(stabSpringConstant, HoverVehicleData));
   addField("stabDampingConstant", TypeF32, FieldOffset(stabDampingConstant, HoverVehicleData));
   addField("gyroDrag", TypeF32, FieldOffset(gyroDrag, HoverVehicleData));
   addField("normalForce", TypeF32, FieldOffset(normalForce, HoverVehicleData));
   addField("restorativeForce", TypeF32, FieldOffset(restorativeForce, HoverVehicleData));
   addField("steeringForce", TypeF32, FieldOffset(steeringForce, HoverVehicleData));
   addField("rollForce", TypeF32, FieldOffset(rollForce, HoverVehicleData));
   addField("pitchForce", TypeF32, FieldOffset(pitchForce, HoverVehicleData));
   // Script sees each sound slot as a field of its own, so the enum index here ties the name to
   // the slot that updateSounds plays.
   addField("jetSound", TypeAudioProfilePtr, FieldOffset(sound[JetSound], HoverVehicleData));
   addField("engineSound", TypeAudioProfilePtr, FieldOffset(sound[EngineSound], HoverVehicleData));
   addField("floatSound", TypeAudioProfilePtr, FieldOffset(sound[FloatSound], HoverVehicleData));
   addField("dustTrailEmitter", TypeParticleEmitterDataPtr, FieldOffset(dustTrailEmitter, HoverVehicleData));
   addField("dustTrailOffset", TypePoint3F, FieldOffset(dustTrailOffset, HoverVehicleData));
   addField("triggerTrailHeight", TypeF32, FieldOffset(triggerTrailHeight, HoverVehicleData));
   addField("dustTrailFreqMod", TypeF32, FieldOffset(dustTrailFreqMod, HoverVehicleData));
   addField("floatingGravMag", TypeF32, FieldOffset(floatingGravMag, HoverVehicleData));
   addField("brakingForce", TypeF32, FieldOffset(brakingForce, HoverVehicleData));
   addField("brakingActivationSpeed", TypeF32, FieldOffset(brakingActivationSpeed, HoverVehicleData));
   addField("forwardJetEmitter", TypeParticleEmitterDataPtr, FieldOffset(jetEmitter[ForwardJets], HoverVehicleData));
}

bool HoverVehicleData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // The negated test also catches NaN. A value of exactly 0.01 enters too and gets the warning,
   // though it does not change.
   if (!(dragForce > 0.01f))
   {
      Con::printWarning("HoverVehicleData::preload: dragForce must be at least 0.01");
      dragForce = 0.01f;
   }
   clampUnit(vertFactor, "HoverVehicleData::preload: vert factor must be [0, 1]");
   clampUnit(floatingThrustFactor, "HoverVehicleData::preload: floatingThrustFactor must be [0, 1]");
   // Has to follow the dragForce correction, which keeps the divisor at 0.01 or more. Forces of
   // 3000 and 1000 with dragForce 100 give 40.
   maxThrustSpeed = (mainThrustForce + strafeThrustForce) / dragForce;
   massCenter.set(0, 0, 0);

   // Only the client side resolves these ids, which unpackData stored.
   if (!server)
   {
      for (S32 i = 0; i < MaxSounds; i++)
         resolveSilently(sound[i], soundId[i]);
      for (S32 i = 0; i < MaxJetEmitters; i++)
         resolveSilently(jetEmitter[i], jetEmitterId[i]);
   }
   // An unknown id is reported but does not fail preload; the emitter stays null and
   // HoverVehicle::onAdd then creates no dust.
   if (!dustTrailEmitter && dustTrailEmitterId != 0 &&
       !Sim::findObject(SimObjectId(dustTrailEmitterId), dustTrailEmitter))
   {
      dustTrailEmitter = nullptr;
      Con::printError("HoverVehicleData::preload Invalid packet, bad datablockId(dustTrailEmitter): 0x%x",
                      U32(dustTrailEmitterId));
   }

   // Entry i belongs to thrust group i / 2, the pairing updateJets relies on when it indexes from
   // group * 2. The repeated name makes both backward nozzles use one node.
   static const char *const nodeNames[MaxJetNodes] = {"JetNozzle0", "JetNozzle1", "JetNozzleX",
                                                      "JetNozzleX", "JetNozzle2", "JetNozzle3"};
   for (S32 i = 0; i < MaxJetNodes; i++)
      jetNode[i] = shapeResource ? shapeResource->findNode(shapeResource->findName(nodeNames[i])) : -1;
   return true;
}

// The sequence of writes must match unpackData step by step, because the stream carries no field
// names or markers.
void HoverVehicleData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const bool packed = isPacked();
   writeFloats(stream, *this, ForceFloats);
   stream->writePoint3F(dustTrailOffset);
   writeFloats(stream, *this, TrailFloats);
   // The loops run to the enum limits on both sides, so a new sound or jet slot lengthens the
   // stream.
   for (S32 i = 0; i < MaxSounds; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(sound[i], soundId[i], packed));
   for (S32 i = 0; i < MaxJetEmitters; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(jetEmitter[i], jetEmitterId[i], packed));
   DataBlockIds::write(stream, DataBlockIds::sent(dustTrailEmitter, dustTrailEmitterId, packed));
   writeFloats(stream, *this, FloatingFloats);
}

void HoverVehicleData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   readFloats(stream, *this, ForceFloats);
   // Read as three separate floats so that each component gets the finite check and its own
   // default.
   const Point3F &offset = classDefaults().dustTrailOffset;
   dustTrailOffset.x = readFloat(stream, offset.x);
   dustTrailOffset.y = readFloat(stream, offset.y);
   dustTrailOffset.z = readFloat(stream, offset.z);
   readFloats(stream, *this, TrailFloats);
   for (S32 i = 0; i < MaxSounds; i++)
   {
      // Cleared because resolveSilently leaves a set pointer alone; an old one would otherwise
      // hide the new id.
      sound[i] = nullptr;
      soundId[i] = DataBlockIds::read(stream);
   }
   for (S32 i = 0; i < MaxJetEmitters; i++)
   {
      jetEmitter[i] = nullptr;
      jetEmitterId[i] = DataBlockIds::read(stream);
   }
   dustTrailEmitter = nullptr;
   dustTrailEmitterId = DataBlockIds::read(stream);
   // maxThrustSpeed is not sent, so it stays out of date after this until preload computes it
   // again.
   readFloats(stream, *this, FloatingFloats);
}
