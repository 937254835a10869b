// Vehicles over the network: two engine programs on 127.0.0.1. The server
// drops a tilted crate (a DemoBody) onto a scenery floor; it bounces and
// comes to rest, and the joined program's copy rests in the same place and
// orientation bit for bit (both print the bits of their rigid state).
#include "sceneryShapes.h"
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
   // Both programs run this poll every 20 ms. since holds the time the body was first found at
   // rest and is cleared when it moves, so a pause at the top of a bounce does not count unless it
   // lasts 500 ms. After printing, watch calls finished, which each script defines for itself, and
   // returns without scheduling another round.
   const char *const Common = R"(
// Prints once the body has rested for 500 ms, with its state's bits.
function watch(%body, %side)
{
   if (!isObject(%body))
      return;
   if (%body.isAtRest())
   {
      if (%body.since $= "")
         %body.since = getSimTime();
      if (getSimTime() - %body.since >= 500)
      {
         echo(%side @ " body rests: " @ %body.getStateBits());
         echo(%side @ " transform: " @ %body.getTransform());
         finished();
         return;
      }
   }
   else
      %body.since = "";
   schedule(20, 0, watch, %body, %side);
}
)";

   // The steps follow each other: a client connects, receives the datablocks, ghosting is switched
   // on, and 300 ms later the crate falls. The client therefore has CrateData before the body's
   // ghost arrives.
   std::string serverScript(U16 port)
   {
      // finished does nothing here, so the server keeps running until the client has left. The
      // closing parenthesis after setNetPort( ends the raw string and is not script text; with
      // port 5000 the script reads setNetPort(5000);.
      return std::string(Common) + R"(
function finished() {}
datablock VehicleData(CrateData) { shapeFile = "shapes/crate.dts"; mass = 2; bodyRestitution = 0.2;
   bodyFriction = 0.5; integration = 4; };
new TSStatic(Floor) { shapeName = "shapes/floor.dts"; };
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence)
{
   %client.activateGhosting();
   schedule(300, 0, drop);
}
function drop()
{
   %body = new DemoBody(Dropped) { dataBlock = CrateData; position = "0.5 -0.3 4"; rotation = "1 0.5 0 25"; };
   echo("server dropped the body");
   watch(%body, "server");
}
function GameConnection::onDrop(%client, %reason) { schedule(100, 0, quit); }
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   // look may run before any ghost has arrived, as it then loops over nothing and tries again 20
   // ms later. The seen mark gives each body one watch.
   std::string clientScript(U16 port)
   {
      // The client quits first, once its copy has rested, and that drop makes the server quit. Its
      // 20 s limit is shorter than the server's 30 s, so a run that hangs also ends from this
      // side.
      return std::string(Common) + R"(
function look()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && !%ghost.seen && %ghost.getClassName() $= "DemoBody")
      {
         %ghost.seen = true;
         watch(%ghost, "client");
      }
   }
   schedule(20, 0, look);
}
function finished() { schedule(50, 0, quit); }
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
look();
schedule(20000, 0, quit);
)";
   }

   // Returns the rest of the line after the first place where prefix occurs, or an empty string
   // when it does not occur.
   std::string after(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      if (at == std::string::npos)
         return "";
      const size_t end = text.find('\n', at);
      // With the prefix found at 0, 19 characters long, and the line ending at 23, this takes 23 -
      // 0 - 19 = 4 characters. Without a line end it takes everything that is left.
      return text.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
   }

   void putShapes(const std::string &directory)
   {
      // The floor is 1 thick with its top at z = 0.
      sceneryShapes::put("floor",
                         {{"detail8", {-20, -20, -1, 20, 20, 0}, 8},
                          {"Collision-1", {-20, -20, -1, 20, 20, 0}},
                          {"LOS-10", {-20, -20, -1, 20, 20, 0}}},
                         directory);
      // A cube with edges of 2 around its origin, so its centre is 1 above the floor when it lies
      // on a face.
      sceneryShapes::put("crate", {{"detail8", {-1, -1, -1, 1, 1, 1}, 8}, {"Collision-1", {-1, -1, -1, 1, 1, 1}}},
                         directory);
   }
}

TEST(VehicleNet, DroppedBodyRestsOnTheClientExactlyWhereTheServerSays)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server/shapes client/shapes"), 0);
   // Each program loads the shapes from its own directory, so both need the same files for their
   // collisions to agree.
   putShapes("server/shapes");
   putShapes("client/shapes");
   // Chosen once and written into both scripts. The datagram type asks for a port that is free for
   // UDP.
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   // A fatal failure inside the helper only leaves the helper; this macro ends the test as well,
   // before the empty results are read.
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   const std::string &server = run.server, &client = run.client;
   EXPECT_EQ(run.clientExit, 0) << client;
   EXPECT_EQ(run.serverExit, 0) << server;
   const std::string serverRest = after(server, "server body rests: ");
   const std::string clientRest = after(client, "client body rests: ");
   // Needed before the comparison: if neither side had printed its line, both strings would be
   // empty and would compare equal.
   ASSERT_FALSE(serverRest.empty()) << server;
   EXPECT_EQ(clientRest, serverRest) << client << server;
   EXPECT_EQ(after(client, "client transform: "), after(server, "server transform: "));
   // It rests on the floor, a face down: the centre about 1 above z = 0.
   const std::string transform = after(server, "server transform: ");
   // The transform starts with the position, so the first three numbers are x, y and z; the
   // rotation after them is not read.
   std::istringstream words(transform);
   float x, y, z;
   words >> x >> y >> z;
   EXPECT_NEAR(z, 1.0f, 0.15f) << transform;
}
