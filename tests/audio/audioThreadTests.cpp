// The audio layer from two threads at once, as the video's decode thread
// uses it: one thread makes, feeds, plays and stops a mixed stream while the
// main thread plays, steers, updates and stops sounds of its own. Run
// under ThreadSanitizer by tools/run-thread-checks.sh.
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "audio/oggMixedStreamSource.h"
#include "console/simTestFixture.h"
#include "math/mathMatrix.h"
#include "testing/fakeOpenAL.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
   class AudioThreadTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         directory = new TempDirectory;
         ResourceManager::createGlobal();
         soundWriter::Tone tone;
         tone.seconds = 0.02;
         ASSERT_TRUE(soundWriter::writeTone("storm.wav", tone));
         fake = new FakeOpenAL::Scope;
      }
      void TearDown() override
      {
         delete fake;
         ResourceManager::destroyGlobal();
         delete directory;
         SimTest::TearDown();
      }
      TempDirectory *directory = nullptr;
      FakeOpenAL::Scope *fake = nullptr;
   };

   /// The decode thread's part: a soundtrack made, fed, played and stopped.
   void feedSoundtracks(AudioSourceDescription d, int rounds)
   {
      static const S16 samples[256] = {};
      for (int i = 0; i < rounds; i++)
      {
         const AudioHandle handle = alxCreateSourceFromDescription(&d, "oggMixedStream");
         auto *stream = dynamic_cast<OggMixedStreamSource *>(alxFindStreamSource(handle));
         for (int k = 0; stream && k < 4; k++)
         {
            const ALuint buffer = stream->getFreeBuffer();
            stream->fillBuffer(buffer, AL_FORMAT_MONO16, samples, sizeof(samples), 22050);
            stream->queueBuffer(buffer);
            if (k == 1)
               alxPlaySource(handle);
         }
         alxStopSource(handle);
      }
   }
}

TEST_F(AudioThreadTest, PlayStopAndUpdateFromTwoThreadsLeaveNothingBehind)
{
   // Descriptions come from datablocks, which belong to the main thread.
   AudioSourceDescription oneShot = AudioDescription().mDescription;
   AudioSourceDescription soundtrack = oneShot;
   soundtrack.isStreaming = true;
   soundtrack.type = 1;
   std::thread decoder(feedSoundtracks, soundtrack, 400);
   oneShot.volume = 0.5f;
   AudioSourceDescription loop = oneShot;
   loop.isLooping = true;
   MatrixF place;
   place.identity();
   for (int i = 0; i < 400; i++)
   {
      const AudioHandle shot = alxPlaySource(alxCreateSourceFromDescription(&oneShot, "storm.wav"));
      const AudioHandle hum = alxPlaySource(alxCreateSourceFromDescription(&loop, "storm.wav"));
      alxSetSourceFloat(hum, AL_GAIN_LINEAR, 0.3f);
      place.setPosition(Point3F(F32(i % 7), 0, 0));
      alxSetSourceTransform(hum, place);
      alxSetListenerTransform(place);
      alxUpdate();
      if (i % 3 == 0)
         alxStopSource(shot);
      alxStopSource(hum);
   }
   decoder.join();
   alxStopAllSources();
   for (U32 i = 0; i < audioDevice().numSources; i++)
      EXPECT_EQ(audioDevice().slots[i].handle, 0u) << "slot " << i;
   // Only the sound file's own buffer is left: every soundtrack's 128 went.
   EXPECT_EQ(fake->state().buffers.size(), 1u);
}
