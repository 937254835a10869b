// The audio layer as heard through OpenAL Soft's wave backend: a 3D sound's
// side and distance, and a channel's volume through the gain curve.
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "console/simTestFixture.h"
#include "math/mathMatrix.h"
#include "platform/platformTime.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
   // Plays real sounds through the audio layer into a wave file and measures that file, since the
   // mixed result cannot be read from the layer itself. A test opens the device, places the
   // listener, plays, waits in real time and closes the device; only then is the file loaded. The
   // hear method does all this for one sound and returns the loudness of both sides, which
   // decibels compares. The loop tests do the steps themselves, because they move the listener or
   // call alxUpdate while the sound plays.
   struct Level
   {
      double left = 0, right = 0;
   };

   class LayerWaveTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         waveBackend::outputFile();
         directory = new TempDirectory;
         ResourceManager::createGlobal();
         soundWriter::Tone tone;
         tone.frequency = 1000;
         tone.seconds = 0.3;
         ASSERT_TRUE(soundWriter::writeTone("khz.wav", tone));
      }
      // Closes the device for a test that a failed ASSERT ended early. After a normal run this is
      // a second close, which has to do no harm.
      void TearDown() override
      {
         alxCloseDevice();
         ResourceManager::destroyGlobal();
         delete directory;
         SimTest::TearDown();
      }

      /// Plays the description's sound (placed when a position is given) on
      /// a fresh device and measures what the backend wrote.
      Level hear(const AudioSourceDescription &d, const Point3F *position, F32 channelVolume = 1)
      {
         Level level;
         EXPECT_TRUE(alxOpenDevice());
         MatrixF listener;
         listener.identity();
         alxSetListenerTransform(listener);
         // Set after opening and before the sound is made, so the sound starts with this volume.
         // The type is used directly as the index and must be a valid channel.
         audioDevice().channelVolume[d.type] = channelVolume;
         MatrixF place;
         place.identity();
         if (position)
            place.setPosition(*position);
         const AudioHandle handle =
            alxPlaySource(alxCreateSourceFromDescription(&d, "khz.wav", position ? &place : nullptr));
         EXPECT_NE(handle, 0u);
         // Waits for the 0.3 second tone to end, but at most 2 seconds, so a sound that never
         // stops cannot hang the test. The extra 50 ms leave time for its end to be written.
         for (int i = 0; i < 200 && alxIsSourcePlaying(handle); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         alxCloseDevice();
         WavReader wav;
         EXPECT_TRUE(wav.load(waveBackend::outputFile()));
         if (wav.channels.size() < 2)
            return level;
         // Takes the earlier start of the two sides. A channel that never reaches the level has a
         // negative onset, and without the >= 0 test a silent left side would count as the
         // earliest.
         const long first = wav.onset(0, 0.001f) < wav.onset(1, 0.001f) && wav.onset(0, 0.001f) >= 0
                               ? wav.onset(0, 0.001f)
                               : wav.onset(1, 0.001f);
         if (first < 0)
            return level;
         // Skips the start of the sound and measures 8000 frames. At 44100 frames a second the
         // window ends about 204 ms in, well inside the 300 ms tone.
         const size_t from = size_t(first) + 1000, to = from + 8000;
         level.left = wav.rms(0, from, to);
         level.right = wav.rms(1, from, to);
         return level;
      }

      TempDirectory *directory = nullptr;
   };

   // Twice the amplitude is about 6 dB and half is about -6 dB. Both values should be above 0 for
   // a finite result.
   double decibels(double a, double b)
   {
      return 20 * std::log10(a / b);
   }
}

TEST_F(LayerWaveTest, ASoundToTheRightIsLouderRightAndFadesWithDistance)
{
   AudioSourceDescription d = AudioDescription().mDescription;
   d.is3D = true;
   d.referenceDistance = 5;
   d.maxDistance = 100;
   const Point3F near(10, 0, 0), far(20, 0, 0);
   const Level atTen = hear(d, &near);
   const Level atTwenty = hear(d, &far);
   // Makes sure something was heard before the ratios are judged. The 6 dB below then ask for a
   // right side about twice as strong as the left.
   ASSERT_GT(atTen.right, 0.001);
   EXPECT_GE(decibels(atTen.right, atTen.left), 6);
   EXPECT_LT(atTwenty.right, atTen.right * 0.8);
}

TEST_F(LayerWaveTest, HalfAChannelVolumeSoundsAtTheCurvesGain)
{
   AudioSourceDescription d = AudioDescription().mDescription;
   d.type = 2;
   const Level full = hear(d, nullptr);
   const Level half = hear(d, nullptr, 0.5f);
   ASSERT_GT(full.left, 0.01);
   // The curve's 0.123 is about -18.2 dB, whereas a plain factor of one half would give only -6
   // dB, so a tolerance of 1 dB separates the two.
   EXPECT_NEAR(decibels(half.left, full.left), 20 * std::log10(0.123), 1);
}

TEST_F(LayerWaveTest, ALoopBeyondItsMaximumDistanceFallsSilentAtTheUpdate)
{
   ASSERT_TRUE(alxOpenDevice());
   const U32 opened = Platform::getRealMilliseconds();
   MatrixF listener;
   listener.identity();
   alxSetListenerTransform(listener);
   AudioSourceDescription d = AudioDescription().mDescription;
   d.is3D = true;
   d.isLooping = true;
   d.referenceDistance = 5;
   d.maxDistance = 30;
   MatrixF place;
   place.identity();
   place.setPosition(Point3F(10, 0, 0));
   const AudioHandle handle = alxPlaySource(alxCreateSourceFromDescription(&d, "khz.wav", &place));
   ASSERT_NE(handle, 0u);
   // Longer than the 0.3 second file, so the sound has gone round once before the listener leaves.
   std::this_thread::sleep_for(std::chrono::milliseconds(400));
   // The distance grows from 10 to 110, past the limit of 30, but it is the alxUpdate below that
   // mutes the sound.
   listener.setPosition(Point3F(-100, 0, 0));
   alxSetListenerTransform(listener);
   const U32 moved = Platform::getRealMilliseconds();
   alxUpdate();
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   alxCloseDevice();

   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   ASSERT_EQ(wav.channels.size(), 2u);
   const long onset = wav.onset(1, 0.001f);
   ASSERT_GE(onset, 0);
   // Turns the time since opening into a frame of the file: 400 ms at 44100 frames a second is
   // frame 17640. Clock and file agree only roughly, so the loud part ends 2000 frames early and
   // the quiet part starts a tenth of a second late.
   const size_t movedFrame = size_t(double(moved - opened) * wav.rate / 1000.0);
   ASSERT_GT(movedFrame, size_t(onset) + 4000);
   EXPECT_GT(wav.rms(1, size_t(onset), movedFrame - 2000), 0.01) << "heard before the listener left";
   const size_t quietFrom = movedFrame + size_t(wav.rate / 10);
   ASSERT_LT(quietFrom + 4000, wav.frames());
   EXPECT_LT(wav.rms(1, quietFrom, wav.frames()), 0.0005) << "silent after the update";
}

TEST_F(LayerWaveTest, ALoopingStreamPlaysOnFromItsStartWithoutAGap)
{
   soundWriter::Tone tone;
   tone.frequency = 500;   // 2500 whole periods: the loop joins smoothly
   tone.seconds = 5;
   tone.rate = 44100;
   ASSERT_TRUE(soundWriter::writeTone("loop.ogg", tone));
   ASSERT_TRUE(alxOpenDevice());
   MatrixF listener;
   listener.identity();
   alxSetListenerTransform(listener);
   AudioSourceDescription d = AudioDescription().mDescription;
   d.isStreaming = true;
   d.isLooping = true;
   const AudioHandle handle = alxPlaySource(alxCreateSourceFromDescription(&d, "loop.ogg"));
   ASSERT_NE(handle, 0u);
   // The update as the game runs it, 125 ms apart, for 12 seconds.
   for (int i = 0; i < 96; i++)
   {
      std::this_thread::sleep_for(std::chrono::milliseconds(125));
      alxUpdate();
   }
   EXPECT_TRUE(alxIsSourcePlaying(handle));
   F32 position = -1;
   position = alxGetStreamPosition(handle);
   EXPECT_GE(position, 0.0f);
   EXPECT_LT(position, 5.0f) << "the reader went round";
   alxCloseDevice();

   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   ASSERT_EQ(wav.channels.size(), 2u);
   const long onset = wav.onset(0, 0.01f);
   ASSERT_GE(onset, 0);
   // Half a second less than was played, so the end of the recording does not count as a gap.
   const size_t end = size_t(onset) + size_t(11.5 * wav.rate);
   ASSERT_LT(end, wav.frames()) << "12 s of sound";
   // No stretch of silence longer than 20 ms anywhere in the 11.5 s.
   const std::vector<float> &left = wav.channels[0];
   size_t quiet = 0, longest = 0;
   for (size_t i = size_t(onset); i < end; i++)
   {
      // Counts quiet samples in a row and starts again at a louder one. The zero crossings of the
      // tone give only short runs, far below the 20 ms limit, which is 882 frames at 44100.
      quiet = std::fabs(left[i]) < 0.01f ? quiet + 1 : 0;
      longest = std::max(longest, quiet);
   }
   EXPECT_LT(double(longest) * 1000.0 / wav.rate, 20.0);
   // The seventh second lies after the first join at 5 seconds and before the next at 10, so the
   // pitch is measured in the second round.
   EXPECT_NEAR(wav.pitch(0, size_t(onset) + 44100 * 6, size_t(onset) + 44100 * 7), 500, 3) << "after the loop";
}
