/*
 * Brings the OpenAL device up and down and keeps the single state object that both directions work
 * on. Opening goes library, device, context, sources, because each step needs the one before;
 * closing stops the sounds first and then undoes those steps in reverse. Opening calls closing
 * while it holds the audio lock, so that lock must be one the same thread can take twice.
 */
#include "audio/audioDevice.h"
#include "audio/audioBuffer.h"

AudioSourceSlot::AudioSourceSlot()
   : handle(0), source(0), channel(0), baseVolume(0), score(0), environment(nullptr)
{
}

void AudioSourceSlot::clear()
{
   handle = 0;
   environment = nullptr;
   AudioBuffer::releaseHandle(buffer);
}

AudioDeviceState::AudioDeviceState() : device(nullptr), context(nullptr), numSources(0), generation(0)
{
   for (F32 &volume : channelVolume)
      volume = 1.0f;
}

AudioDeviceState &audioDevice()
{
   static AudioDeviceState state;
   return state;
}

bool alxIsDeviceOpen()
{
   // The context exists before any source has been granted, so the context alone does not count as
   // open.
   return audioDevice().context != nullptr && audioDevice().numSources > 0;
}

bool alxOpenDevice()
{
   AudioLock lock;
   alxCloseDevice();
   if (!OpenALBinding::load())
      return false;

   AudioDeviceState &state = audioDevice();
   state.device = alcOpenDevice(nullptr);
   if (!state.device)
      return false;
   state.context = alcCreateContext(state.device, nullptr);
   if (!state.context)
      return false;
   alcMakeContextCurrent(state.context);
   // Clears any older error, so that the check after alGenSources sees only its own.
   alGetError();

   // Ask for every source, then for one fewer while the device refuses.
   ALuint names[Audio::MaxSources];
   U32 count = Audio::MaxSources;
   for (;;)
   {
      alGenSources(ALsizei(count), names);
      if (alGetError() == AL_NO_ERROR)
         break;
      // A refused request creates no sources, so nothing needs deleting between tries. A device
      // that grants 12 refuses 16, 15, 14 and 13 first.
      if (--count == 0)
      {
         alxCloseDevice();
         return false;
      }
   }
   state.numSources = count;
   state.generation++;
   for (U32 i = 0; i < Audio::MaxSources; i++)
   {
      state.slots[i].clear();
      state.slots[i].source = i < count ? names[i] : 0;
   }
   for (F32 &volume : state.channelVolume)
      volume = 1.0f;

   alGetError();
   alEnable(AL_DISTANCE_MODEL);
   alDistanceModel(AL_INVERSE_DISTANCE);
   // Enabling the distance model is refused by most implementations; no
   // error is left for the next caller to mistake as its own.
   alGetError();
   return true;
}

void alxCloseDevice()
{
   AudioLock lock;
   AudioDeviceState &state = audioDevice();
   alxStopAllSources();
   alxDeleteLoopingRecords();
   // Releasing a buffer can delete it in OpenAL, which needs the context that is destroyed further
   // down.
   for (AudioSourceSlot &slot : state.slots)
      slot.clear();

   if (state.numSources > 0)
   {
      ALuint names[Audio::MaxSources];
      for (U32 i = 0; i < state.numSources; i++)
         names[i] = state.slots[i].source;
      alDeleteSources(ALsizei(state.numSources), names);
   }
   for (AudioSourceSlot &slot : state.slots)
      slot.source = 0;
   state.numSources = 0;

   if (state.context)
   {
      // A context must not be current when it is destroyed.
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(state.context);
      state.context = nullptr;
   }
   if (state.device)
   {
      alcCloseDevice(state.device);
      state.device = nullptr;
   }
   OpenALBinding::unload();
}
