// Two engines on 127.0.0.1: a server declares sound datablocks and a client
// receives them; the client's profiles name the server's files, and the
// descriptions arrive with their channels as the server keeps them.
#include "testing/engineProcess.h"
#include "testing/loopback.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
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

   void writeSounds(const std::string &directory)
   {
      mkdir((directory + "/sounds").c_str(), 0755);
      soundWriter::Tone tone;
      tone.seconds = 0.1;
      ASSERT_TRUE(soundWriter::writeTone(directory + "/sounds/beep.wav", tone));
      ASSERT_TRUE(soundWriter::writeTone(directory + "/sounds/music.ogg", tone));
   }
}

TEST(NetProfiles, TheClientsProfilesNameTheServersFiles)
{
   TempDirectory directory;
   waveBackend::outputFile();
   const std::string root = directory.path;
   mkdir((root + "/server").c_str(), 0755);
   mkdir((root + "/client").c_str(), 0755);
   writeSounds(root + "/server");
   writeSounds(root + "/client");
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   TempDirectory::writeFile("server/server.cs", "$port = " + port + ";\n" + ServerScript);
   TempDirectory::writeFile("client/client.cs", "$port = " + port + ";\n" + ClientScript);

   ASSERT_EQ(chdir((root + "/server").c_str()), 0);
   EngineProcess server({"server.cs"}, root + "/server.txt");
   for (int i = 0; i < 500 && TempDirectory::readFile(root + "/server.txt").find("server listening") ==
                                  std::string::npos;
        i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   ASSERT_EQ(chdir((root + "/client").c_str()), 0);
   EngineProcess client({"client.cs"}, root + "/client.txt");
   EXPECT_EQ(client.waitForExit(60), 0);
   EXPECT_EQ(server.waitForExit(60), 0);
   ASSERT_EQ(chdir(root.c_str()), 0);

   const std::string serverOutput = server.output(), clientOutput = client.output();
   EXPECT_NE(serverOutput.find("server NetHigh type 0"), std::string::npos) << serverOutput;
   EXPECT_NE(serverOutput.find("AudioDescription 'NetHigh': channel type 12"), std::string::npos) << serverOutput;
   EXPECT_NE(serverOutput.find("server: the client loaded the datablocks"), std::string::npos) << serverOutput;
   EXPECT_NE(clientOutput.find("Sound is on."), std::string::npos) << clientOutput;
   EXPECT_NE(clientOutput.find("client beep sounds/beep.wav 7 40 -300"), std::string::npos)
      << clientOutput;
   EXPECT_NE(clientOutput.find("client music sounds/music.wav 0"), std::string::npos) << clientOutput;
}
