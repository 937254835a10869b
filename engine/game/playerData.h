// PlayerData: the datablock of the player character. It holds the tuning of
// movement, jumping, energy use, the collision box, damage regions,
// animation and the footstep, splash and impact effects; preload builds
// what the player reads every tick: the action-animation list, the spine
// and head nodes, the recoil sequences and the cosines of the surface
// angles.
//
// Invariants a caller must know:
// - After preload, actionList[0..7] are the fixed table entries ("root",
//   "run", "back", "side", "fall", "jump", "standjump", "land"), whatever
//   the shape holds (sequence -1 for one it lacks); the entries from 8 on
//   are the shape's other sequences in its order. The list holds at most
//   MaxActions entries: a shape with more sequences loses the rest, with
//   one console warning naming it.
// - recoverDelay and jumpDelay lie in [0, 127] after preload (each bad
//   value is put in range with one message); maxJumpSpeed > minJumpSpeed;
//   minJumpEnergy >= jumpEnergyDrain; pickupRadius lies within [d, 2d] for
//   d the larger of the box's width and depth.
// - lookAction is the index of the entry "look", 0 when there is none.
//
// Network form (packData; unpackData reads the same), after ShapeBaseData's:
//   1 bit   renderFirstPerson
//   F32 x15 minLookAngle, maxLookAngle, maxFreelookAngle, maxTimeScale,
//           maxStepHeight, runForce, runEnergyDrain, minRunEnergy,
//           maxForwardSpeed, maxBackwardSpeed, maxSideSpeed,
//           maxUnderwaterForwardSpeed, maxUnderwaterBackwardSpeed,
//           maxUnderwaterSideSpeed, runSurfaceAngle
//   S32     recoverDelay
//   F32 x7  recoverRunForceScale, jumpForce, jumpEnergyDrain, minJumpEnergy,
//           minJumpSpeed, maxJumpSpeed, jumpSurfaceAngle
//   7 bits  jumpDelay
//   F32 x16 horizMaxSpeed, horizResistSpeed, horizResistFactor, upMaxSpeed,
//           upResistSpeed, upResistFactor, splashVelocity, splashAngle,
//           splashFreqMod, splashVelEpsilon, bubbleEmitTime,
//           mediumSplashSoundVelocity, hardSplashSoundVelocity,
//           exitSplashSoundVelocity, footstepSplashHeight, minImpactSpeed
//   18 x    the sound profiles (FootSoftSound .. exitingWater): 1 bit, and
//           when set the datablock id - 3 in 10 bits
//   F32 x3  boundingBox x, y, z
//   ref     footPuffEmitter (1 bit, id - 3 in 10 bits); S32 footPuffNumParts;
//           F32 footPuffRadius
//   ref     decalData; F32 decalOffset
//   ref x5  dustEmitter, splash, splashEmitter[0..2]
//   F32 x9  groundImpactMinSpeed, groundImpactShakeFreq x y z,
//           groundImpactShakeAmp x y z, groundImpactShakeDuration,
//           groundImpactShakeFalloff
// pickupRadius and the box head and torso fractions are not sent. A value
// read that is not a finite number takes the field's default.
#pragma once
#include "game/shapeBaseData.h"
#include "math/mathPoint.h"

class AudioProfile;
class DecalData;
class ParticleEmitterData;
class SplashData;
class TSShapeInstance;
class TSThread;

class PlayerData : public ShapeBaseData
{
   DeclareConsoleClass(PlayerData, ShapeBaseData);

public:
   enum
   {
      RootAnim = 0,
      RunForwardAnim = 1,
      BackBackwardAnim = 2,
      SideLeftAnim = 3,
      FallAnim = 4,
      JumpAnim = 5,
      StandJumpAnim = 6,
      LandAnim = 7,
      NumTableActionAnims = 8,
      /// Eight table entries and up to 512 further shape sequences.
      MaxActions = 520,
      /// "No action".
      NullAnimation = 511,
      /// The largest recovery or jump delay (7 bits on the wire).
      MaxDelayTicks = 127,
      NumSpineNodes = 6,
      NumRecoilSequences = 3,
      NumSplashEmitters = 3,
   };

   /// The sound fields, in registration and network order.
   enum Sounds
   {
      FootSoft,
      FootHard,
      FootMetal,
      FootSnow,
      FootShallowSplash,
      FootWading,
      FootUnderWater,
      FootBubbles,
      MovingBubbles,
      WaterBreath,
      ImpactSoft,
      ImpactHard,
      ImpactMetal,
      ImpactSnow,
      ImpactWaterEasy,
      ImpactWaterMedium,
      ImpactWaterHard,
      ExitWater,
      MaxSounds,
   };

   /// One action animation: a shape sequence and how it moves the player.
   struct ActionAnimation
   {
      InternedString name = nullptr;
      S32 sequence = -1;
      /// Unit ground direction of the sequence.
      Point3F direction = Point3F(0, 0, 0);
      /// Ground distance one play of the sequence covers.
      F32 speed = 0;
      /// The animation's rate follows the player's speed.
      bool velocityScale = false;
      bool death = false;
   };

   PlayerData();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   /// Validates the fields and builds the action list; false only when
   /// ShapeBaseData's preload fails.
   bool preload(bool server, char *errorText, U32 errorSize) override;

   /// Whether one of the eight table entries uses the shape sequence.
   bool isTableSequence(S32 sequence) const;
   static bool isJumpAction(U32 action) { return action == JumpAnim || action == StandJumpAnim; }
   /// Fills direction, speed and death of the entry from its sequence.
   static void getGroundInfo(TSShapeInstance *instance, TSThread *thread, ActionAnimation *entry);

   // Script fields.
   bool renderFirstPerson;
   F32 pickupRadius;
   F32 minLookAngle;
   F32 maxLookAngle;
   F32 maxFreelookAngle;
   F32 maxTimeScale;
   F32 maxStepHeight;
   F32 runForce;
   F32 runEnergyDrain;
   F32 minRunEnergy;
   F32 maxForwardSpeed;
   F32 maxBackwardSpeed;
   F32 maxSideSpeed;
   F32 maxUnderwaterForwardSpeed;
   F32 maxUnderwaterBackwardSpeed;
   F32 maxUnderwaterSideSpeed;
   F32 runSurfaceAngle;
   F32 minImpactSpeed;
   S32 recoverDelay;
   F32 recoverRunForceScale;
   F32 jumpForce;
   F32 jumpEnergyDrain;
   F32 minJumpEnergy;
   F32 minJumpSpeed;
   F32 maxJumpSpeed;
   F32 jumpSurfaceAngle;
   S32 jumpDelay;
   Point3F boundingBox;
   F32 boxHeadPercentage;
   F32 boxTorsoPercentage;
   S32 boxHeadLeftPercentage;
   S32 boxHeadRightPercentage;
   S32 boxHeadBackPercentage;
   S32 boxHeadFrontPercentage;
   F32 horizMaxSpeed;
   F32 horizResistSpeed;
   F32 horizResistFactor;
   F32 upMaxSpeed;
   F32 upResistSpeed;
   F32 upResistFactor;
   DecalData *decalData;
   F32 decalOffset;
   ParticleEmitterData *footPuffEmitter;
   S32 footPuffNumParts;
   F32 footPuffRadius;
   ParticleEmitterData *dustEmitter;
   AudioProfile *sound[MaxSounds];
   F32 mediumSplashSoundVelocity;
   F32 hardSplashSoundVelocity;
   F32 exitSplashSoundVelocity;
   /// The splash made at water entry.
   SplashData *splash;
   F32 splashVelocity;
   F32 splashAngle;
   F32 splashFreqMod;
   F32 splashVelEpsilon;
   F32 bubbleEmitTime;
   ParticleEmitterData *splashEmitterList[NumSplashEmitters];
   F32 footstepSplashHeight;
   F32 groundImpactMinSpeed;
   Point3F groundImpactShakeFreq;
   Point3F groundImpactShakeAmp;
   F32 groundImpactShakeDuration;
   F32 groundImpactShakeFalloff;

   // Received ids, until preload resolves them (0: none).
   S32 footPuffId;
   S32 decalId;
   S32 dustId;
   S32 splashId;
   S32 splashEmitterIds[NumSplashEmitters];
   S32 soundId[MaxSounds];

   // Built by preload.
   ActionAnimation actionList[MaxActions];
   U32 actionCount;
   S32 lookAction;
   S32 spineNode[NumSpineNodes];
   S32 recoilSequence[NumRecoilSequences];
   F32 runSurfaceCos;
   F32 jumpSurfaceCos;

private:
   void clampFields();
   void buildActionList();
   void findNodes();
   void resolveReferences();
};
