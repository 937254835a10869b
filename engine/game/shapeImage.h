// ShapeBaseImageData: the datablock of a mounted image, a shape (a weapon or
// tool) that a shape-based object carries in one of its four image slots:
// its shape file, where it mounts, its projectile, energy use, light, shell
// casing, and a state machine of at most 31 states that script describes
// through parallel per-state field arrays ("stateName", "stateFire", ...).
//
// onAdd resolves the script arrays into the state table (unless the table
// came from the server); preload loads the shape and finds its nodes and
// sequences. The state machine itself runs per object slot.
//
// Invariants a caller must know:
// - A transition is a state index 0..30 or -1 (none); a name that no state
//   has goes to state 0, with a console error at onAdd.
// - lightType, and every state's loaded, spin and recoil lie in their enums
//   (a client refuses any other value at preload); lightTime is at least 1
//   ms once preloaded.
// - A state's sequence, sequenceVis and emitterNode are -1 or indices into
//   the preloaded shape.
//
// Network form (packData/unpackData, after GameBaseData's, which adds
// nothing). Flag: 1 bit; raw: 32 bits little-endian; id: datablock id - 3
// in 10 bits (a client that has not resolved an id sends the id received).
//   1 bit computeCRC; when set, computedCRC raw
//   1 bit emap
//   shapeFile, a string of at most 255 characters
//   mountPoint raw S32
//   1 bit offset is the identity; when clear, the offset as a transform
//   1 bit eyeOffset is the identity; when clear, the eye offset as a transform
//   1 bit correctMuzzleVector, 1 bit firstPerson
//   mass raw F32, 1 bit usesEnergy, minEnergy raw F32, 1 bit hasFlash
//   1 bit projectile; when set, its id
//   1 bit cloakable, lightType (2 bits)
//   when lightType != 0: lightRadius raw F32, lightTime raw S32, lightColor
//     red, green, blue, alpha (unit floats, 7 bits each)
//   shellExitDir x, y, z raw F32; shellExitVariance, shellVelocity raw F32
//   1 bit casing; when set, its id
//   31 state records, state 0 first:
//     1 bit the state has a name; when clear the record ends here
//     name, a string of at most 255 characters
//     transitions loaded[0], loaded[1], ammo[0], ammo[1], target[0],
//       target[1], wet[0], wet[1], trigger[0], trigger[1], timeout: each
//       index + 1 in 5 bits
//     1 bit timeoutValue != 0; when set, raw F32
//     1 bit each: waitForTimeout, fire, ejectShell, scaleAnimation, direction
//     1 bit energyDrain != 0; when set, raw F32
//     loaded, spin, recoil: 3 bits each
//     1 bit sequence != -1; when set, sequence (sign bit, 15-bit magnitude)
//     1 bit sequenceVis != -1; when set, the same form
//     1 bit flashSequence, 1 bit ignoreLoadedForReady
//     1 bit emitter; when set, its id, emitterTime raw F32, emitterNode raw S32
//     1 bit sound; when set, its id
#pragma once
#include "core/resManager.h"
#include "game/gameBase.h"
#include "math/mathMatrix.h"
#include "ts/tsShape.h"

class AudioProfile;
class DebrisData;
class ParticleEmitterData;
class ProjectileData;

struct ShapeBaseImageStateData
{
   enum LoadedState
   {
      IgnoreLoaded = 0,
      Loaded,
      NotLoaded,
      NumLoadedStates,
   };
   enum SpinState
   {
      IgnoreSpin = 0,
      NoSpin,
      SpinUp,
      SpinDown,
      FullSpin,
      NumSpinStates,
   };
   enum RecoilState
   {
      NoRecoil = 0,
      LightRecoil,
      MediumRecoil,
      HeavyRecoil,
      NumRecoilStates,
   };

   ShapeBaseImageStateData();

   InternedString name;
   struct Transition
   {
      S32 loaded[2];    ///< [0] not loaded, [1] loaded
      S32 ammo[2];
      S32 target[2];
      S32 trigger[2];   ///< [0] up, [1] down
      S32 wet[2];
      S32 timeout;
   } transition;
   bool ignoreLoadedForReady;
   bool fire;
   bool ejectShell;
   bool allowImageChange;
   bool scaleAnimation;
   bool direction;
   bool waitForTimeout;
   F32 timeoutValue;
   F32 energyDrain;
   U32 loaded;   ///< LoadedState
   U32 spin;     ///< SpinState
   U32 recoil;   ///< RecoilState
   bool flashSequence;
   S32 sequence;
   S32 sequenceVis;
   InternedString script;
   ParticleEmitterData *emitter;
   AudioProfile *sound;
   F32 emitterTime;
   S32 emitterNode;
   SimObjectId emitterId;   ///< as received, resolved at preload
   SimObjectId soundId;     ///< as received, resolved at preload
};

class ShapeBaseImageData : public GameBaseData
{
   DeclareConsoleClass(ShapeBaseImageData, GameBaseData);

public:
   enum
   {
      MaxStates = 31,
      NumStateBits = 5,
   };
   enum LightType
   {
      NoLight = 0,
      ConstantLight,
      PulsingLight,
      WeaponFireLight,
      NumLightTypes,
   };

   /// One state of the machine (a struct of its own so that slot records
   /// can point at one without this header).
   typedef ShapeBaseImageStateData StateData;
   /// What packData leaves out.
   static const StateData sDefaultStateData;

   ShapeBaseImageData();
   ~ShapeBaseImageData() override;
   static void declareFields();

   bool onAdd() override;
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// The first state named exactly name; -1 for no name; 0 (with a console
   /// error) for a name no state has.
   S32 lookupState(const char *name);

   // Script fields.
   bool emap;
   InternedString shapeName;
   ProjectileData *projectile;
   bool cloakable;
   S32 mountPoint;
   MatrixF mountOffset;
   MatrixF eyeOffset;
   bool correctMuzzleVector;
   bool firstPerson;
   F32 mass;
   bool usesEnergy;
   F32 minEnergy;
   bool accuFire;
   S32 lightType;
   ColorF lightColor;
   S32 lightTime;
   F32 lightRadius;
   DebrisData *casing;
   Point3F shellExitDir;
   F32 shellExitVariance;
   F32 shellVelocity;
   bool computeCRC;

   // The per-state script arrays.
   InternedString stateName[MaxStates];
   InternedString stateTransitionLoaded[MaxStates];
   InternedString stateTransitionNotLoaded[MaxStates];
   InternedString stateTransitionAmmo[MaxStates];
   InternedString stateTransitionNoAmmo[MaxStates];
   InternedString stateTransitionTarget[MaxStates];
   InternedString stateTransitionNoTarget[MaxStates];
   InternedString stateTransitionWet[MaxStates];
   InternedString stateTransitionNotWet[MaxStates];
   InternedString stateTransitionTriggerUp[MaxStates];
   InternedString stateTransitionTriggerDown[MaxStates];
   InternedString stateTransitionTimeout[MaxStates];
   F32 stateTimeoutValue[MaxStates];
   bool stateWaitForTimeout[MaxStates];
   bool stateFire[MaxStates];
   bool stateEjectShell[MaxStates];
   F32 stateEnergyDrain[MaxStates];
   bool stateAllowImageChange[MaxStates];
   bool stateDirection[MaxStates];
   S32 stateLoaded[MaxStates];
   S32 stateSpin[MaxStates];
   S32 stateRecoil[MaxStates];
   InternedString stateSequence[MaxStates];
   bool stateSequenceRandomFlash[MaxStates];
   AudioProfile *stateSound[MaxStates];
   InternedString stateScript[MaxStates];
   ParticleEmitterData *stateEmitter[MaxStates];
   F32 stateEmitterTime[MaxStates];
   InternedString stateEmitterNode[MaxStates];
   bool stateIgnoreLoadedForReady[MaxStates];

   // Derived.
   ResourceHandle<TSShape> shape;
   U32 computedCRC;
   bool useEyeOffset;
   MatrixF mountTransform;
   S32 retractNode;
   S32 muzzleNode;
   S32 ejectNode;
   S32 spinSequence;
   S32 ambientSequence;
   bool isAnimated;
   bool hasFlash;
   S32 fireState;
   SimObjectId projectileId;   ///< as received, resolved at preload
   SimObjectId casingId;       ///< as received, resolved at preload
   StateData state[MaxStates];
   bool statesReceived;

private:
   void resolveStates();
   void resolveReferences();
   /// The preload steps that need the shape: nodes, mount transform,
   /// sequences and the emitter nodes.
   void findShapeParts(const TSShape &shape);
   void packState(BitStream *stream, const StateData &s);
   void unpackState(BitStream *stream, StateData &s);
};
