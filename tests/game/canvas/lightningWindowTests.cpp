// Lightning between two engine programs on 127.0.0.1: a server that places
// a storm 165 units ahead of the joined client's player and another over
// it, and the client in a window on a private Xvfb, its sound going to
// OpenAL Soft's wave file. When the client asks, the server strikes: within
// 0.3 s bright bolt pixels show in the client's window, and the client's
// sound holds the crack of the strike and then the thunder, 165 / 330 s
// after it. A strike of the other storm hits the player: the server's
// "applyDamage" gets the storm's and the player's ids, a place and "0 0 1".
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/loopback.h"
#include "testing/soundWriter.h"
#include "testing/tempDirectory.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
   // Once a client has connected and loaded its datablocks, onDataBlocksDone starts ghosting,
   // gives it a player and prints "expect" with the storm's and the player's ids, which the test
   // later matches against the applyDamage line. Strikes come only from the two serverCmd
   // functions. The test puts the $port assignment in front of this text, and the client's drop
   // ends the program.
   const char *const ServerScript = R"cs(
$pref::Net::PacketRateToClient = 32;
datablock AudioDescription(Flat) { volume = 1; type = 1; };
datablock AudioProfile(CrackSound) { filename = "sounds/crack.wav"; description = Flat; preload = true; };
datablock AudioProfile(ThunderSound) { filename = "sounds/thunder.wav"; description = Flat; preload = true; };
datablock LightningData(TestStorm) { strikeSound = CrackSound; thunderSounds[0] = ThunderSound; };
datablock PlayerData(Viewer) { cameraDefaultFov = 90; };
// A column of strikes 165 ahead of the viewer; no strikes of its own.
new Lightning(Storm)
{
   dataBlock = TestStorm;
   position = "0 165 150";
   scale = "1 1 300";
   strikesPerMinute = 0;
   strikeWidth = 8;
   useFog = false;
};
// And one over the client's player, which it hits.
new Lightning(StormOver)
{
   dataBlock = TestStorm;
   position = "0 0 0";
   scale = "1 1 300";
   strikesPerMinute = 0;
   strikeRadius = 30;
   chanceToHitTarget = 1;
};
function TestStorm::applyDamage(%this, %lightning, %target, %position, %normal)
{
   echo("applyDamage " @ %lightning @ " " @ %target @ " (" @ %position @ ") (" @ %normal @ ")");
}
function GameConnection::onConnectRequest(%client, %address) { return ""; }
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence)
{
   %client.activateGhosting();
   %client.viewer = new Player() { dataBlock = Viewer; position = "0 0 0"; };
   %client.setControlObject(%client.viewer);
   echo("expect " @ StormOver.getId() @ " " @ %client.viewer.getId());
}
function serverCmdStrike(%client)
{
   Storm.strikeRandomPoint();
   echo("server struck");
}
function serverCmdStrikeTarget(%client) { StormOver.strikeRandomPoint(); }
function GameConnection::onDrop(%client, %reason) { quit(); }
if (setNetPort($port)) { allowConnections(true); echo("server listening"); }
schedule(40000, 0, quit);
)cs";

   // waitForStorm looks again every 50 ms until both a Lightning object and the control object
   // have arrived, then sets the timetable: a strike asked for after 1000 ms, one on the player
   // after 2300 ms and the end after 3300 ms. The first thunder, due about 0.5 s after its strike
   // and 0.3 s long, is over by about 1800 ms, so the second strike's sounds do not overlap it.
   const char *const ClientScript = R"(
$pref::Net::PacketRateToClient = 32;
$pref::Video::displayDevice = "OpenGL";
$pref::Video::allowOpenGL = 1;
$pref::Video::resolution = "480 360 32";
function resetCanvas() {}
echo(OpenALInitDriver() ? "Sound is on." : "Sound is off.");
new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = "0 0 0 255"; };
new GuiControlProfile(ViewProfile) { modal = true; };
new GuiControl(Screen) { Profile = "ViewProfile"; Extent = "480 360"; };
Screen.add(new GameTSCtrl(View) { Profile = "ViewProfile"; HorizSizing = "width"; VertSizing = "height";
                                  Extent = "480 360"; });
if (!createCanvas("Storm")) quit();
Canvas.setContent(Screen);
function GameConnection::onConnectionDropped(%this, %reason) { quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:" @ $port);
function waitForStorm()
{
   %storm = 0;
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
      if (ServerConnection.getObject(%i).getClassName() $= "Lightning")
         %storm = ServerConnection.getObject(%i);
   if (!%storm || !ServerConnection.getControlObject())
   {
      schedule(50, 0, waitForStorm);
      return;
   }
   ServerConnection.setFirstPerson(true);
   echo("client ready");
   schedule(1000, 0, commandToServer, 'Strike');
   // After the first strike's thunder: one on the player.
   schedule(2300, 0, commandToServer, 'StrikeTarget');
   schedule(3300, 0, finish);
}
// Closing the driver finishes the wave file.
function finish() { OpenALShutdownDriver(); quit(); }
waitForStorm();
schedule(30000, 0, quit);
)";

   bool boltWhite(const Rgb &c)
   {
      // All three channels must be high: 240 240 240 counts, while a tinted 255 255 200 does not.
      return c.r >= 235 && c.g >= 235 && c.b >= 235;
   }

   /// The first frame at or after from whose magnitude passes the threshold.
   long onsetFrom(const WavReader &wav, size_t channel, size_t from, float threshold)
   {
      // The magnitude is compared so that a wave that swings negative first is found as early as a
      // positive one. A start at or past the last frame skips the loop.
      for (size_t i = from; i < wav.frames(); i++)
         if (std::fabs(wav.channels[channel][i]) > threshold)
            return long(i);
      return -1;
   }

   // Returns void because the ASSERT macros leave the function with a plain return.
   void writeSounds(const std::string &directory)
   {
      // mkdir makes one level at a time, so the parent has to come before its sounds directory.
      mkdir(directory.c_str(), 0755);
      mkdir((directory + "/sounds").c_str(), 0755);
      // At 0.05 s the crack is over well before the silence check, which starts 0.1 s after its
      // onset.
      soundWriter::Tone crack;
      crack.frequency = 2000;
      crack.seconds = 0.05;
      crack.amplitude = 0.8;
      ASSERT_TRUE(soundWriter::writeTone(directory + "/sounds/crack.wav", crack));
      // A pitch far below the crack's lets the recording tell the two apart, and 0.3 s leaves room
      // for the 0.2 s pitch window.
      soundWriter::Tone thunder;
      thunder.frequency = 300;
      thunder.seconds = 0.3;
      thunder.amplitude = 0.8;
      ASSERT_TRUE(soundWriter::writeTone(directory + "/sounds/thunder.wav", thunder));
   }
}

TEST(LightningWindowTest, TheServersStrikeShowsBoltsOnTheClientAndItsThunderFollowsAtTheSpeedOfSound)
{
   TempDirectory directory;
   const std::string wave = waveBackend::outputFile();
   // A recording left by an earlier run must not be taken for this one's.
   std::remove(wave.c_str());
   const std::string root = directory.path;
   // These calls also create the server and client directories that the scripts are written into
   // below.
   writeSounds(root + "/server");
   writeSounds(root + "/client");
   const std::string port = std::to_string(freeLoopbackPort(SOCK_DGRAM));
   TempDirectory::writeFile("server/server.cs", "$port = " + port + ";\n" + ServerScript);
   TempDirectory::writeFile("client/client.cs", "$port = " + port + ";\n" + ClientScript);

   XvfbDisplay display;
   ASSERT_TRUE(display.start());
   // The engine is started from the directory that holds its script and sounds, hence a change of
   // directory before each start.
   ASSERT_EQ(chdir((root + "/server").c_str()), 0);
   std::unique_ptr<EngineProcess> server(new EngineProcess({"server.cs"}, root + "/server.txt"));
   ASSERT_TRUE(gameWindow::waitFor([&] { return server->output().find("server listening") != std::string::npos; }))
      << server->output();
   ASSERT_EQ(chdir((root + "/client").c_str()), 0);
   std::unique_ptr<EngineProcess> client(new EngineProcess({"client.cs"}, root + "/client.txt"));
   ASSERT_EQ(chdir(root.c_str()), 0);
   // Waiting up to 20 s stays within the client's own 30 s limit. From "client ready" about a
   // second is left to find the window and check that it is dark before the strike is asked for.
   ASSERT_TRUE(gameWindow::waitFor([&] { return client->output().find("client ready") != std::string::npos; },
                                   20000))
      << client->output() << server->output();
   const std::string id = gameWindow::focusEngineWindow(display);
   // std::stoul throws on an empty string, so a window that was not found has to end the test
   // here.
   ASSERT_FALSE(id.empty()) << client->output();
   const Window window = Window(std::stoul(id));
   Display *x = XOpenDisplay(display.name().c_str());
   ASSERT_NE(x, nullptr);

   // Nothing bright before the strike; then bolts within 0.3 s of it.
   EXPECT_EQ(countWindowPixels(x, window, boltWhite), 0) << "bright pixels before any strike";
   // Read closely: the time from the server's word to the bolts is measured.
   bool heard = false;
   // At least 10 s in all, 5000 rounds of 2 ms. The round that finds the text does not sleep, so
   // the clock starts right after it.
   for (int i = 0; i < 5000 && !heard; i++)
   {
      heard = server->output().find("server struck") != std::string::npos;
      if (!heard)
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
   }
   ASSERT_TRUE(heard) << server->output();
   const auto struck = std::chrono::steady_clock::now();
   int bright = 0;
   // The loop runs past the 300 ms limit so that a late bolt fails on the time below and a missing
   // one on the pixel count.
   while (bright < 40 && std::chrono::steady_clock::now() - struck < std::chrono::milliseconds(1500))
      bright = countWindowPixels(x, window, boltWhite);
   const auto shown = std::chrono::steady_clock::now();
   XCloseDisplay(x);
   EXPECT_GE(bright, 40) << "no bolt in the window";
   EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(shown - struck).count(), 300);

   // The client goes first: it quits on its own timetable, and its drop makes the server quit.
   EXPECT_EQ(client->waitForExit(30), 0) << client->output();
   EXPECT_EQ(server->waitForExit(30), 0) << server->output();
   // The strike on the client's player ran the script with the storm's and
   // the player's ids, the player's centre and the normal up.
   const std::string output = server->output();
   const size_t expect = output.find("expect ");
   ASSERT_NE(expect, std::string::npos) << output;
   // The 7 is the length of "expect ": from a line "expect 1500 1512" this leaves "1500 1512".
   const std::string ids = output.substr(expect + 7, output.find('\n', expect) - expect - 7);
   // The " (" after the ids keeps a player id 151 from matching a line about 1512.
   const size_t damage = output.find("applyDamage " + ids + " (");
   ASSERT_NE(damage, std::string::npos) << output;
   // Cut to one line, so that the normal checked belongs to this very strike.
   const std::string line = output.substr(damage, output.find('\n', damage) - damage);
   EXPECT_NE(line.find(") (0 0 1)"), std::string::npos) << line;
   ASSERT_NE(client->output().find("Sound is on."), std::string::npos) << client->output();

   // The crack, then silence, then the thunder half a second after the crack.
   WavReader wav;
   // Read only after the client has exited, as shutting down its sound driver is what finishes the
   // file.
   ASSERT_TRUE(wav.load(wave));
   const long crack = wav.onset(0, 0.05f);
   ASSERT_GE(crack, 0) << "the client heard nothing";
   // A tenth of a second past the onset: at 44100 frames a second that is 4410 frames, twice the
   // crack's length.
   const size_t crackEnd = size_t(crack) + size_t(wav.rate) / 10;
   // The window of 0.04 s lies inside the 0.05 s tone, so no silence is measured with it.
   EXPECT_NEAR(wav.pitch(0, size_t(crack), size_t(crack) + size_t(wav.rate) / 25), 2000.0, 100.0);
   EXPECT_LT(wav.rms(0, crackEnd, crackEnd + size_t(wav.rate) / 10), 0.01) << "silence after the crack";
   // Searching from the start would find the crack again.
   const long thunder = onsetFrom(wav, 0, crackEnd, 0.05f);
   ASSERT_GT(thunder, 0) << "no thunder";
   const double delay = double(thunder - crack) / wav.rate;
   // 165 units at 330 units a second is 0.5 s, so a delay from 0.45 to 0.55 s passes.
   EXPECT_NEAR(delay, 165.0 / 330.0, 0.05);
   EXPECT_NEAR(wav.pitch(0, size_t(thunder), size_t(thunder) + size_t(wav.rate) / 5), 300.0, 20.0);
}
