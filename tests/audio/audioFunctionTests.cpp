// The audio script functions over the fake OpenAL library: their usage texts
// and argument counts, names looked up by kind, sounds made and played from
// script, channel volumes and the three-number results.
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/namespace.h"
#include "console/simTestFixture.h"
#include "core/stringTable.h"
#include "testing/fakeOpenAL.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

namespace
{
   // Calls the audio script functions as script text and judges them by the strings they return,
   // the console messages they print and the state they leave in the fake OpenAL sources. The
   // fixture builds in order: the simulation, a temporary directory, the resource manager, a short
   // tone, the fake library, then the datablocks that the script calls name. Handles travel from
   // one call to the next as text, so a test pastes the result of one eval into the expression of
   // the next. A table of expected usage texts and argument counts is checked against the global
   // namespace separately.
   class AudioFunctionTest : public SimTest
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
         fake = new FakeOpenAL::Scope;
         Con::evaluateText("datablock AudioDescription(FnLoop) { isLooping = true; volume = 0.8; };"
                           "datablock AudioDescription(FnShot) { volume = 1; };"
                           "datablock AudioProfile(FnProfile) { filename = \"tone.wav\"; description = FnShot; };");
      }
      // Undoes SetUp in reverse, so the fake library goes while the resource manager and the sound
      // file still exist.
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

   // The counts include the function's own name: alxStop takes one handle and is listed as 2, 2,
   // and a function without arguments as 1, 1.
   struct Usage
   {
      const char *name;
      S32 minArgs, maxArgs;
      const char *usage;
   };

   // The texts are compared character by character, so their spelling, blanks and line breaks are
   // part of the expectation. A row added or removed here also changes the number 25 in the test
   // below.
   const Usage Usages[] = {
      {"OpenALInitDriver", 1, 1, "Initializes the OpenAL driver.\n\n@note You must call this before any sounds will work!"},
      {"OpenALShutdownDriver", 1, 1, "OpenALShutdownDriver()"},
      {"OpenALRegisterExtensions", 1, 1, "OpenALRegisterExtensions()"},
      {"alGetString", 2, 2, "(string item)\n\nThis wraps alGetString()."},
      {"alxGetWaveLen", 2, 2,
       "(string filename)\n\n@param filename File to determine length of.\n@returns Length in milliseconds."},
      {"alxCreateSource", 2, 6,
       "(profile) or (profile, x,y,z) or (description, filename) or (description, filename, x,y,z)"},
      {"alxSourcef", 4, 4, "(handle, ALenum, value)"},
      {"alxSource3f", 3, 6,
       "(handle, ALenum, x, y, z)\n\n@note You can replace the last three parameters with a string, \"x y z\""},
      {"alxSourcei", 4, 4, "(handle, ALenum, value)"},
      {"alxGetSourcef", 3, 3, "(handle, ALenum)"},
      {"alxGetSource3f", 3, 3, "(handle, ALenum)"},
      {"alxGetSourcei", 3, 3, "(handle, ALenum)"},
      {"alxPlay", 2, 5, "alxPlay(handle) or alxPlay(profile) or alxPlay(profile, x,y,z)"},
      {"alxStop", 2, 2, "(int handle)"},
      {"alxStopAll", 1, 1, "()"},
      {"alxIsPlaying", 2, 5, "alxIsPlaying(handle)"},
      {"alxListenerf", 3, 3, "alxListener(ALenum, value)"},
      {"alListener3f", 3, 5, "alListener3f(ALenum, \"x y z\") or alListener3f(ALenum, x, y, z)"},
      {"alxGetListenerf", 2, 2, "alxGetListenerf(Alenum)"},
      {"alGetListener3f", 2, 2, "alGetListener3f(Alenum)"},
      {"alGetListeneri", 2, 2, "alGetListeneri(Alenum)"},
      {"alxGetChannelVolume", 2, 2,
       "(int channel_id)\n\n@param  channel_id  ID of channel to fetch volume from.\n@return Volume of channel."},
      {"alxSetChannelVolume", 3, 3,
       "(int channel_id, float volume)\n\n@param channel_id  ID of channel to set volume on.\n@param volume      New "
       "volume of channel, from 0.0f-1.0f"},
      {"alxGetStreamPosition", 2, 2, "alxGetStreamPosition(handle)"},
      {"alxGetStreamDuration", 2, 2, "alxGetStreamDuration(handle)"},
   };

   // Turns "alxPlay(0)" into "return alxPlay(0);", so the expression must come without its own
   // semicolon. Results are text, which is why numbers are compared as strings such as "0.5".
   std::string eval(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }
}

TEST_F(AudioFunctionTest, TheTwentyFiveFunctionsCarryTheirUsageAndCounts)
{
   EXPECT_EQ(sizeof(Usages) / sizeof(Usages[0]), 25u);
   for (const Usage &u : Usages)
   {
      NamespaceEntry *entry = Namespace::global()->lookup(StringTable->insert(u.name));
      // Stops the test on an unknown name, since the lines below read through the pointer.
      ASSERT_NE(entry, nullptr) << u.name;
      EXPECT_STREQ(entry->mUsage, u.usage) << u.name;
      EXPECT_EQ(entry->mMinArgs, u.minArgs) << u.name;
      EXPECT_EQ(entry->mMaxArgs, u.maxArgs) << u.name;
   }
}

TEST_F(AudioFunctionTest, NamesAreFoundIgnoringCaseAndOnlyForTheirKind)
{
   const std::string handle = eval("alxPlay(FnProfile)");
   ASSERT_NE(handle, "0");
   PrintCapture capture;
   // The name is given in lower case and still found. Linear 0.5 reaches the source as gain 0.123
   // through the curve, while reading AL_GAIN_LINEAR back gives the 0.5 that was set.
   Con::evaluateText(("alxSourcef(" + handle + ", \"al_gain_linear\", 0.5);").c_str());
   EXPECT_EQ(capture.errorCount(), 0u);
   EXPECT_EQ(fake->source(0).floats[AL_GAIN], 0.123f);
   EXPECT_EQ(eval("alxGetSourcef(" + handle + ", AL_GAIN_LINEAR)"), "0.5");

   // AL_GAIN is a real name, but for a single float, so the three-number function refuses it.
   Con::evaluateText(("alxSource3f(" + handle + ", AL_GAIN, 1, 2, 3);").c_str());
   EXPECT_TRUE(capture.hasError("cAudio_alxSource3f: invalid enum name 'AL_GAIN'"));
   // Five arguments with the name counted lie within the console's limits of 3 and 6, so the
   // function itself has to turn down a vector with only two numbers.
   Con::evaluateText(("alxSource3f(" + handle + ", AL_POSITION, 1, 2);").c_str());
   EXPECT_TRUE(capture.hasError("cAudio_alxSource3f: wrong number of args"));
   EXPECT_EQ(eval("alGetString(AL_POSITION)"), "");
   EXPECT_TRUE(capture.hasError("alGetString: invalid enum name 'AL_POSITION'"));
   // A refused name gives the plain text "0 0 0", unlike the padded three-decimal text of a
   // successful read.
   EXPECT_EQ(eval("alxGetSource3f(" + handle + ", AL_PITCH)"), "0 0 0");
   EXPECT_EQ(eval("alGetListeneri(AL_LOOPING)"), "0") << "read as a source integer name";
}

TEST_F(AudioFunctionTest, ThreeNumberResultsComeBackWholeAndCulledLoopsGiveTheirRecords)
{
   // Every source busy with a louder sound: the loop is made without one.
   for (int i = 0; i < 16; i++)
      ASSERT_NE(eval("alxPlay(FnProfile)"), "0");
   // A looping handle has its top bit set: script keeps it as its text.
   const std::string loop = "\"" + eval("alxCreateSource(FnLoop, \"tone.wav\", 4, 5)") + "\"";
   ASSERT_NE(loop, "\"0\"");
   // The handle comes back although nothing plays, so a caller must ask alxIsPlaying to tell the
   // difference. The substr takes off the quotes added above.
   EXPECT_EQ(eval("alxPlay(" + loop + ")"), loop.substr(1, loop.size() - 2)) << "culled: no source to win";
   EXPECT_EQ(eval("alxIsPlaying(" + loop + ")"), "0");
   EXPECT_EQ(eval("alxGetSourcei(" + loop + ", AL_LOOPING)"), "1");
   EXPECT_EQ(eval("alxGetSource3f(" + loop + ", AL_POSITION)"), "  0.000   0.000   0.000") << "2D: at the listener";
   // The nearest float to 1e30 prints with 31 digits before the point, far wider than the usual
   // seven characters. The result must hold it uncut with both other numbers after it: the last 15
   // characters are two fields of seven and the blank between them.
   Con::evaluateText(("alxSource3f(" + loop + ", AL_POSITION, \"1e30 -2.5 7\");").c_str());
   const std::string text = eval("alxGetSource3f(" + loop + ", AL_POSITION)");
   EXPECT_EQ(text.substr(text.size() - 15), " -2.500   7.000");
   EXPECT_EQ(text.find("1000000015047466219876688855040.000"), 0u) << text;
   Con::evaluateText("alListener3f(AL_POSITION, 1, 2, 3);");
   EXPECT_EQ(eval("alGetListener3f(AL_POSITION)"), "  1.000   2.000   3.000");
}

TEST_F(AudioFunctionTest, ASourceMadeByCoordinatesReadsOnlyTheArgumentsGiven)
{
   // The reach of 1000 keeps a sound 4 units away from being refused as too far. Only x is passed,
   // so y and z must come out as 0.
   Con::evaluateText("datablock AudioDescription(Fn3D) { is3D = true; maxDistance = 1000; };");
   const std::string handle = eval("alxCreateSource(Fn3D, \"tone.wav\", 4)");
   ASSERT_NE(handle, "0");
   EXPECT_EQ(fake->source(0).vectors[AL_POSITION], (std::vector<ALfloat>{4, 0, 0}));
   EXPECT_FALSE(alxIsSourcePlaying(AudioHandle(std::stoul(handle)))) << "made, not played";
   EXPECT_EQ(eval("alxPlay(" + handle + ")"), handle);
   EXPECT_EQ(eval("alxIsPlaying(" + handle + ")"), "1");
   Con::evaluateText(("alxStop(" + handle + ");").c_str());
   EXPECT_EQ(eval("alxIsPlaying(" + handle + ")"), "0");
}

TEST_F(AudioFunctionTest, ADescriptionAndAFileMakeAnUnplayedSoundAtTheListener)
{
   const std::string handle = eval("alxCreateSource(FnShot, \"tone.wav\")");
   ASSERT_NE(handle, "0");
   // A sound that is not 3D has its position taken relative to the listener, so it stays there
   // when the listener moves.
   EXPECT_EQ(fake->source(0).ints[AL_SOURCE_RELATIVE], AL_TRUE);
   EXPECT_EQ(fake->source(0).state, AL_INITIAL);
   EXPECT_EQ(eval("alxPlay(" + handle + ")"), handle);
   EXPECT_EQ(fake->source(0).state, AL_PLAYING);
   PrintCapture capture;
   EXPECT_EQ(eval("alxCreateSource(NoSuchThing)"), "0");
   EXPECT_TRUE(capture.has("Unable to locate audio profile/description 'NoSuchThing'"));
   // 0 is no sound's handle, so the argument is tried as a profile name, as the message shows.
   EXPECT_EQ(eval("alxPlay(0)"), "0");
   EXPECT_TRUE(capture.has("Unable to locate audio profile '0'"));
}

TEST_F(AudioFunctionTest, ChannelVolumesAreClampedAndRangeChecked)
{
   PrintCapture capture;
   // A refused channel returns 0. An accepted one returns 1 even when the volume had to be
   // clamped, as 2 becomes 1 and -0.5 becomes 0.
   EXPECT_EQ(eval("alxSetChannelVolume(32, 1)"), "0");
   EXPECT_TRUE(capture.hasError("alxSetChannelVolume: channel '32' out of range [0, 32]"));
   EXPECT_EQ(eval("alxSetChannelVolume(-1, 1)"), "0");
   EXPECT_EQ(eval("alxSetChannelVolume(3, 2)"), "1");
   EXPECT_EQ(eval("alxGetChannelVolume(3)"), "1");
   EXPECT_EQ(eval("alxSetChannelVolume(3, -0.5)"), "1");
   EXPECT_EQ(eval("alxGetChannelVolume(3)"), "0");
   // The result 0 is also what a silent channel gives; only the error tells them apart.
   EXPECT_EQ(eval("alxGetChannelVolume(40)"), "0");
   EXPECT_TRUE(capture.hasError("alxGetChannelVolume: invalid channel '40'"));

   // A playing sound of the channel takes the new volume at once.
   const std::string handle = eval("alxPlay(FnProfile)");
   ASSERT_NE(handle, "0");
   // The sound's own volume 1 times the channel's 0.5 is 0.5 on the linear scale, which the curve
   // turns into 0.123.
   Con::evaluateText("alxSetChannelVolume(0, 0.5);");
   EXPECT_EQ(fake->source(0).floats[AL_GAIN], 0.123f);
}

TEST_F(AudioFunctionTest, StreamTimesAndTheSmallFunctions)
{
   // Both an unknown handle and a playing sound that is not streamed answer -1.
   EXPECT_EQ(eval("alxGetStreamPosition(0)"), "-1");
   EXPECT_EQ(eval("alxGetStreamDuration(" + eval("alxPlay(FnProfile)") + ")"), "-1");
   // The tone lasts 0.05 seconds, returned as 50 milliseconds; a file that is not there counts as
   // 0.
   EXPECT_EQ(eval("alxGetWaveLen(\"tone.wav\")"), "50");
   EXPECT_EQ(eval("alxGetWaveLen(\"missing.wav\")"), "0");
   Con::evaluateText("OpenALRegisterExtensions();");
   Con::evaluateText("alxStopAll();");
   // The sound started for the duration check above was still playing, so there was one to stop. A
   // handle of 0 marks a free slot.
   for (U32 i = 0; i < audioDevice().numSources; i++)
      EXPECT_EQ(audioDevice().slots[i].handle, 0u);
   Con::evaluateText("OpenALShutdownDriver();");
   EXPECT_FALSE(alxIsDeviceOpen());
}
