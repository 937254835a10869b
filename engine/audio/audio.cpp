/*
 * Shares a limited set of OpenAL sources among more sounds than fit, favouring those with the
 * highest scores. A sound is created into a device slot, started by alxPlaySource and freed by
 * alxUpdate once its source stops. Looping sounds and streams also keep state outside the slot, so
 * they can lose a source and regain one later. A handle ties slot and state together: its low bits
 * name the sound, its high bits tell its kind and whether it still has to start. alxUpdate mutes,
 * frees, rescores and restarts, in that order, and AudioLock guards the shared lists and slots.
 */
#include "audio/audio.h"
#include "math/mathFinite.h"
#include "audio/audioBuffer.h"
#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "audio/audioStreamSource.h"
#include "math/mathMatrix.h"
#include "platform/mutex.h"
#include "platform/platformTime.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
   // The high bits of a handle are flags and the low 28 bits a running number. Slot, looping
   // record and stream each hold a copy of the handle, so a flag changed in one must be changed in
   // the others.
   enum : U32
   {
      LoopingBit = 0x80000000,
      StreamingBit = 0x40000000,
      UnplayedBit = 0x20000000,   // not yet played, or culled
      UnplayedStreamBit = 0x10000000,
      // Strips the two unplayed flags, which change during a sound's life, from what callers get:
      // 0xA0000005 inside becomes 0x80000005 outside.
      CallerMask = 0xCFFFFFFF,
      // The bits that must agree for two handles to mean the same sound. The streaming bit is
      // among them, the looping and unplayed bits are not, so a caller's old copy still matches
      // after a cull or a restart.
      IdentityMask = 0x4FFFFFFF,
      // How long a culled sound waits before it is rescored or restarted, which keeps two sounds
      // of similar score from taking a source from each other on each update.
      RestartDelayMs = 500,
   };
   // A new sound must score above this to get a source; a one-shot at or below it is refused
   // outright.
   const F32 OneShotThreshold = 0.05f;
   // A culled sound must score above this to come back, a stricter test than the one at creation.
   const F32 RestartThreshold = 0.1f;

   // Indexed by volume times 128. The entries must stay in ascending order, because gainToLinear
   // does a binary search on them.
   const F32 GainTable[128] = {
      0,     0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.01f,  0.011f, 0.012f, 0.013f, 0.014f, 0.015f, 0.016f,
      0.02f, 0.021f, 0.022f, 0.023f, 0.024f, 0.025f, 0.03f,  0.031f, 0.032f, 0.033f, 0.034f, 0.04f,  0.041f,
      0.042f, 0.043f, 0.044f, 0.05f, 0.051f, 0.052f, 0.053f, 0.054f, 0.06f,  0.061f, 0.062f, 0.063f, 0.064f,
      0.07f, 0.071f, 0.072f, 0.073f, 0.08f,  0.081f, 0.082f, 0.083f, 0.084f, 0.09f,  0.091f, 0.092f, 0.093f,
      0.094f, 0.1f,  0.101f, 0.102f, 0.103f, 0.11f,  0.111f, 0.112f, 0.113f, 0.12f,  0.121f, 0.122f, 0.123f,
      0.124f, 0.13f, 0.131f, 0.132f, 0.14f,  0.141f, 0.142f, 0.143f, 0.15f,  0.151f, 0.152f, 0.16f,  0.161f,
      0.162f, 0.17f, 0.171f, 0.172f, 0.18f,  0.181f, 0.19f,  0.191f, 0.192f, 0.2f,   0.201f, 0.21f,  0.211f,
      0.22f, 0.221f, 0.23f,  0.231f, 0.24f,  0.25f,  0.251f, 0.26f,  0.27f,  0.271f, 0.28f,  0.29f,  0.3f,
      0.301f, 0.31f, 0.32f,  0.33f,  0.34f,  0.35f,  0.36f,  0.37f,  0.38f,  0.39f,  0.4f,   0.41f,  0.43f,
      0.5f,  0.6f,   0.65f,  0.7f,   0.75f,  0.8f,   0.85f,  0.9f,   0.95f,  0.97f,  0.99f,
   };

   /// A looping, non-streamed sound, whether or not it holds a source.
   struct LoopingRecord : AudioSoundState
   {
      // Drops the hold on the sound data as well as the state, so a record waiting on the free
      // list keeps no buffer locked.
      void reset()
      {
         resetState();
         buffer.unlock();
      }

      // The record's own hold on the data: stealSource unlocks the slot's handle, and a restart
      // fills the new slot from this one.
      ResourceHandle<AudioBuffer> buffer;
   };

   // These lists hold plain pointers. Looping records are owned through allLoops and freeLoops
   // together, streams through allStreams; the other lists only refer to them.
   typedef std::vector<LoopingRecord *> RecordList;
   typedef std::vector<AudioStreamSource *> StreamList;
   // A record in use is on allLoops. It may also be on parkedLoops, waiting for its first
   // alxPlaySource, or on culledLoops, waiting for a restart, but not on both.
   RecordList allLoops, parkedLoops, culledLoops, freeLoops;
   // Scratch space for one restart pass, kept between calls for its capacity. Its pointers may be
   // stale afterwards, so it is cleared before each use.
   RecordList restartCandidates;
   StreamList allStreams, parkedStreams, culledStreams;
   StreamList streamCandidates;
   // The number given out last, not the next one.
   AudioHandle handleCounter = 0;
   // The time source for cull delays, replaceable through Audio::setClock.
   U32 (*audioClock)() = Platform::getRealMilliseconds;

   U32 now()
   {
      return audioClock();
   }

   bool finite(F32 value)
   {
      return std::isfinite(value);
   }

   // Counts up within the identity bits and skips 0, which means no sound: after 0x0FFFFFFF the
   // sum 0x10000000 is masked to 0 and becomes 1.
   AudioHandle nextHandle()
   {
      handleCounter = (handleCounter + 1) & IdentityMask;
      if (handleCounter == 0)
         handleCounter = 1;
      return handleCounter;
   }

   // The exclusive or leaves the bits that differ, and the mask ignores differences in the looping
   // and unplayed flags.
   bool sameSound(AudioHandle a, AudioHandle b)
   {
      return ((a ^ b) & IdentityMask) == 0;
   }

   /// Removes an element by moving the last one into its place.
   template <class T>
   bool removeFrom(std::vector<T *> &list, T *element)
   {
      for (size_t i = 0; i < list.size(); i++)
         if (list[i] == element)
         {
            // The order of the list changes, so code that removes while it walks must walk another
            // list, as the restart passes do with their candidates.
            list[i] = list.back();
            list.pop_back();
            return true;
         }
      return false;
   }

   // Made on first use, so that it does not depend on the order in which static objects are set
   // up.
   void *layerMutex()
   {
      static void *mutex = Mutex::create();
      return mutex;
   }

   // The slot now playing or holding the sound, or null when it has none. Free slots carry handle
   // 0, so that value must not be searched for.
   AudioSourceSlot *findSlot(AudioHandle handle)
   {
      if (handle == 0)
         return nullptr;
      AudioDeviceState &device = audioDevice();
      for (U32 i = 0; i < device.numSources; i++)
         if (device.slots[i].handle && sameSound(device.slots[i].handle, handle))
            return &device.slots[i];
      return nullptr;
   }

   // Finds the record whether or not the sound holds a source. Handles without the looping bit are
   // turned away before the search.
   LoopingRecord *findLoop(AudioHandle handle)
   {
      if (handle == 0 || !(handle & LoopingBit))
         return nullptr;
      for (LoopingRecord *record : allLoops)
         if (sameSound(record->handle, handle))
            return record;
      return nullptr;
   }

   AudioStreamSource *findStream(AudioHandle handle)
   {
      if (handle == 0 || !(handle & StreamingBit))
         return nullptr;
      for (AudioStreamSource *stream : allStreams)
         if (sameSound(stream->handle, handle))
            return stream;
      return nullptr;
   }

   /// The kept state of a sound that may lose its source: its looping
   /// record, else its stream.
   AudioSoundState *findState(AudioHandle handle)
   {
      if (LoopingRecord *record = findLoop(handle))
         return record;
      return findStream(handle);
   }

   // A channel number outside the table counts as silent instead of reading past it.
   F32 channelVolume(S32 channel)
   {
      return channel >= 0 && channel < Audio::ChannelCount ? audioDevice().channelVolume[channel] : 0.0f;
   }

   // The negated test sends NaN to 0 along with the negative values.
   F32 clampUnit(F32 value)
   {
      return !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
   }

   Point3F listenerPosition()
   {
      Point3F p(0, 0, 0);
      alGetListener3f(AL_POSITION, &p.x, &p.y, &p.z);
      return p;
   }

   /// 1 up to the reference distance, falling linearly to 0 at the maximum.
   F32 linearFalloff(F32 distance, F32 reference, F32 maximum)
   {
      // Testing the maximum first also protects the division: whoever reaches the last line has
      // reference <= distance < maximum, so the divisor is above zero. With reference 20 and
      // maximum 100, a distance of 60 gives 1 - 40/80 = 0.5.
      if (!finite(distance) || distance >= maximum)
         return 0.0f;
      if (distance < reference)
         return 1.0f;
      return 1.0f - (distance - reference) / (maximum - reference);
   }

   F32 distanceTo(const Point3F &a, const Point3F &b)
   {
      const F32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      return std::sqrt(dx * dx + dy * dy + dz * dz);
   }

   /// What a description scores at a place (none: at the listener).
   F32 scoreOf(const AudioSourceDescription &desc, const Point3F *position)
   {
      // Volume, falloff and channel volume are multiplied: 0.5 at a falloff of 0.5 on a channel at
      // 0.8 scores 0.2. A volume or position that is not finite scores 0.
      F32 score = finite(desc.volume) ? desc.volume : 0.0f;
      if (position && desc.is3D)
         score *= isFinite(*position) ? linearFalloff(distanceTo(*position, listenerPosition()),
                                                    desc.referenceDistance, desc.maxDistance)
                                    : 0.0f;
      return score * channelVolume(desc.type);
   }

   // Skips a vector with a NaN or infinite part, leaving the source's former value in place.
   void sourceVector(ALuint source, ALenum parameter, const Point3F &value)
   {
      if (!isFinite(value))
         return;
      const ALfloat values[3] = {value.x, value.y, value.z};
      alSourcefv(source, parameter, values);
   }

   /// The cone, place and distances of a source from the description;
   /// position null: just in front of the listener.
   void placeSource(ALuint source, const AudioSourceDescription &desc, const Point3F *position)
   {
      // A source keeps the settings of the sound that had it before, so both branches below set
      // the relative flag explicitly. alxUpdate and alxUpdateScores later read that flag to tell
      // whether distance matters.
      alSourcei(source, AL_CONE_INNER_ANGLE, desc.coneInsideAngle);
      alSourcei(source, AL_CONE_OUTER_ANGLE, desc.coneOutsideAngle);
      if (finite(desc.coneOutsideVolume))
         alSourcef(source, AL_CONE_OUTER_GAIN, desc.coneOutsideVolume);
      if (position && isFinite(*position))
      {
         alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
         sourceVector(source, AL_POSITION, *position);
         sourceVector(source, AL_DIRECTION, desc.coneVector);
      }
      else
      {
         alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
         sourceVector(source, AL_POSITION, Point3F(0, 0, 1));
      }
      if (finite(desc.referenceDistance))
         alSourcef(source, AL_REFERENCE_DISTANCE, desc.referenceDistance);
      if (finite(desc.maxDistance))
         alSourcef(source, AL_MAX_DISTANCE, desc.maxDistance);
   }

   /// Sets up an OpenAL source for a sound of the description; position
   /// null: just in front of the listener.
   void configureSource(ALuint source, const AudioSourceDescription &desc, ResourceHandle<AudioBuffer> &buffer,
                        const Point3F *position)
   {
      // Buffer 0 detaches whatever the source's former sound had attached.
      alSourcei(source, AL_BUFFER, buffer.isLoaded() ? ALint(buffer->getALBuffer()) : 0);
      alSourcef(source, AL_GAIN, Audio::linearToGain(desc.volume * channelVolume(desc.type)));
      alSourcei(source, AL_LOOPING, desc.isLooping ? AL_TRUE : AL_FALSE);
      // Clears the former sound's pitch. A restart that has its own pitch to restore must
      // therefore do so after this call.
      alSourcef(source, AL_PITCH, 1.0f);
      placeSource(source, desc, position);
   }

   // Reuses a record that freeRecord has already reset, and allocates only when there is none.
   LoopingRecord *takeRecord()
   {
      if (freeLoops.empty())
         return new LoopingRecord;
      LoopingRecord *record = freeLoops.back();
      freeLoops.pop_back();
      return record;
   }

   void fillState(AudioSoundState *state, AudioHandle handle, const AudioSourceDescription &desc, F32 score,
                  AudioSampleEnvironment *environment, const MatrixF *transform)
   {
      state->handle = handle;
      state->description = desc;
      state->score = score;
      state->environment = environment;
      // Without a transform the position and direction stay as they were in the state.
      if (transform)
      {
         state->position = transform->getPosition();
         state->direction = transform->getColumn(1);
      }
   }

   // Puts the record on allLoops only. A caller that has no source for the sound must also park
   // it.
   void fillRecord(LoopingRecord *record, AudioHandle handle, const ResourceHandle<AudioBuffer> &buffer,
                   const AudioSourceDescription &desc, F32 score, AudioSampleEnvironment *environment,
                   const MatrixF *transform)
   {
      fillState(record, handle, desc, score, environment, transform);
      record->buffer = buffer;
      allLoops.push_back(record);
   }

   /// Forgets a record for good: off every list, reset, on the free list.
   void freeRecord(LoopingRecord *record)
   {
      // A record is on one of the two lists at most, so the second is searched only if the first
      // did not have it.
      removeFrom(parkedLoops, record) || removeFrom(culledLoops, record);
      record->reset();
      removeFrom(allLoops, record);
      freeLoops.push_back(record);
   }

   /// Forgets a stream for good: off every list, freed and deleted.
   void deleteStream(AudioStreamSource *stream)
   {
      // The stream leaves the lists before it is deleted, so that no later walk meets a dangling
      // pointer. A slot that still carries its handle is not touched; clearing it is up to the
      // caller.
      removeFrom(parkedStreams, stream) || removeFrom(culledStreams, stream);
      removeFrom(allStreams, stream);
      stream->freeStream();
      delete stream;
   }

   /// Frees a slot, stopping its source; a stolen looping sound or stream
   /// is remembered (parked when it never played, culled otherwise).
   AudioSourceSlot *stealSource(F32 score)
   {
      // Clears an error left by earlier calls. The choice below relies on the slots' stored
      // scores, so these must be brought up to date before this is called.
      alGetError();
      AudioDeviceState &device = audioDevice();
      AudioSourceSlot *lowest = nullptr;
      for (U32 i = 0; i < device.numSources; i++)
      {
         AudioSourceSlot &slot = device.slots[i];
         // Only a strictly lower score can be robbed: a newcomer at 0.3 does not displace a sound
         // at 0.3. If nothing scores lower, the result is null and no sound is disturbed.
         if (slot.score < score && (!lowest || slot.score < lowest->score))
            lowest = &slot;
      }
      if (!lowest)
         return nullptr;
      if (LoopingRecord *record = findLoop(lowest->handle))
      {
         // A sound nobody has started yet must not begin by itself, so it is parked until
         // alxPlaySource asks for it. One that was playing goes to the culled list, which the
         // update restarts from.
         if (lowest->handle & UnplayedBit)
            parkedLoops.push_back(record);
         else
         {
            // Marks it as not running, so that it is rescored while it waits and alxPlaySource
            // really starts its next source.
            record->handle |= UnplayedBit;
            record->cullTime = now();
            culledLoops.push_back(record);
         }
      }
      if (AudioStreamSource *stream = findStream(lowest->handle))
      {
         // Its buffers leave the source before another sound takes it.
         stream->freeStream();
         // The source belongs to another sound from here on, so the stream must no longer refer to
         // it.
         stream->source = 0;
         if (lowest->handle & UnplayedBit)
            parkedStreams.push_back(stream);
         else
         {
            stream->handle |= UnplayedBit;
            stream->cullTime = now();
            culledStreams.push_back(stream);
         }
      }
      alSourceStop(lowest->source);
      lowest->handle = 0;
      lowest->environment = nullptr;
      lowest->buffer.unlock();
      return lowest;
   }

   AudioSourceSlot *freeSlot()
   {
      AudioDeviceState &device = audioDevice();
      for (U32 i = 0; i < device.numSources; i++)
         if (!device.slots[i].handle)
            return &device.slots[i];
      return nullptr;
   }

   // Tells a source placed relative to the listener from one placed in the world; if the query
   // fails, the answer is false.
   bool isRelative(ALuint source)
   {
      ALint relative = AL_FALSE;
      alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
      return relative != AL_FALSE;
   }

   Point3F sourcePosition(ALuint source)
   {
      ALfloat values[3] = {0, 0, 0};
      alGetSourcefv(source, AL_POSITION, values);
      return Point3F(values[0], values[1], values[2]);
   }
}

//-----------------------------------------------------------------------------
// The curve

F32 Audio::linearToGain(F32 volume)
{
   // Zero, negative and NaN volumes are all silent.
   if (!(volume > 0.0f))
      return 0.0f;
   if (volume >= 1.0f)
      return 1.0f;
   // Rounds down to a table step: 0.5 gives index 64 and a gain of 0.123, far below half, as the
   // curve is steep only near the top.
   const S32 index = S32(128.0f * volume);
   return GainTable[index < 127 ? index : 127];
}

// Inverts linearToGain by binary search. An exact match ends it; otherwise it settles on the
// highest entry below the gain. For 0.5 the probes are 64, 96, 112, 120, 116, 118 and 117, giving
// 117/128, about 0.914.
F32 Audio::gainToLinear(F32 gain)
{
   if (!(gain > 0.0f))
      return 0.0f;
   if (gain >= 1.0f)
      return 1.0f;
   S32 low = 0, high = 128, probe = 64;
   for (;;)
   {
      if (GainTable[probe] == gain)
         break;
      if (GainTable[probe] < gain)
         low = probe;
      else
         high = probe;
      const S32 next = low + (high - low) / 2;
      // The midpoint stops moving once low and high are neighbours; probe then equals low.
      if (next == probe)
         break;
      probe = next;
   }
   return F32(probe) / 128.0f;
}

// Passing null brings back the platform's clock. Cull times already stored are not converted to
// the new clock.
void Audio::setClock(U32 (*replacement)())
{
   AudioLock lock;
   audioClock = replacement ? replacement : Platform::getRealMilliseconds;
}

// The next sound gets the number after this one: with 41 here it is 42. Flag bits outside the
// identity mask are dropped.
void Audio::setSequenceNumber(U32 last)
{
   AudioLock lock;
   handleCounter = last & IdentityMask;
}

AudioLock::AudioLock()
{
   // Functions holding the lock call others that take it again, as alxPlayProfile does with
   // alxPlaySource, so the mutex has to admit its owner a second time.
   Mutex::lock(layerMutex(), true);
}

AudioLock::~AudioLock()
{
   Mutex::unlock(layerMutex());
}

//-----------------------------------------------------------------------------
// Making and playing sounds

namespace
{
   /// A streamed sound in the slot; 0 (and the slot free again) when the
   /// file name names no stream.
   AudioHandle createStream(AudioSourceSlot *slot, const AudioSourceDescription &desc, const char *fileName,
                            F32 score, AudioSampleEnvironment *environment, const MatrixF *place)
   {
      AudioStreamSource *stream = AudioStreamSource::create(fileName);
      if (!stream)
      {
         slot->environment = nullptr;
         slot->handle = 0;
         slot->buffer.unlock();
         return NullAudioHandle;
      }
      // The extra stream flag keeps alxUpdate from taking the slot for a finished sound before
      // alxPlaySource has started it.
      slot->handle = nextHandle() | UnplayedBit | StreamingBit | UnplayedStreamBit;
      slot->channel = desc.type;
      slot->buffer.unlock();
      slot->score = score;
      slot->environment = environment;
      slot->baseVolume = finite(desc.volume) ? desc.volume : 0.0f;
      // The state and the source must be filled in before alxConfigureStream, which reads the
      // description, position and source from the stream.
      fillState(stream, slot->handle, desc, score, environment, place);
      stream->source = slot->source;
      alxConfigureStream(stream);
      allStreams.push_back(stream);
      return slot->handle & CallerMask;
   }
}

AudioHandle alxCreateSourceFromDescription(const AudioSourceDescription *desc, const char *fileName,
                                           const MatrixF *transform, AudioSampleEnvironment *environment)
{
   AudioLock lock;
   if (!alxIsDeviceOpen() || !desc || !fileName || !fileName[0])
      return NullAudioHandle;
   if (desc->type < 0 || desc->type >= Audio::ChannelCount)
      return NullAudioHandle;
   // A transform counts only for a 3D description. Without a place the sound goes relative to the
   // listener and its score has no falloff.
   const MatrixF *place = desc->is3D ? transform : nullptr;
   Point3F position = place ? place->getPosition() : Point3F(0, 0, 0);
   const F32 score = scoreOf(*desc, place ? &position : nullptr);

   const bool oneShot = !desc->isLooping && !desc->isStreaming;
   // A one-shot has no record to come back from, so one that is too quiet now is dropped for good.
   // A volume of 0.5 at falloff 0.5 on a channel at 0.1 scores 0.025 and is refused.
   if (oneShot && (channelVolume(desc->type) == 0.0f || !(score > OneShotThreshold)))
      return NullAudioHandle;

   AudioSourceSlot *slot = nullptr;
   if (score > OneShotThreshold)
   {
      slot = freeSlot();
      if (!slot)
      {
         // The slot scores date from the last update; without refreshing them stealSource would
         // compare the new sound with old positions and volumes.
         alxUpdateScores(true);
         slot = stealSource(score);
      }
   }

   if (!slot)
   {
      // Only a looping, non-streamed sound can exist without a source. It gets a parked record and
      // a valid handle, and can start later.
      if (!desc->isLooping || desc->isStreaming)
         return NullAudioHandle;
      ResourceHandle<AudioBuffer> buffer = AudioBuffer::find(fileName);
      if (!buffer.isLoaded())
         return NullAudioHandle;
      LoopingRecord *record = takeRecord();
      fillRecord(record, nextHandle() | LoopingBit | UnplayedBit, buffer, *desc, score, environment, place);
      parkedLoops.push_back(record);
      return record->handle & CallerMask;
   }

   alGetError();
   if (desc->isStreaming)
      return createStream(slot, *desc, fileName, score, environment, place);
   ResourceHandle<AudioBuffer> buffer = AudioBuffer::find(fileName);
   // The slot's handle is still 0 at this point, so leaving here simply keeps it free.
   if (!buffer.isLoaded())
      return NullAudioHandle;
   slot->handle = nextHandle() | UnplayedBit;
   slot->channel = desc->type;
   slot->buffer = buffer;
   slot->score = score;
   slot->environment = environment;
   slot->baseVolume = finite(desc->volume) ? desc->volume : 0.0f;
   configureSource(slot->source, *desc, slot->buffer, place ? &position : nullptr);
   if (desc->isLooping)
   {
      // Set before the record is filled, since the record copies the handle and findLoop rejects
      // one without this bit. The record is not parked, because it holds a source.
      slot->handle |= LoopingBit;
      fillRecord(takeRecord(), slot->handle, buffer, *desc, score, environment, place);
   }
   return slot->handle & CallerMask;
}

AudioHandle alxCreateSourceFromDescriptionBlock(const AudioDescription *desc, const char *fileName,
                                                const MatrixF *transform, AudioSampleEnvironment *environment)
{
   return desc ? alxCreateSourceFromDescription(desc->getDescription(), fileName, transform, environment)
               : NullAudioHandle;
}

AudioHandle alxCreateSourceFromProfile(const AudioProfile *profile, const MatrixF *transform)
{
   if (!profile)
      return NullAudioHandle;
   return alxCreateSourceFromDescriptionBlock(profile->getDescription(), profile->mFilename, transform,
                                              profile->mSampleEnvironment);
}

// Starts a sound that has a source, or queues a looping one that has none. A sound already started
// is left running, not begun again. The result is NullAudioHandle when the handle has neither a
// slot nor a looping record.
AudioHandle alxPlaySource(AudioHandle handle)
{
   AudioLock lock;
   if (AudioSourceSlot *slot = findSlot(handle))
   {
      if (slot->handle & UnplayedBit)
      {
         // The flags are cleared in the slot and in the kept state alike; stealSource and
         // alxUpdate read them to decide whether the sound was running.
         slot->handle &= ~(UnplayedBit | UnplayedStreamBit);
         if (LoopingRecord *record = findLoop(slot->handle))
            record->handle &= ~(UnplayedBit | UnplayedStreamBit);
         if (AudioStreamSource *stream = findStream(slot->handle))
            stream->handle &= ~(UnplayedBit | UnplayedStreamBit);
         alSourcePlay(slot->source);
      }
      return handle;
   }
   LoopingRecord *record = findLoop(handle);
   if (!record)
      return NullAudioHandle;
   // Moving it from parked to culled makes it eligible for a restart. It sounds right away only if
   // it passes the score and delay tests in alxRestartCulledLoops, else a later update may start
   // it.
   if (removeFrom(parkedLoops, record))
      culledLoops.push_back(record);
   alxRestartCulledLoops();
   return handle;
}

AudioHandle alxPlayProfile(const AudioProfile *profile, const MatrixF *transform, const void *)
{
   // Held across both calls, so that an alxUpdate on another thread cannot find the new source not
   // yet playing and free its slot in between.
   AudioLock lock;
   const AudioHandle handle = alxCreateSourceFromProfile(profile, transform);
   return handle ? alxPlaySource(handle) : NullAudioHandle;
}

// Ends a sound in whichever places it exists: slot, looping record and stream are looked up
// separately, as a culled sound has no slot and a one-shot has only a slot. An unknown handle does
// nothing.
void alxStopSource(AudioHandle handle)
{
   AudioLock lock;
   if (AudioSourceSlot *slot = findSlot(handle))
   {
      if (!(slot->handle & UnplayedBit))
         alSourceStop(slot->source);
      slot->environment = nullptr;
      slot->handle = 0;
      slot->buffer.unlock();
   }
   if (LoopingRecord *record = findLoop(handle))
      freeRecord(record);
   if (AudioStreamSource *stream = findStream(handle))
      deleteStream(stream);
}

void alxStopAllSources()
{
   AudioLock lock;
   AudioDeviceState &device = audioDevice();
   for (U32 i = device.numSources; i-- > 0;)
      if (device.slots[i].handle)
         alxStopSource(device.slots[i].handle);
   // What remains had no source. Each pass must shorten the list: a record with handle 0 could not
   // be found by alxStopSource and would keep the loop going forever, so it is freed directly.
   while (!allLoops.empty())
   {
      LoopingRecord *last = allLoops.back();
      if (last->handle)
         alxStopSource(last->handle);
      else
         freeRecord(last);
   }
   while (!allStreams.empty())
      deleteStream(allStreams.back());
}

// Deletes the records through the two owning lists, then empties the parked and culled lists,
// which point at the same records. Slots and sources are left alone, so sounds should be stopped
// beforehand.
void alxDeleteLoopingRecords()
{
   AudioLock lock;
   for (LoopingRecord *record : allLoops)
      delete record;
   for (LoopingRecord *record : freeLoops)
      delete record;
   allLoops.clear();
   parkedLoops.clear();
   culledLoops.clear();
   freeLoops.clear();
}

// Asks OpenAL about the source, so a looping sound that is culled or parked counts as not playing,
// even though it may return.
bool alxIsSourcePlaying(AudioHandle handle)
{
   AudioLock lock;
   AudioSourceSlot *slot = findSlot(handle);
   if (!slot)
      return false;
   ALint state = AL_STOPPED;
   alGetSourcei(slot->source, AL_SOURCE_STATE, &state);
   return state == AL_PLAYING;
}

//-----------------------------------------------------------------------------
// Parameters

void alxSetSourceFloat(AudioHandle handle, ALenum parameter, F32 value)
{
   AudioLock lock;
   if (!finite(value))
      return;
   if (AudioSourceSlot *slot = findSlot(handle))
   {
      if (parameter == AL_GAIN)
      {
         // From here on the value is a linear volume under the other parameter name, so the state
         // below stores it without converting twice. With no slot this step is skipped and the
         // state's own AL_GAIN branch converts instead.
         value = Audio::gainToLinear(value);
         parameter = AL_GAIN_LINEAR;
      }
      if (parameter == AL_GAIN_LINEAR)
      {
         // The volume is stored without the channel's share, so a later channel change can be
         // applied afresh. A gain of 0.123 is stored as 0.5; on a channel at 0.5 the source gets
         // the gain for 0.25, which is 0.053.
         slot->baseVolume = value;
         alSourcef(slot->source, AL_GAIN, Audio::linearToGain(clampUnit(value * channelVolume(slot->channel))));
      }
      else
         alSourcef(slot->source, parameter, value);
   }
   // The kept state follows along even while the sound has a source, so that a restart after a
   // cull uses the latest values.
   AudioSoundState *state = findState(handle);
   if (!state)
      return;
   if (parameter == AL_GAIN)
      state->description.volume = Audio::gainToLinear(value);
   else if (parameter == AL_GAIN_LINEAR)
      state->description.volume = value;
   else if (parameter == AL_PITCH)
      state->pitch = value;
   else if (parameter == AL_REFERENCE_DISTANCE)
      state->description.referenceDistance = value;
   else if (parameter == AL_CONE_OUTER_GAIN)
      state->description.coneOutsideVolume = value;
}

void alxSetSource3f(AudioHandle handle, ALenum parameter, F32 x, F32 y, F32 z)
{
   AudioLock lock;
   const Point3F value(x, y, z);
   if (!isFinite(value))
      return;
   if (AudioSourceSlot *slot = findSlot(handle))
      sourceVector(slot->source, parameter, value);
   // Lets a culled sound be moved: its next score and its restart use this position.
   if (AudioSoundState *state = findState(handle))
   {
      if (parameter == AL_POSITION)
         state->position = value;
      else if (parameter == AL_DIRECTION)
         state->direction = value;
   }
}

void alxSetSourceInt(AudioHandle handle, ALenum parameter, S32 value)
{
   AudioLock lock;
   if (AudioSourceSlot *slot = findSlot(handle))
      alSourcei(slot->source, parameter, value);
   if (AudioSoundState *state = findState(handle))
   {
      if (parameter == AL_CONE_INNER_ANGLE)
         state->description.coneInsideAngle = value;
      else if (parameter == AL_CONE_OUTER_ANGLE)
         state->description.coneOutsideAngle = value;
   }
}

void alxSetSourceTransform(AudioHandle handle, const MatrixF &transform)
{
   AudioLock lock;
   const Point3F position = transform.getPosition();
   const Point3F direction = transform.getColumn(1);
   // Both vectors are checked before either is applied, so a bad transform changes nothing.
   if (!isFinite(position) || !isFinite(direction))
      return;
   if (AudioSourceSlot *slot = findSlot(handle))
   {
      sourceVector(slot->source, AL_POSITION, position);
      sourceVector(slot->source, AL_DIRECTION, Point3F(-direction.x, -direction.y, -direction.z));
   }
   if (AudioSoundState *state = findState(handle))
   {
      state->position = position;
      state->direction = direction;
   }
}

void alxGetSourceFloat(AudioHandle handle, ALenum parameter, F32 *value)
{
   AudioLock lock;
   if (AudioSourceSlot *slot = findSlot(handle))
   {
      // Answers with the sound's own volume rather than the source's gain, which also contains the
      // channel volume and drops to 0 out of earshot.
      if (parameter == AL_GAIN)
         *value = Audio::linearToGain(slot->baseVolume);
      else if (parameter == AL_GAIN_LINEAR)
         *value = slot->baseVolume;
      else
         alGetSourcef(slot->source, parameter, value);
      return;
   }
   // With no source the kept state answers. An unknown handle or parameter leaves the caller's
   // value untouched, so it should be initialised before the call.
   const AudioSoundState *state = findState(handle);
   if (!state)
      return;
   if (parameter == AL_GAIN)
      *value = Audio::linearToGain(state->description.volume);
   else if (parameter == AL_GAIN_LINEAR)
      *value = state->description.volume;
   else if (parameter == AL_PITCH)
      *value = state->pitch;
   else if (parameter == AL_REFERENCE_DISTANCE)
      *value = state->description.referenceDistance;
   else if (parameter == AL_CONE_OUTER_GAIN)
      *value = state->description.coneOutsideVolume;
}

void alxGetSourceFloat3(AudioHandle handle, ALenum parameter, F32 *x, F32 *y, F32 *z)
{
   AudioLock lock;
   if (AudioSourceSlot *slot = findSlot(handle))
   {
      // Starts from the caller's numbers, so they come back unchanged if OpenAL rejects the
      // parameter.
      ALfloat values[3] = {*x, *y, *z};
      alGetSourcefv(slot->source, parameter, values);
      *x = values[0];
      *y = values[1];
      *z = values[2];
      return;
   }
   const AudioSoundState *state = findState(handle);
   if (!state || (parameter != AL_POSITION && parameter != AL_DIRECTION))
      return;
   const Point3F &value = parameter == AL_POSITION ? state->position : state->direction;
   *x = value.x;
   *y = value.y;
   *z = value.z;
}

void alxGetSourceInt(AudioHandle handle, ALenum parameter, S32 *value)
{
   AudioLock lock;
   if (AudioSourceSlot *slot = findSlot(handle))
   {
      alGetSourcei(slot->source, parameter, value);
      return;
   }
   const AudioSoundState *state = findState(handle);
   if (!state)
      return;
   if (parameter == AL_CONE_INNER_ANGLE)
      *value = state->description.coneInsideAngle;
   else if (parameter == AL_CONE_OUTER_ANGLE)
      *value = state->description.coneOutsideAngle;
   else if (parameter == AL_LOOPING)
      *value = 1;
}

//-----------------------------------------------------------------------------
// Streams

void alxConfigureStream(AudioStreamSource *stream)
{
   // Serves new and restarted streams alike. The stream's source must already be set, and gain and
   // pitch are set anew because the source may come from another sound.
   AudioLock lock;
   const AudioSourceDescription &desc = stream->description;
   const ALuint source = stream->source;
   stream->initStream();
   alSourcef(source, AL_GAIN, Audio::linearToGain(clampUnit(channelVolume(desc.type) * desc.volume)));
   alSourcef(source, AL_PITCH, 1.0f);
   const bool placed = desc.is3D && isFinite(stream->position);
   if (!placed)
      stream->position = Point3F(0, 0, 1);
   placeSource(source, desc, placed ? &stream->position : nullptr);
}

// The lock ends with the call, so a caller that goes on using the pointer while other threads use
// this layer needs an AudioLock of its own. Stopping the sound deletes the stream.
AudioStreamSource *alxFindStreamSource(AudioHandle handle)
{
   AudioLock lock;
   return findStream(handle);
}

// Gives -1 when the handle names no stream, which keeps that case apart from a stream at its
// start.
F32 alxGetStreamPosition(AudioHandle handle)
{
   AudioLock lock;
   AudioStreamSource *stream = findStream(handle);
   return stream ? stream->getElapsedTime() : -1.0f;
}

F32 alxGetStreamDuration(AudioHandle handle)
{
   AudioLock lock;
   AudioStreamSource *stream = findStream(handle);
   return stream ? stream->getTotalTime() : -1.0f;
}

//-----------------------------------------------------------------------------
// Listener and channels

void alxSetListenerTransform(const MatrixF &transform)
{
   AudioLock lock;
   const Point3F position = transform.getPosition();
   const F32 *m = transform.m;
   // OpenAL wants the facing direction followed by the up direction. They are taken from the
   // negated third column and the second column: an identity matrix gives (0, 0, -1) and (0, 1,
   // 0), OpenAL's default.
   const ALfloat orientation[6] = {-m[2], -m[6], -m[10], m[1], m[5], m[9]};
   for (ALfloat value : orientation)
      if (!finite(value))
         return;
   if (!isFinite(position))
      return;
   alListener3f(AL_POSITION, position.x, position.y, position.z);
   alListenerfv(AL_ORIENTATION, orientation);
}

void alxSetListenerFloat(ALenum parameter, F32 value)
{
   AudioLock lock;
   if (!finite(value))
      return;
   // The linear parameter is translated here and is not passed on to OpenAL.
   if (parameter == AL_GAIN_LINEAR)
      alListenerf(AL_GAIN, Audio::linearToGain(value));
   else
      alListenerf(parameter, value);
}

void alxGetListenerFloat(ALenum parameter, F32 *value)
{
   AudioLock lock;
   if (parameter == AL_GAIN_LINEAR)
   {
      ALfloat gain = 0;
      // The way back through the table loses the fraction of a step: a volume set to 0.3 reads
      // back as 38/128, about 0.297.
      alGetListenerf(AL_GAIN, &gain);
      *value = Audio::gainToLinear(gain);
   }
   else
      alGetListenerf(parameter, value);
}

Point3F alxGetListenerPosition()
{
   AudioLock lock;
   return listenerPosition();
}

AudioEnvironment *alxGetEnvironment()
{
   return nullptr;
}

void alxSetEnvironment(AudioEnvironment *)
{
}

// Reads the channel's volume from the device state, so the new volume must be stored there before
// this call. Sources that are not playing are passed over.
void alxApplyChannelVolume(S32 channel)
{
   AudioLock lock;
   AudioDeviceState &device = audioDevice();
   for (U32 i = 0; i < device.numSources; i++)
   {
      AudioSourceSlot &slot = device.slots[i];
      if (!slot.handle || slot.channel != channel)
         continue;
      ALint state = AL_STOPPED;
      alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING)
         alSourcef(slot.source, AL_GAIN, Audio::linearToGain(clampUnit(channelVolume(channel) * slot.baseVolume)));
   }
}

//-----------------------------------------------------------------------------
// The update

void alxUpdateScores(bool slotsOnly)
{
   AudioLock lock;
   AudioDeviceState &device = audioDevice();
   const Point3F listener = listenerPosition();
   for (U32 i = 0; i < device.numSources; i++)
   {
      AudioSourceSlot &slot = device.slots[i];
      if (!slot.handle)
      {
         // A free slot keeps no score from its last sound.
         slot.score = 0.0f;
         continue;
      }
      slot.score = channelVolume(slot.channel) * slot.baseVolume;
      // Position and distances come from the source itself, so changes made through the setters
      // count at once. A sound relative to the listener has no falloff.
      if (!isRelative(slot.source))
      {
         ALfloat reference = 1, maximum = 0;
         alGetSourcef(slot.source, AL_REFERENCE_DISTANCE, &reference);
         alGetSourcef(slot.source, AL_MAX_DISTANCE, &maximum);
         slot.score *= linearFalloff(distanceTo(sourcePosition(slot.source), listener), reference, maximum);
      }
   }
   if (slotsOnly)
      return;
   // Unsigned subtraction survives the clock wrapping around: culled at 0xFFFFFF00 and checked at
   // 100, a sound has waited 356 ms.
   const U32 time = now();
   for (LoopingRecord *record : allLoops)
      if ((record->handle & UnplayedBit) && time - record->cullTime >= RestartDelayMs)
         record->score = scoreOf(record->description, &record->position);
   for (AudioStreamSource *stream : allStreams)
      if ((stream->handle & UnplayedBit) && time - stream->cullTime >= RestartDelayMs)
         stream->score = scoreOf(stream->description, &stream->position);
}

// Gives sources to culled loops, best score first, robbing weaker sounds when no slot is free. It
// relies on scores from an earlier alxUpdateScores and does not compute them.
void alxRestartCulledLoops()
{
   AudioLock lock;
   if (culledLoops.empty())
      return;
   const U32 time = now();
   // Candidates go to a list of their own because the loop below both removes from culledLoops
   // and, through stealSource, may add to it.
   restartCandidates.clear();
   for (LoopingRecord *record : culledLoops)
      if (record->score > RestartThreshold && time - record->cullTime >= RestartDelayMs)
         restartCandidates.push_back(record);
   std::stable_sort(restartCandidates.begin(), restartCandidates.end(),
                    [](const LoopingRecord *a, const LoopingRecord *b) { return a->score > b->score; });

   for (LoopingRecord *record : restartCandidates)
   {
      AudioSourceSlot *slot = freeSlot();
      if (!slot)
      {
         slot = stealSource(record->score);
         // The candidates are sorted, so if this one finds nothing weaker to rob, those after it
         // cannot either.
         if (!slot)
            break;
         if (!record->buffer.isLoaded())
         {
            freeRecord(record);
            continue;
         }
      }
      removeFrom(culledLoops, record);
      // The copied handle still has the unplayed bit, which is what makes alxPlaySource at the end
      // start the source instead of returning early.
      slot->handle = record->handle;
      slot->buffer = record->buffer;
      slot->score = record->score;
      slot->baseVolume = record->description.volume;
      slot->channel = record->description.type;
      slot->environment = record->environment;
      alGetError();
      configureSource(slot->source, record->description, slot->buffer,
                      record->description.is3D ? &record->position : nullptr);
      // Comes after configureSource, which sets the pitch to 1.
      if (record->pitch != 1.0f)
         alSourcef(slot->source, AL_PITCH, record->pitch);
      alxPlaySource(record->handle);
   }
}

namespace
{
   /// Hands a free slot to a culled stream and plays it from the start.
   void restartStream(AudioSourceSlot *slot, AudioStreamSource *stream)
   {
      removeFrom(culledStreams, stream);
      // The new source must be in place first, as alxConfigureStream works on the stream's own
      // source.
      stream->source = slot->source;
      alxConfigureStream(stream);
      // Still marked unplayed, so the alxPlaySource call below starts it and clears the mark in
      // slot and stream.
      slot->handle = stream->handle;
      slot->buffer.unlock();
      slot->score = stream->score;
      slot->baseVolume = stream->description.volume;
      slot->channel = stream->description.type;
      slot->environment = stream->environment;
      alGetError();
      alxPlaySource(stream->handle);
   }
}

// Refills the running streams, then tries to bring back culled ones, best score first. Unlike a
// looping sound, a culled stream returns only into a slot that is already free.
void alxUpdateStreams()
{
   AudioLock lock;
   for (AudioStreamSource *stream : allStreams)
      if (!(stream->handle & UnplayedBit))
         stream->updateBuffers();
   if (culledStreams.empty())
      return;

   const U32 time = now();
   streamCandidates.clear();
   for (AudioStreamSource *stream : culledStreams)
      if (stream->score > RestartThreshold && time - stream->cullTime >= RestartDelayMs)
         streamCandidates.push_back(stream);
   std::stable_sort(streamCandidates.begin(), streamCandidates.end(),
                    [](const AudioStreamSource *a, const AudioStreamSource *b) { return a->score > b->score; });
   for (AudioStreamSource *stream : streamCandidates)
   {
      if (AudioSourceSlot *slot = freeSlot())
      {
         restartStream(slot, stream);
         continue;
      }
      // A stream that can only come back by robbing another sound is
      // given up; the robbed slot stays free for the next candidate.
      if (!stealSource(stream->score))
         break;
      deleteStream(stream);
   }
}

// The periodic step that keeps everything moving: without it finished sounds keep their slots,
// streams are not refilled and culled sounds get no fresh scores.
void alxUpdate()
{
   AudioLock lock;
   AudioDeviceState &device = audioDevice();
   if (!alxIsDeviceOpen())
      return;

   // Silence what is out of earshot, and give back what came within it.
   const Point3F listener = listenerPosition();
   for (U32 i = 0; i < device.numSources; i++)
   {
      AudioSourceSlot &slot = device.slots[i];
      if (!slot.handle || isRelative(slot.source))
         continue;
      ALfloat maximum = 0;
      alGetSourcef(slot.source, AL_MAX_DISTANCE, &maximum);
      // Written as a negation so that a distance that is NaN also counts as beyond. The sound
      // keeps its slot and runs on silently, but its score falls to 0, so it is among the first to
      // be robbed.
      const bool beyond = !(distanceTo(sourcePosition(slot.source), listener) <= maximum);
      alSourcef(slot.source, AL_GAIN,
                beyond ? 0.0f : Audio::linearToGain(clampUnit(channelVolume(slot.channel) * slot.baseVolume)));
   }

   // Free the sources of finished sounds; a looping one becomes a restart
   // candidate.
   for (U32 i = 0; i < device.numSources; i++)
   {
      AudioSourceSlot &slot = device.slots[i];
      // A stream waiting for its first start is not playing either, but it is not finished.
      if (!slot.handle || (slot.handle & UnplayedStreamBit))
         continue;
      ALint state = AL_STOPPED;
      alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING)
         continue;
      // A stream that ran dry is refilled and started again below; one
      // that played all its data is done.
      AudioStreamSource *stream = findStream(slot.handle);
      if (stream && !(slot.handle & UnplayedBit) && !stream->hasPlayedOut())
         continue;
      // Must happen while the slot still has its handle, and before the slot is offered to others.
      if (stream)
         deleteStream(stream);
      if (!(slot.handle & UnplayedBit))
         if (LoopingRecord *record = findLoop(slot.handle))
            if (!(record->handle & UnplayedBit))
            {
               // The mark also prevents a second entry on the culled list. The cull time is not
               // renewed, so the restart delay does not begin again for a loop that merely
               // stopped.
               record->handle |= UnplayedBit;
               culledLoops.push_back(record);
            }
      slot.handle = 0;
      slot.environment = nullptr;
      slot.buffer.unlock();
   }

   // The order matters: both restart passes choose by the scores computed here and use the slots
   // freed above. Loops go first, so they get the free slots ahead of the streams.
   alxUpdateScores(false);
   alxRestartCulledLoops();
   alxUpdateStreams();
}
