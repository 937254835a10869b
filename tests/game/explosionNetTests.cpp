// The effect datablocks over the network: two engine programs on 127.0.0.1.
// The server declares an emitter, a debris piece, an explosion that names
// them and a sub-explosion, and a splash; the joined program receives them
// with their values and references resolved, and an explosion it sets off
// from the received datablock throws its debris and starts its
// sub-explosion there.
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
   // The server program's script with the port written in. It sends its datablocks to a client
   // that connects and quits 100 ms after that client drops. The 30 s timer ends it when no client
   // comes, so a failed join cannot hang the run.
   std::string serverScript(U16 port)
   {
      return R"(
datablock ParticleData(NetSpark) { lifetimeMS = 300; };
datablock ParticleEmitterData(NetSparks) { particles = "NetSpark"; };
datablock DebrisData(NetBit) { lifetime = 2; numBounces = 2; elasticity = 0.5; emitters[0] = NetSparks; };
datablock ExplosionData(NetSmall) { lifetimeMS = 480; };
datablock ExplosionData(NetBoom)
{
   particleEmitter = NetSparks; particleDensity = 12; debris = NetBit; debrisNum = 3;
   emitter[1] = NetSparks; subExplosion[0] = NetSmall; lifetimeMS = 640; playSpeed = 1.5;
   shakeCamera = true; camShakeRadius = 12; lightStartRadius = 5; times[1] = 0.5;
};
datablock SplashData(NetSplash) { numSegments = 6; ejectionFreq = 8; explosion = NetSmall; emitter[2] = NetSparks; };
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { echo("server sent the datablocks"); }
function GameConnection::onDrop(%client, %reason) { schedule(100, 0, quit); }
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   // The client program's script. It looks every 20 ms for an explosion with debrisNum 3 and for a
   // splash; the value is needed because NetSmall is an ExplosionData too. Once both are there it
   // prints their fields, sets off the explosion and counts at once, so the debris and the
   // sub-explosion must exist as soon as new returns. Its quit drops the connection, which lets
   // the server quit as well.
   std::string clientScript(U16 port)
   {
      // The first raw string ends right after the colon of the address, so the port lands inside
      // the script's quotes.
      return R"(
// The joined copy keeps the datablocks it received in its connection.
function findOne(%class, %field, %value)
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %block = ServerConnection.getObject(%i);
      if (%block.getClassName() $= %class && (%field $= "" || %block.getFieldValue(%field) $= %value))
         return %block;
   }
   return 0;
}
function countIn(%class)
{
   %count = 0;
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
      if (ServerConnection.getObject(%i).getClassName() $= %class)
         %count++;
   return %count;
}
function waitForBlocks()
{
   %boom = findOne("ExplosionData", "debrisNum", 3);
   %splash = findOne("SplashData", "", "");
   if (!isObject(%boom) || !isObject(%splash))
   {
      schedule(20, 0, waitForBlocks);
      return;
   }
   %bit = findOne("DebrisData", "", "");
   echo("boom debris " @ (%boom.debris == %bit.getId()) @ " sub " @ isObject(%boom.subExplosion[0]) @
        " emitter " @ isObject(%boom.emitter[1]) @ " density " @ %boom.particleDensity @
        " speed " @ %boom.playSpeed @ " life " @ %boom.lifetimeMS @ " shake " @ %boom.shakeCamera @
        " light " @ %boom.lightStartRadius @ " time " @ %boom.times[1]);
   echo("bit bounces " @ %bit.numBounces @ " elasticity " @ %bit.elasticity @ " emitter " @ isObject(%bit.emitters[0]));
   echo("splash segments " @ %splash.numSegments @ " frequency " @ %splash.ejectionFreq @
        " explosion " @ isObject(%splash.explosion) @ " emitter " @ isObject(%splash.emitter[2]));
   new Explosion() { dataBlock = %boom; position = "1 2 3"; };
   echo("client made " @ countIn("Explosion") @ " explosions and " @ countIn("Debris") @ " debris");
   schedule(50, 0, quit);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
waitForBlocks();
schedule(30000, 0, quit);
)";
   }
}

// Runs both programs and looks for the client's printed lines. The light radius does not come back
// as 5: 5 of 20 in 8 bits is 63.75, cut to 63, and 63 / 255 x 20 is 4.94118. In the same way the
// time 0.5 becomes 127 / 255, or 0.498039.
TEST(ExplosionNet, TheJoinedCopyReceivesTheEffectDataBlocksAndSetsOffAnExplosionFromThem)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server client"), 0);
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   // A fatal failure inside the helper returns from the helper alone; this wrapper ends the test
   // too, before an unfilled run is examined.
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   const std::string &server = run.server, &client = run.client;
   EXPECT_EQ(run.clientExit, 0) << client;
   EXPECT_EQ(run.serverExit, 0) << server;
   // The light radius and key time travel as 8-bit fractions (of 20 and of 1).
   EXPECT_NE(client.find("boom debris 1 sub 1 emitter 1 density 12 speed 1.5 life 640 shake 1 light 4.94118"
                         " time 0.498039"),
             std::string::npos)
      << client;
   EXPECT_NE(client.find("bit bounces 2 elasticity 0.5 emitter 1"), std::string::npos) << client;
   EXPECT_NE(client.find("splash segments 6 frequency 8 explosion 1 emitter 1"), std::string::npos) << client;
   // The two are the explosion made by the script and its NetSmall; the three pieces are its
   // debrisNum.
   EXPECT_NE(client.find("client made 2 explosions and 3 debris"), std::string::npos) << client;
   // A reference that did not resolve could leave the lines above intact, so the messages for it
   // are looked for as well.
   for (const char *fault : {"Invalid packet", "bad datablockId", "Could not register"})
      EXPECT_EQ(client.find(fault), std::string::npos) << fault << "\n" << client;
}
