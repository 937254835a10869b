// A placed emitter over the network: two engine programs on 127.0.0.1. The
// server places a ParticleEmitterNode and is its own client too; a second
// program joins it. Each program's copy of the node emits on its own, and in
// one second of its time the joined copy emits as many particles as the
// server's local copy (a particle every 50 ms, none dying within the
// second).
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   // Finds the node's copy among the connection's ghosts, then counts what
   // it emits in the next second.
   const char *Counting = R"(
function findNode(%side)
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && %ghost.getClassName() $= "ParticleEmitterNode")
      {
         schedule(200, 0, startCount, %ghost, %side);
         return;
      }
   }
   schedule(20, 0, findNode, %side);
}
function startCount(%node, %side)
{
   schedule(1000, 0, endCount, %node, %side, %node.getParticleCount());
}
function endCount(%node, %side, %start)
{
   echo(%side @ " emitted " @ (%node.getParticleCount() - %start));
   // The joined program leaves; the server ends once it has counted and
   // the other has gone.
   $counted = true;
   if (%side $= "joined" || $clientGone)
      schedule(100, 0, quit);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
)";

   std::string serverScript(U16 port)
   {
      return std::string(Counting) + R"(
datablock ParticleData(Still) { lifetimeMS = 5000; windCoefficient = 0; };
datablock ParticleEmitterData(Steady) { particles = "Still"; ejectionPeriodMS = 50; periodVarianceMS = 0;
                                        ejectionVelocity = 0; velocityVariance = 0; };
datablock ParticleEmitterNodeData(SteadyNode) { timeMultiple = 1; };
new ParticleEmitterNode(Node) { dataBlock = SteadyNode; emitter = Steady; position = "0 0 0"; };
Node.setScopeAlways();
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { %client.activateGhosting(); }
function GameConnection::onDrop(%client, %reason)
{
   $clientGone = true;
   if ($counted)
      schedule(100, 0, quit);
}
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
new GameConnection(ServerConnection);
%error = ServerConnection.connectLocal();
if (%error !$= "")
   echo("local: " @ %error);
findNode("local");
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   std::string clientScript(U16 port)
   {
      return std::string(Counting) + R"(
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
findNode("joined");
schedule(30000, 0, quit);
)";
   }

   int countAfter(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + prefix.size());
   }
}

TEST(ParticleEmitterNodeNet, AJoinedCopyEmitsAsManyInASecondAsTheServersLocalCopy)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server client"), 0);
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   const std::string &server = run.server, &client = run.client;
   EXPECT_EQ(run.clientExit, 0) << client;
   EXPECT_EQ(run.serverExit, 0) << server;
   const int local = countAfter(server, "local emitted ");
   const int joined = countAfter(client, "joined emitted ");
   ASSERT_GE(local, 0) << server;
   ASSERT_GE(joined, 0) << client << server;
   // A second at one particle per 50 ms: 20, give or take the frame the
   // count falls in.
   EXPECT_NEAR(local, 20, 2) << server;
   EXPECT_NEAR(joined, local, 2) << client << server;
}
