// Sound buffers from ".wav" and ".ogg" files, on OpenAL Soft's wave backend,
// and the WAV reader's refusals of damaged files.
#include "audio/audioBuffer.h"
#include "audio/audioDevice.h"
#include "audio/oggVorbisFile.h"
#include "audio/soundData.h"
#include "audio/wavFile.h"
#include "console/simTestFixture.h"
#include "core/memStream.h"
#include "testing/printCapture.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
   // Writes small tone files to disk, loads them by name through AudioBuffer::find and checks what
   // OpenAL reports for the buffer that getALBuffer makes. The fixture supplies what that path
   // needs, so a test first writes its file and then asks for it. The WavReader and OggReader
   // tests need no device or directory: they feed bytes in memory to the reader functions and look
   // at the SoundData that comes back.
   class AudioBufferTest : public SimTest
   {
   protected:
      // The device opens last, on top of the backend, the directory and the resource manager;
      // TearDown takes them down in the reverse order.
      void SetUp() override
      {
         SimTest::SetUp();
         waveBackend::outputFile();
         directory = new TempDirectory;
         ResourceManager::createGlobal();
         ASSERT_TRUE(alxOpenDevice());
      }
      void TearDown() override
      {
         alxCloseDevice();
         ResourceManager::destroyGlobal();
         delete directory;
         SimTest::TearDown();
      }

      static void write(const std::string &name, const std::string &bytes)
      {
         ASSERT_TRUE(soundWriter::writeFile(name, bytes));
      }

      TempDirectory *directory = nullptr;
   };

   soundWriter::Tone tone(int channels, int bits, int rate, double seconds = 1)
   {
      soundWriter::Tone t;
      t.channels = channels;
      t.bits = bits;
      t.rate = rate;
      t.seconds = seconds;
      return t;
   }

   bool readWav(const std::string &bytes, SoundData &sound)
   {
      MemStream stream(U32(bytes.size()), const_cast<char *>(bytes.data()), true, false);
      return readWAVSound(stream, sound);
   }

   // Overwrites four bytes in little-endian order, as RIFF sizes are stored: 10 at offset 16
   // becomes 0A 00 00 00. The string does not grow, so at + 4 must not pass its end.
   void putU32At(std::string &bytes, size_t at, uint32_t value)
   {
      for (int i = 0; i < 4; i++)
         bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
   }
}

TEST_F(AudioBufferTest, OneSecondLastsOneThousandMilliseconds)
{
   // Every mix of one or two channels with 8 or 16 bits. The first case has 44100 * 2 * 2 = 176400
   // bytes and plays as many a second, which gives 1000 ms.
   struct Case
   {
      int channels, bits, rate;
   } cases[] = {{2, 16, 44100}, {1, 8, 22050}, {1, 16, 11025}, {2, 8, 8000}};
   for (const Case &c : cases)
   {
      const std::string name = "tone" + std::to_string(c.channels) + "_" + std::to_string(c.bits) + ".wav";
      write(name, soundWriter::wavBytes(tone(c.channels, c.bits, c.rate)));
      ResourceHandle<AudioBuffer> buffer = AudioBuffer::find(name.c_str());
      ASSERT_TRUE(buffer.isLoaded()) << name;
      const ALuint al = buffer->getALBuffer();
      ASSERT_NE(al, 0u) << name;
      EXPECT_EQ(alxGetBufferDurationMs(al), 1000) << name;
   }
}

TEST_F(AudioBufferTest, AMissingWavFallsBackToItsOggTwin)
{
   write("music.ogg", soundWriter::oggBytes(tone(2, 16, 44100, 0.5)));
   // Only music.ogg exists; the upper-case extension shows that the swap to the twin ignores case.
   ResourceHandle<AudioBuffer> buffer = AudioBuffer::find("music.WAV");
   ASSERT_TRUE(buffer.isLoaded());
   EXPECT_STREQ(buffer->getFileName(), "music.ogg");
   const ALuint al = buffer->getALBuffer();
   ASSERT_NE(al, 0u);
   EXPECT_NEAR(alxGetBufferDurationMs(al), 500, 1);
   ALint channels = 0;
   alGetBufferi(al, AL_CHANNELS, &channels);
   EXPECT_EQ(channels, 2);

   EXPECT_FALSE(AudioBuffer::find("nothing.wav").isLoaded());
   EXPECT_FALSE(AudioBuffer::find("nothing.ogg").isLoaded());
}

TEST_F(AudioBufferTest, AListChunkBeforeTheFormatAndPadBytesLoad)
{
   soundWriter::Tone t = tone(1, 8, 22050, 0.5);
   // At one byte a frame this makes 1001 bytes and replaces the half second given above. RIFF pads
   // an odd chunk to an even length, and the size checked below must leave that pad byte out.
   t.seconds = 1001.0 / 22050;   // an odd data size
   t.listBeforeFormat = true;
   t.samplerChunk = true;
   write("odd.wav", soundWriter::wavBytes(t));
   ResourceHandle<AudioBuffer> buffer = AudioBuffer::find("odd.wav");
   ASSERT_TRUE(buffer.isLoaded());
   const ALuint al = buffer->getALBuffer();
   ASSERT_NE(al, 0u);
   ALint size = 0;
   alGetBufferi(al, AL_SIZE, &size);
   EXPECT_EQ(size, 1001);
}

TEST_F(AudioBufferTest, TheBufferIsMadeOnceAndNotReadAgain)
{
   write("once.wav", soundWriter::wavBytes(tone(1, 16, 22050, 0.1)));
   ResourceHandle<AudioBuffer> buffer = AudioBuffer::find("once.wav");
   ASSERT_TRUE(buffer.isLoaded());
   const ALuint first = buffer->getALBuffer();
   ASSERT_NE(first, 0u);
   // Gone from disk: a second read would fail.
   ASSERT_EQ(std::remove("once.wav"), 0);
   // Both a repeated call and a second find by name must give the buffer already made.
   EXPECT_EQ(buffer->getALBuffer(), first);
   EXPECT_EQ(AudioBuffer::find("once.wav")->getALBuffer(), first);
}

TEST_F(AudioBufferTest, WithoutAContextNoBufferIsMade)
{
   write("quiet.wav", soundWriter::wavBytes(tone(1, 16, 22050, 0.1)));
   ResourceHandle<AudioBuffer> buffer = AudioBuffer::find("quiet.wav");
   ASSERT_TRUE(buffer.isLoaded());
   // Closed before the first getALBuffer: the resource is loaded by now, but OpenAL has no context
   // to make a buffer in.
   alxCloseDevice();
   EXPECT_EQ(buffer->getALBuffer(), 0u);
}

TEST_F(AudioBufferTest, ABufferOfAnEarlierDeviceIsMadeAgainAfterReopening)
{
   write("again.wav", soundWriter::wavBytes(tone(1, 16, 22050, 0.25)));
   ResourceHandle<AudioBuffer> buffer = AudioBuffer::find("again.wav");
   ASSERT_NE(buffer->getALBuffer(), 0u);
   // Opening again without closing replaces the device that the first buffer belonged to. The new
   // buffer may get the same number, so the test compares the duration, 0.25 s or 250 ms, and not
   // the names.
   ASSERT_TRUE(alxOpenDevice());
   const ALuint made = buffer->getALBuffer();
   ASSERT_NE(made, 0u);
   EXPECT_EQ(alxGetBufferDurationMs(made), 250);
}

TEST_F(AudioBufferTest, ADurationOfNoBufferIsAnError)
{
   PrintCapture capture;
   EXPECT_EQ(alxGetBufferDurationMs(0), 0);
   EXPECT_TRUE(capture.hasError("alxGetWaveLen: invalid buffer"));
   capture.clear();
   EXPECT_EQ(alxGetBufferDurationMs(ALuint(-1)), 0);
   EXPECT_TRUE(capture.lines.empty());
}

TEST_F(AudioBufferTest, AnUnreadableFileGivesNoBuffer)
{
   write("broken.wav", "RIFF\x04\x00\x00\x00WAVE");
   write("broken2.ogg", "OggS not really");
   PrintCapture capture;
   // find still gives a resource for these files, so it can be dereferenced; the failure shows up
   // as buffer 0.
   EXPECT_EQ(AudioBuffer::find("broken.wav")->getALBuffer(), 0u);
   EXPECT_EQ(AudioBuffer::find("broken2.ogg")->getALBuffer(), 0u);
   EXPECT_EQ(capture.errorCount(), 0u);
}

TEST(WavReader, DamagedFilesAreRefused)
{
   // 80 samples of 2 bytes, so 160 bytes of data from offset 44. Patched cases start from a copy
   // of it, so that one fault is tested at a time.
   const std::string good = soundWriter::wavBytes(tone(1, 16, 8000, 0.01));
   // good: RIFF header 12, "fmt " header at 12 (size at 16), data header at 36.
   struct Case
   {
      const char *what;
      std::string bytes;
   };
   std::vector<Case> cases;
   {
      std::string b = good;
      putU32At(b, 16, 10);   // a format chunk too short for its fields
      cases.push_back({"short fmt", b});
   }
   {
      std::string b = good;
      // Added to the data offset in 32 bits this wraps: 44 + 0xFFFFFFF0 gives 28, which would look
      // like an end inside the file.
      putU32At(b, 40, 0xFFFFFFF0);   // data past the file
      cases.push_back({"data past the file", b});
   }
   {
      std::string b = good;
      // The form tag takes 4 of these bytes and the format chunk 8 + 16 more, 28 in all.
      putU32At(b, 4, 20);   // chunks past the RIFF size
      cases.push_back({"past the RIFF size", b});
   }
   {
      std::string b = good;
      putU32At(b, 4, 2);   // no room even for the form tag
      cases.push_back({"RIFF size below 4", b});
   }
   {
      soundWriter::Tone t = tone(1, 16, 8000, 0.01);
      t.bits = 24;
      cases.push_back({"24 bits", soundWriter::wavBytes(t)});
   }
   {
      soundWriter::Tone t = tone(1, 16, 8000, 0.01);
      t.channels = 3;
      cases.push_back({"3 channels", soundWriter::wavBytes(t)});
   }
   {
      std::string b = good;
      b[20] = 3;   // IEEE float: not PCM, no data loads
      cases.push_back({"not PCM", b});
   }
   {
      std::string b = good.substr(0, 36);
      cases.push_back({"no data chunk", b});
   }
   {
      soundWriter::Tone t = tone(1, 16, 8000, 0.01);
      t.samplerChunk = true;
      std::string b = soundWriter::wavBytes(t);
      // With samplerChunk set the sampler chunk follows the format, so offset 40 holds its size
      // and not that of the data.
      putU32At(b, 40, 20);   // a sampler chunk too short for its 60 bytes
      cases.push_back({"short smpl", b});
   }
   cases.push_back({"twelve bytes", good.substr(0, 12)});
   cases.push_back({"truncated", good.substr(0, 7)});
   for (const Case &c : cases)
   {
      // A fresh object for each case, so a null data pointer shows that the refusal left nothing
      // behind.
      SoundData sound;
      EXPECT_FALSE(readWav(c.bytes, sound)) << c.what;
      EXPECT_EQ(sound.data, nullptr) << c.what;
   }

   SoundData sound;
   ASSERT_TRUE(readWav(good, sound));
   EXPECT_EQ(sound.format, AL_FORMAT_MONO16);
   EXPECT_EQ(sound.frequency, 8000u);
   EXPECT_EQ(sound.size, 160u);
}

TEST(WavReader, ALaterDataChunkReplacesTheFirst)
{
   std::string bytes = soundWriter::wavBytes(tone(2, 8, 8000, 0.01));
   bytes += "data";
   soundWriter::putU32(bytes, 6);
   bytes += "abcdef";
   // The RIFF size counts what follows its own 8 bytes; left as it was, the appended chunk would
   // lie past the RIFF end.
   putU32At(bytes, 4, uint32_t(bytes.size() - 8));
   SoundData sound;
   ASSERT_TRUE(readWav(bytes, sound));
   EXPECT_EQ(sound.format, AL_FORMAT_STEREO8);
   ASSERT_EQ(sound.size, 6u);
   EXPECT_EQ(std::string(reinterpret_cast<char *>(sound.data), 6), "abcdef");
}

TEST(OggReader, OneOrTwoChannelsDecodeAndMoreAreRefused)
{
   for (int channels : {1, 2, 3})
   {
      soundWriter::Tone t = tone(channels, 16, 22050, 0.2);
      const std::string bytes = soundWriter::oggBytes(t);
      // The writer can encode three channels too, so that refusal is the reader's own.
      ASSERT_FALSE(bytes.empty());
      MemStream stream(U32(bytes.size()), const_cast<char *>(bytes.data()), true, false);
      SoundData sound;
      const bool read = readOggSound(stream, sound);
      if (channels == 3)
      {
         EXPECT_FALSE(read);
         continue;
      }
      ASSERT_TRUE(read);
      EXPECT_EQ(sound.format, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
      EXPECT_EQ(sound.frequency, 22050u);
      // 22050 * 0.2 = 4410 frames at 2 bytes a sample: 8820 bytes for mono, 17640 for stereo.
      EXPECT_EQ(sound.size, U32(4410 * 2 * channels));
   }
}
