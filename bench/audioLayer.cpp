// Audio layer figures, printed as text, over the tests' fake OpenAL library
// (so they measure the layer, not a mixer): alxPlayProfile when all 16
// sources are busy (each new sound robs the quietest), and one alxUpdate
// with 16 busy sources and 1,000 culled looping sounds, beside the 32 ms
// tick it must stay well inside (the goal is under 1%, 320 us).
//
//    build-rel/bench/bench_audioLayer
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "testing/fakeOpenAL.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace
{
   U32 benchNow = 100000;
   U32 benchClock() { return benchNow; }

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
   tone.seconds = 0.01;
   soundWriter::writeTone("tone.wav", tone);
   Audio::setClock(benchClock);
   FakeOpenAL::Scope fake;

   // alxPlayProfile with every source busy.
   const int Plays = 20000;
   AudioSourceDescription d = AudioDescription().mDescription;
   for (int i = 0; i < 16; i++)
   {
      d.volume = 0.1f;
      alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav"));
   }
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Plays; i++)
   {
      d.volume = 0.2f + 0.7f * F32(i % 1000) / 1000.0f;
      alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav"));
   }
   const double playSeconds = secondsSince(start);

   // 1,000 culled loops and 16 busy sources.
   alxStopAllSources();
   d.isLooping = true;
   for (int i = 0; i < 1000; i++)
   {
      d.volume = 0.08f;   // below the restart threshold: they stay culled
      alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav"));
   }
   d.isLooping = false;
   for (int i = 0; i < 16; i++)
   {
      d.volume = 0.9f;
      alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav"));
   }
   const int Updates = 2000;
   start = std::chrono::steady_clock::now();
   for (int i = 0; i < Updates; i++)
   {
      benchNow += 125;
      alxUpdate();
   }
   const double updateSeconds = secondsSince(start) / Updates;

   std::printf("alxPlayProfile with 16 busy sources: %.2f us a sound\n", playSeconds / Plays * 1e6);
   std::printf("alxUpdate, 16 busy sources and 1000 culled loops: %.1f us (%.2f%% of a 32 ms tick; goal under 1%%)\n",
               updateSeconds * 1e6, updateSeconds / 0.032 * 100);
   alxCloseDevice();
   ResourceManager::destroyGlobal();
   std::remove("tone.wav");
   rmdir(pattern);
   return 0;
}
