// Sound as heard: buffers made from a ".wav" tone and from its Ogg Vorbis
// twin play through OpenAL Soft's wave backend, and the WAV it wrote is read
// back for pitch and level.
#include "audio/audioBuffer.h"
#include "audio/audioDevice.h"
#include "console/simTestFixture.h"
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
   struct Heard
   {
      double pitch = 0;
      double level = 0;   ///< RMS of the sounding part, left channel
      long frames = 0;   ///< from onset to the last sound
   };

   /// Plays the file's buffer once on the device's first source and reads
   /// what the backend wrote.
   Heard play(const char *fileName)
   {
      Heard heard;
      EXPECT_TRUE(alxOpenDevice());
      ResourceHandle<AudioBuffer> buffer = AudioBuffer::find(fileName);
      EXPECT_TRUE(buffer.isLoaded()) << fileName;
      const ALuint al = buffer.isLoaded() ? buffer->getALBuffer() : 0;
      EXPECT_NE(al, 0u) << fileName;
      const ALuint source = audioDevice().slots[0].source;
      alSourcei(source, AL_SOURCE_RELATIVE, 1);
      alSource3f(source, AL_POSITION, 0, 0, 0);
      alSourcei(source, AL_BUFFER, ALint(al));
      alSourcePlay(source);
      ALint state = AL_PLAYING;
      for (int i = 0; i < 400 && state == AL_PLAYING; i++)
      {
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
         alGetSourcei(source, AL_SOURCE_STATE, &state);
      }
      EXPECT_NE(state, AL_PLAYING);
      // A little silence after the sound, then the backend finishes the file.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      alSourcei(source, AL_BUFFER, 0);
      buffer.unlock();
      alxCloseDevice();

      WavReader wav;
      EXPECT_TRUE(wav.load(waveBackend::outputFile()));
      if (wav.channels.empty())
         return heard;
      const long first = wav.onset(0), last = wav.lastSound(0);
      EXPECT_GE(first, 0);
      if (first < 0)
         return heard;
      // The middle of the tone, away from its edges.
      const size_t from = size_t(first) + 2000, to = size_t(last) - 2000;
      heard.pitch = wav.pitch(0, from, to);
      heard.level = wav.rms(0, from, to);
      heard.frames = last - first;
      EXPECT_NEAR(wav.rms(1, from, to), heard.level, heard.level * 0.05) << "both channels alike";
      return heard;
   }

   class WaveBackendTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         waveBackend::outputFile();
         directory = new TempDirectory;
         ResourceManager::createGlobal();
      }
      void TearDown() override
      {
         alxCloseDevice();
         ResourceManager::destroyGlobal();
         delete directory;
         SimTest::TearDown();
      }
      TempDirectory *directory = nullptr;
   };
}

TEST_F(WaveBackendTest, AWavToneAndItsOggTwinSoundAlike)
{
   soundWriter::Tone tone;
   tone.frequency = 440;
   tone.seconds = 0.5;
   tone.rate = 44100;
   tone.channels = 1;
   tone.amplitude = 0.5;
   ASSERT_TRUE(soundWriter::writeTone("tone.wav", tone));
   ASSERT_TRUE(soundWriter::writeTone("twin.ogg", tone));

   const Heard wav = play("tone.wav");
   const Heard ogg = play("twin.wav");   // missing: its ".ogg" plays
   EXPECT_NEAR(wav.pitch, 440, 2);
   EXPECT_NEAR(ogg.pitch, 440, 2);
   ASSERT_GT(wav.level, 0.05);
   EXPECT_NEAR(20 * std::log10(ogg.level / wav.level), 0, 1);
   EXPECT_NEAR(wav.frames, 22050, 600);
   EXPECT_NEAR(ogg.frames, 22050, 600);
}

TEST_F(WaveBackendTest, AnEightBitStereoToneKeepsItsPitch)
{
   soundWriter::Tone tone;
   tone.frequency = 660;
   tone.seconds = 0.4;
   tone.rate = 22050;
   tone.channels = 2;
   tone.bits = 8;
   ASSERT_TRUE(soundWriter::writeTone("stereo8.wav", tone));
   const Heard heard = play("stereo8.wav");
   EXPECT_NEAR(heard.pitch, 660, 3);
   EXPECT_NEAR(heard.frames, 0.4 * 44100, 600);
}
