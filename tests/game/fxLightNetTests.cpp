// An effect light over the network: two engine programs on 127.0.0.1. The
// server places a torch; once the joined program's copy of it is lit, the
// joined program asks the server to put it out, and within a second its copy
// is dark (Enable off: it registers no light and draws no flare).
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   // The port is spliced between two raw string pieces, so setNetPort gets it as a plain number.
   // Ghosting starts once the datablocks are done, so the torch's copy does not arrive ahead of
   // NetTorch. A dropped client ends the server after 100 ms; the 30 s quit ends it if no client
   // comes.
   std::string serverScript(U16 port)
   {
      return R"(
datablock fxLightData(NetTorch) { LightOn = true; FlareOn = true; FlareBitmap = "common/lighting/corona"; };
new fxLight(Torch) { dataBlock = NetTorch; position = "1 2 3"; };
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { %client.activateGhosting(); }
function GameConnection::onDrop(%client, %reason) { schedule(100, 0, quit); }
function serverCmdPutOut(%client)
{
   Torch.setEnable(false);
   echo("server put the torch out");
}
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   // findTorch polls every 20 ms because the ghost arrives some time after connect. It takes
   // $start before it sends PutOut, so the reported time covers the command's way there and the
   // update's way back, plus up to one 10 ms poll of watch.
   std::string clientScript(U16 port)
   {
      return R"(
function findTorch()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && %ghost.getClassName() $= "fxLight")
      {
         echo("client torch at " @ %ghost.position @ " enabled " @ %ghost.Enable);
         $start = getRealTime();
         commandToServer('PutOut');
         watch(%ghost);
         return;
      }
   }
   schedule(20, 0, findTorch);
}
function watch(%ghost)
{
   if (!%ghost.Enable)
   {
      echo("client torch out after " @ (getRealTime() - $start) @ " ms");
      schedule(50, 0, quit);
      return;
   }
   schedule(10, 0, watch, %ghost);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
findTorch();
schedule(30000, 0, quit);
)";
   }

   // Returns -1 when the prefix is missing, which keeps "never printed" apart from a true 0 ms.
   // atoi stops at the first non-digit: "after 35 ms" gives 35.
   int numberAfter(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + prefix.size());
   }
}

TEST(FxLightNet, TheServersSetEnableFalsePutsTheJoinedCopyOutWithinASecond)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server client"), 0);
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   // A fatal failure inside the helper returns from the helper alone; without this wrapper the
   // test would go on with a half-filled run.
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   const std::string &server = run.server, &client = run.client;
   EXPECT_EQ(run.clientExit, 0) << client;
   EXPECT_EQ(run.serverExit, 0) << server;
   EXPECT_NE(client.find("client torch at 1 2 3 enabled 1"), std::string::npos) << client;
   EXPECT_NE(server.find("server put the torch out"), std::string::npos) << server;
   // The exit codes do not prove this line was printed, since the 30 s timeout also ends in quit.
   const int ms = numberAfter(client, "client torch out after ");
   ASSERT_GE(ms, 0) << client << server;
   EXPECT_LT(ms, 1000) << client;
}
