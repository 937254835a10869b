// The image state machine of a shape-based object's four slots: mounting,
// replacing and removing images, entering states with their entry actions
// (script, sound, sequences, emitters, spin), the per-tick transitions, the
// clients' per-frame animation, the image lights, the carrier's mass and
// the image section of the ghost update.
//
// The server runs each machine authoritatively and calls the datablock's
// script methods; clients run the same machine for looks and enter the fire
// state only when the server's fire count says so.
#include "game/shapeBase.h"
#include "game/shapeImage.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "dgl/textureManager.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "math/mathRandom.h"
#include "sim/netConnection.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <cstdio>

namespace
{
   typedef ShapeBaseImageData::StateData StateData;

   enum
   {
      FireCountBits = 3,
      /// Entries into states one enterImageState call may make: twice the
      /// states of a machine, so that a ring of transitions that never waits
      /// ends.
      MaxStateEntries = 2 * ShapeBaseImageData::MaxStates,
   };

   // Gives the length in seconds that animateImage divides by: the transition's own length while
   // the thread blends between sequences, otherwise the sequence's. A thread with no sequence
   // yields 0, so a caller that divides by the result must test it first.
   F32 threadDuration(TSThread *thread)
   {
      if (thread->inTransition)
         return thread->transition.duration;
      return thread->sequence ? thread->sequence->duration : 0.0f;
   }

   /// The first immediate transition the flags select, or -1.
   S32 immediateTransition(const StateData &state, const ShapeBase::MountedImage &image)
   {
      const StateData::Transition &t = state.transition;
      // Each pair is indexed by the flag's present value, and the order of this list is the
      // priority. If loaded[1] is -1, ammo[0] is 5 and trigger[1] is 3, then a loaded image
      // without ammo and with the trigger down goes to state 5; the trigger is not looked at.
      const S32 order[] = {t.loaded[image.loaded], t.ammo[image.ammo], t.target[image.target], t.wet[image.wet],
                           t.trigger[image.triggerDown]};
      for (S32 next : order)
         if (next != -1)
            return next;
      return -1;
   }

   /// A state index the machine may enter: one of the datablock's states.
   S32 clampState(S32 state)
   {
      // Anything outside the array, -1 included, becomes state 0, the state setImage starts a new
      // image in.
      return state >= 0 && state < S32(ShapeBaseImageData::MaxStates) ? state : 0;
   }
}

//-----------------------------------------------------------------------------
// The slot record

ShapeBase::MountedImage::MountedImage() = default;

ShapeBase::MountedImage::~MountedImage()
{
   releaseLooks();
}

// Lets go of what the slot shows and sounds, for both the destructor and clearImageSlot. The
// datablock, the state and the flags are left to the caller.
void ShapeBase::MountedImage::releaseLooks()
{
   delete shapeInstance;
   shapeInstance = nullptr;
   // These threads were made by the shape instance deleted above, so the pointers must go with it.
   ambientThread = animThread = flashThread = spinThread = nullptr;
   // A looping sound would otherwise play on with nobody holding its handle. A one-shot sound is
   // left to finish by itself.
   if (animLoopingSound && animSound != NullAudioHandle)
      alxStopSource(animSound);
   animLoopingSound = false;
   animSound = NullAudioHandle;
   for (ImageEmitter &record : emitter)
   {
      if (ParticleEmitter *running = record.emitter)
         running->deleteWhenEmpty();
      record.emitter = nullptr;
      record.time = 0;
   }
}

// Works out the brightness for a light's age and returns false when there is no light to add. A
// lightTime of zero or less counts as 1 ms, which keeps both divisions below finite.
bool ShapeBase::MountedImage::lightIntensity(S32 lightType, U32 elapsedMs, S32 lightTime, F32 *intensity)
{
   const F32 length = lightTime > 0 ? F32(lightTime) : 1.0f;
   switch (lightType)
   {
   case ShapeBaseImageData::ConstantLight:
      *intensity = 1;
      return true;
   // The sine is squeezed into 0.15 to 1, so a pulsing light does not go fully dark. With a
   // lightTime of 1000 it starts at 0.575, peaks at 500 ms, is at its lowest at 1500 ms and
   // repeats after 2000 ms.
   case ShapeBaseImageData::PulsingLight:
      *intensity = F32((std::sin(F64(elapsedMs) * 3.141592653589793 / length) * 0.5 + 0.5) * 0.85 + 0.15);
      return true;
   // Fades in a straight line from the shot on: with a lightTime of 200 the intensity is 0.75
   // after 50 ms and 0 at 200 ms, and from 201 ms on no light is added.
   case ShapeBaseImageData::WeaponFireLight:
      if (F32(elapsedMs) > length)
         return false;
      *intensity = 1 - F32(elapsedMs) / length;
      return true;
   default:
      return false;
   }
}

void ShapeBase::MountedImage::setupLight(LightManager *manager, bool lightingScene, const Point3F &position,
                                         SimTime fireLightStart)
{
   if (lightingScene || !dataBlock)
      return;
   F32 intensity = 0;
   const U32 elapsed = U32(Sim::getCurrentTime() - fireLightStart);
   if (!lightIntensity(dataBlock->lightType, elapsed, dataBlock->lightTime, &intensity))
      return;
   // The record is made the first time the image shines and reused afterwards. The slot keeps
   // ownership; the manager is handed a plain pointer.
   if (!light)
      light.reset(new qnLightRecord);
   const ColorF &colour = dataBlock->lightColor;
   // Datablock colours may lie outside 0 to 1, so each channel is clamped after the intensity is
   // applied.
   const auto unit = [](F32 value) { return value < 0 ? 0.0f : (value > 1 ? 1.0f : value); };
   light->type = qnLightRecord::Point;
   light->position = position;
   light->radius = dataBlock->lightRadius;
   light->colour = ColorF(unit(colour.red * intensity), unit(colour.green * intensity),
                          unit(colour.blue * intensity), unit(colour.alpha * intensity));
   manager->addLight(light.get());
}

//-----------------------------------------------------------------------------
// Mounting and removing

void ShapeBase::setImage(U32 slot, ShapeBaseImageData *image, const TaggedStringHandle &skin, bool loaded, bool ammo,
                         bool triggerDown, bool target)
{
   if (slot >= U32(MaxMountedImages))
      return;
   MountedImage &mounted = mMountedImageList[slot];
   // Mounting the image that is already there does not restart its machine. It cancels a waiting
   // replacement and at most changes the skin; the flags passed in are ignored.
   if (image && mounted.dataBlock == image)
   {
      mounted.pending = false;
      mounted.nextImage = nullptr;
      if (skin != mounted.skinNameHandle)
      {
         mounted.skinNameHandle = skin;
         if (isServerObject())
            markDirty(ImageBit << slot);
         else if (mounted.shapeInstance)
            mounted.shapeInstance->applySkin(skin.getId());
      }
      return;
   }
   // While the current state forbids a change, the server remembers the request and
   // enterImageState carries it out later. A newer request overwrites an older one. Removal (a
   // null image) is not held back, and clients don't wait either, since they follow what the
   // server has decided.
   if (isServerObject() && image && mounted.dataBlock && mounted.state && !mounted.state->allowImageChange)
   {
      mounted.pending = true;
      mounted.nextImage = image;
      mounted.nextSkinNameHandle = skin;
      mounted.nextLoaded = loaded;
      return;
   }

   markDirty(ImageBit << slot);
   // Must come before clearImageSlot: callImageScript takes the datablock from the slot and would
   // find nothing to call afterwards.
   if (mounted.dataBlock && isServerObject())
      callImageScript(slot, "onUnmount");
   clearImageSlot(slot);
   if (!image)
   {
      updateLightSet();
      return;
   }

   mounted.dataBlock = image;
   mounted.state = &image->state[0];
   mounted.skinNameHandle = skin;
   if (image->shape)
   {
      // The server's instance is built without materials, as is a client's while the texture
      // manager is not active.
      const bool materials = isClientObject() && TextureManager::isActive();
      mounted.shapeInstance = new TSShapeInstance(image->shape, materials);
      if (isClientObject())
      {
         if (materials)
            mounted.shapeInstance->copyMaterialList();
         mounted.shapeInstance->applySkin(skin.getId());
      }
   }
   mounted.loaded = loaded;
   mounted.ammo = ammo;
   mounted.triggerDown = triggerDown;
   mounted.target = target;
   mounted.ambientThread = mounted.animThread = mounted.flashThread = mounted.spinThread = nullptr;
   // Threads exist on clients alone. On the server the four pointers stay null, which is what
   // makes the animation steps of enterImageState and tickImageState skip themselves there.
   if (isClientObject() && mounted.shapeInstance && mounted.shapeInstance->getShape()->sequences.size())
   {
      TSShapeInstance *instance = mounted.shapeInstance;
      const S32 sequences = S32(instance->getShape()->sequences.size());
      if (image->isAnimated)
      {
         mounted.animThread = instance->createThread();
         // Paused and without a sequence for now; enterImageState gives the thread both when a
         // state asks for them.
         mounted.animThread->timeScale = 0;
      }
      if (image->hasFlash)
      {
         mounted.flashThread = instance->createThread();
         mounted.flashThread->timeScale = 0;
      }
      // The index comes from the datablock, so it is checked against the sequences the shape
      // really has. Without a valid one the thread stays null and its animation is left out.
      if (image->ambientSequence >= 0 && image->ambientSequence < sequences)
      {
         mounted.ambientThread = instance->createThread();
         instance->setThreadSequence(mounted.ambientThread, image->ambientSequence, 0);
         mounted.ambientThread->timeScale = 1;
      }
      if (image->spinSequence >= 0 && image->spinSequence < sequences)
      {
         mounted.spinThread = instance->createThread();
         instance->setThreadSequence(mounted.spinThread, image->spinSequence, 0);
         mounted.spinThread->timeScale = 1;
      }
   }
   // The state pointer already names state 0, so an unforced call would take the short re-entry
   // branch and skip the entry actions. Forcing makes the first entry a full one.
   enterImageState(slot, 0, true);
   updateMass();
   updateLightSet();
   // The state scripts run by enterImageState can change the slot again, so onMount is sent only
   // if this image is still the one mounted.
   if (isServerObject() && mounted.dataBlock == image)
      callImageScript(slot, "onMount");
}

// Empties the slot and takes its mass off the carrier. It does not touch the light set, so
// setImage calls updateLightSet itself on both of its ways on from here. The fireCount is kept on
// purpose of the comparison in unpackImages: a client count reset to 0 against a server count of 5
// would play a shot when an image is merely swapped.
void ShapeBase::clearImageSlot(U32 slot)
{
   MountedImage &mounted = mMountedImageList[slot];
   mounted.releaseLooks();
   mounted.dataBlock = nullptr;
   mounted.pending = false;
   mounted.nextImage = nullptr;
   mounted.skinNameHandle = TaggedStringHandle();
   mounted.nextSkinNameHandle = TaggedStringHandle();
   mounted.state = nullptr;
   mounted.ammo = mounted.triggerDown = mounted.loaded = false;
   mounted.delayTime = 0;
   updateMass();
}

// Recomputes the total from the datablock instead of adding and subtracting, so repeated mounts
// build up no rounding error. A body of 90 with images of 5 and 3 weighs 98.
void ShapeBase::updateMass()
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!data)
      return;
   F32 mass = data->mass;
   for (const MountedImage &mounted : mMountedImageList)
      if (mounted.dataBlock)
         mass += mounted.dataBlock->mass;
   mMass = mass;
   // A mass of 0, or one so small that its reciprocal overflows, gets an inverse of 0 in place of
   // infinity.
   mOneOverMass = mass != 0 && std::isfinite(1 / mass) ? 1 / mass : 0.0f;
}

// Calls the method on the slot's current datablock with the carrier's id and the slot number; an
// empty slot or null name does nothing. The script may mount or remove images, so callers must not
// assume the slot is unchanged afterwards.
void ShapeBase::callImageScript(U32 slot, const char *method)
{
   ShapeBaseImageData *image = mMountedImageList[slot].dataBlock;
   if (!image || !method)
      return;
   // Text of their own: getIdText shares one buffer.
   char self[16], slotText[8];
   snprintf(self, sizeof(self), "%u", U32(getId()));
   snprintf(slotText, sizeof(slotText), "%u", slot);
   Con::callMethod(image, 3, method, self, slotText);
}

// Keeps the object in the light set exactly while at least one slot holds an image with a light.
// It has to run after each change of a slot's datablock.
void ShapeBase::updateLightSet()
{
   if (!Sim::gLightSet)
      return;
   bool lit = false;
   for (const MountedImage &mounted : mMountedImageList)
      lit |= mounted.dataBlock && mounted.dataBlock->lightType != ShapeBaseImageData::NoLight;
   if (lit)
      Sim::gLightSet->addObject(this);
   else
      Sim::gLightSet->removeObject(this);
}

void ShapeBase::registerLights(LightManager *manager, bool lightingScene)
{
   for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
   {
      MountedImage &mounted = mMountedImageList[slot];
      if (!mounted.dataBlock || mounted.dataBlock->lightType == ShapeBaseImageData::NoLight)
         continue;
      MatrixF mount;
      getRenderMountTransform(U32(mounted.dataBlock->mountPoint), &mount);
      const Point3F position = mount.getPosition().plus(mounted.dataBlock->mountTransform.getPosition());
      // mLightTime is one value for the whole object, so the lights of all slots measure their age
      // from the same moment.
      mounted.setupLight(manager, lightingScene, position, mLightTime);
   }
}

//-----------------------------------------------------------------------------
// The machine

void ShapeBase::enterImageState(U32 slot, S32 newState, bool force)
{
   if (slot >= U32(MaxMountedImages))
      return;
   MountedImage &image = mMountedImageList[slot];
   // Each pass enters one state. States that pass on at once are followed in this loop rather than
   // by recursion, and the test of the datablock ends it when a script has emptied the slot.
   for (S32 entries = 0; image.dataBlock; entries++)
   {
      if (entries == MaxStateEntries)
      {
         Con::printError("ShapeBaseImageData %s: its states pass on without waiting; the machine stops in state \"%s\"",
                     image.dataBlock->getName() ? image.dataBlock->getName() : "",
                     image.state && image.state->name ? image.state->name : "");
         return;
      }
      ShapeBaseImageData *data = image.dataBlock;
      newState = clampState(newState);
      StateData &stateData = data->state[newState];

      // An unforced move into the fire state stops here and leaves the client in the state it came
      // from, until unpackImages forces the entry. Re-entering the fire state while already in it
      // is let through.
      if (isClientObject() && !force && newState == data->fireState && image.state != &stateData)
         return;
      // Stands before the re-entry branch, so a state that repeats itself throws a casing each
      // time round.
      if (isClientObject() && stateData.ejectShell)
         ejectShellCasing(slot);
      // Mount transforms are read straight from the shape instance's nodes, so the pose is brought
      // up to date before a script asks where the shot starts.
      if (isServerObject() && newState == data->fireState && mShapeInstance)
         mShapeInstance->animate();

      // A state that leads back to itself renews its time, runs its script and picks a new flash
      // frame, but does not restart sound, emitter or sequence, and does not raise fireCount. It
      // returns without following transitions, so a state looping on itself takes one turn per
      // tick at most.
      if (!force && image.state == &stateData)
      {
         // The overshoot is dropped, not carried over. With a timeout of 0.1 and ticks of 0.032
         // the time runs 0.068, 0.036, 0.004, -0.028, so the state repeats every fourth tick.
         image.delayTime = stateData.timeoutValue;
         if (isServerObject() && stateData.script && stateData.script[0])
            callImageScript(slot, stateData.script);
         if (image.animThread && stateData.sequence != -1 && stateData.flashSequence)
         {
            // The factor keeps the random position below 1, the very end of the sequence.
            image.shapeInstance->setPos(image.animThread, sharedRandom.nextFloat() * 0.999f);
            image.animThread->timeScale = 0;
            if (image.flashThread)
               image.shapeInstance->setPos(image.flashThread, 0);
         }
         return;
      }

      // Both values are needed for the spin further down and must be saved before the new state
      // overwrites them.
      const F32 lastDelay = image.delayTime;
      const StateData *lastState = image.state;
      image.state = &stateData;

      // A looping sound belongs to the state that started it and ends with it; a one-shot sound is
      // left to run out.
      if (image.animLoopingSound && image.animSound != NullAudioHandle)
      {
         alxStopSource(image.animSound);
         image.animSound = NullAudioHandle;
         image.animLoopingSound = false;
      }

      // image.state has to be the new state by now: setImage checks its allowImageChange and would
      // otherwise put the request off again.
      if (image.pending && stateData.allowImageChange)
      {
         ShapeBaseImageData *next = image.nextImage;
         // A copy is needed because setImage takes the skin by reference and clears
         // nextSkinNameHandle on the way, which would wipe the argument before it is used.
         const TaggedStringHandle skin = image.nextSkinNameHandle;
         image.pending = false;
         // Only the loaded flag was kept with the request; ammo, trigger and target start out
         // false. The nested call runs the new image's first state, so this one must stop.
         setImage(slot, next, skin, image.nextLoaded, false, false, false);
         return;
      }

      // A cyclic sequence would run on into a state that sets none, so it is rewound and paused. A
      // sequence that plays once keeps its last pose.
      if (image.animThread && image.animThread->sequence &&
          (image.animThread->sequence->flags & TSShape::Sequence::Cyclic))
      {
         image.shapeInstance->setPos(image.animThread, 0);
         image.animThread->timeScale = 0;
      }
      if (image.flashThread)
      {
         image.shapeInstance->setPos(image.flashThread, 0);
         image.flashThread->timeScale = 0;
      }

      // Tested before the entry actions: a state left at once gives no sound, script, recoil,
      // emitter or shot and does not alter the loaded flag or the remaining time.
      const S32 immediate = immediateTransition(stateData, image);
      if (immediate != -1)
      {
         newState = immediate;
         // Force covers the first state alone, so a client following the chain is again held back
         // from the fire state.
         force = false;
         continue;
      }

      image.delayTime = stateData.timeoutValue;
      // A state with neither setting leaves the flag as it is.
      if (stateData.loaded == StateData::Loaded)
         image.loaded = true;
      else if (stateData.loaded == StateData::NotLoaded)
         image.loaded = false;

      if (isServerObject() && newState == data->fireState)
      {
         markDirty(ImageBit << slot);
         // The count wraps from 7 to 0 to fit the three bits it is sent in. Clients test whether
         // it differs, not whether it is larger, so the wrap still reads as a new shot.
         image.fireCount = (image.fireCount + 1) & 7;
      }
      if (stateData.recoil != StateData::NoRecoil)
         onImageRecoil(slot, stateData.recoil);

      if (isClientObject() && stateData.sound)
      {
         const Point3F velocity = getVelocity();
         image.animSound = alxPlayProfile(stateData.sound, &getRenderTransform(), &velocity);
         const AudioDescription *description = stateData.sound->getDescription();
         // Remembered so that leaving the state, or emptying the slot, knows to stop the sound.
         image.animLoopingSound =
            image.animSound != NullAudioHandle && description && description->getDescription()->isLooping;
      }

      if (image.animThread && stateData.sequence != -1)
      {
         TSShapeInstance *instance = image.shapeInstance;
         // A backward sequence starts at its end, position 1, and gets a negative pace below.
         instance->setThreadSequence(image.animThread, stateData.sequence, stateData.direction ? 0.0f : 1.0f);
         const F32 duration = threadDuration(image.animThread);
         // Fits the sequence into the state's time. A 2 second sequence in a state of 0.5 seconds
         // gets a scale of 4; animateImage then advances by 0.5 * 4 / 2 = 1, the whole sequence,
         // in that half second.
         const F32 scale =
            stateData.scaleAnimation && stateData.timeoutValue != 0 ? duration / stateData.timeoutValue : 1.0f;
         if (!stateData.flashSequence)
            image.animThread->timeScale = stateData.direction ? scale : -scale;
         else
         {
            // A flash sequence is a set of still frames: one is picked at random and held, while
            // the flash thread plays the visibility sequence.
            instance->setPos(image.animThread, sharedRandom.nextFloat() * 0.999f);
            image.animThread->timeScale = 0;
            if (image.flashThread && stateData.sequenceVis != -1)
            {
               instance->setThreadSequence(image.flashThread, stateData.sequenceVis, 0);
               image.flashThread->timeScale = scale;
            }
         }
      }

      if (isClientObject() && stateData.emitter)
         startImageEmitter(image, stateData);

      if (image.spinThread)
      {
         const U32 lastSpin = lastState ? lastState->spin : U32(StateData::IgnoreSpin);
         switch (stateData.spin)
         {
         case StateData::NoSpin:
            image.spinThread->timeScale = 0;
            break;
         case StateData::SpinUp:
         case StateData::SpinDown:
         {
            // Reversing a spin starts from where the last one stopped.
            const bool reversing = lastSpin == (stateData.spin == StateData::SpinUp ? StateData::SpinDown
                                                                                     : StateData::SpinUp);
            // The share of the last state's time that was left. A spin-up of 1 second broken off
            // after 0.25 leaves 0.75 and a pace of 0.25; a spin-down of 1 second then starts with
            // 1 - 0.75 = 0.25 seconds left, which gives the same pace of 0.25 and no jump.
            const F32 done = stateData.timeoutValue != 0 ? lastDelay / stateData.timeoutValue : 0.0f;
            if (reversing)
               image.delayTime *= 1 - done;
            break;
         }
         case StateData::FullSpin:
            image.spinThread->timeScale = 1;
            break;
         // A state that ignores the spin leaves the thread at its present pace.
         default:
            break;
         }
      }

      if (isServerObject() && stateData.script && stateData.script[0])
         callImageScript(slot, stateData.script);

      // Waits here if the state has time to run or nowhere to go. A state of zero length with a
      // timeout transition is passed through within the same call, after its entry actions.
      if (image.delayTime != 0 || stateData.transition.timeout == -1)
         return;
      newState = stateData.transition.timeout;
      force = false;
   }
}

// Advances one slot by dt seconds: time first, then energy, then transitions, so that ammo lost
// through the drain can already cause a transition in this tick. A dt of 0 only lets changed flags
// take effect.
void ShapeBase::tickImageState(U32 slot, F32 dt)
{
   if (slot >= U32(MaxMountedImages))
      return;
   MountedImage &image = mMountedImageList[slot];
   if (!image.dataBlock || !image.state)
      return;
   ShapeBaseImageData *data = image.dataBlock;
   const StateData &stateData = *image.state;
   image.delayTime -= dt;

   if (data->usesEnergy)
   {
      // The drain is per second: 10 energy with a drain of 20 and a dt of 0.032 leaves 9.36.
      F32 energy = getEnergyLevel() - stateData.energyDrain * dt;
      if (energy < 0)
         energy = 0;
      setEnergyLevel(energy);
      if (isServerObject())
      {
         // For an image that runs on energy the server derives the ammo flag from the level,
         // replacing whatever was set before. Clients take the flag from the ghost update.
         const bool ammo = energy > data->minEnergy;
         if (ammo != image.ammo)
         {
            image.ammo = ammo;
            markDirty(ImageBit << slot);
         }
      }
   }

   if (image.delayTime <= 0 || !stateData.waitForTimeout)
   {
      S32 next = immediateTransition(stateData, image);
      // The timeout counts only once the time is up and no flag transition applies; flags
      // therefore win when both are due.
      if (next == -1 && image.delayTime <= 0)
         next = stateData.transition.timeout;
      if (next != -1)
         enterImageState(slot, next, false);
      return;
   }
   // Reached only while a state that waits for its timeout still has time left.
   if (image.spinThread)
   {
      // A state of no timeout spins as though its time were up.
      const F32 left = stateData.timeoutValue != 0 ? image.delayTime / stateData.timeoutValue : 0.0f;
      if (stateData.spin == StateData::SpinUp)
         image.spinThread->timeScale = 1 - left;
      else if (stateData.spin == StateData::SpinDown)
         image.spinThread->timeScale = left;
   }
}

void ShapeBase::animateImage(U32 slot, F32 dt)
{
   if (slot >= U32(MaxMountedImages))
      return;
   MountedImage &image = mMountedImageList[slot];
   if (!image.dataBlock || !image.shapeInstance)
      return;
   TSThread *threads[] = {image.ambientThread, image.animThread, image.spinThread, image.flashThread};
   for (TSThread *thread : threads)
      if (thread && thread->sequence)
      {
         const F32 duration = threadDuration(thread);
         // advance takes a fraction of the sequence, not seconds, hence the division; a sequence
         // without length is skipped to avoid dividing by zero.
         if (duration > 0)
            thread->advance(dt * thread->timeScale / duration);
      }
   image.shapeInstance->setDirty(TSShapeInstance::AllDirty);
   if (image.animSound != NullAudioHandle)
      alxSetSourceTransform(image.animSound, getRenderTransform());

   for (MountedImage::ImageEmitter &record : image.emitter)
   {
      ParticleEmitter *emitter = record.emitter;
      if (!emitter)
         continue;
      // The time is tested before it is reduced, so even an emitter with less time than one frame
      // emits once. It is let go on the first call that finds the time used up.
      if (record.time > 0)
      {
         record.time -= dt;
         MatrixF node;
         getRenderImageNodeTransform(slot, record.node, &node);
         emitter->emitAtPoint(node.getPosition(), true, node.getColumn(1), getVelocity(), U32(dt * 1000));
      }
      else
      {
         emitter->deleteWhenEmpty();
         record.emitter = nullptr;
      }
   }
}

// Gives a state's emitter one of the image's few records: the same emitter on the same node is
// prolonged, otherwise an empty record is used, otherwise the one with the least time left is
// displaced.
void ShapeBase::startImageEmitter(MountedImage &image, const StateData &state)
{
   MountedImage::ImageEmitter *chosen = nullptr;
   for (MountedImage::ImageEmitter &record : image.emitter)
   {
      ParticleEmitter *running = record.emitter;
      if (running && running->getEmitterData() == state.emitter && record.node == state.emitterNode)
      {
         // Prolongs but does not shorten: 0.2 seconds left becomes 0.5 for a state asking for 0.5,
         // while 0.8 left stays 0.8.
         if (state.emitterTime > record.time)
            record.time = state.emitterTime;
         return;
      }
      if (!running)
         chosen = &record;   // the last empty one
   }
   if (!chosen)
   {
      chosen = &image.emitter[0];
      for (MountedImage::ImageEmitter &record : image.emitter)
         if (record.time < chosen->time)
            chosen = &record;
      if (ParticleEmitter *old = chosen->emitter)
         old->deleteWhenEmpty();
   }
   chosen->time = state.emitterTime;
   chosen->node = state.emitterNode;
   // Emptied before the registration, so that a failure leaves a free record and no dangling
   // pointer.
   chosen->emitter = nullptr;
   ParticleEmitter *emitter = new ParticleEmitter;
   emitter->setDataBlock(state.emitter);
   if (!emitter->registerObject())
   {
      delete emitter;
      return;
   }
   chosen->emitter = emitter;
}

//-----------------------------------------------------------------------------
// Replication

void ShapeBase::packImages(U32 mask, NetConnection *connection, BitStream *stream)
{
   // The slots' bits lie side by side from ImageBit up, so multiplying by 0xF covers all four. The
   // order and widths of all that follows must match unpackImages bit for bit.
   if (!stream->writeBit((mask & (U32(0xF) * ImageBit)) != 0))
      return;
   for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
   {
      if (!stream->writeBit((mask & (ImageBit << slot)) != 0))
         continue;
      const MountedImage &image = mMountedImageList[slot];
      if (stream->writeBit(image.dataBlock != nullptr))
         SimDataBlock::writeId(stream, image.dataBlock->getId());
      connection->packTaggedStringHandle(*stream, image.skinNameHandle);
      stream->writeBit(image.wet);
      stream->writeBit(image.ammo);
      stream->writeBit(image.loaded);
      stream->writeBit(image.target);
      stream->writeBit(image.triggerDown);
      stream->writeUInt(image.fireCount & 7, FireCountBits);
      // unpackImages reads this bit when the object is not yet added on the client, so both
      // conditions must describe the same first update.
      if (mask & InitialUpdateMask)
         stream->writeBit(isImageFiring(slot));
   }
}

// Reads what packImages wrote, remounts where image or skin differ, and then brings the client's
// machine into step. False means that the packet cannot be used further.
bool ShapeBase::unpackImages(NetConnection *connection, BitStream *stream)
{
   if (!stream->readBit())
      return true;
   for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
   {
      if (!stream->readBit())
         continue;
      MountedImage &image = mMountedImageList[slot];
      ShapeBaseImageData *received = nullptr;
      if (stream->readBit())
      {
         const SimObjectId id = SimDataBlock::readId(stream);
         if (!Sim::findObject(id, received) || !received)
         {
            connection->setPacketError("Invalid packet (mounted images).");
            return false;
         }
      }
      const TaggedStringHandle skin = connection->unpackTaggedStringHandle(*stream);
      // Stored straight in the slot because setImage has no parameter for it and clearImageSlot
      // leaves it alone; the first state's transitions already see the new value.
      image.wet = stream->readBit();
      const bool ammo = stream->readBit();
      const bool loaded = stream->readBit();
      image.target = stream->readBit();
      const bool triggerDown = stream->readBit();
      const U32 fireCount = stream->readUInt(FireCountBits);
      // Checked before setImage, so that a stream that has run out does not mount an image from
      // garbage.
      if (!stream->isValid())
         return false;
      image.ammo = ammo;
      image.loaded = loaded;
      image.triggerDown = triggerDown;
      if (received != image.dataBlock || skin != image.skinNameHandle)
         setImage(slot, received, skin, loaded, ammo, triggerDown, false);
      if (isProperlyAdded())
      {
         // A differing count means that the server has fired since the last update. The count is
         // taken over first and the fire state is then forced, past the guard for clients.
         if (image.dataBlock && fireCount != image.fireCount)
         {
            image.fireCount = fireCount;
            enterImageState(slot, getImageFireState(slot), true);
            if (image.dataBlock && image.dataBlock->lightType == ShapeBaseImageData::WeaponFireLight)
               mLightTime = Sim::getCurrentTime();
         }
         // With no time passing, this lets the flags just received trigger their transitions now
         // instead of at the next tick.
         tickImageState(slot, 0);
      }
      else
      {
         const bool firing = stream->readBit();
         if (image.dataBlock)
         {
            // A first update takes over the count without a shot, so an object that fired five
            // times earlier comes into view quietly. Only the firing bit puts it into the fire
            // state.
            image.fireCount = fireCount;
            if (firing)
               enterImageState(slot, getImageFireState(slot), true);
         }
      }
   }
   return true;
}
