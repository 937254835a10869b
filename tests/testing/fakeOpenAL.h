// Test helper: an OpenAL library of our own for the audio layer's tests.
// It keeps every source's and buffer's values, plays nothing, and records
// which buffers were started, so a test sees what the layer asked of OpenAL
// without a device. A source plays until the test finishes it.
//
//    FakeOpenAL::Scope fake;          // installs it and opens the device
//    fake.state.maxSources = 5;       // (before open, with Scope(false))
#pragma once
#include "audio/audioBuffer.h"
#include "audio/audioDevice.h"
#include "testing/soundWriter.h"
#include "platform/platformAL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace FakeOpenAL
{
   // One source as the layer left it. The maps hold only parameters that were set, so the getters
   // can tell a set value from an absent one and leave the caller's variable alone. Most functions
   // below reach it through operator[], which makes a blank entry for an unknown name instead of
   // raising an error.
   struct Source
   {
      std::map<ALenum, ALint> ints;
      std::map<ALenum, ALfloat> floats;
      std::map<ALenum, std::vector<ALfloat>> vectors;
      ALint state = AL_INITIAL;
      std::vector<ALuint> queue;   ///< buffers queued, oldest first
      // Kept between 0 and queue.size(): play() raises it, unqueueBuffers lowers it, and setting
      // AL_BUFFER or restarting a stopped source clears it.
      ALint processed = 0;   ///< of them played (the test says so)
   };

   struct Buffer
   {
      ALint frequency = 0, bits = 0, channels = 0, size = 0;
   };

   struct State
   {
      // Compared with the size of each single genSources request, not with the number of sources
      // already made.
      U32 maxSources = 16;
      ALenum error = AL_NO_ERROR;
      std::map<ALuint, Source> sources;
      std::map<ALuint, Buffer> buffers;
      // Shared by sources and buffers, so no name stands for both. It starts at 1 because 0 means
      // "no buffer".
      ALuint nextName = 1;
      ALfloat listener[3] = {0, 0, 0};
      std::vector<ALfloat> orientation;
      ALfloat listenerGain = 1;
      std::vector<ALuint> played;   ///< the buffer of every source started
      // Grows together with played, so the same index in both describes one start.
      std::vector<ALuint> playedSources;   ///< and the source
      bool current = false;
   };

   // The function-local static gives all files that include this header the same object. It
   // outlives a Scope, and the next Scope resets it.
   inline State &state()
   {
      static State s;
      return s;
   }

   // Reading the error clears it, as in OpenAL, so a second call without a new failure gives
   // AL_NO_ERROR. A later error overwrites one that was not read.
   inline ALenum getError()
   {
      const ALenum e = state().error;
      state().error = AL_NO_ERROR;
      return e;
   }
   inline void genSources(ALsizei n, ALuint *names)
   {
      // The request succeeds whole or not at all: with maxSources 5, asking for 6 sets the error
      // and leaves names unwritten. The cast turns a negative n into a huge number, which is
      // refused too.
      if (U32(n) > state().maxSources)
      {
         state().error = AL_INVALID_VALUE;
         return;
      }
      for (ALsizei i = 0; i < n; i++)
      {
         names[i] = state().nextName++;
         state().sources[names[i]] = Source();
      }
   }
   inline void deleteSources(ALsizei n, const ALuint *names)
   {
      for (ALsizei i = 0; i < n; i++)
         state().sources.erase(names[i]);
   }
   inline void genBuffers(ALsizei n, ALuint *names)
   {
      for (ALsizei i = 0; i < n; i++)
      {
         names[i] = state().nextName++;
         state().buffers[names[i]] = Buffer();
      }
   }
   inline void deleteBuffers(ALsizei n, const ALuint *names)
   {
      for (ALsizei i = 0; i < n; i++)
         state().buffers.erase(names[i]);
   }
   inline ALboolean isBuffer(ALuint name) { return state().buffers.count(name) ? AL_TRUE : AL_FALSE; }
   // The sample data is ignored; only its description is kept for getBufferi.
   inline void bufferData(ALuint name, ALenum format, const ALvoid *, ALsizei size, ALsizei frequency)
   {
      Buffer &b = state().buffers[name];
      b.frequency = frequency;
      // Any format other than the four plain ones counts as 16-bit stereo. AL_FORMAT_STEREO8, for
      // example, gives 8 bits here and 2 channels on the next line.
      b.bits = format == AL_FORMAT_MONO8 || format == AL_FORMAT_STEREO8 ? 8 : 16;
      b.channels = format == AL_FORMAT_MONO8 || format == AL_FORMAT_MONO16 ? 1 : 2;
      b.size = size;
   }
   // An unknown buffer or parameter leaves *value as the caller set it and raises no error.
   inline void getBufferi(ALuint name, ALenum parameter, ALint *value)
   {
      auto found = state().buffers.find(name);
      if (found == state().buffers.end())
         return;
      const Buffer &b = found->second;
      *value = parameter == AL_FREQUENCY ? b.frequency
               : parameter == AL_BITS    ? b.bits
               : parameter == AL_CHANNELS ? b.channels
               : parameter == AL_SIZE     ? b.size
                                          : *value;
   }
   inline void sourcei(ALuint s, ALenum p, ALint v)
   {
      Source &source = state().sources[s];
      source.ints[p] = v;
      // Setting AL_BUFFER replaces the whole queue: a buffer name leaves a queue of one, and 0
      // empties it. The processed count must restart with it, or it could exceed the new queue's
      // length.
      if (p == AL_BUFFER)
      {
         source.queue.clear();
         if (v)
            source.queue.push_back(ALuint(v));
         source.processed = 0;
      }
   }
   // Leaves ints[AL_BUFFER] alone, so a source fed only through here has 0 recorded in played when
   // it starts; a test of streaming looks at queue or playedSources instead.
   inline void queueBuffers(ALuint s, ALsizei n, const ALuint *names)
   {
      Source &source = state().sources[s];
      source.queue.insert(source.queue.end(), names, names + n);
   }
   inline void unqueueBuffers(ALuint s, ALsizei n, ALuint *names)
   {
      Source &source = state().sources[s];
      // Only played buffers can be taken back. This check also keeps the copy and the erase below
      // inside the queue, since processed never exceeds its length.
      if (n > source.processed)
      {
         state().error = AL_INVALID_VALUE;
         return;
      }
      // The names are copied out before the erase. With queue {3, 4, 5} and processed 2, unqueuing
      // one returns 3 and leaves {4, 5} with processed 1.
      for (ALsizei i = 0; i < n; i++)
         names[i] = source.queue[size_t(i)];
      source.queue.erase(source.queue.begin(), source.queue.begin() + n);
      source.processed -= n;
   }
   inline void sourcef(ALuint s, ALenum p, ALfloat v) { state().sources[s].floats[p] = v; }
   inline void sourcefv(ALuint s, ALenum p, const ALfloat *v) { state().sources[s].vectors[p].assign(v, v + 3); }
   inline void source3f(ALuint s, ALenum p, ALfloat x, ALfloat y, ALfloat z)
   {
      state().sources[s].vectors[p] = {x, y, z};
   }
   // State and counts come from the simulated playback, other parameters from what sourcei stored.
   // A parameter never set leaves *v untouched.
   inline void getSourcei(ALuint s, ALenum p, ALint *v)
   {
      Source &source = state().sources[s];
      if (p == AL_SOURCE_STATE)
         *v = source.state;
      else if (p == AL_BUFFERS_PROCESSED)
         *v = source.processed;
      else if (p == AL_BUFFERS_QUEUED)
         *v = ALint(source.queue.size());
      else if (p == AL_BUFFER && !source.queue.empty())
         *v = ALint(source.queue[std::min(size_t(source.processed), source.queue.size() - 1)]);
      else if (source.ints.count(p))
         *v = source.ints[p];
   }
   inline void getSourcef(ALuint s, ALenum p, ALfloat *v)
   {
      Source &source = state().sources[s];
      if (source.floats.count(p))
         *v = source.floats[p];
   }
   inline void getSourcefv(ALuint s, ALenum p, ALfloat *v)
   {
      Source &source = state().sources[s];
      // Both setters store exactly three floats, so copying three is within the vector.
      if (source.vectors.count(p))
         std::memcpy(v, source.vectors[p].data(), 3 * sizeof(ALfloat));
   }
   inline void sourcePlay(ALuint s)
   {
      Source &source = state().sources[s];
      // Must be tested before the state changes below. A source already playing keeps its
      // progress, though the call is still recorded as another start.
      if (source.state == AL_STOPPED)
         source.processed = 0;   // a stopped source plays its queue again
      source.state = AL_PLAYING;
      state().played.push_back(ALuint(source.ints[AL_BUFFER]));
      state().playedSources.push_back(s);
   }
   // Keeps the queue and the processed count; the rewind waits for the next sourcePlay.
   inline void sourceStop(ALuint s) { state().sources[s].state = AL_STOPPED; }
   inline void listener3f(ALenum p, ALfloat x, ALfloat y, ALfloat z)
   {
      if (p == AL_POSITION)
      {
         state().listener[0] = x;
         state().listener[1] = y;
         state().listener[2] = z;
      }
   }
   inline void listenerfv(ALenum p, const ALfloat *v)
   {
      // The orientation is six floats, the "at" vector followed by the "up" vector.
      if (p == AL_ORIENTATION)
         state().orientation.assign(v, v + 6);
   }
   inline void listenerf(ALenum p, ALfloat v)
   {
      if (p == AL_GAIN)
         state().listenerGain = v;
   }
   inline void getListenerf(ALenum p, ALfloat *v)
   {
      if (p == AL_GAIN)
         *v = state().listenerGain;
   }
   inline void getListener3f(ALenum p, ALfloat *x, ALfloat *y, ALfloat *z)
   {
      if (p == AL_POSITION)
      {
         *x = state().listener[0];
         *y = state().listener[1];
         *z = state().listener[2];
      }
   }
   // Their addresses serve as distinct, non-null handles. Nothing here reads through them, so the
   // library's opaque types need no definition.
   inline char deviceToken = 0, contextToken = 0;
   inline ALCdevice *openDevice(const ALCchar *) { return reinterpret_cast<ALCdevice *>(&deviceToken); }
   inline ALCboolean closeDevice(ALCdevice *) { return ALC_TRUE; }
   inline ALCcontext *createContext(ALCdevice *, const ALCint *)
   {
      return reinterpret_cast<ALCcontext *>(&contextToken);
   }
   // Only whether the context is null matters, since there is one context token. destroyContext
   // does not change this flag.
   inline ALCboolean makeCurrent(ALCcontext *context)
   {
      state().current = context != nullptr;
      return ALC_TRUE;
   }
   inline ALCcontext *currentContext()
   {
      return state().current ? reinterpret_cast<ALCcontext *>(&contextToken) : nullptr;
   }
   inline void enable(ALenum) {}
   inline void distanceModel(ALenum) {}
   inline void destroyContext(ALCcontext *) {}
   /// Stands for the entries the layer never calls.
   inline void nothing() {}

   inline void *open() { return &state(); }
   // The cast to void * drops the type, so the compiler cannot check an entry: each function's
   // signature has to match the OpenAL one it stands for.
   inline void *lookUp(void *, const char *name)
   {
      static const std::map<std::string, void *> entries = {
         {"alGetError", reinterpret_cast<void *>(&getError)},
         {"alGenSources", reinterpret_cast<void *>(&genSources)},
         {"alDeleteSources", reinterpret_cast<void *>(&deleteSources)},
         {"alGenBuffers", reinterpret_cast<void *>(&genBuffers)},
         {"alDeleteBuffers", reinterpret_cast<void *>(&deleteBuffers)},
         {"alIsBuffer", reinterpret_cast<void *>(&isBuffer)},
         {"alBufferData", reinterpret_cast<void *>(&bufferData)},
         {"alGetBufferi", reinterpret_cast<void *>(&getBufferi)},
         {"alSourcei", reinterpret_cast<void *>(&sourcei)},
         {"alSourcef", reinterpret_cast<void *>(&sourcef)},
         {"alSourcefv", reinterpret_cast<void *>(&sourcefv)},
         {"alSource3f", reinterpret_cast<void *>(&source3f)},
         {"alGetSourcei", reinterpret_cast<void *>(&getSourcei)},
         {"alGetSourcef", reinterpret_cast<void *>(&getSourcef)},
         {"alGetSourcefv", reinterpret_cast<void *>(&getSourcefv)},
         {"alSourcePlay", reinterpret_cast<void *>(&sourcePlay)},
         {"alSourceStop", reinterpret_cast<void *>(&sourceStop)},
         {"alSourceQueueBuffers", reinterpret_cast<void *>(&queueBuffers)},
         {"alSourceUnqueueBuffers", reinterpret_cast<void *>(&unqueueBuffers)},
         {"alListener3f", reinterpret_cast<void *>(&listener3f)},
         {"alListenerfv", reinterpret_cast<void *>(&listenerfv)},
         {"alListenerf", reinterpret_cast<void *>(&listenerf)},
         {"alGetListenerf", reinterpret_cast<void *>(&getListenerf)},
         {"alGetListener3f", reinterpret_cast<void *>(&getListener3f)},
         {"alcOpenDevice", reinterpret_cast<void *>(&openDevice)},
         {"alcCloseDevice", reinterpret_cast<void *>(&closeDevice)},
         {"alcCreateContext", reinterpret_cast<void *>(&createContext)},
         {"alcMakeContextCurrent", reinterpret_cast<void *>(&makeCurrent)},
         {"alcGetCurrentContext", reinterpret_cast<void *>(&currentContext)},
         {"alEnable", reinterpret_cast<void *>(&enable)},
         {"alDistanceModel", reinterpret_cast<void *>(&distanceModel)},
         {"alcDestroyContext", reinterpret_cast<void *>(&destroyContext)},
      };
      auto found = entries.find(name);
      // An unlisted name gets nothing() and never null, so every look-up succeeds. A function
      // whose effect a test needs to see has to be added to the table.
      return found != entries.end() ? found->second : reinterpret_cast<void *>(&nothing);
   }
   inline void close(void *) {}
   inline const OpenALBinding::Library library = {open, lookUp, close};

   /// Installs the fake for its life (and opens the device unless told not
   /// to); the device closes and the platform's library returns after it.
   class Scope
   {
   public:
      // The order matters: a clean state first, then the library, then the device, so that opening
      // already runs against the fake. With false, a test can change the state, such as
      // maxSources, and then call alxOpenDevice itself.
      explicit Scope(bool openDevice = true)
      {
         state() = State();
         OpenALBinding::setLibrary(&library);
         if (openDevice)
            alxOpenDevice();
      }
      ~Scope()
      {
         // Closed while the fake is still installed, so that the calls made in closing reach it
         // and not the platform's library.
         alxCloseDevice();
         OpenALBinding::setLibrary(nullptr);
      }
      // The qualified name is needed; a plain state() would call this method again without end.
      State &state() { return FakeOpenAL::state(); }
      /// The source of slot i.
      Source &source(U32 i) { return FakeOpenAL::state().sources[audioDevice().slots[i].source]; }
      /// Plays count more of a source's queued buffers; a source that has
      /// played them all stops.
      void play(ALuint name, ALint count)
      {
         Source &s = FakeOpenAL::state().sources[name];
         s.processed = std::min(ALint(s.queue.size()), s.processed + count);
         if (s.processed == ALint(s.queue.size()))
            s.state = AL_STOPPED;
      }
   };

   /// The OpenAL buffer a sound file plays from (made on first use).
   inline ALuint bufferOf(const char *fileName)
   {
      ResourceHandle<AudioBuffer> buffer = AudioBuffer::find(fileName);
      return buffer.isLoaded() ? buffer->getALBuffer() : 0;
   }

   /// A short tone file in the working directory for the object's life, its
   /// name unique to the process.
   class ToneFile
   {
   public:
      explicit ToneFile(const char *stem)
         : path(std::string(stem) + "-" + std::to_string(getpid()) + ".wav")
      {
         soundWriter::Tone tone;
         tone.seconds = 0.02;
         soundWriter::writeTone(path, tone);
      }
      ~ToneFile() { std::remove(path.c_str()); }
      std::string path;
   };
}
