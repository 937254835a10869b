/*
 * Describes one kind of player for its instances to share: tunable fields with their defaults,
 * their script names, their network form and the values worked out from them. The constructor sets
 * the defaults, scripts change them through declareFields, and packData writes them for unpackData
 * to read back in the same order. References arrive as ids with null pointers; preload later turns
 * the ids into pointers. preload also computes the slope cosines, brings fields into range and
 * builds the action list from the shape, so none of these derived values can be relied on before
 * it has run.
 */
#include "game/playerData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/dataBlockIds.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/splash.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "sim/decalData.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <memory>

ImplementDataBlockClass(PlayerData);

namespace
{
   const F32 Pi = 3.14159265358979f;

   struct TableEntry
   {
      const char *name;
      Point3F direction;
   };
   // An entry's place here is its action number, because buildActionList fills actionList in this
   // order. The direction is used only when the shape's sequence has no ground movement of its
   // own; a zero direction means there is none to fall back on.
   const TableEntry ActionTable[PlayerData::NumTableActionAnims] = {
      {"root", Point3F(0, 0, 0)},  {"run", Point3F(0, 1, 0)},  {"back", Point3F(0, -1, 0)},
      {"side", Point3F(-1, 0, 0)}, {"fall", Point3F(0, 0, 0)}, {"jump", Point3F(0, 0, 0)},
      {"standjump", Point3F(0, 0, 0)}, {"land", Point3F(0, 0, 0)},
   };

   const char *const SpineNodeNames[PlayerData::NumSpineNodes] = {
      "Bip01 Pelvis", "Bip01 Spine", "Bip01 Spine1", "Bip01 Spine2", "Bip01 Neck", "Bip01 Head",
   };
   const char *const RecoilSequenceNames[PlayerData::NumRecoilSequences] = {
      "light_recoil", "medium_recoil", "heavy_recoil",
   };

   const PlayerData &classDefaults()
   {
      // Built on first use by the ordinary constructor, so the fallbacks for non-finite floats are
      // the same numbers as the defaults.
      static const PlayerData defaults;
      return defaults;
   }

   /// A float read from the stream, or fallback when it is not finite.
   F32 readFloat(BitStream *stream, F32 fallback)
   {
      F32 value = 0;
      stream->read(&value);
      return std::isfinite(value) ? value : fallback;
   }

   // Each coordinate falls back alone: a NaN x beside y = 2 and z = 3 takes only x from fallback.
   void readPoint(BitStream *stream, Point3F *point, const Point3F &fallback)
   {
      point->x = readFloat(stream, fallback.x);
      point->y = readFloat(stream, fallback.y);
      point->z = readFloat(stream, fallback.z);
   }

   /// Puts a delay into [0, 127] with the field's range message.
   void clampDelay(S32 *delay, const char *message)
   {
      // 200 becomes 127 and -5 becomes 0. The message is a format whose single %d receives the
      // upper limit.
      if (*delay > PlayerData::MaxDelayTicks)
      {
         *delay = PlayerData::MaxDelayTicks;
         Con::printWarning(message, S32(PlayerData::MaxDelayTicks));
      }
      else if (*delay < 0)
      {
         // Sent in 7 bits: a negative delay would arrive as a large one.
         *delay = 0;
         Con::printWarning(message, S32(PlayerData::MaxDelayTicks));
      }
   }

   template <class T> void resolve(T *&pointer, S32 id, const char *message)
   {
      // A pointer already set, as by script on the server, is left alone, and id 0 means no
      // reference. unpackData must therefore null the pointer before an id can count.
      if (pointer || id == 0)
         return;
      if (!Sim::findObject(SimObjectId(id), pointer))
      {
         // A failed lookup leaves the reference empty and does not stop preload; it is reported
         // only if the caller passed a message.
         pointer = nullptr;
         if (message)
            Con::printError(message, U32(id));
      }
   }
}

// These numbers serve twice: as defaults for scripts and, through classDefaults, as replacements
// for floats that arrive non-finite. The cosines and the action list stay empty until preload.
PlayerData::PlayerData()
   : renderFirstPerson(true), pickupRadius(0), minLookAngle(-1.4f), maxLookAngle(1.4f), maxFreelookAngle(3.0f),
     maxTimeScale(1.5f), maxStepHeight(1.0f), runForce(360), runEnergyDrain(0), minRunEnergy(0),
     maxForwardSpeed(10), maxBackwardSpeed(10), maxSideSpeed(10), maxUnderwaterForwardSpeed(10),
     maxUnderwaterBackwardSpeed(10), maxUnderwaterSideSpeed(10), runSurfaceAngle(80), minImpactSpeed(25),
     recoverDelay(30), recoverRunForceScale(1.0f), jumpForce(75), jumpEnergyDrain(0), minJumpEnergy(0),
     minJumpSpeed(500), maxJumpSpeed(1000), jumpSurfaceAngle(78), jumpDelay(30), boundingBox(1, 1, 2.3f),
     boxHeadPercentage(0.85f), boxTorsoPercentage(0.55f), boxHeadLeftPercentage(0), boxHeadRightPercentage(1),
     boxHeadBackPercentage(0), boxHeadFrontPercentage(1), horizMaxSpeed(80), horizResistSpeed(38),
     horizResistFactor(1.0f), upMaxSpeed(80), upResistSpeed(38), upResistFactor(1.0f), decalData(nullptr),
     decalOffset(0), footPuffEmitter(nullptr), footPuffNumParts(15), footPuffRadius(0.25f), dustEmitter(nullptr),
     mediumSplashSoundVelocity(2.0f), hardSplashSoundVelocity(3.0f), exitSplashSoundVelocity(2.0f),
     splash(nullptr), splashVelocity(1.0f), splashAngle(45), splashFreqMod(300), splashVelEpsilon(0.25f),
     bubbleEmitTime(0.4f), footstepSplashHeight(0.1f), groundImpactMinSpeed(10),
     groundImpactShakeFreq(10, 10, 10), groundImpactShakeAmp(20, 20, 20), groundImpactShakeDuration(1.0f),
     groundImpactShakeFalloff(10), footPuffId(0), decalId(0), dustId(0), splashId(0), actionCount(0),
     lookAction(0), runSurfaceCos(0), jumpSurfaceCos(0)
{
   shadowEnable = true;
   shadowCanMove = true;
   shadowCanAnimate = true;
   mass = 9;
   maxEnergy = 60;
   fullShadowLevel = 0.4f;
   noShadowLevel = 0.01f;
   for (S32 i = 0; i < MaxSounds; i++)
   {
      sound[i] = nullptr;
      soundId[i] = 0;
   }
   for (S32 i = 0; i < NumSplashEmitters; i++)
   {
      splashEmitterList[i] = nullptr;
      splashEmitterIds[i] = 0;
   }
   // Minus one means the shape has no such node, the same value findNodes stores when it has no
   // shape.
   for (S32 &node : spineNode)
      node = -1;
   for (S32 &sequence : recoilSequence)
      sequence = -1;
}

// A field's type must agree with its member, since the console writes through the offset. The ids,
// cosines and action list are not registered: they come from the stream or from preload.
void PlayerData::declareFields()
{
   Parent::declareFields();
   addField("renderFirstPerson", TypeBool, FieldOffset(renderFirstPerson, PlayerData));
   addField("pickupRadius", TypeF32, FieldOffset(pickupRadius, PlayerData));
   addField("minLookAngle", TypeF32, FieldOffset(minLookAngle, PlayerData));
   addField("maxLookAngle", TypeF32, FieldOffset(maxLookAngle, PlayerData));
   addField("maxFreelookAngle", TypeF32, FieldOffset(maxFreelookAngle, PlayerData));
   addField("maxTimeScale", TypeF32, FieldOffset(maxTimeScale, PlayerData));
   addField("maxStepHeight", TypeF32, FieldOffset(maxStepHeight, PlayerData));
   addField("runForce", TypeF32, FieldOffset(runForce, PlayerData));
   addField("runEnergyDrain", TypeF32, FieldOffset(runEnergyDrain, PlayerData));
   addField("minRunEnergy", TypeF32, FieldOffset(minRunEnergy, PlayerData));
   addField("maxForwardSpeed", TypeF32, FieldOffset(maxForwardSpeed, PlayerData));
   addField("maxBackwardSpeed", TypeF32, FieldOffset(maxBackwardSpeed, PlayerData));
   addField("maxSideSpeed", TypeF32, FieldOffset(maxSideSpeed, PlayerData));
   addField("maxUnderwaterForwardSpeed", TypeF32, FieldOffset(maxUnderwaterForwardSpeed, PlayerData));
   addField("maxUnderwaterBackwardSpeed", TypeF32, FieldOffset(maxUnderwaterBackwardSpeed, PlayerData));
   addField("maxUnderwaterSideSpeed", TypeF32, FieldOffset(maxUnderwaterSideSpeed, PlayerData));
   addField("runSurfaceAngle", TypeF32, FieldOffset(runSurfaceAngle, PlayerData));
   addField("minImpactSpeed", TypeF32, FieldOffset(minImpactSpeed, PlayerData));
   addField("recoverDelay", TypeS32, FieldOffset(recoverDelay, PlayerData));
   addField("recoverRunForceScale", TypeF32, FieldOffset(recoverRunForceScale, PlayerData));
   addField("jumpForce", TypeF32, FieldOffset(jumpForce, PlayerData));
   addField("jumpEnergyDrain", TypeF32, FieldOffset(jumpEnergyDrain, PlayerData));
   addField("minJumpEnergy", TypeF32, FieldOffset(minJumpEnergy, PlayerData));
   addField("minJumpSpeed", TypeF32, FieldOffset(minJumpSpeed, PlayerData));
   addField("maxJumpSpeed", TypeF32, FieldOffset(maxJumpSpeed, PlayerData));
   addField("jumpSurfaceAngle", TypeF32, FieldOffset(jumpSurfaceAngle, PlayerData));
   addField("jumpDelay", TypeS32, FieldOffset(jumpDelay, PlayerData));
   addField("boundingBox", TypePoint3F, FieldOffset(boundingBox, PlayerData));
   addField("boxHeadPercentage", TypeF32, FieldOffset(boxHeadPercentage, PlayerData));
   addField("boxTorsoPercentage", TypeF32, FieldOffset(boxTorsoPercentage, PlayerData));
   // These four are whole numbers, unlike the two heights above them.
   addField("boxHeadLeftPercentage", TypeS32, FieldOffset(boxHeadLeftPercentage, PlayerData));
   addField("boxHeadRightPercentage", TypeS32, FieldOffset(boxHeadRightPercentage, PlayerData));
   addField("boxHeadBackPercentage", TypeS32, FieldOffset(boxHeadBackPercentage, PlayerData));
   addField("boxHeadFrontPercentage", TypeS32, FieldOffset(boxHeadFrontPercentage, PlayerData));
   addField("horizMaxSpeed", TypeF32, FieldOffset(horizMaxSpeed, PlayerData));
   addField("horizResistSpeed", TypeF32, FieldOffset(horizResistSpeed, PlayerData));
   addField("horizResistFactor", TypeF32, FieldOffset(horizResistFactor, PlayerData));
   addField("upMaxSpeed", TypeF32, FieldOffset(upMaxSpeed, PlayerData));
   addField("upResistSpeed", TypeF32, FieldOffset(upResistSpeed, PlayerData));
   addField("upResistFactor", TypeF32, FieldOffset(upResistFactor, PlayerData));
   addField("decalData", TypeDecalDataPtr, FieldOffset(decalData, PlayerData));
   addField("decalOffset", TypeF32, FieldOffset(decalOffset, PlayerData));
   addField("footPuffEmitter", TypeParticleEmitterDataPtr, FieldOffset(footPuffEmitter, PlayerData));
   addField("footPuffNumParts", TypeS32, FieldOffset(footPuffNumParts, PlayerData));
   addField("footPuffRadius", TypeF32, FieldOffset(footPuffRadius, PlayerData));
   addField("dustEmitter", TypeParticleEmitterDataPtr, FieldOffset(dustEmitter, PlayerData));
   addField("FootSoftSound", TypeAudioProfilePtr, FieldOffset(sound[FootSoft], PlayerData));
   addField("FootHardSound", TypeAudioProfilePtr, FieldOffset(sound[FootHard], PlayerData));
   addField("FootMetalSound", TypeAudioProfilePtr, FieldOffset(sound[FootMetal], PlayerData));
   addField("FootSnowSound", TypeAudioProfilePtr, FieldOffset(sound[FootSnow], PlayerData));
   addField("FootShallowSound", TypeAudioProfilePtr, FieldOffset(sound[FootShallowSplash], PlayerData));
   addField("FootWadingSound", TypeAudioProfilePtr, FieldOffset(sound[FootWading], PlayerData));
   addField("FootUnderwaterSound", TypeAudioProfilePtr, FieldOffset(sound[FootUnderWater], PlayerData));
   addField("FootBubblesSound", TypeAudioProfilePtr, FieldOffset(sound[FootBubbles], PlayerData));
   addField("movingBubblesSound", TypeAudioProfilePtr, FieldOffset(sound[MovingBubbles], PlayerData));
   addField("waterBreathSound", TypeAudioProfilePtr, FieldOffset(sound[WaterBreath], PlayerData));
   addField("impactSoftSound", TypeAudioProfilePtr, FieldOffset(sound[ImpactSoft], PlayerData));
   addField("impactHardSound", TypeAudioProfilePtr, FieldOffset(sound[ImpactHard], PlayerData));
   addField("impactMetalSound", TypeAudioProfilePtr, FieldOffset(sound[ImpactMetal], PlayerData));
   addField("impactSnowSound", TypeAudioProfilePtr, FieldOffset(sound[ImpactSnow], PlayerData));
   addField("mediumSplashSoundVelocity", TypeF32, FieldOffset(mediumSplashSoundVelocity, PlayerData));
   addField("hardSplashSoundVelocity", TypeF32, FieldOffset(hardSplashSoundVelocity, PlayerData));
   addField("exitSplashSoundVelocity", TypeF32, FieldOffset(exitSplashSoundVelocity, PlayerData));
   addField("impactWaterEasy", TypeAudioProfilePtr, FieldOffset(sound[ImpactWaterEasy], PlayerData));
   addField("impactWaterMedium", TypeAudioProfilePtr, FieldOffset(sound[ImpactWaterMedium], PlayerData));
   addField("impactWaterHard", TypeAudioProfilePtr, FieldOffset(sound[ImpactWaterHard], PlayerData));
   addField("exitingWater", TypeAudioProfilePtr, FieldOffset(sound[ExitWater], PlayerData));
   addField("splash", TypeSplashDataPtr, FieldOffset(splash, PlayerData));
   addField("splashVelocity", TypeF32, FieldOffset(splashVelocity, PlayerData));
   addField("splashAngle", TypeF32, FieldOffset(splashAngle, PlayerData));
   addField("splashFreqMod", TypeF32, FieldOffset(splashFreqMod, PlayerData));
   addField("splashVelEpsilon", TypeF32, FieldOffset(splashVelEpsilon, PlayerData));
   addField("bubbleEmitTime", TypeF32, FieldOffset(bubbleEmitTime, PlayerData));
   addFieldArray("splashEmitter", TypeParticleEmitterDataPtr, FieldOffset(splashEmitterList, PlayerData),
                 NumSplashEmitters);
   addField("footstepSplashHeight", TypeF32, FieldOffset(footstepSplashHeight, PlayerData));
   addField("groundImpactMinSpeed", TypeF32, FieldOffset(groundImpactMinSpeed, PlayerData));
   addField("groundImpactShakeFreq", TypePoint3F, FieldOffset(groundImpactShakeFreq, PlayerData));
   addField("groundImpactShakeAmp", TypePoint3F, FieldOffset(groundImpactShakeAmp, PlayerData));
   addField("groundImpactShakeDuration", TypeF32, FieldOffset(groundImpactShakeDuration, PlayerData));
   addField("groundImpactShakeFalloff", TypeF32, FieldOffset(groundImpactShakeFalloff, PlayerData));
}

//-----------------------------------------------------------------------------
// Preload

bool PlayerData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Sounds are looked up only on the client, and a missing one is passed over without a message.
   if (!server)
      for (S32 i = 0; i < MaxSounds; i++)
         resolve(sound[i], soundId[i], nullptr);
   // Turned from degrees into cosines once: 80 degrees gives about 0.174 and 78 about 0.208, so a
   // steeper limit is a smaller number. The cosines are not sent; each side computes them from the
   // angles.
   runSurfaceCos = std::cos(runSurfaceAngle * Pi / 180.0f);
   jumpSurfaceCos = std::cos(jumpSurfaceAngle * Pi / 180.0f);
   clampFields();
   buildActionList();
   findNodes();
   resolveReferences();
   return true;
}

void PlayerData::clampFields()
{
   // The energy needed to jump may not be less than the jump costs: a drain of 20 with a minimum
   // of 10 raises the minimum to 20.
   if (jumpEnergyDrain > minJumpEnergy)
      minJumpEnergy = jumpEnergyDrain;
   clampDelay(&recoverDelay, "PlayerData:: Recover delay exceeds range (0-%d)");
   clampDelay(&jumpDelay, "PlayerData:: Jump delay exceeds range (0-%d)");
   // pickupRadius is held between the longer horizontal side and twice that. For a 1 by 1 box, 0
   // becomes 1, 5 becomes 2 and 1.5 stays.
   const F32 d = boundingBox.x > boundingBox.y ? boundingBox.x : boundingBox.y;
   if (d > pickupRadius)
      pickupRadius = d;
   else if (2 * d < pickupRadius)
      pickupRadius = 2 * d;
   // Keeps the span between the two speeds above zero: 500 and 500 become 500 and 500.1.
   if (maxJumpSpeed <= minJumpSpeed)
      maxJumpSpeed = minJumpSpeed + 0.1f;
}

bool PlayerData::isTableSequence(S32 sequence) const
{
   // Looks only at the table's part of the list, not at sequences added after it. Table actions
   // the shape lacks hold -1, which matches no real sequence.
   for (U32 i = 0; i < NumTableActionAnims && i < actionCount; i++)
      if (actionList[i].sequence == sequence)
         return true;
   return false;
}

void PlayerData::buildActionList()
{
   // Starting from zero lets a second preload rebuild the list instead of adding to it.
   actionCount = 0;
   lookAction = 0;
   TSShape *shape = shapeResource ? shapeResource.operator->() : nullptr;
   // This instance exists only to play the sequences and measure their movement, and is freed on
   // return. The thread belongs to it and must not be kept.
   std::unique_ptr<TSShapeInstance> instance(shape ? new TSShapeInstance(shapeResource, false) : nullptr);
   TSThread *thread = instance ? instance->createThread() : nullptr;

   for (U32 i = 0; i < NumTableActionAnims; i++)
   {
      // A table action is added even if the shape lacks its sequence, with -1 in its place, so
      // that table index and action number stay equal.
      ActionAnimation &entry = actionList[actionCount++];
      entry = ActionAnimation();
      entry.name = StringTable->insert(ActionTable[i].name);
      entry.direction = ActionTable[i].direction;
      entry.sequence = shape ? shape->findSequence(shape->findName(entry.name)) : -1;
      // Set before getGroundInfo, which may turn it off again.
      entry.velocityScale = true;
      if (entry.sequence != -1 && thread)
         getGroundInfo(instance.get(), thread, &entry);
   }
   const S32 sequences = shape ? S32(shape->sequences.size()) : 0;
   bool warned = false;
   for (S32 sequence = 0; sequence < sequences; sequence++)
   {
      // Table sequences are already in the list and must not appear twice.
      if (isTableSequence(sequence))
         continue;
      if (actionCount >= U32(MaxActions))
      {
         if (!warned)
            Con::printWarning("PlayerData: shape \"%s\" has more sequences than the %d actions a player holds; "
                              "the rest are not used",
                              shapeName ? shapeName : "", S32(MaxActions));
         warned = true;
         break;
      }
      // The remaining sequences follow in shape order, so the same shape gives the same action
      // numbers each time.
      ActionAnimation &entry = actionList[actionCount++];
      entry = ActionAnimation();
      entry.sequence = sequence;
      const char *name = shape->getName(shape->sequences[U32(sequence)].nameIndex);
      entry.name = StringTable->insert(name ? name : "");
      entry.velocityScale = false;
      if (thread)
         getGroundInfo(instance.get(), thread, &entry);
   }
   // Interned text has one address, so == finds an equal name. If the shape has no look sequence,
   // lookAction stays 0, the first table action.
   const InternedString look = StringTable->insert("look");
   for (U32 i = 0; i < actionCount; i++)
      if (actionList[i].name == look)
      {
         lookAction = S32(i);
         break;
      }
}

void PlayerData::getGroundInfo(TSShapeInstance *instance, TSThread *thread, ActionAnimation *entry)
{
   // Only the first five letters count, in either case, so Death1 and deathfall both match. Such
   // actions get no speed, and their movement is not measured.
   entry->death = entry->name && strCompareNNoCase(entry->name, "death", 5) == 0;
   if (entry->death)
   {
      entry->speed = 0;
      entry->direction = Point3F(0, 0, 0);
      return;
   }
   // Saved now because direction is overwritten with the measured movement below.
   const Point3F fallback = entry->direction;
   instance->setThreadSequence(thread, entry->sequence, 0);
   instance->animate();
   // Playing one second from the start makes the distance covered equal to the speed: 4 units
   // forward give speed 4 and, once divided by it, direction (0, 1, 0).
   instance->advanceTime(1);
   instance->updateGroundTransform();
   entry->direction = instance->groundTransform.getPosition();
   entry->speed = entry->direction.length();
   if (entry->speed >= 0.01f)
      entry->direction = entry->direction.times(1.0f / entry->speed);
   else if (fallback.length() > 0.01f)
   {
      // The sequence moves nowhere but the table knows its direction, as for a run animated on the
      // spot. The speed of 1 was not measured, so velocityScale is cleared.
      entry->direction = fallback;
      entry->speed = 1;
      entry->velocityScale = false;
   }
   else
      entry->speed = 0;
}

void PlayerData::findNodes()
{
   TSShape *shape = shapeResource ? shapeResource.operator->() : nullptr;
   for (S32 i = 0; i < NumSpineNodes; i++)
      spineNode[i] = shape ? shape->findNode(shape->findName(SpineNodeNames[i])) : -1;
   for (S32 i = 0; i < NumRecoilSequences; i++)
      recoilSequence[i] = shape ? shape->findSequence(shape->findName(RecoilSequenceNames[i])) : -1;
   // Comes after the loop, as it copies the first spine node just found; -1 if the shape has none.
   shadowNode = spineNode[0];
}

void PlayerData::resolveReferences()
{
   // On the side where script set the pointers these calls change nothing. After unpackData the
   // pointers are null, so the ids decide.
   resolve(footPuffEmitter, footPuffId, "PlayerData::preload - Invalid packet, bad datablockId(footPuffEmitter): 0x%x");
   resolve(decalData, decalId, "PlayerData::preload - Invalid packet, bad datablockId(decalData): 0x%x");
   resolve(dustEmitter, dustId, "PlayerData::preload - Invalid packet, bad datablockId(dustEmitter): 0x%x");
   // No message here: a splash that cannot be found is simply left out.
   resolve(splash, splashId, nullptr);
   for (S32 i = 0; i < NumSplashEmitters; i++)
      resolve(splashEmitterList[i], splashEmitterIds[i],
              "PlayerData::onAdd - Invalid packet, bad datablockId(particle emitter): 0x%x");
}

//-----------------------------------------------------------------------------
// Network form (playerData.h)

namespace
{
   typedef F32 PlayerData::*FloatField;
   // writeFloats and readFloats walk the same tables, so adding or moving an entry changes both
   // ends of the stream together. There are three tables because values of other types lie between
   // them.
   const FloatField LookAndRunFloats[] = {
      &PlayerData::minLookAngle,     &PlayerData::maxLookAngle,
      &PlayerData::maxFreelookAngle, &PlayerData::maxTimeScale,
      &PlayerData::maxStepHeight,    &PlayerData::runForce,
      &PlayerData::runEnergyDrain,   &PlayerData::minRunEnergy,
      &PlayerData::maxForwardSpeed,  &PlayerData::maxBackwardSpeed,
      &PlayerData::maxSideSpeed,     &PlayerData::maxUnderwaterForwardSpeed,
      &PlayerData::maxUnderwaterBackwardSpeed, &PlayerData::maxUnderwaterSideSpeed,
      &PlayerData::runSurfaceAngle,
   };
   const FloatField JumpFloats[] = {
      &PlayerData::recoverRunForceScale, &PlayerData::jumpForce,    &PlayerData::jumpEnergyDrain,
      &PlayerData::minJumpEnergy,        &PlayerData::minJumpSpeed, &PlayerData::maxJumpSpeed,
      &PlayerData::jumpSurfaceAngle,
   };
   const FloatField ResistAndSplashFloats[] = {
      &PlayerData::horizMaxSpeed,           &PlayerData::horizResistSpeed,
      &PlayerData::horizResistFactor,       &PlayerData::upMaxSpeed,
      &PlayerData::upResistSpeed,           &PlayerData::upResistFactor,
      &PlayerData::splashVelocity,          &PlayerData::splashAngle,
      &PlayerData::splashFreqMod,           &PlayerData::splashVelEpsilon,
      &PlayerData::bubbleEmitTime,          &PlayerData::mediumSplashSoundVelocity,
      &PlayerData::hardSplashSoundVelocity, &PlayerData::exitSplashSoundVelocity,
      &PlayerData::footstepSplashHeight,    &PlayerData::minImpactSpeed,
   };

   template <size_t N> void writeFloats(BitStream *stream, const PlayerData &data, const FloatField (&fields)[N])
   {
      for (FloatField field : fields)
         stream->write(data.*field);
   }

   template <size_t N> void readFloats(BitStream *stream, PlayerData &data, const FloatField (&fields)[N])
   {
      // The fallback is the same member of the default object, so a non-finite maxForwardSpeed
      // becomes 10 and not some shared number.
      for (FloatField field : fields)
         data.*field = readFloat(stream, classDefaults().*field);
   }
}

// The stream holds bare values without names, so the order and widths here must match unpackData
// step for step. pickupRadius and the box percentages are not sent: the receiver keeps its
// constructor's values, and clampFields then raises a pickupRadius of 0 to the longer side of the
// received box.
void PlayerData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->writeBit(renderFirstPerson);
   writeFloats(stream, *this, LookAndRunFloats);
   stream->write(recoverDelay);
   writeFloats(stream, *this, JumpFloats);
   // The mask keeps the value within the seven bits that unpackData reads; 30 passes unchanged,
   // while a value of 130 not yet limited by clampFields would go out as 2.
   stream->writeUInt(U32(jumpDelay) & MaxDelayTicks, 7);
   writeFloats(stream, *this, ResistAndSplashFloats);
   // Pointer and id are both handed over, because a datablock that was itself unpacked knows only
   // the id until preload.
   for (S32 i = 0; i < MaxSounds; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(sound[i], soundId[i], isPacked()));
   stream->writePoint3F(boundingBox);
   DataBlockIds::write(stream, DataBlockIds::sent(footPuffEmitter, footPuffId, isPacked()));
   stream->write(footPuffNumParts);
   stream->write(footPuffRadius);
   DataBlockIds::write(stream, DataBlockIds::sent(decalData, decalId, isPacked()));
   stream->write(decalOffset);
   DataBlockIds::write(stream, DataBlockIds::sent(dustEmitter, dustId, isPacked()));
   DataBlockIds::write(stream, DataBlockIds::sent(splash, splashId, isPacked()));
   for (S32 i = 0; i < NumSplashEmitters; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(splashEmitterList[i], splashEmitterIds[i], isPacked()));
   stream->write(groundImpactMinSpeed);
   stream->writePoint3F(groundImpactShakeFreq);
   stream->writePoint3F(groundImpactShakeAmp);
   stream->write(groundImpactShakeDuration);
   stream->write(groundImpactShakeFalloff);
}

void PlayerData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   const PlayerData &d = classDefaults();
   renderFirstPerson = stream->readBit();
   readFloats(stream, *this, LookAndRunFloats);
   // Sent at full width, so it may hold a number outside the range; clampFields brings it back in
   // preload.
   stream->read(&recoverDelay);
   readFloats(stream, *this, JumpFloats);
   // Seven bits can hold only 0 to 127, so the result is within range by itself.
   jumpDelay = S32(stream->readUInt(7));
   readFloats(stream, *this, ResistAndSplashFloats);
   for (S32 i = 0; i < MaxSounds; i++)
   {
      // Cleared because resolve keeps a pointer that is already set; unpacking a second time would
      // otherwise leave the old sound in place of the new id.
      sound[i] = nullptr;
      soundId[i] = DataBlockIds::read(stream);
   }
   readPoint(stream, &boundingBox, d.boundingBox);
   footPuffEmitter = nullptr;
   footPuffId = DataBlockIds::read(stream);
   stream->read(&footPuffNumParts);
   footPuffRadius = readFloat(stream, d.footPuffRadius);
   decalData = nullptr;
   decalId = DataBlockIds::read(stream);
   decalOffset = readFloat(stream, d.decalOffset);
   dustEmitter = nullptr;
   dustId = DataBlockIds::read(stream);
   splash = nullptr;
   splashId = DataBlockIds::read(stream);
   for (S32 i = 0; i < NumSplashEmitters; i++)
   {
      splashEmitterList[i] = nullptr;
      splashEmitterIds[i] = DataBlockIds::read(stream);
   }
   // A non-finite value is replaced after its bits have been consumed, so the values behind it are
   // still read from the right place.
   groundImpactMinSpeed = readFloat(stream, d.groundImpactMinSpeed);
   readPoint(stream, &groundImpactShakeFreq, d.groundImpactShakeFreq);
   readPoint(stream, &groundImpactShakeAmp, d.groundImpactShakeAmp);
   groundImpactShakeDuration = readFloat(stream, d.groundImpactShakeDuration);
   groundImpactShakeFalloff = readFloat(stream, d.groundImpactShakeFalloff);
}
