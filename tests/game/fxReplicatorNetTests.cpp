// The replicators over the network: three engine programs on 127.0.0.1. The
// server stands a ground slab, grass and rocks; its rocks collide there
// (Interactions). Two programs join; once the server hears that a client
// holds its scope-always ghosts it tells it so, and after
// "StartFoliageReplication" and "StartClientReplication" each client lists the grass and rocks it placed, and
// both lists, and the server's rocks, are the same.
#include "sceneryShapes.h"
#include "testing/engineProcess.h"
#include "testing/loopback.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
   // Server and clients run this same listing code, so their lines have the same form and the test
   // can compare them as plain text.
   const char *const Placement = R"(
function listPlaced(%grass, %rocks)
{
   for (%i = 0; %i < %grass.getItemCount(); %i++)
      echo("grass " @ %i @ " " @ %grass.getItemPosition(%i));
   for (%i = 0; %i < %rocks.getCopyCount(); %i++)
      echo("rock " @ %i @ " " @ %rocks.getCopyPosition(%i));
   echo("listed " @ %grass.getItemCount() @ " grass, " @ %rocks.getCopyCount() @ " rocks");
}
)";

   // The raw string closes at the first parenthesis followed by a quote, which is why it breaks
   // off inside setNetPort( and the port is spliced in there. The rocks are listed before "server
   // ready" is printed, so the list is in the log before a client starts. For each client the
   // callbacks run as a chain: data blocks, then ghosting, then the Replicate command once the
   // ghosts have arrived.
   std::string serverScript(U16 port)
   {
      return std::string(Placement) + R"(
new TSStatic(Ground) { shapeName = "shapes/ground.dts"; };
new fxFoliageReplicator(Grass) { FoliageFile = "grass.png"; Seed = 31; FoliageCount = 60; OuterRadiusX = 30;
   OuterRadiusY = 20; CullResolution = 8; FixAspectRatio = false; };
new fxShapeReplicator(Rocks) { ShapeFile = "shapes/rock.dts"; Seed = 32; ShapeCount = 9; InnerRadiusX = 4;
   InnerRadiusY = 4; OuterRadiusX = 20; OuterRadiusY = 20; ShapeRotateMax = "0 0 360";
   ShapeScaleMin = "0.5 0.5 0.5"; ShapeScaleMax = "2 2 2"; };
echo("server:");
listPlaced(Grass, Rocks);
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { %client.activateGhosting(); }
// The client holds every scope-always ghost: it may grow its copies.
function GameConnection::onGhostAlwaysObjectsReceived(%client)
{
   %client.replicated = true;
   commandToClient(%client, 'Replicate');
}
// The server stays until both clients that replicated have gone: no other
// drop (a connection that never got so far) ends it under a joined client.
function GameConnection::onDrop(%client, %reason)
{
   if (%client.replicated && $dropped++ == 1)
      schedule(100, 0, quit);
}
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(40000, 0, quit);
)";
   }

   // clientCmdReplicate() is what the server's 'Replicate' command calls. It grows the copies
   // first and lists them after, and it finds the two ghosts by class name among the connection's
   // objects, not by the names the server gave them. Local port 0 lets the system pick a free one,
   // so two clients can run on one machine. A drop or an error is echoed before quitting, so the
   // reason stands in the log that a failed expectation prints.
   std::string clientScript(U16 port)
   {
      return std::string(Placement) + R"(
function clientCmdReplicate()
{
   StartFoliageReplication();
   StartClientReplication();
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (%ghost.getClassName() $= "fxFoliageReplicator")
         %grass = %ghost;
      if (%ghost.getClassName() $= "fxShapeReplicator")
         %rocks = %ghost;
   }
   echo("client:");
   listPlaced(%grass, %rocks);
   schedule(50, 0, quit);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
schedule(40000, 0, quit);
)";
   }

   /// The lines that start with prefix, in order.
   std::vector<std::string> linesOf(const std::string &text, const std::string &prefix)
   {
      // The prefix has to stand at the very start of a line: "rock " finds "rock 3 ..." but not
      // "listed 60 grass, 9 rocks". Text without a match gives an empty list, and two empty lists
      // are equal, so callers check the size as well.
      std::vector<std::string> lines;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
         if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
      return lines;
   }

   /// A grey pixel as a PNG file: the skin the writer's shapes name.
   const char GreyPixel[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00"
                            "\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78"
                            "\x9c\x63\x68\x68\x68\xf8\x0f\x00\x05\x84\x02\x80\x8c\xcd\x66\x26\x00\x00\x00\x00\x49"
                            "\x45\x4e\x44\xae\x42\x60\x82";

   /// The ground slab and the rock with their skins (a client whose skins
   /// are missing asks the server for them).
   void putShapes(const std::string &folder)
   {
      // The length is passed because the picture holds zero bytes, at which a plain C string would
      // end; the 1 taken off is the literal's own closing zero.
      for (int i = 0; i < 3; i++)
         TempDirectory::writeFile(folder + "/shapes/material" + std::to_string(i) + ".png",
                                  std::string(GreyPixel, sizeof(GreyPixel) - 1));
      using sceneryShapes::DetailBox;
      // The slab reaches 60 units each way, beyond the largest outer radius of 30, so there is
      // ground under every spot in the rings. Its top at z 0 is where the copies stand.
      const DetailBox slab = {"detail2", {-60, -60, -1, 60, 60, 0}, 2};
      const DetailBox slabSight = {"LOS-9", {-60, -60, -1, 60, 60, 0}};
      sceneryShapes::put("ground", {slab, slabSight}, folder + "/shapes");
      // The rock gets no "LOS" box as the slab does, so placement rays pass through rocks already
      // standing.
      sceneryShapes::put("rock", {{"detail2", {-0.5f, -0.5f, 0, 0.5f, 0.5f, 1}, 2}}, folder + "/shapes");
   }
}

TEST(FxReplicatorNet, TwoClientsAndTheServerPlaceTheSameGrassAndRocks)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server/shapes first/shapes second/shapes"), 0);
   // Chosen before any program starts, because the same number is written into all three scripts.
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   for (const char *folder : {"server", "first", "second"})
      putShapes(folder);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("first/main.cs", clientScript(port));
   TempDirectory::writeFile("second/main.cs", clientScript(port));
   // Each program starts from its own folder, so "main.cs" and "shapes/..." mean its own files.
   // The logs get absolute paths because the current folder keeps changing.
   ASSERT_EQ(chdir("server"), 0);
   EngineProcess serving({"main.cs"}, directory.path + "/server.txt");
   // Looks at the log up to 400 times, 25 ms apart, about 10 seconds in all. If the line never
   // comes the test goes on, and the expectations below fail with the logs printed.
   for (int i = 0; i < 400 && TempDirectory::readFile(directory.path + "/server.txt").find("server ready") ==
                                  std::string::npos;
        i++)
      usleep(25000);
   ASSERT_EQ(chdir("../first"), 0);
   EngineProcess first({"main.cs"}, directory.path + "/first.txt");
   ASSERT_EQ(chdir("../second"), 0);
   EngineProcess second({"main.cs"}, directory.path + "/second.txt");
   // The clients are awaited first, since the server stays up until they have gone. The logs are
   // read only after all three have ended, when they are complete.
   const int firstExit = first.waitForExit(60);
   const int secondExit = second.waitForExit(60);
   const int serverExit = serving.waitForExit(60);
   ASSERT_EQ(chdir(directory.path.c_str()), 0);
   const std::string server = TempDirectory::readFile("server.txt");
   const std::string one = TempDirectory::readFile("first.txt");
   const std::string two = TempDirectory::readFile("second.txt");
   EXPECT_EQ(firstExit, 0) << one;
   EXPECT_EQ(secondExit, 0) << two;
   EXPECT_EQ(serverExit, 0) << server;

   // The server grows no grass; both clients grow all of it.
   EXPECT_NE(server.find("listed 0 grass, 9 rocks"), std::string::npos) << server;
   EXPECT_NE(one.find("listed 60 grass, 9 rocks"), std::string::npos) << one;
   EXPECT_NE(two.find("listed 60 grass, 9 rocks"), std::string::npos) << two;
   EXPECT_NE(one.find("Client Replication Startup has Happened!"), std::string::npos) << one;
   EXPECT_EQ(linesOf(one, "grass "), linesOf(two, "grass "));
   // Rules out two empty lists passing as equal.
   EXPECT_EQ(linesOf(one, "grass ").size(), 60u);
   EXPECT_EQ(linesOf(one, "rock "), linesOf(two, "rock "));
   // The first client's rocks were just found equal to the second's, so one comparison with the
   // server covers both.
   EXPECT_EQ(linesOf(one, "rock "), linesOf(server, "rock "));
   EXPECT_EQ(linesOf(one, "rock ").size(), 9u);
}
