// Sound buffer figure, printed as text: a 30 s stereo 44100 Hz Ogg Vorbis
// file decoded whole the way a sound buffer reads it (through the engine's
// stream and its growing buffer) against a bare vorbisfile ov_read loop over
// the same bytes in memory, and the ratio of their times (the goal is at
// most 1.2). The file is written in memory by the tests' sound writer.
//
//    build-rel/bench/bench_oggSoundRead
#include "audio/oggVorbisFile.h"
#include "audio/soundData.h"
#include "core/memStream.h"
#include "testing/soundWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <vorbis/vorbisfile.h>

namespace
{
   const int Rounds = 5;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   struct Memory
   {
      const std::string *bytes;
      size_t at;
   };

   size_t readMemory(void *buffer, size_t size, size_t count, void *source)
   {
      Memory *m = static_cast<Memory *>(source);
      size_t wanted = std::min(size * count, m->bytes->size() - m->at);
      std::memcpy(buffer, m->bytes->data() + m->at, wanted);
      m->at += wanted;
      return wanted / size;
   }

   int seekMemory(void *source, ogg_int64_t offset, int whence)
   {
      Memory *m = static_cast<Memory *>(source);
      const long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? long(m->at) : long(m->bytes->size());
      m->at = size_t(base + offset);
      return 0;
   }

   long tellMemory(void *source)
   {
      return long(static_cast<Memory *>(source)->at);
   }

   double engineRound(const std::string &file, U32 &bytes)
   {
      const auto start = std::chrono::steady_clock::now();
      MemStream stream(U32(file.size()), const_cast<char *>(file.data()), true, false);
      SoundData sound;
      readOggSound(stream, sound);
      bytes = sound.size;
      return secondsSince(start);
   }

   double bareRound(const std::string &file, U32 &bytes)
   {
      const auto start = std::chrono::steady_clock::now();
      Memory memory = {&file, 0};
      OggVorbis_File vf;
      ov_callbacks callbacks = {readMemory, seekMemory, nullptr, tellMemory};
      ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks);
      std::vector<char> out(size_t(ov_pcm_total(&vf, -1)) * 4);
      size_t filled = 0;
      int section = 0;
      long got;
      while (filled < out.size() &&
             (got = ov_read(&vf, out.data() + filled, int(std::min<size_t>(4096, out.size() - filled)), 0, 2, 1,
                            &section)) > 0)
         filled += size_t(got);
      ov_clear(&vf);
      bytes = U32(filled);
      return secondsSince(start);
   }
}

int main()
{
   soundWriter::Tone tone;
   tone.seconds = 30;
   tone.channels = 2;
   tone.rate = 44100;
   const std::string file = soundWriter::oggBytes(tone);
   double engine = 1e9, bare = 1e9;
   U32 engineBytes = 0, bareBytes = 0;
   for (int i = 0; i < Rounds; i++)
   {
      engine = std::min(engine, engineRound(file, engineBytes));
      bare = std::min(bare, bareRound(file, bareBytes));
   }
   std::printf("30 s stereo Ogg Vorbis (%zu bytes) to a sound buffer: %.1f ms (%u bytes)\n", file.size(),
               engine * 1000, engineBytes);
   std::printf("bare ov_read loop over the same bytes:            %.1f ms (%u bytes)\n", bare * 1000, bareBytes);
   std::printf("ratio %.2f (goal at most 1.2)\n", engine / bare);
   return engineBytes == bareBytes ? 0 : 1;
}
