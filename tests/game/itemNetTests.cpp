// Items and static shapes over the network: two engine programs on
// 127.0.0.1. The server throws an item onto a scenery floor; the joined
// program's copy comes to rest where the server's did (both print it), and
// the joined program has the scope-always beacon the server placed far
// beyond any view.
#include "sceneryShapes.h"
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   // Both scripts begin with this text, and each supplies its own finished(). On the first call
   // the item has no last position, so the else branch starts the clock; any later change of
   // position or a velocity other than "0 0 0" restarts it. The two sides can therefore report at
   // different moments and still name the same place.
   const char *const Common = R"(
$restTime = 500;
// Prints once where the item stopped: still for $restTime ms.
function watch(%item, %side)
{
   if (!isObject(%item))
      return;
   %position = %item.getPosition();
   if (%position $= %item.last && %item.getVelocity() $= "0 0 0")
   {
      if (getSimTime() - %item.since >= $restTime)
      {
         echo(%side @ " item rests at " @ %position);
         finished();
         return;
      }
   }
   else
      %item.since = getSimTime();
   %item.last = %position;
   schedule(20, 0, watch, %item, %side);
}
)";

   // The throw waits for the client: its datablocks must be done, the eye set as its control
   // object and ghosting active, and then 300 ms pass. finished() is empty because the server must
   // outlive its own report; it quits 100 ms after the client drops, or after 30 seconds.
   std::string serverScript(U16 port)
   {
      // The raw string ends just after the opening bracket of setNetPort and the next one starts
      // with the closing bracket, so port 5000 gives setNetPort(5000);.
      return std::string(Common) + R"(
function finished() {}
datablock ItemData(Thrown) { shapeFile = "shapes/block.dts"; elasticity = 0.25; friction = 0.4; };
datablock StaticShapeData(EyeData) { shapeFile = "shapes/block.dts"; };
datablock ScopeAlwaysShapeData(FarData) { shapeFile = "shapes/block.dts"; };
new TSStatic(Floor) { shapeName = "shapes/floor.dts"; };
new ScopeAlwaysShape(Far) { dataBlock = FarData; position = "4000 4000 0"; };
new StaticShape(Eye) { dataBlock = EyeData; position = "-6 0 0"; };
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence)
{
   %client.setControlObject(Eye);
   %client.activateGhosting();
   schedule(300, 0, throw);
}
function throw()
{
   %item = new Item(ThrownOne) { dataBlock = Thrown; position = "0 0 3"; };
   %item.setVelocity("3 1 4");
   echo("server threw the item");
   watch(%item, "server");
}
function GameConnection::onDrop(%client, %reason) { schedule(100, 0, quit); }
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   // look() polls the connection's ghosts every 20 ms, since they arrive at no fixed time. The
   // seen mark keeps one item from getting several watch() chains, which would count finished()
   // too often. The 12 second limit is shorter than the server's 30, so a client that misses
   // something leaves first and its output shows what was absent.
   std::string clientScript(U16 port)
   {
      return std::string(Common) + R"(
function look()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (!isObject(%ghost) || %ghost.seen)
         continue;
      %class = %ghost.getClassName();
      if (%class $= "ScopeAlwaysShape")
      {
         echo("client has the beacon at " @ %ghost.getPosition());
         finished();
      }
      else if (%class $= "Item")
         watch(%ghost, "client");
      else
         continue;
      %ghost.seen = true;
      $seen++;
   }
   schedule(20, 0, look);
}
// Both seen: the beacon and the item at rest.
function finished()
{
   $finished++;
   if ($finished == 2)
      schedule(50, 0, quit);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
look();
schedule(12000, 0, quit);
)";
   }

   // Gives the rest of the line after the first occurrence of prefix, or an empty string when it
   // is not there. With a 21-letter prefix at 100 and the line's end at 130, 9 letters are
   // returned.
   std::string after(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      if (at == std::string::npos)
         return "";
      const size_t end = text.find('\n', at);
      return text.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
   }

   // Both programs need the same shapes under their own directories, or their items would collide
   // differently.
   void putShapes(const std::string &directory)
   {
      using sceneryShapes::DetailBox;
      sceneryShapes::put("floor",
                         {{"detail8", {-20, -20, -1, 20, 20, 0}, 8},
                          {"Collision-1", {-20, -20, -1, 20, 20, 0}},
                          {"LOS-10", {-20, -20, -1, 20, 20, 0}}},
                         directory);
      // The block's base is at its origin, so an item lying on the floor has z near 0.
      sceneryShapes::put("block", {{"detail8", {-0.25f, -0.25f, 0, 0.25f, 0.25f, 0.5f}, 8}}, directory);
   }
}

TEST(ItemNet, AThrownItemRestsWhereTheServerSaysAndAFarBeaconIsGhosted)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server/shapes client/shapes"), 0);
   putShapes("server/shapes");
   putShapes("client/shapes");
   // Chosen before the scripts are written, because both have the number in their text.
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   // A fatal failure inside the helper would only return from the helper; this wrapper ends the
   // test as well.
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   const std::string &server = run.server, &client = run.client;
   EXPECT_EQ(run.clientExit, 0) << client;
   EXPECT_EQ(run.serverExit, 0) << server;
   const std::string serverRest = after(server, "server item rests at ");
   const std::string clientRest = after(client, "client item rests at ");
   // Without this check two missing reports would compare as equal empty strings below.
   ASSERT_FALSE(serverRest.empty()) << server;
   EXPECT_EQ(clientRest, serverRest) << client << server;
   EXPECT_NE(client.find("client has the beacon at 4000 4000 0"), std::string::npos) << client;
   // It rests on the floor's top (z 0), not in it, a little way on.
   EXPECT_NEAR(std::atof(serverRest.substr(serverRest.rfind(' ')).c_str()), 0.0, 0.15) << serverRest;
   // atof stops at the first space and so reads x, while the line above cuts at the last space to
   // read z.
   EXPECT_GT(std::atof(serverRest.c_str()), 0.5) << serverRest;
}
