// Streamed sounds over the fake OpenAL library: the file streams' queues of
// 16 buffers, their ends, loops and dry restarts, the mixed stream's pool of
// 128, and streams in the layer (made, robbed, restarted, given up).
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "audio/oggMixedStreamSource.h"
#include "audio/queuedStreamSource.h"
#include "console/simTestFixture.h"
#include "testing/fakeOpenAL.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
   // The layer's time in these tests. It moves only when a test adds to it, so waits measured by
   // the layer pass without sleeping.
   U32 fakeNow = 10000;
   U32 fakeClock() { return fakeNow; }

   // Runs the audio layer on the fake library, the fake clock and files in a temporary directory.
   // Tests move playback on by hand with fake->play and then call alxUpdate, which is where
   // streams are refilled, restarted or reclaimed.
   class StreamSourceTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         directory = new TempDirectory;
         ResourceManager::createGlobal();
         fakeNow = 10000;
         Audio::setClock(fakeClock);
         fake = new FakeOpenAL::Scope;
      }
      void TearDown() override
      {
         // Undoes SetUp in reverse: the fake library goes first, while the resource manager still
         // exists, and SimTest goes last.
         delete fake;
         Audio::setClock(nullptr);
         ResourceManager::destroyGlobal();
         delete directory;
         SimTest::TearDown();
      }

      // With 16-bit mono samples the default rate gives 44100 bytes a second, the figure behind
      // the buffer counts in these tests.
      static void writeTone(const char *name, double seconds, int rate = 22050)
      {
         soundWriter::Tone tone;
         tone.seconds = seconds;
         tone.rate = rate;
         ASSERT_TRUE(soundWriter::writeTone(name, tone));
      }

      // Creates the source without playing it, and gives 0 when it is refused. The description is
      // a copy of the defaults, so one test's settings do not reach another.
      AudioHandle stream(const char *file, bool looping = false, F32 volume = 1.0f)
      {
         AudioSourceDescription d = AudioDescription().mDescription;
         d.isStreaming = true;
         d.isLooping = looping;
         d.volume = volume;
         return alxCreateSourceFromDescription(&d, file);
      }

      // Gives null both for a handle without a stream and for a stream of another kind.
      QueuedStreamSource *queued(AudioHandle handle)
      {
         return dynamic_cast<QueuedStreamSource *>(alxFindStreamSource(handle));
      }

      // The handle must belong to a living stream, as the lookup is not checked. The handle and
      // the OpenAL source name are different numbers; the fake's sources are keyed by the latter.
      FakeOpenAL::Source &sourceOf(AudioHandle handle)
      {
         return fake->state().sources[alxFindStreamSource(handle)->source];
      }

      TempDirectory *directory = nullptr;
      FakeOpenAL::Scope *fake = nullptr;
   };
}

TEST_F(StreamSourceTest, AShortOggFillsOneBufferIsAtItsEndAndLoopsAtTheNextUpdate)
{
   writeTone("short.ogg", 0.2);   // 8820 bytes of samples
   const AudioHandle handle = stream("short.ogg", true);
   ASSERT_NE(handle, 0u);
   // Bit 0x40000000 sets stream handles apart from those of buffered sounds.
   EXPECT_EQ(handle & 0x40000000u, 0x40000000u);
   QueuedStreamSource *s = queued(handle);
   ASSERT_NE(s, nullptr);
   // A piece is 32768 bytes, so 8820 bytes fit in one buffer and the file is already read to its
   // end when created.
   EXPECT_EQ(s->getQueuedCount(), 1u);
   EXPECT_TRUE(s->isAtEnd());
   // The stream loops by reading its file again. OpenAL's own looping would repeat whatever
   // happens to be queued.
   EXPECT_EQ(sourceOf(handle).ints[AL_LOOPING], AL_FALSE);
   // Not yet played: the update leaves its source alone.
   alxUpdate();
   ASSERT_EQ(alxFindStreamSource(handle), s);
   EXPECT_TRUE(s->isAtEnd());
   alxPlaySource(handle);
   alxUpdate();
   // Once it plays, an update at the end of a looping file starts reading again, which clears the
   // end state.
   EXPECT_FALSE(s->isAtEnd());
   EXPECT_GT(alxGetStreamDuration(handle), 0.19f);
}

// 65536 bytes are exactly 2 x 32768. The end must be noticed with the second piece, without a
// third, empty buffer being queued.
TEST_F(StreamSourceTest, WavDataOfTwoPiecesFillsTwoBuffersAndEndsOnTheSecond)
{
   soundWriter::Tone tone;
   tone.seconds = 32768.0 / 22050.0;   // 65536 bytes of 16-bit mono
   tone.rate = 22050;
   // Puts another chunk ahead of the format, so the reader has to look for the chunks it needs
   // instead of relying on fixed offsets.
   tone.listBeforeFormat = true;
   ASSERT_TRUE(soundWriter::writeTone("two.wav", tone));
   const AudioHandle handle = stream("two.wav");
   QueuedStreamSource *s = queued(handle);
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(s->getQueuedCount(), 2u);
   EXPECT_TRUE(s->isAtEnd());
   const FakeOpenAL::Source &source = sourceOf(handle);
   ASSERT_EQ(source.queue.size(), 2u);
   for (ALuint buffer : source.queue)
      EXPECT_EQ(fake->state().buffers[buffer].size, 32768);
}

TEST_F(StreamSourceTest, AWavStreamCannotTellItsPositionAndNoStreamSaysNothing)
{
   writeTone("tell.wav", 0.1);
   const AudioHandle handle = stream("tell.wav");
   ASSERT_NE(handle, 0u);
   PrintCapture capture;
   EXPECT_EQ(alxGetStreamPosition(handle), -1.0f);
   EXPECT_TRUE(capture.has("GetElapsedTime not implemented in WaveStreams yet"));
   capture.clear();
   // Neither handle names a stream: the first lacks the stream bit, the second has it but was not
   // handed out. Both give -1 without a message, unlike the WAV stream above.
   EXPECT_EQ(alxGetStreamPosition(12345), -1.0f);
   EXPECT_EQ(alxGetStreamDuration(0x40000000u | 777u), -1.0f);
   EXPECT_TRUE(capture.lines.empty());
}

TEST_F(StreamSourceTest, FilesThatAreNoStreamsGiveNoSound)
{
   writeTone("tone.wav", 0.1);
   // The contents are still a valid WAV, so it is the file's extension that gets it refused.
   std::rename("tone.wav", "tone.mp3");
   EXPECT_EQ(stream("tone.mp3"), 0u);
   EXPECT_EQ(stream("missing.ogg") != 0, true) << "a stream is made before its file is read";
   // A refused file must not keep a slot: whatever is still taken belongs to the stream made for
   // "missing.ogg".
   for (U32 i = 0; i < audioDevice().numSources; i++)
   {
      const AudioHandle handle = audioDevice().slots[i].handle;
      EXPECT_TRUE(handle == 0 || (handle & 0x40000000u) != 0) << "slot " << i;
   }
}

TEST_F(StreamSourceTest, ADryStreamIsRefilledAndStartedAgainAndAFinishedOneIsForgotten)
{
   writeTone("long.ogg", 10.0);   // 441000 bytes: 14 pieces
   const AudioHandle handle = alxPlaySource(stream("long.ogg"));
   QueuedStreamSource *s = queued(handle);
   ASSERT_NE(s, nullptr);
   // 441000 / 32768 is 13.5, so 14 pieces, the last one partly filled. That is below the queue's
   // 16, so the whole file is queued at once.
   ASSERT_EQ(s->getQueuedCount(), 14u);
   EXPECT_TRUE(s->isAtEnd());
   // Play half, then the rest while no update comes: the source runs dry.
   const ALuint name = s->source;
   fake->play(name, 7);
   alxUpdate();
   EXPECT_EQ(s->getQueuedCount(), 7u) << "at its end nothing more is queued";
   fake->play(name, 7);
   ASSERT_EQ(fake->state().sources[name].state, AL_STOPPED);
   alxUpdate();
   // The first update after the source stops only marks the stream as played out; the second one
   // reclaims it. From then on s must not be used, which is why the next check goes through the
   // handle.
   EXPECT_TRUE(s->hasPlayedOut());
   alxUpdate();
   EXPECT_EQ(alxFindStreamSource(handle), nullptr) << "its source is reclaimed";
   EXPECT_EQ(audioDevice().slots[0].handle, 0u);

   // A looping one that runs dry is refilled and plays on.
   const AudioHandle loop = alxPlaySource(stream("long.ogg", true));
   QueuedStreamSource *l = queued(loop);
   ASSERT_NE(l, nullptr);
   // All 14 buffers play between two updates, so the source has stopped by the time the layer
   // looks at it.
   fake->play(l->source, 14);
   alxUpdate();
   EXPECT_EQ(fake->state().sources[l->source].state, AL_PLAYING);
   EXPECT_EQ(l->getQueuedCount(), 14u);
   // Played buffers were taken off the queue before it was refilled; otherwise the restarted
   // source would carry them along.
   EXPECT_EQ(fake->state().sources[l->source].processed, 0);
   EXPECT_TRUE(alxIsSourcePlaying(loop));
}

TEST_F(StreamSourceTest, TheMixedStreamRecyclesPlayedBuffersOnlyWhenAllAreOut)
{
   // This name selects the mixed stream and is not a file to open. Its buffers are filled and
   // queued by the caller.
   const AudioHandle handle = stream("oggMixedStream");
   auto *mixed = dynamic_cast<OggMixedStreamSource *>(alxFindStreamSource(handle));
   ASSERT_NE(mixed, nullptr);
   std::set<ALuint> buffers;
   std::vector<ALuint> order;
   for (int i = 0; i < 128; i++)
   {
      const ALuint buffer = mixed->getFreeBuffer();
      ASSERT_NE(buffer, 0u);
      buffers.insert(buffer);
      order.push_back(buffer);
   }
   EXPECT_EQ(buffers.size(), 128u);
   // The pool is used up and nothing has been queued, so there is no played buffer to take back; 0
   // means "none now".
   EXPECT_EQ(mixed->getFreeBuffer(), 0u) << "none played yet";
   const S16 samples[64] = {};
   for (int i = 0; i < 3; i++)
   {
      EXPECT_TRUE(mixed->fillBuffer(order[size_t(i)], AL_FORMAT_MONO16, samples, sizeof(samples), 22050));
      EXPECT_TRUE(mixed->queueBuffer(order[size_t(i)]));
   }
   alxPlaySource(handle);
   EXPECT_EQ(mixed->getCurrentBuffer(), order[0]);
   fake->play(mixed->source, 2);
   EXPECT_EQ(mixed->getCurrentBuffer(), order[2]);
   // With the pool empty, played buffers come back in the order they were queued. The third is
   // still playing, so the request after these two gets 0.
   EXPECT_EQ(mixed->getFreeBuffer(), order[0]);
   EXPECT_EQ(mixed->getFreeBuffer(), order[1]);
   EXPECT_EQ(mixed->getFreeBuffer(), 0u);
   // Dry: the next buffer queued starts it again, without the played one.
   fake->play(mixed->source, 1);
   EXPECT_TRUE(mixed->queueBuffer(order[0]));
   EXPECT_EQ(fake->state().sources[mixed->source].queue, std::vector<ALuint>{order[0]});
   EXPECT_EQ(fake->state().sources[mixed->source].state, AL_PLAYING);
   alxStopSource(handle);
   EXPECT_EQ(alxFindStreamSource(handle), nullptr);
}

// The music and 15 clicks take the 16 sources, and a louder click then robs the music, the
// quietest at 0.3. Both passes wait for it to come back; they differ in whether a source is free
// at that moment.
TEST_F(StreamSourceTest, ARobbedStreamComesBackOnAFreeSourceAndIsGivenUpWhenItWouldHaveToRob)
{
   writeTone("music.ogg", 2.0);
   writeTone("click.wav", 0.05);
   for (const bool freeSource : {true, false})
   {
      SCOPED_TRACE(freeSource ? "a free source" : "only by robbing");
      const AudioHandle music = alxPlaySource(stream("music.ogg", true, 0.3f));
      ASSERT_NE(music, 0u);
      AudioSourceDescription click = AudioDescription().mDescription;
      click.volume = 0.4f;
      std::vector<AudioHandle> shots;
      for (int i = 0; i < 15; i++)
         shots.push_back(alxPlaySource(alxCreateSourceFromDescription(&click, "click.wav")));
      click.volume = 0.9f;
      shots.push_back(alxPlaySource(alxCreateSourceFromDescription(&click, "click.wav")));
      EXPECT_FALSE(alxIsSourcePlaying(music)) << "robbed";
      F32 gain = 0;
      alxGetSourceFloat(music, AL_GAIN_LINEAR, &gain);
      EXPECT_EQ(gain, 0.3f) << "its state is kept";
      alxStopSource(shots[3]);
      click.volume = 0.2f;
      if (!freeSource)   // a quieter sound takes the free source
      {
         // At 0.2 this click is quieter than the music's 0.3, yet the music does not take its
         // source: a returning stream is given up instead of robbing.
         ASSERT_NE(alxPlaySource(alxCreateSourceFromDescription(&click, "click.wav")), 0u);
      }
      fakeNow += 600;
      alxUpdate();
      if (freeSource)
      {
         EXPECT_TRUE(alxIsSourcePlaying(music));
         ASSERT_NE(queued(music), nullptr);
         EXPECT_GT(queued(music)->getQueuedCount(), 0u) << "plays again from the start";
      }
      else
         EXPECT_EQ(alxFindStreamSource(music), nullptr);
      alxStopAllSources();
      fakeNow += 1000;
   }
   // The shots share one buffer for "click.wav", while the streams' own buffers must have been
   // deleted along with them, in both passes.
   EXPECT_EQ(fake->state().buffers.size(), 1u) << "only the click's buffer is left";
}

TEST_F(StreamSourceTest, StreamsThatCannotStartAreRefusedAndGiveTheirSourceBack)
{
   soundWriter::Tone tone;
   tone.seconds = 0.5;
   tone.channels = 3;   // would play as stereo noise
   ASSERT_TRUE(soundWriter::writeTone("three.ogg", tone));
   std::string adpcm = soundWriter::wavBytes(soundWriter::Tone());
   // Byte 20 is the low byte of the format tag: 12 bytes of RIFF header and 8 of the "fmt "
   // chunk's header come before it.
   adpcm[20] = 2;   // format tag 2: not PCM
   ASSERT_TRUE(soundWriter::writeFile("adpcm.wav", adpcm));
   for (const char *file : {"three.ogg", "adpcm.wav", "missing.ogg"})
   {
      SCOPED_TRACE(file);
      const AudioHandle handle = alxPlaySource(stream(file));
      // Playing still gives a handle, because the failure shows only as an empty queue. The source
      // is given back at the next update.
      ASSERT_NE(handle, 0u);
      QueuedStreamSource *s = queued(handle);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->getQueuedCount(), 0u);
      EXPECT_TRUE(fake->state().sources[s->source].queue.empty()) << "nothing queued";
      fake->state().sources[s->source].state = AL_STOPPED;   // as OpenAL stops a source with no buffer
      alxUpdate();
      EXPECT_EQ(alxFindStreamSource(handle), nullptr) << "its source is reclaimed";
      EXPECT_EQ(audioDevice().slots[0].handle, 0u);
   }
}
