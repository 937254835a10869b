// Shared by the stream fuzzers: arbitrary bytes as a streamed sound file
// (".wav" or ".ogg") over the tests' fake OpenAL library, started and then
// played to its end, a buffer or the whole queue at a time, with a rewind
// now and then for a looping one. Nothing may crash or read past the file,
// no more than 16 buffers are ever queued, and every buffer is gone after
// freeStream.
#pragma once
#include "audio/audioStreamSource.h"
#include "audio/queuedStreamSource.h"
#include "core/resManager.h"
#include "fuzzConsole.h"
#include "testing/fakeOpenAL.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzzStream
{
   inline int run(const char *fileName, const uint8_t *data, size_t size)
   {
      static bool ready = [] {
         FuzzConsole::start(FuzzConsole::WithSimulation);
         return true;
      }();
      (void)ready;
      if (size > 1 << 18)
         return 0;
      {
         std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
         out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
      }
      // A resource manager of its own for each input: nothing of the last
      // file is remembered.
      ResourceManager::createGlobal();
      FakeOpenAL::Scope fake;
      AudioStreamSource *stream = AudioStreamSource::create(fileName);
      if (!stream)
         abort();
      stream->source = audioDevice().slots[0].source;
      stream->description.isLooping = size > 0 && (data[0] & 1);
      stream->initStream();
      alSourcePlay(stream->source);
      for (int round = 0; round < 200; round++)
      {
         const FakeOpenAL::Source &source = fake.state().sources[stream->source];
         if (source.queue.size() > QueuedStreamSource::BufferCount)
            abort();
         fake.play(stream->source, round & 1 ? 1 : 16);
         if (!stream->updateBuffers())
            break;
      }
      stream->freeStream();
      delete stream;
      // Only the device's sources are left: the stream's buffers are gone.
      if (!fake.state().buffers.empty())
         abort();
      alxCloseDevice();
      ResourceManager::destroyGlobal();
      return 0;
   }
}
