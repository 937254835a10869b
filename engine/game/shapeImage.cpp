/*
 * Describes an image mounted on a shape: its model, offsets, light, ejected shells and a table of
 * states with the transitions between them. From script, onAdd turns the parallel state arrays
 * into state records; preload then loads the model and finds its nodes and sequences, and packData
 * sends the result. On a client unpackData fills the records directly and sets statesReceived so
 * that onAdd leaves them alone, and preload turns the received ids into datablocks. The pack and
 * unpack methods must handle the same fields in the same order, since the stream carries no field
 * names.
 */
#include "game/shapeImage.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "game/dataBlockIds.h"
#include "game/fx/debris.h"
#include "game/fx/particleEmitterData.h"
#include "game/projectile.h"
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsTransform.h"

#include <cmath>
#include <cstdio>

ImplementDataBlockClass(ShapeBaseImageData);

// The values packState compares with: a timeout or energy drain equal to these is sent as one bit,
// and unpackState puts the same value back.
const ShapeBaseImageData::StateData ShapeBaseImageData::sDefaultStateData;

namespace
{
   // The words a script may write for lightType. packData sends the value in two bits, so a fifth
   // kind would need a wider field there.
   const EnumTable::Enums LightTypeEntries[] = {
      {ShapeBaseImageData::NoLight, "NoLight"},
      {ShapeBaseImageData::ConstantLight, "ConstantLight"},
      {ShapeBaseImageData::PulsingLight, "PulsingLight"},
      {ShapeBaseImageData::WeaponFireLight, "WeaponFireLight"},
   };
   const EnumTable LightTypeTable(4, LightTypeEntries);

   // The script word for NotLoaded is "Empty", so the enum's names cannot be used as they stand in
   // a datablock.
   const EnumTable::Enums LoadedEntries[] = {
      {ShapeBaseImageData::StateData::IgnoreLoaded, "Ignore"},
      {ShapeBaseImageData::StateData::Loaded, "Loaded"},
      {ShapeBaseImageData::StateData::NotLoaded, "Empty"},
   };
   const EnumTable LoadedTable(3, LoadedEntries);

   // Two words differ from the enum here: "Stop" is NoSpin and "FullSpeed" is FullSpin.
   const EnumTable::Enums SpinEntries[] = {
      {ShapeBaseImageData::StateData::IgnoreSpin, "Ignore"},
      {ShapeBaseImageData::StateData::NoSpin, "Stop"},
      {ShapeBaseImageData::StateData::SpinUp, "SpinUp"},
      {ShapeBaseImageData::StateData::SpinDown, "SpinDown"},
      {ShapeBaseImageData::StateData::FullSpin, "FullSpeed"},
   };
   // The count is given by hand and must follow the number of entries above.
   const EnumTable SpinTable(5, SpinEntries);

   const EnumTable::Enums RecoilEntries[] = {
      {ShapeBaseImageData::StateData::NoRecoil, "NoRecoil"},
      {ShapeBaseImageData::StateData::LightRecoil, "LightRecoil"},
      {ShapeBaseImageData::StateData::MediumRecoil, "MediumRecoil"},
      {ShapeBaseImageData::StateData::HeavyRecoil, "HeavyRecoil"},
   };
   const EnumTable RecoilTable(4, RecoilEntries);

   // The longest text packed. With its terminator it just fills the 256 bytes that readName reads
   // into.
   const U32 MaxSentText = 255;

   /// The eleven transitions in the order of the network form.
   S32 *transitionSlots(ShapeBaseImageData::StateData::Transition &t, S32 i)
   {
      // In each pair index 0 is the negative case and 1 the positive one: not loaded before
      // loaded, trigger up before trigger down. resolveStates, packState and unpackState all go
      // through this list, so changing the order changes the network form and must be matched by
      // the target list in resolveStates.
      S32 *const slots[11] = {&t.loaded[0], &t.loaded[1], &t.ammo[0],    &t.ammo[1],    &t.target[0], &t.target[1],
                              &t.wet[0],    &t.wet[1],    &t.trigger[0], &t.trigger[1], &t.timeout};
      return slots[i];
   }

   // The comparison is exact. A matrix that differs from identity by a rounding error counts as an
   // offset and is sent in full.
   bool isIdentity(const MatrixF &matrix)
   {
      const MatrixF identity;
      for (S32 i = 0; i < 16; i++)
         if (matrix.m[i] != identity.m[i])
            return false;
      return true;
   }

   /// A raw F32; a value that is no number keeps fallback, since every
   /// comparison with it would fail.
   F32 readFinite(BitStream *stream, F32 fallback)
   {
      F32 value = fallback;
      stream->read(&value);
      // Infinity is replaced as well, not just values that are no number.
      return std::isfinite(value) ? value : fallback;
   }

   // The characters are read into a local array, so they are put into the string table, whose
   // pointer stays usable after the return.
   InternedString readName(BitStream *stream)
   {
      char text[256];
      stream->readText(text);
      return StringTable->insert(text);
   }

   // Treats null and empty text alike: the constructor leaves the names null, while script and
   // packets can give an empty one.
   bool hasText(const char *text)
   {
      return text && text[0];
   }

   /// The node's default rotation with its default translation.
   MatrixF defaultNodeTransform(const TSShape &shape, S32 node)
   {
      QuaternionF rotation;
      // The shape keeps its rotations in a form of its own, which is expanded to a quaternion
      // before the matrix is built. The position is set last, after toMatrix has written the
      // rotation.
      shape.defaultRotations[U32(node)].getQuatF(&rotation);
      MatrixF transform;
      rotation.toMatrix(transform);
      transform.setPosition(shape.defaultTranslations[U32(node)]);
      return transform;
   }
}

// Indices start at -1, which means none throughout: no transition, no sequence, no emitter node.
// Ids start at 0, which means no datablock.
ShapeBaseImageStateData::ShapeBaseImageStateData()
   : name(nullptr), ignoreLoadedForReady(false), fire(false), ejectShell(false), allowImageChange(true),
     scaleAnimation(true), direction(true), waitForTimeout(true), timeoutValue(0), energyDrain(0),
     loaded(IgnoreLoaded), spin(IgnoreSpin), recoil(NoRecoil), flashSequence(false), sequence(-1),
     sequenceVis(-1), script(nullptr), emitter(nullptr), sound(nullptr), emitterTime(0), emitterNode(-1),
     emitterId(0), soundId(0)
{
   // A record no script and no packet fills (a nameless state on a client)
   // still holds usable values: no shell, the sequence scaled and played
   // forwards, no emitter time, the muzzle's node.
   for (S32 i = 0; i < 11; i++)
      *transitionSlots(transition, i) = -1;
}

// Sets what a script gets when it leaves a field out. Node and sequence indices and fireState stay
// -1 until preload and onAdd find them.
ShapeBaseImageData::ShapeBaseImageData()
   : emap(false), shapeName(StringTable->insert("")), projectile(nullptr), cloakable(true), mountPoint(0),
     correctMuzzleVector(true), firstPerson(true), mass(0), usesEnergy(false), minEnergy(2.0f), accuFire(false),
     lightType(NoLight), lightColor(1, 1, 1, 1), lightTime(1000), lightRadius(10.0f), casing(nullptr),
     shellExitDir(1, 0, 1), shellExitVariance(20.0f), shellVelocity(1.0f), computeCRC(false), computedCRC(0),
     useEyeOffset(false), retractNode(-1), muzzleNode(-1), ejectNode(-1), spinSequence(-1), ambientSequence(-1),
     isAnimated(false), hasFlash(false), fireState(-1), projectileId(0), casingId(0), statesReceived(false)
{
   // Gives the default direction length 1: (1, 0, 1) becomes about (0.707, 0, 0.707).
   mathNormalize3F(shellExitDir);
   // The arrays need the same neutral values as a state record, because resolveStates copies each
   // entry over the record, including entries the script never set.
   for (S32 i = 0; i < MaxStates; i++)
   {
      stateName[i] = nullptr;
      stateTransitionLoaded[i] = stateTransitionNotLoaded[i] = nullptr;
      stateTransitionAmmo[i] = stateTransitionNoAmmo[i] = nullptr;
      stateTransitionTarget[i] = stateTransitionNoTarget[i] = nullptr;
      stateTransitionWet[i] = stateTransitionNotWet[i] = nullptr;
      stateTransitionTriggerUp[i] = stateTransitionTriggerDown[i] = nullptr;
      stateTransitionTimeout[i] = nullptr;
      stateTimeoutValue[i] = 0;
      stateWaitForTimeout[i] = true;
      stateFire[i] = false;
      stateEjectShell[i] = false;
      stateEnergyDrain[i] = 0;
      stateAllowImageChange[i] = true;
      stateDirection[i] = true;
      stateLoaded[i] = StateData::IgnoreLoaded;
      stateSpin[i] = StateData::IgnoreSpin;
      stateRecoil[i] = StateData::NoRecoil;
      stateSequence[i] = nullptr;
      stateSequenceRandomFlash[i] = false;
      stateSound[i] = nullptr;
      stateScript[i] = nullptr;
      stateEmitter[i] = nullptr;
      stateEmitterTime[i] = 0;
      stateEmitterNode[i] = nullptr;
      stateIgnoreLoadedForReady[i] = false;
   }
}

ShapeBaseImageData::~ShapeBaseImageData() = default;

// Connects the names used in script with the members. They are not always equal: script writes
// "shapeFile" for shapeName and "stateTransitionOnAmmo" for stateTransitionAmmo.
void ShapeBaseImageData::declareFields()
{
   Parent::declareFields();
   typedef ShapeBaseImageData Self;
   addField("emap", TypeBool, FieldOffset(emap, Self));
   addField("shapeFile", TypeFilename, FieldOffset(shapeName, Self));
   addField("projectile", TypeProjectileDataPtr, FieldOffset(projectile, Self));
   addField("cloakable", TypeBool, FieldOffset(cloakable, Self));
   addField("mountPoint", TypeS32, FieldOffset(mountPoint, Self));
   // This field and "rotation" write to the same matrix, one its position and the other its
   // rotation, so a script can set either alone. The eye fields below share eyeOffset in the same
   // way.
   addField("offset", TypeMatrixPosition, FieldOffset(mountOffset, Self));
   addField("rotation", TypeMatrixRotation, FieldOffset(mountOffset, Self));
   addField("eyeOffset", TypeMatrixPosition, FieldOffset(eyeOffset, Self));
   addField("eyeRotation", TypeMatrixRotation, FieldOffset(eyeOffset, Self));
   addField("correctMuzzleVector", TypeBool, FieldOffset(correctMuzzleVector, Self));
   addField("firstPerson", TypeBool, FieldOffset(firstPerson, Self));
   addField("mass", TypeF32, FieldOffset(mass, Self));
   addField("usesEnergy", TypeBool, FieldOffset(usesEnergy, Self));
   addField("minEnergy", TypeF32, FieldOffset(minEnergy, Self));
   addField("accuFire", TypeBool, FieldOffset(accuFire, Self));
   // A single value, yet declared as an array of one, because this call takes the enum table.
   addFieldArray("lightType", TypeEnum, FieldOffset(lightType, Self), 1, &LightTypeTable);
   addField("lightColor", TypeColorF, FieldOffset(lightColor, Self));
   addField("lightTime", TypeS32, FieldOffset(lightTime, Self));
   addField("lightRadius", TypeF32, FieldOffset(lightRadius, Self));
   addField("casing", TypeDebrisDataPtr, FieldOffset(casing, Self));
   addField("shellExitDir", TypePoint3F, FieldOffset(shellExitDir, Self));
   addField("shellExitVariance", TypeF32, FieldOffset(shellExitVariance, Self));
   addField("shellVelocity", TypeF32, FieldOffset(shellVelocity, Self));
   addField("computeCRC", TypeBool, FieldOffset(computeCRC, Self));

   // From here on one index describes one state across the arrays: stateName[3], stateFire[3] and
   // stateSound[3] belong together.
   addFieldArray("stateName", TypeCaseString, FieldOffset(stateName, Self), MaxStates);
   addFieldArray("stateTransitionOnLoaded", TypeCaseString, FieldOffset(stateTransitionLoaded, Self), MaxStates);
   addFieldArray("stateTransitionOnNotLoaded", TypeCaseString, FieldOffset(stateTransitionNotLoaded, Self), MaxStates);
   addFieldArray("stateTransitionOnAmmo", TypeCaseString, FieldOffset(stateTransitionAmmo, Self), MaxStates);
   addFieldArray("stateTransitionOnNoAmmo", TypeCaseString, FieldOffset(stateTransitionNoAmmo, Self), MaxStates);
   addFieldArray("stateTransitionOnTarget", TypeCaseString, FieldOffset(stateTransitionTarget, Self), MaxStates);
   addFieldArray("stateTransitionOnNoTarget", TypeCaseString, FieldOffset(stateTransitionNoTarget, Self), MaxStates);
   addFieldArray("stateTransitionOnWet", TypeCaseString, FieldOffset(stateTransitionWet, Self), MaxStates);
   addFieldArray("stateTransitionOnNotWet", TypeCaseString, FieldOffset(stateTransitionNotWet, Self), MaxStates);
   addFieldArray("stateTransitionOnTriggerUp", TypeCaseString, FieldOffset(stateTransitionTriggerUp, Self), MaxStates);
   addFieldArray("stateTransitionOnTriggerDown", TypeCaseString, FieldOffset(stateTransitionTriggerDown, Self),
                 MaxStates);
   addFieldArray("stateTransitionOnTimeout", TypeCaseString, FieldOffset(stateTransitionTimeout, Self), MaxStates);
   addFieldArray("stateTimeoutValue", TypeF32, FieldOffset(stateTimeoutValue, Self), MaxStates);
   addFieldArray("stateWaitForTimeout", TypeBool, FieldOffset(stateWaitForTimeout, Self), MaxStates);
   addFieldArray("stateFire", TypeBool, FieldOffset(stateFire, Self), MaxStates);
   addFieldArray("stateEjectShell", TypeBool, FieldOffset(stateEjectShell, Self), MaxStates);
   addFieldArray("stateEnergyDrain", TypeF32, FieldOffset(stateEnergyDrain, Self), MaxStates);
   addFieldArray("stateAllowImageChange", TypeBool, FieldOffset(stateAllowImageChange, Self), MaxStates);
   addFieldArray("stateDirection", TypeBool, FieldOffset(stateDirection, Self), MaxStates);
   // The table turns the script's word into the number stored. resolveStates still checks the
   // range before it uses the value.
   addFieldArray("stateLoadedFlag", TypeEnum, FieldOffset(stateLoaded, Self), MaxStates, &LoadedTable);
   addFieldArray("stateSpinThread", TypeEnum, FieldOffset(stateSpin, Self), MaxStates, &SpinTable);
   addFieldArray("stateRecoil", TypeEnum, FieldOffset(stateRecoil, Self), MaxStates, &RecoilTable);
   addFieldArray("stateSequence", TypeString, FieldOffset(stateSequence, Self), MaxStates);
   addFieldArray("stateSequenceRandomFlash", TypeBool, FieldOffset(stateSequenceRandomFlash, Self), MaxStates);
   addFieldArray("stateSound", TypeAudioProfilePtr, FieldOffset(stateSound, Self), MaxStates);
   addFieldArray("stateScript", TypeCaseString, FieldOffset(stateScript, Self), MaxStates);
   addFieldArray("stateEmitter", TypeParticleEmitterDataPtr, FieldOffset(stateEmitter, Self), MaxStates);
   addFieldArray("stateEmitterTime", TypeF32, FieldOffset(stateEmitterTime, Self), MaxStates);
   addFieldArray("stateEmitterNode", TypeString, FieldOffset(stateEmitterNode, Self), MaxStates);
   addFieldArray("stateIgnoreLoadedForReady", TypeBool, FieldOffset(stateIgnoreLoadedForReady, Self), MaxStates);
}

//-----------------------------------------------------------------------------
// The state table

S32 ShapeBaseImageData::lookupState(const char *name)
{
   // Transition names are optional; an empty one gives -1, no transition.
   if (!hasText(name))
      return -1;
   // The search is case-sensitive and takes the first match, so of two states with the same name
   // the later one cannot be reached by name.
   for (S32 i = 0; i < MaxStates; i++)
      if (stateName[i] && strcmp(stateName[i], name) == 0)
         return i;
   Con::printError("ShapeBaseImageData:: Could not resolve state \"%s\" for image \"%s\"", name,
                   getName() ? getName() : "");
   // A name that was given but not found leads to state 0, not to -1, so a misspelt target sends
   // the image to its first state, with the error above as the sign.
   return 0;
}

// Builds the state records from the script arrays. Targets are looked up in stateName and not in
// the records, so a state may name one that comes later in the table.
void ShapeBaseImageData::resolveStates()
{
   for (S32 i = 0; i < MaxStates; i++)
   {
      StateData &s = state[i];
      s.name = hasText(stateName[i]) ? stateName[i] : nullptr;
      // Must stay in the order of transitionSlots, as the two are matched by index: entry 0, not
      // loaded, goes to loaded[0], and entry 10 to the timeout.
      InternedString *const targets[11] = {
         stateTransitionNotLoaded, stateTransitionLoaded, stateTransitionNoAmmo,   stateTransitionAmmo,
         stateTransitionNoTarget,  stateTransitionTarget, stateTransitionNotWet,   stateTransitionWet,
         stateTransitionTriggerUp, stateTransitionTriggerDown, stateTransitionTimeout,
      };
      for (S32 t = 0; t < 11; t++)
         *transitionSlots(s.transition, t) = lookupState(targets[t][i]);
      s.timeoutValue = stateTimeoutValue[i];
      s.waitForTimeout = stateWaitForTimeout[i];
      s.fire = stateFire[i];
      s.ejectShell = stateEjectShell[i];
      s.energyDrain = stateEnergyDrain[i];
      s.allowImageChange = stateAllowImageChange[i];
      // No script field sets this, so states built from script have it on.
      s.scaleAnimation = true;
      s.direction = stateDirection[i];
      // The enum fields hold only their tables' values; anything else is
      // the first.
      s.loaded = U32(stateLoaded[i]) < U32(StateData::NumLoadedStates) ? U32(stateLoaded[i]) : 0;
      // The cast makes a negative number huge, so a single comparison catches both ends.
      s.spin = U32(stateSpin[i]) < U32(StateData::NumSpinStates) ? U32(stateSpin[i]) : 0;
      s.recoil = U32(stateRecoil[i]) < U32(StateData::NumRecoilStates) ? U32(stateRecoil[i]) : 0;
      // Sequence and emitter node indices need the model, which is not loaded yet; findShapeParts
      // fills them in during preload.
      s.sequence = -1;
      s.sequenceVis = -1;
      s.sound = stateSound[i];
      s.script = hasText(stateScript[i]) ? stateScript[i] : nullptr;
      s.emitter = stateEmitter[i];
      s.emitterTime = stateEmitterTime[i];
      s.emitterNode = -1;
   }
}

bool ShapeBaseImageData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // On a client the script arrays are still empty, and resolving them would overwrite the records
   // unpackData has filled.
   if (!statesReceived)
      resolveStates();
   fireState = -1;
   // The first state with the fire flag is taken and ends the loop; without one fireState stays
   // -1.
   for (S32 i = 0; i < MaxStates && fireState == -1; i++)
      if (state[i].fire)
         fireState = i;
   return true;
}

//-----------------------------------------------------------------------------
// Preload

void ShapeBaseImageData::resolveReferences()
{
   // An id of 0 means nothing was named and is no error. An id that finds nothing is reported, but
   // loading goes on without that datablock.
   if (projectileId != 0 && !Sim::findObject(projectileId, projectile))
      Con::printError("Error, unable to load projectile for shapebaseimagedata");
   for (StateData &s : state)
   {
      if (s.emitterId != 0 && !Sim::findObject(s.emitterId, s.emitter))
         Con::printError("Error, unable to load emitter for image datablock");
      if (s.soundId != 0 && !Sim::findObject(s.soundId, s.sound))
         Con::printError("Error, unable to load sound profile for image datablock");
   }
}

// Finds by name what the image needs from its model. It works for both sources of states: names
// from script are looked up here, while indices from the server are kept and checked against this
// model.
void ShapeBaseImageData::findShapeParts(const TSShape &model)
{
   ejectNode = model.findNode(model.findName("ejectPoint"));
   muzzleNode = model.findNode(model.findName("muzzlePoint"));
   retractNode = model.findNode(model.findName("retractionPoint"));

   // The mount point's chain undone, so that the image's "mountPoint" node
   // sits on the carrier's mount node.
   mountTransform = mountOffset;
   const S32 mountNode = model.findNode(model.findName("mountPoint"));
   if (mountNode != -1)
   {
      // Collects the transforms from the mount node up through its parents to the root. The
      // inverse then cancels them: with the node 0.5 along y from the root, no rotation and no
      // offset, mountTransform moves the model by -0.5 along y. A model without the node keeps the
      // plain offset.
      MatrixF chain;
      // At most one step per node, whatever the parents say.
      S32 node = mountNode;
      for (U32 step = 0; step < model.nodes.size() && node >= 0 && U32(node) < model.nodes.size(); step++)
      {
         chain.postMultiply(defaultNodeTransform(model, node));
         node = model.nodes[U32(node)].parentIndex;
      }
      chain.fullInverse();
      mountTransform.postMultiply(chain);
   }

   // Both flags are only ever switched on in the loop, so they are cleared first in case preload
   // runs again.
   isAnimated = false;
   hasFlash = false;
   const S32 sequenceCount = S32(model.sequences.size());
   const S32 nodeCount = S32(model.nodes.size());
   for (S32 i = 0; i < MaxStates; i++)
   {
      StateData &s = state[i];
      // On a client there is no name, and the index received with the state is kept.
      if (hasText(stateSequence[i]))
      {
         s.sequence = model.findSequence(model.findName(stateSequence[i]));
         if (stateSequenceRandomFlash[i])
         {
            char visName[128];
            // The flash sequence is named after the state's own: "fire" looks for "fire_vis".
            // Cutting the name at 100 characters leaves room for the suffix, since 100 + 4 + 1
            // fits into 128.
            snprintf(visName, sizeof(visName), "%.100s_vis", stateSequence[i]);
            s.sequenceVis = model.findSequence(model.findName(visName));
         }
      }
      // A table from the server names sequences of its shape.
      if (s.sequence < -1 || s.sequence >= sequenceCount)
         s.sequence = -1;
      if (s.sequenceVis < -1 || s.sequenceVis >= sequenceCount)
         s.sequenceVis = -1;
      isAnimated |= s.sequence != -1;
      // A missing flash sequence is no error; the state then keeps its flag and has no flash
      // sequence to show.
      if (s.sequenceVis != -1)
      {
         s.flashSequence = true;
         hasFlash = true;
      }
      s.ignoreLoadedForReady = stateIgnoreLoadedForReady[i];
      if (hasText(stateEmitterNode[i]))
         s.emitterNode = model.findNode(model.findName(stateEmitterNode[i]));
      // -1 passes this test, because it means no node was named or found and is handled below.
      // Other values outside the model are reported and then treated in the same way.
      if (s.emitterNode < -1 || s.emitterNode >= nodeCount)
      {
         Con::printError("ShapeBaseImageData: state %d of image \"%s\" names emitter node %d of %d; the muzzle "
                         "node is used",
                         i, getName() ? getName() : "", s.emitterNode, nodeCount);
         s.emitterNode = -1;
      }
      // The muzzle is the fallback for emitters. It can itself be -1 if the model has no
      // "muzzlePoint" node, so code using emitterNode still has to expect that.
      if (s.emitterNode == -1)
         s.emitterNode = muzzleNode;
   }
   // Both sequences belong to the image as a whole and not to a state; -1 means the model has
   // none.
   ambientSequence = model.findSequence(model.findName("ambient"));
   spinSequence = model.findSequence(model.findName("spin"));
}

// Runs on both sides, and the order matters: references and ranges of received states are checked
// first, then the model is loaded and its version compared, and the parts are looked up last. A
// false return comes with a message in errorText.
bool ShapeBaseImageData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   if (!server)
   {
      resolveReferences();
      // Values the form's bits hold but the enums do not.
      for (const StateData &s : state)
         if (s.loaded >= U32(StateData::NumLoadedStates) || s.spin >= U32(StateData::NumSpinStates) ||
             s.recoil >= U32(StateData::NumRecoilStates))
         {
            strFormat(errorText, errorSize, "Bad Datablock from server");
            return false;
         }
   }
   // Worked out from the matrix on each side, so the flag is not sent.
   useEyeOffset = !isIdentity(eyeOffset);
   if (lightTime < 1)
   {
      // The pulse and the fade divide by it.
      Con::printWarning("ShapeBaseImageData: lightTime %d of image \"%s\" is below 1 ms; 1 is used", lightTime,
                        getName() ? getName() : "");
      lightTime = 1;
   }
   if (!hasText(shapeName))
   {
      strFormat(errorText, errorSize, "Bad Datablock from server");
      return false;
   }
   // Drops a model held from an earlier preload. Without a resource manager the handle stays
   // empty, and the test below fails the load.
   shape = ResourceHandle<TSShape>();
   if (::ResourceManager)
      shape = ResourceHandle<TSShape>(shapeName, computeCRC);
   if (!shape)
   {
      strFormat(errorText, errorSize, "Unable to load shape: %s", shapeName);
      return false;
   }
   if (computeCRC)
   {
      Con::printNormal("Validation required for shape: %s", shapeName);
      // The server records the checksum of its own file, and packData sends it. A client compares
      // that number with its copy and refuses the image if they differ, so the server must preload
      // before it packs.
      if (server)
         computedCRC = shape.getCrc();
      else if (computedCRC != shape.getCrc())
      {
         strFormat(errorText, errorSize, "Shape \"%s\" does not match version on server.", shapeName);
         return false;
      }
   }
   findShapeParts(*shape);
   // Unlike a missing model, a casing that cannot be found is reported and does not fail the load.
   if (!casing && casingId != 0 && !Sim::findObject(casingId, casing))
      Con::printError("ShapeBaseImageData::preload: Invalid packet, bad datablockId(casing): 0x%x", U32(casingId));
   // A client's instance loads the image's textures now rather than at its
   // first drawing.
   if (!server && TextureManager::isActive())
      TSShapeInstance(shape, true);
   return true;
}

//-----------------------------------------------------------------------------
// Network form (shapeImage.h)

void ShapeBaseImageData::packState(BitStream *stream, const StateData &s)
{
   // A state without a name costs one bit and sends nothing more. The reader then leaves the
   // record at its constructor values.
   if (!stream->writeBit(hasText(s.name)))
      return;
   stream->writeText(s.name, MaxSentText);
   // A copy, because transitionSlots hands out pointers that can be written through and the state
   // is const here.
   StateData::Transition transition = s.transition;
   for (S32 t = 0; t < 11; t++)
   {
      const S32 target = *transitionSlots(transition, t);
      // Targets are shifted by one so that -1 fits an unsigned field: none is sent as 0 and state
      // 4 as 5. An index outside the table is also sent as 0, no transition.
      stream->writeUInt(target >= -1 && target < MaxStates ? U32(target + 1) : 0, NumStateBits);
   }
   // The usual value costs one bit; another adds the full float.
   if (stream->writeBit(s.timeoutValue != sDefaultStateData.timeoutValue))
      stream->write(s.timeoutValue);
   // allowImageChange and the script name are not part of the form, so a client keeps the
   // constructor's values for them.
   stream->writeBit(s.waitForTimeout);
   stream->writeBit(s.fire);
   stream->writeBit(s.ejectShell);
   stream->writeBit(s.scaleAnimation);
   stream->writeBit(s.direction);
   if (stream->writeBit(s.energyDrain != sDefaultStateData.energyDrain))
      stream->write(s.energyDrain);
   // The mask keeps the number within the three bits written. Three bits reach 7, more than the
   // enums use, so preload checks the values on the client.
   stream->writeUInt(s.loaded & 7, 3);
   stream->writeUInt(s.spin & 7, 3);
   stream->writeUInt(s.recoil & 7, 3);
   if (stream->writeBit(s.sequence != -1))
      stream->writeSignMagnitudeInt(s.sequence, 16);
   if (stream->writeBit(s.sequenceVis != -1))
      stream->writeSignMagnitudeInt(s.sequenceVis, 16);
   stream->writeBit(s.flashSequence);
   stream->writeBit(s.ignoreLoadedForReady);
   const S32 emitter = DataBlockIds::sent(s.emitter, S32(s.emitterId), isPacked());
   // The time and the node follow only if there is an emitter; unpackState reads them under the
   // same bit.
   if (stream->writeBit(emitter != 0))
   {
      SimDataBlock::writeId(stream, SimObjectId(emitter));
      stream->write(s.emitterTime);
      stream->write(s.emitterNode);
   }
   DataBlockIds::write(stream, DataBlockIds::sent(s.sound, S32(s.soundId), isPacked()));
}

// Mirrors packState field by field. A change to one without the other shifts each later read in
// the stream.
void ShapeBaseImageData::unpackState(BitStream *stream, StateData &s)
{
   if (!stream->readBit())
      return;
   s.name = readName(stream);
   // Undoes the shift: 0 becomes -1 and 5 becomes state 4.
   for (S32 t = 0; t < 11; t++)
      *transitionSlots(s.transition, t) = S32(stream->readUInt(NumStateBits)) - 1;
   // Set again before the bit is read, because a 0 bit means the default and not the value the
   // record held before.
   s.timeoutValue = sDefaultStateData.timeoutValue;
   if (stream->readBit())
      s.timeoutValue = readFinite(stream, sDefaultStateData.timeoutValue);
   s.waitForTimeout = stream->readBit();
   s.fire = stream->readBit();
   s.ejectShell = stream->readBit();
   s.scaleAnimation = stream->readBit();
   s.direction = stream->readBit();
   s.energyDrain = sDefaultStateData.energyDrain;
   if (stream->readBit())
      s.energyDrain = readFinite(stream, sDefaultStateData.energyDrain);
   s.loaded = stream->readUInt(3);
   s.spin = stream->readUInt(3);
   s.recoil = stream->readUInt(3);
   // Taken as sent; findShapeParts turns an index outside the client's model into -1.
   s.sequence = stream->readBit() ? stream->readSignMagnitudeInt(16) : -1;
   s.sequenceVis = stream->readBit() ? stream->readSignMagnitudeInt(16) : -1;
   s.flashSequence = stream->readBit();
   s.ignoreLoadedForReady = stream->readBit();
   // The pointer is cleared and the id kept, because the datablock may not exist yet.
   // resolveReferences looks it up in preload.
   s.emitter = nullptr;
   s.emitterId = 0;
   if (stream->readBit())
   {
      s.emitterId = SimDataBlock::readId(stream);
      s.emitterTime = readFinite(stream, 0);
      // Read without a check; findShapeParts compares it with the model's node count later.
      stream->read(&s.emitterNode);
   }
   s.sound = nullptr;
   s.soundId = SimObjectId(DataBlockIds::read(stream));
}

void ShapeBaseImageData::packData(BitStream *stream)
{
   Parent::packData(stream);
   // The checksum travels only when validation is wanted, and the bit tells the reader whether it
   // follows.
   if (stream->writeBit(computeCRC))
      stream->write(computedCRC);
   stream->writeBit(emap);
   stream->writeText(shapeName ? shapeName : "", MaxSentText);
   stream->write(mountPoint);
   // A 1 bit here means identity, with no matrix after it, so the usual case of no offset costs
   // one bit.
   if (!stream->writeBit(isIdentity(mountOffset)))
      stream->writeTransform(mountOffset);
   if (!stream->writeBit(isIdentity(eyeOffset)))
      stream->writeTransform(eyeOffset);
   stream->writeBit(correctMuzzleVector);
   stream->writeBit(firstPerson);
   stream->write(mass);
   stream->writeBit(usesEnergy);
   stream->write(minEnergy);
   // Comes from findShapeParts and so depends on the model having been loaded before packing.
   stream->writeBit(hasFlash);
   DataBlockIds::write(stream, DataBlockIds::sent(projectile, S32(projectileId), isPacked()));
   stream->writeBit(cloakable);
   // A number outside the enum is sent as NoLight, which keeps it within the two bits.
   const U32 light = U32(lightType) < U32(NumLightTypes) ? U32(lightType) : U32(NoLight);
   stream->writeUInt(light, 2);
   // Without a light its radius, time and colour are left out, and the reader keeps the values it
   // has.
   if (light != NoLight)
   {
      stream->write(lightRadius);
      stream->write(lightTime);
      const F32 channels[4] = {lightColor.red, lightColor.green, lightColor.blue, lightColor.alpha};
      // Each channel is limited to 0..1 before it is packed, so 1.5 is sent as 1 and a value that
      // is no number as 0. Seven bits give 128 levels, so a colour can come back slightly rounded.
      for (F32 channel : channels)
         stream->writeUnitFloat(channel > 0 ? (channel < 1 ? channel : 1.0f) : 0.0f, 7);
   }
   stream->write(shellExitDir.x);
   stream->write(shellExitDir.y);
   stream->write(shellExitDir.z);
   stream->write(shellExitVariance);
   stream->write(shellVelocity);
   DataBlockIds::write(stream, DataBlockIds::sent(casing, S32(casingId), isPacked()));
   // The whole table is sent in index order, with nameless states included, because transitions
   // refer to states by index.
   for (const StateData &s : state)
      packState(stream, s);
}

// Fills the datablock from the stream in packData's order. It looks nothing up; ids, ranges and
// the model are dealt with in preload.
void ShapeBaseImageData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   computeCRC = stream->readBit();
   if (computeCRC)
      stream->read(&computedCRC);
   emap = stream->readBit();
   shapeName = readName(stream);
   stream->read(&mountPoint);
   // Reset first, because nothing is read for an identity matrix and an old offset would otherwise
   // remain.
   mountOffset.identity();
   if (!stream->readBit())
      stream->readTransform(&mountOffset);
   eyeOffset.identity();
   if (!stream->readBit())
      stream->readTransform(&eyeOffset);
   correctMuzzleVector = stream->readBit();
   firstPerson = stream->readBit();
   // The fallbacks for mass, minEnergy and the light and shell numbers repeat the constructor's
   // defaults, so a bad float acts as if the field had not been set.
   mass = readFinite(stream, 0);
   usesEnergy = stream->readBit();
   minEnergy = readFinite(stream, 2.0f);
   hasFlash = stream->readBit();
   projectile = nullptr;
   projectileId = SimObjectId(DataBlockIds::read(stream));
   cloakable = stream->readBit();
   lightType = S32(stream->readUInt(2));
   if (lightType != NoLight)
   {
      lightRadius = readFinite(stream, 10.0f);
      // Read without a check; preload raises a time below 1 ms to 1.
      stream->read(&lightTime);
      lightColor.red = stream->readUnitFloat(7);
      lightColor.green = stream->readUnitFloat(7);
      lightColor.blue = stream->readUnitFloat(7);
      lightColor.alpha = stream->readUnitFloat(7);
   }
   shellExitDir.x = readFinite(stream, 0);
   shellExitDir.y = readFinite(stream, 0);
   shellExitDir.z = readFinite(stream, 0);
   shellExitVariance = readFinite(stream, 20.0f);
   shellVelocity = readFinite(stream, 1.0f);
   casing = nullptr;
   // Resolved near the end of preload, apart from the projectile, emitters and sounds that
   // resolveReferences handles.
   casingId = SimObjectId(DataBlockIds::read(stream));
   for (StateData &s : state)
      unpackState(stream, s);
   // Tells onAdd that the records are complete, so it goes straight on to finding the fire state.
   statesReceived = true;
}
