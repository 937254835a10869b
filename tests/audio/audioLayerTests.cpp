// The audio layer over the fake OpenAL library: the gain curve, handles,
// sources shared by score, looping records and the update.
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/simTestFixture.h"
#include "math/mathMatrix.h"
#include "testing/fakeOpenAL.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   // Drives the audio layer directly over the fake OpenAL library, with time under the tests'
   // control: fakeNow is read through fakeClock, so a wait can be checked to the millisecond.
   // Tests end a sound by writing AL_STOPPED into its fake source, and the layer acts on that at
   // the next alxUpdate. Sixteen sources are shared by score, so many tests first fill them with
   // sounds of known volume and then see who keeps, loses or regains one. Loops without a source
   // keep their handle and wait for a restart, whereas one-shots are gone.
   U32 fakeNow = 10000;
   U32 fakeClock() { return fakeNow; }

   class AudioLayerTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         directory = new TempDirectory;
         ResourceManager::createGlobal();
         soundWriter::Tone tone;
         tone.seconds = 0.05;
         ASSERT_TRUE(soundWriter::writeTone("tone.wav", tone));
         // The clock variable outlives a test, so each one starts again from 10000. The clock is
         // in place before the fake library opens the device.
         fakeNow = 10000;
         Audio::setClock(fakeClock);
         fake = new FakeOpenAL::Scope;
         ASSERT_TRUE(alxIsDeviceOpen());
      }
      void TearDown() override
      {
         delete fake;
         Audio::setClock(nullptr);
         ResourceManager::destroyGlobal();
         delete directory;
         SimTest::TearDown();
      }

      // Starts from the defaults of AudioDescription and changes just these three fields. The type
      // is the channel whose volume also applies to the sound.
      static AudioSourceDescription describe(F32 volume, bool looping = false, S32 type = 0)
      {
         AudioSourceDescription d = AudioDescription().mDescription;
         d.volume = volume;
         d.isLooping = looping;
         d.type = type;
         return d;
      }

      AudioHandle make(F32 volume, bool looping = false, S32 type = 0)
      {
         AudioSourceDescription d = describe(volume, looping, type);
         return alxCreateSourceFromDescription(&d, "tone.wav");
      }

      // A sound that could not be made has handle 0, and playing 0 gives 0 again, so a test sees
      // one result for both steps.
      AudioHandle play(F32 volume, bool looping = false)
      {
         return alxPlaySource(make(volume, looping));
      }

      /// Fills all 16 sources with playing one-shots of volumes 0.2, 0.25, ...
      void fillSources()
      {
         // The volumes run from 0.2 in slot 0 to 0.95 for the last sound, so which one is quietest
         // is known.
         for (int i = 0; i < 16; i++)
            ASSERT_NE(play(0.2f + 0.05f * F32(i)), 0u);
      }

      TempDirectory *directory = nullptr;
      FakeOpenAL::Scope *fake = nullptr;
   };
}

TEST(AudioCurve, LinearVolumesMapThroughTheTable)
{
   EXPECT_EQ(Audio::linearToGain(0.5f), 0.123f);
   EXPECT_EQ(Audio::linearToGain(0.25f), 0.053f);
   EXPECT_EQ(Audio::linearToGain(0.0f), 0.0f);
   EXPECT_EQ(Audio::linearToGain(1.0f), 1.0f);
   // NAN must give silence, as it cannot choose a place in the table.
   EXPECT_EQ(Audio::linearToGain(NAN), 0.0f);
   // The way back yields a step of 1/128: gain 0.5 gives 117/128, or 0.9140625. Gains above 1
   // count as 1.
   EXPECT_EQ(Audio::gainToLinear(0.5f), 117.0f / 128.0f);
   EXPECT_EQ(Audio::gainToLinear(2.0f), 1.0f);
}

TEST_F(AudioLayerTest, GainSetOnASourceIsKeptOnTheLinearScale)
{
   const AudioHandle handle = play(1.0f);
   ASSERT_NE(handle, 0u);
   // The source receives exactly 0.5, not a value sent through the curve and back; only the linear
   // reading is rounded to a table step.
   alxSetSourceFloat(handle, AL_GAIN, 0.5f);
   F32 linear = 0;
   alxGetSourceFloat(handle, AL_GAIN_LINEAR, &linear);
   EXPECT_EQ(linear, 0.9140625f);
   EXPECT_EQ(fake->source(0).floats[AL_GAIN], 0.5f);
   alxSetSourceFloat(handle, AL_GAIN_LINEAR, 0.5f);
   EXPECT_EQ(fake->source(0).floats[AL_GAIN], 0.123f);
   // Here NAN is ignored and the old gain stays, although the curve alone would map it to 0.
   alxSetSourceFloat(handle, AL_GAIN_LINEAR, NAN);
   EXPECT_EQ(fake->source(0).floats[AL_GAIN], 0.123f);
}

TEST_F(AudioLayerTest, QuietOneShotsAreNeverMade)
{
   // The limit lies between these two volumes. It holds for one-shots; a quiet loop still gets a
   // handle.
   EXPECT_EQ(make(0.05f), 0u);
   EXPECT_NE(make(0.06f), 0u);
   // The channel volume counts towards the score, so a silent channel stops even a full-volume
   // one-shot. Type 32 is no channel and makes no sound either.
   audioDevice().channelVolume[3] = 0;
   EXPECT_EQ(make(1.0f, false, 3), 0u);
   EXPECT_EQ(make(1.0f, false, 32), 0u);
   EXPECT_EQ(make(NAN), 0u);
   // A 3D one-shot beyond its reach scores 0.
   AudioSourceDescription d = describe(1.0f);
   d.is3D = true;
   d.maxDistance = 10;
   MatrixF far;
   far.identity();
   far.setPosition(Point3F(20, 0, 0));
   EXPECT_EQ(alxCreateSourceFromDescription(&d, "tone.wav", &far), 0u);
   EXPECT_EQ(alxCreateSourceFromDescription(&d, "missing.wav"), 0u);
}

TEST_F(AudioLayerTest, ALouderSoundRobsTheQuietestAndAnEqualOneFindsNone)
{
   fillSources();
   // A score of 0.2 only equals the quietest playing sound, and a tie robs nothing; 0.9 then takes
   // slot 0.
   EXPECT_EQ(play(0.2f), 0u);
   const AudioHandle loud = play(0.9f);
   ASSERT_NE(loud, 0u);
   // The top four bits are flags that can differ between the slot's handle and the caller's, so
   // just the sequence numbers are compared.
   EXPECT_EQ(audioDevice().slots[0].handle & 0x0FFFFFFF, loud & 0x0FFFFFFF);
   EXPECT_EQ(fake->source(0).state, AL_PLAYING);
}

TEST_F(AudioLayerTest, HandlesFindTheirSoundsAndWrapToOne)
{
   const AudioHandle handle = make(1.0f);
   ASSERT_NE(handle, 0u);
   EXPECT_EQ(handle & 0x30000000, 0u);
   // Before it is played, the sound's slot carries a flag bit that the returned handle does not.
   // Lookups therefore have to match the two without it.
   EXPECT_NE(audioDevice().slots[0].handle & 0x20000000, 0u);
   EXPECT_FALSE(alxIsSourcePlaying(handle));
   EXPECT_EQ(alxPlaySource(handle), handle);
   EXPECT_TRUE(alxIsSourcePlaying(handle));
   alxStopSource(handle);
   // Stopping a one-shot ends its handle: it cannot be played again.
   EXPECT_EQ(alxPlaySource(handle), 0u);
   EXPECT_EQ(alxPlaySource(12345), 0u);

   // After 0x0FFFFFFF sounds the numbers start at 1 again, never 0.
   Audio::setSequenceNumber(0x0FFFFFFE);
   // The number is raised before use, so 0x0FFFFFFE gives 0x0FFFFFFF and the next one wraps to 1.
   // Zero is skipped because it means no sound.
   const AudioHandle last = make(1.0f);
   const AudioHandle wrapped = make(1.0f);
   EXPECT_EQ(last, 0x0FFFFFFFu);
   EXPECT_EQ(wrapped, 1u);
   AudioSourceDescription d = describe(1.0f, true);
   Audio::setSequenceNumber(0x0FFFFFFF);
   // The loop's handle is sequence number 1 with the looping bit 0x80000000 added.
   EXPECT_EQ(alxCreateSourceFromDescription(&d, "tone.wav"), 0x80000001u);
}

TEST_F(AudioLayerTest, ALoopWithoutASourceHasAHandleAndPlayingItTriesARestart)
{
   fillSources();
   // At 0.1 the loop is quieter than all sixteen one-shots, the lowest being 0.2, so it gets only
   // a record, from which AL_LOOPING is read below.
   AudioSourceDescription d = describe(0.1f, true);
   const AudioHandle loop = alxCreateSourceFromDescription(&d, "tone.wav");
   ASSERT_NE(loop, 0u);
   EXPECT_NE(loop & 0x80000000, 0u);
   S32 looping = 0;
   alxGetSourceInt(loop, AL_LOOPING, &looping);
   EXPECT_EQ(looping, 1);
   EXPECT_EQ(alxPlaySource(loop), loop);
   EXPECT_FALSE(alxIsSourcePlaying(loop));   // 0.1 scores too low to restart

   AudioSourceDescription loud = describe(0.95f, true);
   const AudioHandle strong = alxCreateSourceFromDescription(&loud, "tone.wav");
   ASSERT_NE(strong, 0u);
   EXPECT_TRUE(alxIsSourcePlaying(alxPlaySource(strong)));
}

TEST_F(AudioLayerTest, AFinishedOneShotIsGoneAtTheNextUpdate)
{
   const AudioHandle handle = play(1.0f);
   // The state change alone frees nothing; alxUpdate notices it and empties the slot.
   fake->source(0).state = AL_STOPPED;
   alxUpdate();
   EXPECT_EQ(audioDevice().slots[0].handle, 0u);
   EXPECT_EQ(alxPlaySource(handle), 0u);
}

TEST_F(AudioLayerTest, ARobbedLoopReturnsAfterHalfASecondAboveOneTenth)
{
   AudioSourceDescription d = describe(0.5f, true);
   const AudioHandle loop = alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav"));
   ASSERT_TRUE(alxIsSourcePlaying(loop));
   // With the loop these fill all sixteen sources, leaving the loop at 0.5 as the quietest.
   for (int i = 0; i < 15; i++)
      play(0.6f);
   play(0.7f);   // robs the loop at 10000 ms
   EXPECT_FALSE(alxIsSourcePlaying(loop));
   // The one-shots end; the loop waits its 500 ms.
   for (U32 i = 0; i < 16; i++)
      fake->source(i).state = AL_STOPPED;
   // One millisecond short of the wait that began at 10000, so the free sources are not used yet;
   // at 10500 exactly the loop returns.
   fakeNow = 10499;
   alxUpdate();
   EXPECT_FALSE(alxIsSourcePlaying(loop));
   fakeNow = 10500;
   alxUpdate();
   EXPECT_TRUE(alxIsSourcePlaying(loop));
   F32 x = 0, y = 0, z = 0;
   alxGetSourceFloat3(loop, AL_POSITION, &x, &y, &z);
   EXPECT_EQ(z, 1.0f);   // a 2D sound just in front of the listener
}

namespace
{
   struct CulledCase
   {
      F32 oneShots;   ///< the volume of the fourteen one-shots on the other sources
      bool quietestComesBack;
   };

   class CulledLoopsTest : public AudioLayerTest, public ::testing::WithParamInterface<CulledCase>
   {
   };
}

// The loops are made in the order 0.2, 0.9, 0.5, so a restart in order of creation would fail. The
// two free sources go to 0.9 and 0.5, and the loop at 0.2 must rob a one-shot: it can when they
// run from 0.15 to 0.163, but not from 0.25 to 0.263.
TEST_P(CulledLoopsTest, TheLoudestRestartFirstAndTheQuietestOnlyByRobbingAQuieterSound)
{
   AudioHandle loops[3];
   const F32 volumes[3] = {0.2f, 0.9f, 0.5f};
   for (int i = 0; i < 3; i++)
   {
      AudioSourceDescription d = describe(volumes[i], true);
      loops[i] = alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav"));
   }
   // Cull all three: their sources stop while they should loop.
   for (int i = 0; i < 3; i++)
      fake->source(U32(i)).state = AL_STOPPED;
   alxUpdate();
   // Fourteen one-shots hold the other sources: two stay free.
   for (int i = 0; i < 14; i++)
      ASSERT_NE(play(GetParam().oneShots + 0.001f * F32(i)), 0u);
   // 600 ms is past the half second a culled loop has to wait.
   fakeNow += 600;
   alxUpdate();
   EXPECT_TRUE(alxIsSourcePlaying(loops[1]));
   EXPECT_TRUE(alxIsSourcePlaying(loops[2]));
   EXPECT_EQ(alxIsSourcePlaying(loops[0]), GetParam().quietestComesBack);
}

INSTANTIATE_TEST_SUITE_P(OneShots, CulledLoopsTest,
                         ::testing::Values(CulledCase{0.15f, true}, CulledCase{0.25f, false}));

TEST_F(AudioLayerTest, ALoopWhoseBufferWasPurgedIsDroppedOnAStealAndRestartedOnAFreeSource)
{
   // The loop has a file of its own, so purging it leaves the one-shots' tone alone.
   soundWriter::Tone tone;
   tone.seconds = 0.05;
   ASSERT_TRUE(soundWriter::writeTone("hum.wav", tone));
   for (const bool freeSource : {false, true})
   {
      SCOPED_TRACE(freeSource ? "a free source" : "only by a steal");
      AudioSourceDescription d = describe(0.5f, true);
      const AudioHandle loop = alxPlaySource(alxCreateSourceFromDescription(&d, "hum.wav"));
      ASSERT_TRUE(alxIsSourcePlaying(loop));
      for (int i = 0; i < 15; i++)
         ASSERT_NE(play(0.6f), 0u);
      ASSERT_NE(play(0.7f), 0u);   // robs the loop
      // Six one-shots end; quieter ones take all or some of their sources.
      for (U32 i = 1; i <= 6; i++)
         fake->source(i).state = AL_STOPPED;
      alxUpdate();
      // Six quieter sounds take back every freed source, so the loop at 0.5 could return only by
      // robbing one at 0.3. Two leave four sources free.
      for (int i = 0; i < (freeSource ? 2 : 6); i++)
         ASSERT_NE(play(0.3f), 0u);
      ResourceManager->find("hum.wav")->destroyInstance();
      fakeNow += 600;
      alxUpdate();
      // The getter leaves the variable untouched for an unknown handle, so -1 afterwards means
      // that the record is gone.
      S32 looping = -1;
      alxGetSourceInt(loop, AL_LOOPING, &looping);
      if (freeSource)
      {
         EXPECT_TRUE(alxIsSourcePlaying(loop));
         EXPECT_EQ(looping, AL_TRUE);
      }
      else
      {
         EXPECT_EQ(looping, -1) << "the handle is unknown";
         EXPECT_EQ(alxPlaySource(loop), 0u);
      }
      // Empties the sources, so the second pass starts from the same state.
      alxStopAllSources();
   }
}

TEST_F(AudioLayerTest, ASoundBeyondItsMaximumDistanceIsMutedUntilItComesBack)
{
   AudioSourceDescription d = describe(1.0f);
   d.is3D = true;
   d.referenceDistance = 2;
   d.maxDistance = 30;
   MatrixF place;
   place.identity();
   place.setPosition(Point3F(10, 0, 0));
   const AudioHandle handle = alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav", &place));
   ASSERT_NE(handle, 0u);
   MatrixF listener;
   listener.identity();
   // The distance becomes 40, beyond the limit of 30; back at the origin it is 10. The gain then
   // returns to the full 1, so the falloff with distance is not part of AL_GAIN.
   listener.setPosition(Point3F(-30, 0, 0));
   alxSetListenerTransform(listener);
   alxUpdate();
   EXPECT_EQ(fake->source(0).floats[AL_GAIN], 0.0f);
   listener.setPosition(Point3F(0, 0, 0));
   alxSetListenerTransform(listener);
   alxUpdate();
   EXPECT_EQ(fake->source(0).floats[AL_GAIN], 1.0f);
}

TEST_F(AudioLayerTest, TheListenerLooksDownItsNegatedZColumn)
{
   MatrixF m;
   m.identity();
   m.setColumn(1, Point3F(0, 0, 1));
   m.setColumn(2, Point3F(0, -1, 0));
   m.setPosition(Point3F(1, 2, 3));
   alxSetListenerTransform(m);
   // The first three numbers are the view direction, column 2 negated: (0, -1, 0) becomes (0, 1,
   // 0). The last three are up, column 1 unchanged.
   EXPECT_EQ(fake->state().orientation, (std::vector<ALfloat>{0, 1, 0, 0, 0, 1}));
   EXPECT_EQ(fake->state().listener[2], 3.0f);
}

TEST_F(AudioLayerTest, ClosingTheDeviceReleasesEverySound)
{
   AudioSourceDescription d = describe(0.5f, true);
   alxPlaySource(alxCreateSourceFromDescription(&d, "tone.wav"));
   play(1.0f);
   ResourceObject *object = ResourceManager->find("tone.wav");
   ASSERT_NE(object, nullptr);
   // Playing sounds keep their file locked in the resource manager; closing must give back the
   // locks of loop and one-shot alike.
   EXPECT_GT(object->lockCount, 0);
   alxCloseDevice();
   EXPECT_EQ(object->lockCount, 0);
}
