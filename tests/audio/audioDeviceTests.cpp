// The OpenAL binding and the audio device over a fake OpenAL library: the
// defaults, missing entries, a device short of sources, reopening.
#include "audio/audioDevice.h"
#include "console/simTestFixture.h"
#include "platform/platformAL.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
   /// What the fake library was asked and how it answers.
   struct FakeOpenAL
   {
      // Checked against one request at a time and not against a running total, so a reopened
      // device gets its sources too.
      U32 maxSources = 16;
      bool giveContext = true;
      std::string missing;   ///< an entry the library lacks
      ALenum error = AL_NO_ERROR;
      std::vector<int> sourceRequests;
      std::vector<ALuint> deleted;
      ALenum distanceModel = 0;
      ALCcontext *current = nullptr;
      // Counts on through a reopening and starts at 1, so that 0 can mean an empty slot.
      ALuint nextSource = 1;
      int opens = 0, closes = 0, contextsDestroyed = 0;
   };
   // Global, because the entries are plain functions with no argument to carry it; SetUp resets it
   // for each test.
   FakeOpenAL fake;

   // Only the addresses are used, as device and context handles that differ from null.
   char deviceToken, contextToken;

   // Reading the error also clears it, as the real alGetError does.
   ALenum fakeGetError()
   {
      const ALenum e = fake.error;
      fake.error = AL_NO_ERROR;
      return e;
   }
   void fakeGenSources(ALsizei n, ALuint *names)
   {
      fake.sourceRequests.push_back(n);
      // A request that is too large is refused whole and leaves names untouched, so the caller has
      // to try a smaller one.
      if (U32(n) > fake.maxSources)
      {
         fake.error = AL_INVALID_VALUE;
         return;
      }
      for (ALsizei i = 0; i < n; i++)
         names[i] = fake.nextSource++;
   }
   void fakeDeleteSources(ALsizei n, const ALuint *names)
   {
      fake.deleted.insert(fake.deleted.end(), names, names + n);
   }
   void fakeDistanceModel(ALenum model) { fake.distanceModel = model; }
   // Leaves an error pending. The five-source test expects AL_NO_ERROR after opening, so an open
   // that calls this must read the error away.
   void fakeEnable(ALenum) { fake.error = AL_INVALID_ENUM; }
   ALCdevice *fakeOpenDevice(const ALCchar *)
   {
      fake.opens++;
      return reinterpret_cast<ALCdevice *>(&deviceToken);
   }
   ALCboolean fakeCloseDevice(ALCdevice *)
   {
      fake.closes++;
      return ALC_TRUE;
   }
   ALCcontext *fakeCreateContext(ALCdevice *, const ALCint *)
   {
      return fake.giveContext ? reinterpret_cast<ALCcontext *>(&contextToken) : nullptr;
   }
   ALCboolean fakeMakeCurrent(ALCcontext *context)
   {
      fake.current = context;
      return ALC_TRUE;
   }
   ALCcontext *fakeGetCurrentContext() { return fake.current; }
   void fakeDestroyContext(ALCcontext *) { fake.contextsDestroyed++; }
   // Its address fills the entries that the fake does not implement; a call through another
   // signature would be undefined behaviour.
   void neverCalled() {}

   void *fakeOpen() { return &fake; }
   void *fakeLookUp(void *, const char *name)
   {
      static const std::map<std::string, void *> entries = {
         {"alGetError", reinterpret_cast<void *>(&fakeGetError)},
         {"alGenSources", reinterpret_cast<void *>(&fakeGenSources)},
         {"alDeleteSources", reinterpret_cast<void *>(&fakeDeleteSources)},
         {"alDistanceModel", reinterpret_cast<void *>(&fakeDistanceModel)},
         {"alEnable", reinterpret_cast<void *>(&fakeEnable)},
         {"alcOpenDevice", reinterpret_cast<void *>(&fakeOpenDevice)},
         {"alcCloseDevice", reinterpret_cast<void *>(&fakeCloseDevice)},
         {"alcCreateContext", reinterpret_cast<void *>(&fakeCreateContext)},
         {"alcMakeContextCurrent", reinterpret_cast<void *>(&fakeMakeCurrent)},
         {"alcGetCurrentContext", reinterpret_cast<void *>(&fakeGetCurrentContext)},
         {"alcDestroyContext", reinterpret_cast<void *>(&fakeDestroyContext)},
      };
      // Tested before the table's answer is used, so that even an entry the fake implements can be
      // made missing.
      if (fake.missing == name)
         return nullptr;
      auto found = entries.find(name);
      // Other names get a non-null address, so the binding counts them as found.
      return found != entries.end() ? found->second : reinterpret_cast<void *>(&neverCalled);
   }
   void fakeClose(void *) {}
   const OpenALBinding::Library fakeLibrary = {fakeOpen, fakeLookUp, fakeClose};

   void *noLibrary() { return nullptr; }
   const OpenALBinding::Library absentLibrary = {noLibrary, fakeLookUp, fakeClose};

   class AudioDeviceTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         fake = FakeOpenAL();
         OpenALBinding::setLibrary(&fakeLibrary);
      }
      void TearDown() override
      {
         // Closed while the fake entries are still bound, since closing calls them.
         alxCloseDevice();
         OpenALBinding::setLibrary(nullptr);
         SimTest::TearDown();
      }
   };
}

TEST_F(AudioDeviceTest, UnboundEntriesAnswerHarmlessly)
{
   OpenALBinding::unload();
   // The defaults' own answers. Later tests use 0xA003 to tell that the fake, which answers
   // AL_NO_ERROR when nothing failed, is no longer bound.
   EXPECT_EQ(alGetError(), 0xA003);
   EXPECT_EQ(alGetEnumValue("AL_GAIN"), 0xA002);
   EXPECT_EQ(alcGetError(nullptr), 0xA001);
   EXPECT_EQ(alcOpenDevice(nullptr), nullptr);
   EXPECT_EQ(alcGetCurrentContext(), nullptr);
   EXPECT_EQ(alIsBuffer(1), AL_FALSE);
   EXPECT_EQ(alGetString(AL_VENDOR), nullptr);
   EXPECT_EQ(alGetFloat(AL_GAIN), 0.0f);
   // Filled with 7 so that a default writing to the array would show.
   ALuint names[2] = {7, 7};
   alGenBuffers(2, names);
   EXPECT_EQ(names[0], 7u);
}

TEST_F(AudioDeviceTest, TheEntryTableHoldsTheSixtyThreeNamesInBindingOrder)
{
   EXPECT_STREQ(OpenALBinding::entryName(0), "alEnable");
   EXPECT_STREQ(OpenALBinding::entryName(12), "alGetError");
   EXPECT_STREQ(OpenALBinding::entryName(53), "alcOpenDevice");
   EXPECT_STREQ(OpenALBinding::entryName(62), "alcGetError");
   // 63 is one past the last entry and answers null instead of reading beyond the table.
   EXPECT_EQ(OpenALBinding::entryName(63), nullptr);
}

TEST_F(AudioDeviceTest, AMissingEntryIsNamedAndTheOpenFails)
{
   fake.missing = "alSourcePlayv";
   PrintCapture capture;
   EXPECT_FALSE(alxOpenDevice());
   EXPECT_TRUE(capture.hasError(" Missing OpenAL function 'alSourcePlayv'"));
   EXPECT_EQ(capture.errorCount(), 1u);
   EXPECT_FALSE(OpenALBinding::isLoaded());
   // The defaults are back, not the null of the missing entry.
   alSourcePlayv(0, nullptr);
   EXPECT_EQ(alGetError(), 0xA003);
   // The binding fails first, so no device was opened that would need closing.
   EXPECT_EQ(fake.opens, 0);
}

TEST_F(AudioDeviceTest, NoLibraryFailsTheOpenSilently)
{
   OpenALBinding::setLibrary(&absentLibrary);
   PrintCapture capture;
   EXPECT_FALSE(alxOpenDevice());
   EXPECT_TRUE(capture.lines.empty());
   EXPECT_FALSE(alxIsDeviceOpen());
   EXPECT_EQ(Con::evaluateText("return OpenALInitDriver();"), std::string("0"));
}

TEST_F(AudioDeviceTest, ADeviceWithFiveSourcesOpensAfterAskingForSixteenDownToSix)
{
   fake.maxSources = 5;
   ASSERT_TRUE(alxOpenDevice());
   EXPECT_EQ(audioDevice().numSources, 5u);
   // Each refusal lowers the request by one until 5 fits, 12 requests in all. The names 1 to 5 go
   // to slots 0 to 4, and slot 5 keeps 0.
   EXPECT_EQ(fake.sourceRequests, (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5}));
   EXPECT_EQ(audioDevice().slots[4].source, 5u);
   EXPECT_EQ(audioDevice().slots[5].source, 0u);
   EXPECT_EQ(fake.distanceModel, 0xD001);
   EXPECT_EQ(alGetError(), AL_NO_ERROR);
   for (F32 volume : audioDevice().channelVolume)
      EXPECT_EQ(volume, 1.0f);
}

TEST_F(AudioDeviceTest, ADeviceWithoutSourcesClosesAgain)
{
   fake.maxSources = 0;
   EXPECT_FALSE(alxOpenDevice());
   // 16 down to 1, all refused; then the device is closed and the library unloaded.
   EXPECT_EQ(fake.sourceRequests.size(), 16u);
   EXPECT_EQ(fake.closes, 1);
   EXPECT_FALSE(OpenALBinding::isLoaded());
}

TEST_F(AudioDeviceTest, NoContextFailsTheOpen)
{
   fake.giveContext = false;
   EXPECT_FALSE(alxOpenDevice());
   EXPECT_FALSE(alxIsDeviceOpen());
   EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(AudioDeviceTest, ReopeningClosesEverythingOfTheFirstDevice)
{
   ASSERT_TRUE(alxOpenDevice());
   // Changed so that the reset to 1 on reopening can be seen.
   audioDevice().channelVolume[3] = 0.25f;
   const U32 generation = audioDevice().generation;
   ASSERT_TRUE(alxOpenDevice());
   // The first device held names 1 to 16. They are deleted, and those of the second start at 17.
   EXPECT_EQ(fake.deleted.size(), 16u);
   EXPECT_EQ(fake.deleted.front(), 1u);
   EXPECT_EQ(fake.contextsDestroyed, 1);
   EXPECT_EQ(fake.closes, 1);
   EXPECT_EQ(audioDevice().slots[0].source, 17u);
   EXPECT_EQ(audioDevice().channelVolume[3], 1.0f);
   // Goes up by one for a reopening, although that both closes and opens.
   EXPECT_EQ(audioDevice().generation, generation + 1);

   Con::evaluateText("OpenALShutdownDriver();");
   // The 16 of the first device and the 16 of the second.
   EXPECT_EQ(fake.deleted.size(), 32u);
   EXPECT_FALSE(alxIsDeviceOpen());
   EXPECT_EQ(alGetError(), 0xA003);
}
