// Rigid shapes over the network: two engine programs on 127.0.0.1. The
// server drops a tilted crate (a RigidShape) onto a scenery floor and knocks
// it with an impulse as it lands; it tumbles and comes to rest, and the
// joined program's copy rests in the same place and orientation bit for bit
// (both print the bits of their rigid state). A second crate frozen in the
// air on the server stays where it is on the client too. The crates are
// scoped to every client.
#include "sceneryShapes.h"
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
   const char *const Common = R"(
// Prints once the crate has rested for 500 ms, with its state's bits.
function watch(%crate, %side)
{
   if (!isObject(%crate))
      return;
   %bits = vehicleStateBits(%crate);
   if (getWord(%bits, 13) $= "1")
   {
      if (%crate.since $= "")
         %crate.since = getSimTime();
      if (getSimTime() - %crate.since >= 500)
      {
         echo(%side @ " crate rests: " @ getWords(%bits, 0, 6));
         echo(%side @ " transform: " @ %crate.getTransform());
         finished();
         return;
      }
   }
   else
      %crate.since = "";
   schedule(20, 0, watch, %crate, %side);
}
)";

   std::string serverScript(U16 port)
   {
      return std::string(Common) + R"(
function finished() {}
datablock RigidShapeData(CrateData) { shapeFile = "shapes/crate.dts"; mass = 2; bodyRestitution = 0.2;
   bodyFriction = 0.5; integration = 4; dragForce = 0.05; };
new TSStatic(Floor) { shapeName = "shapes/floor.dts"; };
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence)
{
   %client.activateGhosting();
   schedule(300, 0, drop);
}
function drop()
{
   %held = new RigidShape(Held) { dataBlock = CrateData; position = "6 6 5"; };
   %held.freezeSim(true);
   %held.setScopeAlways();
   %crate = new RigidShape(Dropped) { dataBlock = CrateData; position = "0.5 -0.3 4"; rotation = "1 0.5 0 25"; };
   %crate.setScopeAlways();
   echo("server dropped the crate");
   schedule(600, 0, knock);
   watch(%crate, "server");
}
function knock()
{
   Dropped.applyImpulse(VectorAdd(Dropped.getPosition(), "0 0 0.5"), "6 2 0");
   echo("server knocked the crate");
}
function GameConnection::onDrop(%client, %reason) { schedule(100, 0, quit); }
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   std::string clientScript(U16 port)
   {
      return std::string(Common) + R"(
function look()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && !%ghost.seen && %ghost.getClassName() $= "RigidShape")
      {
         %ghost.seen = true;
         if (getWord(%ghost.getPosition(), 0) > 3)
            $held = %ghost;
         else
            watch(%ghost, "client");
      }
   }
   schedule(20, 0, look);
}
function finished()
{
   if (isObject($held))
      echo("client held crate at: " @ $held.getPosition());
   schedule(50, 0, quit);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
look();
schedule(20000, 0, quit);
)";
   }

   std::string after(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      if (at == std::string::npos)
         return "";
      const size_t end = text.find('\n', at);
      return text.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
   }

   void putShapes(const std::string &directory)
   {
      sceneryShapes::put("floor",
                         {{"detail8", {-20, -20, -1, 20, 20, 0}, 8},
                          {"Collision-1", {-20, -20, -1, 20, 20, 0}},
                          {"LOS-10", {-20, -20, -1, 20, 20, 0}}},
                         directory);
      sceneryShapes::put("crate", {{"detail8", {-1, -1, -1, 1, 1, 1}, 8}, {"Collision-1", {-1, -1, -1, 1, 1, 1}}},
                         directory);
   }
}

TEST(RigidShapeNet, KnockedCrateRestsOnTheClientExactlyWhereTheServerSays)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server/shapes client/shapes"), 0);
   putShapes("server/shapes");
   putShapes("client/shapes");
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   const std::string &server = run.server, &client = run.client;
   EXPECT_EQ(run.clientExit, 0) << client;
   EXPECT_EQ(run.serverExit, 0) << server;
   const std::string serverRest = after(server, "server crate rests: ");
   const std::string clientRest = after(client, "client crate rests: ");
   ASSERT_FALSE(serverRest.empty()) << server;
   EXPECT_EQ(clientRest, serverRest) << client << server;
   // The scene transform of the ghost is where its warp towards the
   // received state ended: the same place to within a rounding (the warp
   // steps there in its own arithmetic, which an optimised build rounds
   // differently in the last digits).
   const std::string transform = after(server, "server transform: ");
   std::istringstream words(transform), clientWords(after(client, "client transform: "));
   float x, y, z, cx = 0, cy = 0, cz = 0;
   words >> x >> y >> z;
   clientWords >> cx >> cy >> cz;
   EXPECT_NEAR(cx, x, 1e-4f);
   EXPECT_NEAR(cy, y, 1e-4f);
   EXPECT_NEAR(cz, z, 1e-4f);
   EXPECT_NEAR(z, 1.0f, 0.15f) << transform;
   EXPECT_GT(x, 1.0f) << "the knock moved it on: " << transform;
   EXPECT_EQ(after(client, "client held crate at: "), "6 6 5") << client;
}
