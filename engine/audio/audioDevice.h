// The audio device: the one OpenAL device and context, the up to 16 OpenAL
// sources that the audio layer hands out to sounds, and the 32 channel
// volumes.
//
// Closed, the OpenAL library is unloaded and its defaults answer every call;
// open, there are a device, a current context and 1 to 16 sources. Opening
// closes first, so every sound of the previous device is gone afterwards.
// Each open starts a new generation: names of OpenAL buffers made under an
// older one are stale and never handed to the new device. Under the audio layer's lock.
#pragma once
#include "audio/audio.h"
#include "core/resManager.h"
#include "platform/platformAL.h"

class AudioBuffer;
class AudioSampleEnvironment;

namespace Audio
{
   enum
   {
      MaxSources = 16,
      ChannelCount = 32,
   };
}

/// One OpenAL source as the audio layer uses it.
struct AudioSourceSlot
{
   AudioSourceSlot();
   /// Forgets the sound (handle, environment) and releases its buffer lock;
   /// an instance that no one holds any more is dropped, which deletes its
   /// OpenAL buffer.
   void clear();

   AudioHandle handle;   ///< 0 when free
   ALuint source;
   S32 channel;
   F32 baseVolume;   ///< linear, without the channel's factor
   F32 score;
   ResourceHandle<AudioBuffer> buffer;
   AudioSampleEnvironment *environment;
};

struct AudioDeviceState
{
   AudioDeviceState();

   ALCdevice *device;
   ALCcontext *context;
   AudioSourceSlot slots[Audio::MaxSources];
   U32 numSources;   ///< the first numSources slots have OpenAL sources
   F32 channelVolume[Audio::ChannelCount];
   U32 generation;   ///< counts successful opens
};

/// The device state the audio layer reads and changes.
AudioDeviceState &audioDevice();

/// Opens the default OpenAL device with a context and as many sources as it
/// grants, up to 16; false (and closed again where that matters) when the
/// library, the device, the context or every source is missing.
bool alxOpenDevice();
/// Stops every sound, releases the buffers they held, deletes the sources,
/// destroys the context, closes the device and unloads the library.
void alxCloseDevice();
bool alxIsDeviceOpen();
