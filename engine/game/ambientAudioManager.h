// AmbientAudioManager: the client's one keeper of the sound around the
// camera. Standing inside a building (a ray straight down meets one of its
// inside surfaces) turns the "outside" emitters down by how far inside the
// camera is and plays the building's own ambience at the opposite volume;
// the building's alarm swaps that ambience for the script's power-down and
// power-up sounds; and the audio environment follows the building or the
// water around the listener. The game runs update after each audio update.
//
// Invariants a caller must know:
// - Emitters register themselves (client ghosts only); the list's order is
//   not kept when one leaves.
// - Deleted buildings, environments and profiles are forgotten (delete
//   notification), never read.
// - Main thread only.
#pragma once
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/simObject.h"
#include "core/tVector.h"
#include "interior/interiorInstance.h"

class AudioEmitter;

class AmbientAudioManager
{
public:
   AmbientAudioManager();

   void addEmitter(AudioEmitter *emitter);
   void removeEmitter(AudioEmitter *emitter);
   /// An outside emitter's source at its volume times the outside scale.
   void applyOutsideScale(AudioEmitter *emitter);
   void update();

   /// How much of the outside is heard at the camera (1 outside), and the
   /// building it stands in; false without a camera or when the ray meets
   /// something that is not a building.
   bool getOutsideScale(F32 *scale, InteriorInstance **interior);

   void setPowerProfiles(AudioProfile *up, AudioProfile *down);

   F32 getOutsideScale() const { return mOutsideScale; }
   U32 getEmitterCount() const { return mEmitters.size(); }
   AudioEmitter *getEmitter(U32 index) const { return mEmitters[index]; }
   InteriorInstance *getInterior() const { return mInterior; }
   AudioEnvironment *getEnvironment() const { return mEnvironment; }
   AudioHandle getInteriorHandle() const { return mInteriorHandle; }
   AudioHandle getPowerHandle() const { return mPowerHandle; }

private:
   void stopInteriorAudio();

   F32 mOutsideScale;
   Vector<AudioEmitter *> mEmitters;
   SimObjectRef<InteriorInstance> mInterior;
   SimObjectRef<AudioEnvironment> mEnvironment;
   AudioHandle mInteriorHandle;
   AudioHandle mPowerHandle;
   bool mAlarmState;
   SimObjectRef<AudioProfile> mPowerUpProfile;
   SimObjectRef<AudioProfile> mPowerDownProfile;
};

extern AmbientAudioManager gAmbientAudioManager;
