// Streamed Ogg Vorbis sound, printed as text: eight looping streams refilled
// by alxUpdateStreams over the tests' fake OpenAL library (every queued
// buffer counted as played before each update), as CPU time per second of
// sound, beside a bare vorbisfile ov_read decode of the same file (goal: at
// most 1.2 times the bare decode).
//
//    build-rel/bench/bench_vorbisStreams
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "audio/queuedStreamSource.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "testing/fakeOpenAL.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

namespace
{
   const int Streams = 8;
   const double BytesPerSecond = 44100.0 * 4;   // 16-bit stereo

   double cpuSeconds()
   {
      timespec now;
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
   }

   /// CPU seconds per second of sound of a plain decode of the file, read
   /// as often as it takes to reach the given bytes.
   double bareDecode(const char *file, double wantedBytes)
   {
      static char piece[4096];
      double decoded = 0;
      const double start = cpuSeconds();
      while (decoded < wantedBytes)
      {
         OggVorbis_File vf;
         if (ov_fopen(file, &vf) != 0)
            return 0;
         int section = 0;
         long got;
         while ((got = ov_read(&vf, piece, sizeof(piece), 0, 2, 1, &section)) > 0)
            decoded += double(got);
         ov_clear(&vf);
      }
      return (cpuSeconds() - start) / (decoded / BytesPerSecond);
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   ResourceManager::createGlobal();
   char pattern[] = "/tmp/crelix-bench-XXXXXX";
   if (!mkdtemp(pattern) || chdir(pattern) != 0)
      return 1;
   soundWriter::Tone tone;
   tone.seconds = 10;
   tone.channels = 2;
   soundWriter::writeTone("music.ogg", tone);
   FakeOpenAL::Scope fake;

   AudioSourceDescription d = AudioDescription().mDescription;
   d.isStreaming = true;
   d.isLooping = true;
   QueuedStreamSource *streams[Streams];
   for (int i = 0; i < Streams; i++)
   {
      const AudioHandle handle = alxPlaySource(alxCreateSourceFromDescription(&d, "music.ogg"));
      streams[i] = dynamic_cast<QueuedStreamSource *>(alxFindStreamSource(handle));
      if (!streams[i])
         return 1;
   }
   // Each round plays every queued buffer and refills all of them.
   const int Rounds = 40;
   double bytes = 0;
   const double start = cpuSeconds();
   for (int round = 0; round < Rounds; round++)
   {
      for (QueuedStreamSource *stream : streams)
      {
         fake.play(stream->source, QueuedStreamSource::BufferCount);
         bytes += double(stream->getQueuedCount()) * QueuedStreamSource::PieceBytes;
      }
      alxUpdateStreams();
   }
   const double streamed = (cpuSeconds() - start) / (bytes / BytesPerSecond);
   const double bare = bareDecode("music.ogg", bytes);

   std::printf("%d Vorbis streams refilled by alxUpdateStreams: %.2f ms of CPU a second of sound\n", Streams,
               streamed * 1e3);
   std::printf("bare ov_read decode of the same file: %.2f ms of CPU a second of sound\n", bare * 1e3);
   std::printf("ratio %.2f (goal at most 1.2)\n", bare > 0 ? streamed / bare : 0.0);
   alxCloseDevice();
   ResourceManager::destroyGlobal();
   std::remove("music.ogg");
   rmdir(pattern);
   return 0;
}
