// Two engines on 127.0.0.1: a server declares sound datablocks and a client
// receives them; the client's profiles name the server's files, and the
// descriptions arrive with their channels as the server keeps them.
#include "testing/engineProcess.h"
#include "testing/loopback.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace
{
   // $port is set by a line that runServerAndClient puts in front of this text, and "server
   // listening" is the marker it waits for. NetHigh asks for channel type 12, which the test
   // expects to be reported and stored as 0. The server normally quits when its client drops; the
   // 25000 ms schedule ends it if no client ever does.
   const char *const ServerScript = R"(
datablock AudioDescription(NetNear) { is3D = true; referenceDistance = 2; maxDistance = 40; type = 7; };
datablock AudioDescription(NetHigh) { type = 12; };
datablock AudioSampleEnvironment(NetSample) { direct = -300; };
datablock AudioProfile(NetBeep) { filename = "sounds/beep.wav"; description = NetNear; environment = NetSample; preload = true; };
datablock AudioProfile(NetMusic) { filename = "sounds/music.wav"; description = NetHigh; };
echo("server NetHigh type " @ NetHigh.type);
function GameConnection::onConnectRequest(%client, %address) { return ""; }
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence)
{
   echo("server: the client loaded the datablocks");
}
function GameConnection::onDrop(%client, %reason) { quit(); }
if (setNetPort($port)) { allowConnections(true); echo("server listening"); }
schedule(25000, 0, quit);
)";

   // report() runs again every 100 ms until both profiles have arrived, and finds them by a part
   // of their file name because the received blocks have no names to look up. Its echo order is
   // what the test matches: file name, channel type, then for the beep maxDistance and the
   // environment's direct. The 20000 ms schedule ends a client whose datablocks do not come.
   const char *const ClientScript = R"(
echo(OpenALInitDriver() ? "Sound is on." : "Sound is off: no audio device.");
// Received datablocks join the connection's group, without their names.
function report()
{
   %beep = 0;
   %music = 0;
   for (%i = 0; isObject(ServerConnection) && %i < ServerConnection.getCount(); %i++)
   {
      %block = ServerConnection.getObject(%i);
      if (%block.getClassName() $= "AudioProfile" && strstr(%block.filename, "beep") >= 0)
         %beep = %block;
      if (%block.getClassName() $= "AudioProfile" && strstr(%block.filename, "music") >= 0)
         %music = %block;
   }
   if (!%beep || !%music)
   {
      schedule(100, 0, report);
      return;
   }
   echo("client beep " @ %beep.filename @ " " @ %beep.description.type @ " " @ %beep.description.maxDistance @
        " " @ %beep.environment.direct);
   echo("client music " @ %music.filename @ " " @ %music.description.type);
   OpenALShutdownDriver();
   // Time for the server to hear that the datablocks loaded.
   schedule(500, 0, quit);
}
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:" @ $port);
schedule(100, 0, report);
schedule(20000, 0, quit);
)";

   // The music is written as ".ogg" although its profile names "sounds/music.wav", so the test
   // also shows that the client receives the declared name and not that of the file on disk. A
   // failed ASSERT returns from this helper alone; the calling test goes on.
   void writeSounds(const std::string &directory)
   {
      // The result is not checked: if the directory could not be made, the writes below fail and
      // report it.
      mkdir((directory + "/sounds").c_str(), 0755);
      soundWriter::Tone tone;
      tone.seconds = 0.1;
      ASSERT_TRUE(soundWriter::writeTone(directory + "/sounds/beep.wav", tone));
      ASSERT_TRUE(soundWriter::writeTone(directory + "/sounds/music.ogg", tone));
   }

   /// Runs the server script in root/server until it listens, then the
   /// client script in root/client, both to their ends, on a free port.
   void runServerAndClient(const std::string &root, const char *serverScript, const char *clientScript,
                           std::string &serverOutput, std::string &clientOutput)
   {
      // One port number is picked before either process exists, since both scripts must contain
      // it. SOCK_DGRAM asks for a UDP port.
      const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
      TempDirectory::writeFile("server/server.cs", "$port = " + port + ";\n" + serverScript);
      TempDirectory::writeFile("client/client.cs", "$port = " + port + ";\n" + clientScript);
      // A child process inherits the working directory, so each chdir must come before its
      // EngineProcess is constructed; that is how "server.cs" and "sounds/..." resolve within that
      // side's own directory.
      ASSERT_EQ(chdir((root + "/server").c_str()), 0);
      EngineProcess server({"server.cs"}, root + "/server.txt");
      // Waits at most 500 x 10 ms = 5 s. Running out of time is no failure here; it shows later in
      // the outputs the test checks.
      for (int i = 0; i < 500 && TempDirectory::readFile(root + "/server.txt").find("server listening") ==
                                     std::string::npos;
           i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(chdir((root + "/client").c_str()), 0);
      EngineProcess client({"client.cs"}, root + "/client.txt");
      // The client has to be waited for first: its exit is what fires onDrop on the server and
      // lets the server quit.
      EXPECT_EQ(client.waitForExit(60), 0);
      EXPECT_EQ(server.waitForExit(60), 0);
      ASSERT_EQ(chdir(root.c_str()), 0);
      // Set only when both processes have been waited for. If an ASSERT above returns early, the
      // strings stay empty and the caller's searches fail.
      serverOutput = server.output();
      clientOutput = client.output();
   }
}

TEST(NetProfiles, TheClientsProfilesNameTheServersFiles)
{
   TempDirectory directory;
   // The returned path is dropped; the call is made for its effect, before the engines start.
   waveBackend::outputFile();
   const std::string root = directory.path;
   mkdir((root + "/server").c_str(), 0755);
   mkdir((root + "/client").c_str(), 0755);
   writeSounds(root + "/server");
   writeSounds(root + "/client");
   std::string serverOutput, clientOutput;
   runServerAndClient(root, ServerScript, ClientScript, serverOutput, clientOutput);
   // The declared 12 is not kept: the script reads 0 back, and the next check looks for the
   // message naming the rejected value.
   EXPECT_NE(serverOutput.find("server NetHigh type 0"), std::string::npos) << serverOutput;
   EXPECT_NE(serverOutput.find("AudioDescription 'NetHigh': channel type 12"), std::string::npos) << serverOutput;
   EXPECT_NE(serverOutput.find("server: the client loaded the datablocks"), std::string::npos) << serverOutput;
   EXPECT_NE(clientOutput.find("Sound is on."), std::string::npos) << clientOutput;
   // 7 and 40 are NetNear's type and maxDistance, and -300 is NetSample's direct, so the profile's
   // references to its description and environment were resolved on the client too.
   EXPECT_NE(clientOutput.find("client beep sounds/beep.wav 7 40 -300"), std::string::npos)
      << clientOutput;
   // The type is the server's stored 0, not the 12 written in the datablock.
   EXPECT_NE(clientOutput.find("client music sounds/music.wav 0"), std::string::npos) << clientOutput;
}

namespace
{
   // Both ends at the fastest packet rate (32 a second): the event leaves
   // the server within one 32 ms period.
   const char *const ToneServerScript = R"(
$pref::Net::PacketRateToClient = 32;
datablock AudioDescription(ToneNear) { is3D = true; referenceDistance = 5; maxDistance = 100; };
datablock AudioProfile(ToneBeep) { filename = "sounds/khz.wav"; description = ToneNear; preload = true; };
function GameConnection::onConnectRequest(%client, %address) { return ""; }
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence)
{
   // Time for the client to settle before the one sound.
   schedule(300, 0, sendTone, %client);
}
function sendTone(%client)
{
   echo("server sent at " @ getRealTime());
   %client.play3D(ToneBeep, "10 0 0");
}
function GameConnection::onDrop(%client, %reason) { quit(); }
if (setNetPort($port)) { allowConnections(true); echo("server listening"); }
schedule(25000, 0, quit);
)";

   // "client opened at" ties the start of the recorded file to the real-time clock, so it is
   // echoed right after the driver opens. If the driver does not open, the line is missing and the
   // test stops on the -1 from numberAfter.
   const char *const ToneClientScript = R"(
$pref::Net::PacketRateToClient = 32;
if (OpenALInitDriver())
   echo("client opened at " @ getRealTime());
function GameConnection::onConnectionDropped(%this, %reason) { quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:" @ $port);
// Long enough to hear the tone; closing the driver finishes the file.
function finish() { OpenALShutdownDriver(); quit(); }
schedule(4000, 0, finish);
)";

   // Reads the number after the first occurrence of the marker, or gives -1 without one: "server
   // sent at 5230" gives 5230. atoll stops at the first character that is no digit, so the rest of
   // the output does no harm.
   long long numberAfter(const std::string &text, const std::string &marker)
   {
      const size_t at = text.find(marker);
      return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + marker.size());
   }
}

TEST(NetProfiles, TheClientHearsTheServersThreeDimensionalSoundAtOnce)
{
   TempDirectory directory;
   const std::string wave = waveBackend::outputFile();
   // A recording left by an earlier run would otherwise be read as this one if the client wrote
   // nothing.
   std::remove(wave.c_str());
   const std::string root = directory.path;
   for (const char *side : {"/server", "/client"})
   {
      mkdir((root + side).c_str(), 0755);
      mkdir((root + side + "/sounds").c_str(), 0755);
      soundWriter::Tone tone;
      tone.frequency = 1000;
      tone.seconds = 0.3;
      ASSERT_TRUE(soundWriter::writeTone(root + side + "/sounds/khz.wav", tone));
   }
   std::string serverOutput, clientOutput;
   runServerAndClient(root, ToneServerScript, ToneClientScript, serverOutput, clientOutput);

   const long long sent = numberAfter(serverOutput, "server sent at ");
   const long long opened = numberAfter(clientOutput, "client opened at ");
   ASSERT_GE(sent, 0) << serverOutput;
   ASSERT_GE(opened, 0) << clientOutput;
   WavReader wav;
   ASSERT_TRUE(wav.load(wave));
   ASSERT_EQ(wav.channels.size(), 2u);
   const long right = wav.onset(1, 0.001f);
   ASSERT_GE(right, 0) << "the client heard nothing";
   // Turns a frame index into milliseconds on the clock: with a rate of 44100, an onset at frame
   // 22050 is 500 ms after opening. Subtracting the server's time from it relies on getRealTime
   // counting from the same origin in both processes.
   const double heard = double(opened) + 1000.0 * double(right) / wav.rate;
   EXPECT_GE(heard - double(sent), -50) << "heard before it was sent?";
   EXPECT_LE(heard - double(sent), 100) << "heard " << heard - double(sent) << " ms after it was sent";
   // At the listener's right.
   const size_t from = size_t(right) + 1000, to = from + 8000;
   // The sound is placed at x = 10, so the right channel must be at least 6 dB louder, about twice
   // the amplitude. The window starts 1000 frames after the onset to leave out the attack; at
   // 44100 frames a second its end, frame 9000, is about 0.2 s in, still within the 0.3 s tone.
   EXPECT_GE(20 * std::log10(wav.rms(1, from, to) / wav.rms(0, from, to)), 6);
}
