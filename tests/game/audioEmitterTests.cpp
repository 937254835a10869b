// Audio emitters: what the server keeps of their settings, what an update
// carries (only what differs from the defaults, and every change to every
// connection), what a client refuses or corrects, the ambient manager's
// list, and the sounds heard through OpenAL Soft's wave backend: panned to
// the emitter's side, silent beyond its reach, and repeated after gaps.
#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/ambientAudioManager.h"
#include "game/audioEmitter.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/netConnection.h"
#include "testing/printCapture.h"
#include "testing/serverSceneTest.h"
#include "testing/soundWriter.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
   /// A client's copy, fed updates by hand.
   class GhostEmitter : public AudioEmitter
   {
   public:
      // The flag is set at construction, so the object already counts as a client's copy when its
      // first update is read, before it is registered.
      GhostEmitter() { mNetFlags |= IsGhost; }
   };

   // Server emitters and client ghosts live in one process here. The connection is needed by the
   // pack and unpack calls, but no packet travels: send() hands the bits straight from one object
   // to the other.
   class AudioEmitterTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         gClientSceneGraph = new SceneGraph(true);
         const char *paths[] = {"game"};
         ASSERT_EQ(std::system("mkdir -p game/sounds"), 0);
         ResourceManager->setModPaths(1, paths);
         eval("datablock AudioDescription(Quiet) { volume = 0.25; is3D = true; };"
              "datablock AudioProfile(Hum) { filename = \"game/sounds/hum.wav\"; description = Quiet; };");
         connection = new NetConnection;
         connection->registerObject();
         Sim::getRootGroup()->addObject(connection);
         // The error text is read through a static call and outlives a single packet, so each test
         // starts by emptying it.
         connection->setPacketError("%s", "");
      }

      void TearDown() override
      {
         // The base goes first, while the client scene graph still exists for whatever its
         // teardown removes. Clearing the pointer afterwards keeps the next test from finding a
         // deleted graph.
         ServerSceneTest::TearDown();
         delete gClientSceneGraph;
         gClientSceneGraph = nullptr;
      }

      static void eval(const std::string &text) { Con::evaluateText(text.c_str(), false, nullptr); }

      /// A server emitter made by script with the fields.
      static AudioEmitter *server(const std::string &fields)
      {
         // The emitter is found again by its name, so a test that makes several deletes the
         // previous one first. The result is null if the script made no emitter.
         eval("new AudioEmitter(Placed) { position = \"1 2 3\"; " + fields + " };");
         AudioEmitter *emitter = nullptr;
         Sim::findObject("Placed", emitter);
         return emitter;
      }

      /// Packs the mask and reads it into the ghost; the bits written.
      S32 send(AudioEmitter *from, U32 mask, AudioEmitter *to)
      {
         U8 buffer[512] = {};
         BitStream out(buffer, sizeof(buffer));
         from->packUpdate(connection, mask, &out);
         BitStream in(buffer, sizeof(buffer));
         to->unpackUpdate(connection, &in);
         // The reader must consume exactly the bits written, or whatever followed in a real packet
         // would be misread. This holds for the refused updates below as well.
         EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
         return out.getBitPosition();
      }

      NetConnection *connection = nullptr;
   };

   // The bursts of sound in one channel: their starts in samples, a burst
   // ending where 20 ms pass below the threshold.
   std::vector<size_t> burstStarts(const WavReader &wav, size_t channel, float threshold)
   {
      const std::vector<float> &s = wav.channels.at(channel);
      std::vector<size_t> starts;
      // A fiftieth of a second is 20 ms, or 882 samples at 44100 Hz. The wave dips below the
      // threshold at each zero crossing, so a burst may end only after a much longer silence than
      // that.
      const size_t quiet = size_t(wav.rate / 50);
      size_t lastLoud = 0;
      bool inBurst = false;
      for (size_t i = 0; i < s.size(); i++)
      {
         if (std::fabs(s[i]) > threshold)
         {
            if (!inBurst)
               starts.push_back(i);
            inBurst = true;
            // Each loud sample restarts the wait for silence, so only an unbroken quiet stretch
            // closes the burst.
            lastLoud = i;
         }
         else if (inBurst && i - lastLoud > quiet)
            inBurst = false;
      }
      return starts;
   }
}

TEST_F(AudioEmitterTest, TheServerKeepsItsSettingsInRange)
{
   // Each row sets some fields, then names one to read back. Loop gaps given in the wrong order
   // are exchanged: 1000 and 500 come back as 500 and 1000. Negative gaps become 0, an outer cone
   // narrower than the inner one is widened to it, and a maxDistance under the reference distance
   // is lifted just above it, from 1 to 5.01.
   struct Case
   {
      const char *fields;
      const char *field;
      const char *expected;
   } cases[] = {
      {"minLoopGap = 1000; maxLoopGap = 500;", "minLoopGap", "500"},
      {"minLoopGap = 1000; maxLoopGap = 500;", "maxLoopGap", "1000"},
      {"minLoopGap = -50; maxLoopGap = -20;", "minLoopGap", "0"},
      {"coneInsideAngle = 400;", "coneInsideAngle", "360"},
      {"coneInsideAngle = -10;", "coneInsideAngle", "0"},
      {"coneInsideAngle = 120; coneOutsideAngle = 90;", "coneOutsideAngle", "120"},
      {"ReferenceDistance = 5; maxDistance = 1;", "maxDistance", "5.01"},
      {"volume = 2;", "volume", "1"},
      {"loopCount = -5;", "loopCount", "-1"},
      {"coneOutsideVolume = -1;", "coneOutsideVolume", "0"},
      // 2D sounds keep their 3D settings as given.
      {"is3D = false; coneInsideAngle = 400;", "coneInsideAngle", "400"},
   };
   for (const Case &c : cases)
   {
      AudioEmitter *emitter = server(c.fields);
      ASSERT_NE(emitter, nullptr) << c.fields;
      // Both sides are compared as numbers, so the way the field formats its text does not matter.
      EXPECT_EQ(std::stod(emitter->getDataField(StringTable->insert(c.field), nullptr)), std::stod(c.expected))
         << c.fields;
      // Frees the name for the next row.
      emitter->deleteObject();
   }
   // The cone vector is normalised.
   AudioEmitter *emitter = server("coneVector = \"0 0 4\";");
   EXPECT_NEAR(emitter->getDescriptionRecord().coneVector.z, 1.0f, 1e-6f);
}

TEST_F(AudioEmitterTest, AnInitialUpdateCarriesOnlyWhatDiffersFromTheDefaults)
{
   // server() always gives a position, so this bit belongs to every expected set.
   const U32 Placed = AudioEmitter::PositionField;
   // Several rows set a field that another setting makes pointless, and expect it to be left out:
   // a loopCount without looping, a ReferenceDistance on a 2D sound, or a volume when a
   // description or the profile's description supplies it.
   struct Case
   {
      const char *fields;
      U32 received;
   } cases[] = {
      {"profile = Hum;", Placed | AudioEmitter::ProfileField},
      {"profile = Hum; isLooping = false;", Placed | AudioEmitter::ProfileField | AudioEmitter::IsLoopingField},
      {"profile = Hum; isLooping = false; loopCount = 3;",
       Placed | AudioEmitter::ProfileField | AudioEmitter::IsLoopingField},
      {"profile = Hum; is3D = false; ReferenceDistance = 7;",
       Placed | AudioEmitter::ProfileField | AudioEmitter::Is3DField},
      {"profile = Hum; volume = 0.5; loopCount = 2; type = 3;",
       Placed | AudioEmitter::ProfileField | AudioEmitter::VolumeField | AudioEmitter::LoopCountField |
          AudioEmitter::TypeField},
      // A description datablock supplies the settings.
      {"profile = Hum; description = Quiet; volume = 0.5;",
       Placed | AudioEmitter::ProfileField | AudioEmitter::DescriptionField},
      {"profile = Hum; useProfileDescription = true; volume = 0.5;",
       Placed | AudioEmitter::ProfileField | AudioEmitter::UseProfileDescriptionField},
      // Without a profile the flag is sent cleared.
      {"useProfileDescription = true; fileName = \"game/sounds/hum.wav\";",
       Placed | AudioEmitter::FileNameField | AudioEmitter::UseProfileDescriptionField},
      {"profile = Hum; outsideAmbient = false;", Placed | AudioEmitter::ProfileField | AudioEmitter::OutsideAmbientField},
   };
   for (const Case &c : cases)
   {
      AudioEmitter *emitter = server(c.fields);
      ASSERT_NE(emitter, nullptr) << c.fields;
      GhostEmitter ghost;
      send(emitter, AudioEmitter::InitialMask, &ghost);
      // On the ghost, the dirty fields record what the update brought, which makes them the list
      // of settings that really travelled.
      EXPECT_EQ(ghost.getDirtyFields(), c.received) << c.fields;
      EXPECT_STREQ(NetConnection::getPacketError(), "") << c.fields;
      emitter->deleteObject();
   }

   // The plainest: the transform, the profile's id, 17 clear flags and the
   // visual-feedback byte.
   AudioEmitter *emitter = server("profile = Hum;");
   U8 buffer[128] = {};
   BitStream transformOnly(buffer, sizeof(buffer));
   // Only the width of this transform is used. An identity matrix serves because it is expected to
   // take as many bits as the emitter's own transform at 1 2 3.
   transformOnly.writeTransform(MatrixF());
   GhostEmitter ghost;
   // Beyond the transform the update is 39 bits: two leading ones, 12 for the profile, 17 flags
   // and 8 for the byte. Adding a field to the update changes this sum.
   EXPECT_EQ(send(emitter, AudioEmitter::InitialMask, &ghost), 2 + transformOnly.getBitPosition() + 12 + 17 + 8);
}

TEST_F(AudioEmitterTest, EveryConnectionHearsOfAChangeMadeInTheInspector)
{
   AudioEmitter *emitter = server("profile = Hum;");
   // Creation leaves its own marks; with them cleared, the mask read below holds just the
   // inspector's changes.
   emitter->clearDirtyMask();
   // The fields are edited between the two inspector calls, and the mask is read after the second,
   // which has to turn the edits into dirty bits.
   emitter->inspectPreApply();
   emitter->setDataField(StringTable->insert("volume"), nullptr, "0.5");
   emitter->setDataField(StringTable->insert("minLoopGap"), nullptr, "40");
   emitter->setDataField(StringTable->insert("maxLoopGap"), nullptr, "60");
   emitter->inspectPostApply();
   // The mask is copied once and used for both clients. If packing the first update used up some
   // record of the changes inside the emitter, the second ghost would keep its defaults and fail.
   const U32 mask = emitter->getDirtyMask();
   EXPECT_TRUE(mask & AudioEmitter::FieldsMask);
   // Two clients, each written from its own copy of the mask: both get both.
   for (int client = 0; client < 2; client++)
   {
      GhostEmitter ghost;
      send(emitter, mask, &ghost);
      EXPECT_FLOAT_EQ(ghost.getVolume(), 0.5f) << client;
      EXPECT_EQ(ghost.getDescriptionRecord().minLoopGap, 40) << client;
   }
   // Nothing changed in the inspector: nothing to send.
   emitter->clearDirtyMask();
   emitter->inspectPreApply();
   emitter->inspectPostApply();
   // The transform bit is left out of the comparison, so this checks the settings alone.
   EXPECT_EQ(emitter->getDirtyMask() & ~U32(AudioEmitter::TransformMask), 0u);
}

TEST_F(AudioEmitterTest, AClientCorrectsWhatTheServerCouldNotHaveSentAndRefusesWhatIsNotANumber)
{
   // The server validates nothing of the type: a type of 40 becomes 0.
   AudioEmitter *emitter = server("profile = Hum; type = 40;");
   GhostEmitter ghost;
   send(emitter, AudioEmitter::InitialMask, &ghost);
   EXPECT_EQ(ghost.getDescriptionRecord().type, 0);
   EXPECT_STREQ(NetConnection::getPacketError(), "");

   // A later change the server never validated reaches the client clamped.
   emitter->setDataField(StringTable->insert("coneInsideAngle"), nullptr, "500");
   // Setting a field does not run the range checks, and marking it by hand sends the raw 500. The
   // ghost therefore has to apply the limit of 360 itself.
   emitter->markFieldsChanged(AudioEmitter::ConeInsideAngleField);
   PrintCapture capture;
   send(emitter, emitter->getDirtyMask(), &ghost);
   EXPECT_EQ(ghost.getDescriptionRecord().coneInsideAngle, 360);

   // A file name that leaves the game's folders is a bad packet.
   for (const char *name : {"../secret.wav", "/tmp/secret.wav"})
   {
      // The error stays until it is replaced, so without this reset the second name would pass on
      // the first one's error.
      connection->setPacketError("%s", "");
      emitter->setDataField(StringTable->insert("fileName"), nullptr, name);
      emitter->markFieldsChanged(AudioEmitter::FileNameField);
      send(emitter, emitter->getDirtyMask(), &ghost);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.") << name;
   }
   // With the bad name gone, an error in the next update can come only from the volume.
   emitter->setDataField(StringTable->insert("fileName"), nullptr, "");
   connection->setPacketError("%s", "");

   // A volume that is not a number is a bad packet and reaches nothing.
   emitter->setDataField(StringTable->insert("volume"), nullptr, "nan");
   emitter->markFieldsChanged(AudioEmitter::VolumeField);
   send(emitter, emitter->getDirtyMask(), &ghost);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   // The ghost keeps the volume it had before the bad packet.
   EXPECT_FLOAT_EQ(ghost.getVolume(), 1.0f);
}

TEST_F(AudioEmitterTest, TheManagerForgetsARemovedEmitterByMovingTheLastIntoItsPlace)
{
   // The manager is global and may already hold emitters, so the positions below are counted from
   // this number.
   const U32 before = gAmbientAudioManager.getEmitterCount();
   GhostEmitter a, b, c;
   gAmbientAudioManager.addEmitter(&a);
   gAmbientAudioManager.addEmitter(&b);
   gAmbientAudioManager.addEmitter(&c);
   // The list was a, b, c. Removing a puts c in its place and leaves b where it was, giving c, b.
   // Code that walks the list by index must expect this change of order.
   gAmbientAudioManager.removeEmitter(&a);
   ASSERT_EQ(gAmbientAudioManager.getEmitterCount(), before + 2);
   EXPECT_EQ(gAmbientAudioManager.getEmitter(before), &c);
   EXPECT_EQ(gAmbientAudioManager.getEmitter(before + 1), &b);
   // Here b is itself the last entry, so nothing needs to move and the list just shrinks.
   gAmbientAudioManager.removeEmitter(&b);
   ASSERT_EQ(gAmbientAudioManager.getEmitterCount(), before + 1);
   EXPECT_EQ(gAmbientAudioManager.getEmitter(before), &c);
   // The manager keeps pointers, and these ghosts live on the stack; they have to leave the list
   // before the test returns.
   gAmbientAudioManager.removeEmitter(&c);
   EXPECT_EQ(gAmbientAudioManager.getEmitterCount(), before);
}

TEST_F(AudioEmitterTest, WithoutAFileTheClientSaysSoAndStillAddsTheEmitter)
{
   // A one-shot sound with neither a file nor a profile.
   AudioEmitter *emitter = server("isLooping = false;");
   GhostEmitter *ghost = new GhostEmitter;
   send(emitter, AudioEmitter::InitialMask, ghost);
   // Capture starts after the update has been read, so the messages come from registration, where
   // the ghost first tries to prepare its sound.
   PrintCapture capture;
   ASSERT_TRUE(ghost->registerObject());
   std::string text;
   for (const PrintCapture::Line &line : capture.lines)
      text += line.text + "\n";
   EXPECT_NE(text.find("AudioEmitter::update: invalid audio filename!"), std::string::npos) << text;
   EXPECT_NE(text.find("AudioEmitter::onAdd: client failed initial update!"), std::string::npos) << text;
   // Registration succeeds but no sound was started: a missing file costs the client the sound,
   // not the object.
   EXPECT_EQ(ghost->getHandle(), NullAudioHandle);
   ghost->deleteObject();
}

// Heard through the wave backend -------------------------------------------------

namespace
{
   class AudioEmitterSoundTest : public AudioEmitterTest
   {
   protected:
      void SetUp() override
      {
         // Called for its effect, as the returned path is not used. It comes before the base setup
         // and before a test opens the device.
         waveBackend::outputFile();
         AudioEmitterTest::SetUp();
      }

      void writeTone(const char *path, double frequency, double seconds)
      {
         soundWriter::Tone tone;
         tone.frequency = frequency;
         tone.seconds = seconds;
         // A failed ASSERT leaves only this helper, not the test that called it.
         ASSERT_TRUE(soundWriter::writeTone(path, tone));
      }

      /// The server's emitter ghosted to a registered client copy.
      GhostEmitter *ghostOf(AudioEmitter *emitter)
      {
         GhostEmitter *ghost = new GhostEmitter;
         // The update is read before registration because joining the simulation is what starts
         // the sound, and by then the settings must be there. The caller removes the ghost with
         // deleteObject.
         send(emitter, AudioEmitter::InitialMask, ghost);
         EXPECT_TRUE(ghost->registerObject());
         return ghost;
      }

      /// Runs the simulation's clock along with real time (a loaded machine
      /// oversleeps: the clock takes the time that really passed).
      static void runFor(U32 ms)
      {
         // The mixer runs in real time while loop events follow the simulation's clock, so both
         // must move together. Elapsed time is taken from one fixed start, so rounding does not
         // build up: a 10 ms sleep that lasts 14 advances the simulation by 14. The last step may
         // go a little past the requested time.
         const auto start = std::chrono::steady_clock::now();
         U32 advanced = 0;
         while (advanced < ms)
         {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const U32 now = U32(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
            Sim::advanceTime(now - advanced);
            advanced = now;
         }
      }
   };
}

TEST_F(AudioEmitterSoundTest, ALoopingToneToTheRightIsLouderThereAndSilentBeyondItsReach)
{
   writeTone("game/sounds/a440.wav", 440, 0.5);
   ASSERT_TRUE(alxOpenDevice());
   alxSetListenerTransform(MatrixF());
   AudioEmitter *near = server("fileName = \"game/sounds/a440.wav\"; ReferenceDistance = 5; maxDistance = 50;");
   MatrixF right;
   right.setPosition(Point3F(10, 0, 0));
   // The move is made before ghosting, so the initial update already carries the new place, 10
   // units to the listener's right.
   near->setTransform(right);
   GhostEmitter *heard = ghostOf(near);
   EXPECT_NE(heard->getHandle(), NullAudioHandle);
   // The top bit of a handle tells a looping source from a one-shot.
   EXPECT_EQ(heard->getHandle() & 0x80000000u, 0x80000000u) << "a looping handle";
   runFor(400);
   heard->deleteObject();
   near->deleteObject();
   // The device is closed before the recording is read, so that the file is complete.
   alxCloseDevice();

   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   ASSERT_EQ(wav.channels.size(), 2u);
   const long first = wav.onset(1, 0.001f);
   ASSERT_GE(first, 0) << "the tone was heard";
   const size_t from = size_t(first) + 1000, to = from + 8000;
   const double left = wav.rms(0, from, to), right2 = wav.rms(1, from, to);
   // 6 dB is about twice the amplitude. The small floor avoids a division by zero if the left
   // channel is silent.
   EXPECT_GE(20 * std::log10(right2 / (left > 0 ? left : 1e-9)), 6) << "louder on the right";
   // 440 Hz: about 2 x 440 x 8000 / rate zero crossings.
   size_t crossings = 0;
   const std::vector<float> &s = wav.channels[1];
   for (size_t i = from + 1; i < to && i < s.size(); i++)
      crossings += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
   // At 44100 Hz this expects about 160 crossings, and 8 either way is a pitch error of 5 percent.
   EXPECT_NEAR(double(crossings), 2.0 * 440.0 * 8000.0 / wav.rate, 8.0);

   // Beyond maxDistance the same emitter is not heard.
   ASSERT_TRUE(alxOpenDevice());
   // The levels below are taken over the whole recording, so this part relies on the second
   // opening starting the file afresh, without the tone from above.
   alxSetListenerTransform(MatrixF());
   AudioEmitter *far = server("fileName = \"game/sounds/a440.wav\"; ReferenceDistance = 5; maxDistance = 50;");
   MatrixF away;
   // 80 units is past the maxDistance of 50.
   away.setPosition(Point3F(80, 0, 0));
   far->setTransform(away);
   GhostEmitter *unheard = ghostOf(far);
   runFor(300);
   alxUpdate();
   runFor(200);
   unheard->deleteObject();
   alxCloseDevice();
   WavReader silent;
   ASSERT_TRUE(silent.load(waveBackend::outputFile()));
   EXPECT_LT(silent.rms(0) + silent.rms(1), 0.002);
}

TEST_F(AudioEmitterSoundTest, ACountedLoopWithAGapPlaysOnceMoreThanItsCountAtTheLengthPlusTheGap)
{
   // 100 ms of tone, loopCount 2, gaps of exactly 100: three plays, each
   // 100 + 100 + 100 ms after the one before.
   writeTone("game/sounds/blip.wav", 880, 0.1);
   ASSERT_TRUE(alxOpenDevice());
   alxSetListenerTransform(MatrixF());
   AudioEmitter *emitter = server("fileName = \"game/sounds/blip.wav\"; is3D = false; loopCount = 2;"
                                  " minLoopGap = 100; maxLoopGap = 100;");
   GhostEmitter *ghost = ghostOf(emitter);
   // The count is of repetitions still to come; the first play, started by registration, has not
   // used one.
   EXPECT_EQ(ghost->getLoopsRemaining(), 2);
   EXPECT_NE(ghost->getLoopEventId(), 0u);
   // The plays start at about 0, 300 and 600 ms. Running on to 1300 leaves room for a fourth at
   // 900, so one play too many would show up as an extra burst.
   runFor(1300);
   EXPECT_EQ(ghost->getLoopsRemaining(), 0);
   ghost->deleteObject();
   alxCloseDevice();

   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   const std::vector<size_t> starts = burstStarts(wav, 0, 0.01f);
   ASSERT_EQ(starts.size(), 3u);
   // The 50 ms tolerance leaves room for the 10 ms steps in which runFor moves the clock.
   for (size_t i = 1; i < starts.size(); i++)
      EXPECT_NEAR(double(starts[i] - starts[i - 1]) / wav.rate, 0.3, 0.05) << i;
}

TEST_F(AudioEmitterSoundTest, ALoopEventThatFindsTheSoundPlayingLooksAgainWithoutUsingARepetition)
{
   // A full second of sound, so the source is certain to be still playing when the step is called
   // by hand.
   writeTone("game/sounds/long.wav", 440, 1.0);
   ASSERT_TRUE(alxOpenDevice());
   AudioEmitter *emitter = server("fileName = \"game/sounds/long.wav\"; is3D = false; loopCount = 4;"
                                  " minLoopGap = 10; maxLoopGap = 20;");
   GhostEmitter *ghost = ghostOf(emitter);
   ASSERT_TRUE(alxIsSourcePlaying(ghost->getHandle()));
   const U32 pending = ghost->getLoopEventId();
   // Called directly instead of waiting for the event. The step must see the busy source, keep the
   // count at 4 and schedule itself again, which the changed event id shows.
   ghost->loopStep();
   EXPECT_EQ(ghost->getLoopsRemaining(), 4);
   EXPECT_NE(ghost->getLoopEventId(), pending);
   // The simulation's clock has not moved since the step, so the whole 50 ms delay is still left.
   EXPECT_EQ(Sim::getEventTimeLeft(ghost->getLoopEventId()), 50);
   // Removed, its events play nothing more.
   ghost->deleteObject();
   // Runs past the moment the rescheduled event was due; an event that outlived its emitter would
   // act on a deleted object here.
   runFor(50);
   alxCloseDevice();
}
