// A placed sound over the network: a server on 127.0.0.1 places a looping
// 440 Hz emitter 10 units to the right of where a joining client listens;
// the client, on OpenAL Soft's wave backend, receives the emitter and plays
// it: its file holds the tone at 440 Hz, louder in the right channel.
#include "testing/engineProcess.h"
#include "testing/loopback.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
   // The $port used here is set by a line the test puts in front of the script. The handlers run
   // as a chain: an empty reply to the request lets the client in, connecting sends the
   // datablocks, and their completion starts ghosting, which delivers the emitter. The client's
   // departure ends the process through onDrop; the 25-second timer ends it if nobody comes.
   const char *const ServerScript = R"(
new AudioEmitter(Tone) { position = "10 0 0"; fileName = "sounds/a440.wav"; ReferenceDistance = 5; maxDistance = 100; };
function GameConnection::onConnectRequest(%client, %address) { return ""; }
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { %client.activateGhosting(); }
function GameConnection::onDrop(%client, %reason) { quit(); }
if (setNetPort($port)) { allowConnections(true); echo("server listening"); }
schedule(25000, 0, quit);
)";

   // The emitter arrives some time after the connection, so findTone looks through the ghosts
   // every 20 ms until one has the right class. The 20-second timer bounds that search and is
   // shorter than the server's 25.
   const char *const ClientScript = R"(
echo(OpenALInitDriver() ? "Sound is on." : "Sound is off: no audio device.");
function GameConnection::onConnectionDropped(%this, %reason) { quit(); }
function findTone()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (%ghost.getClassName() $= "AudioEmitter")
      {
         echo("client emitter at " @ getWords(%ghost.getTransform(), 0, 2));
         // A second of the tone; closing the driver finishes the file.
         schedule(1000, 0, finish);
         return;
      }
   }
   schedule(20, 0, findTone);
}
function finish() { OpenALShutdownDriver(); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:" @ $port);
findTone();
schedule(20000, 0, quit);
)";
}

TEST(AudioEmitterNet, AJoinedClientHearsTheServersEmitterAtItsPlaceAndPitch)
{
   TempDirectory directory;
   const std::string wave = waveBackend::outputFile();
   // A recording left by an earlier run must not pass for this one's.
   std::remove(wave.c_str());
   const std::string root = directory.path;
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   for (const char *side : {"server", "client"})
   {
      mkdir((root + "/" + side).c_str(), 0755);
      mkdir((root + "/" + side + "/sounds").c_str(), 0755);
      soundWriter::Tone tone;
      tone.frequency = 440;
      tone.seconds = 0.5;
      ASSERT_TRUE(soundWriter::writeTone(root + "/" + side + "/sounds/a440.wav", tone));
      TempDirectory::writeFile(std::string(side) + "/" + side + ".cs",
                               "$port = " + port + ";\n" + (side[0] == 's' ? ServerScript : ClientScript));
   }
   // A child process starts in its parent's working directory, so the change has to come before
   // the launch for server.cs and sounds/ to be found.
   ASSERT_EQ(chdir((root + "/server").c_str()), 0);
   EngineProcess server({"server.cs"}, root + "/server.txt");
   // Waits at most 500 x 10 ms, about five seconds, for the server's port to open before the
   // client tries it.
   for (int i = 0; i < 500 && TempDirectory::readFile(root + "/server.txt").find("server listening") ==
                                  std::string::npos;
        i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   ASSERT_EQ(chdir((root + "/client").c_str()), 0);
   EngineProcess client({"client.cs"}, root + "/client.txt");
   // The client goes first: its exit is what makes the server quit.
   EXPECT_EQ(client.waitForExit(60), 0);
   EXPECT_EQ(server.waitForExit(60), 0);
   ASSERT_EQ(chdir(root.c_str()), 0);
   const std::string clientOutput = client.output();
   ASSERT_NE(clientOutput.find("Sound is on."), std::string::npos) << clientOutput;
   ASSERT_NE(clientOutput.find("client emitter at 10 0 0"), std::string::npos) << clientOutput << server.output();

   WavReader wav;
   ASSERT_TRUE(wav.load(wave));
   ASSERT_EQ(wav.channels.size(), 2u);
   const long first = wav.onset(1, 0.001f);
   ASSERT_GE(first, 0) << "the client heard nothing";
   // Measuring begins 2000 samples after the onset, past the start of the sound, and covers 11025
   // samples, a quarter second at 44100 Hz.
   const size_t from = size_t(first) + 2000, to = from + 11025;
   EXPECT_GE(20 * std::log10(wav.rms(1, from, to) / wav.rms(0, from, to)), 6) << "louder on the right";
   size_t crossings = 0;
   const std::vector<float> &s = wav.channels[1];
   for (size_t i = from + 1; i < to && i < s.size(); i++)
      crossings += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
   // A sine changes sign twice a cycle. At 44100 Hz the window should hold 2 x 440 x 11025 / 44100
   // = 220 changes, so the tolerance of 10 allows a pitch error of about 4.5 percent.
   EXPECT_NEAR(double(crossings), 2.0 * 440.0 * double(to - from) / wav.rate, 10.0);
}
