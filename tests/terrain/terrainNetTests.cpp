// A terrain over the network: two engine programs on 127.0.0.1, a server
// with a TerrainBlock and a client that joins it. The client's ghost stands
// on its own copy of the file with the server's heights and holes; a client
// whose copy differs is dropped.
#include "terrain/writer/terrainWriter.h"
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   using terrainWriter::Terrain;

   // Heights read at the same world points on each side.
   const char *HeightReport = R"(
function reportHeights(%terrain, %side)
{
   %line = "";
   for (%i = 0; %i < 6; %i++)
      %line = %line SPC %terrain.getHeight(%i * 37.5 - 90 SPC %i * 21.25 - 60);
   echo(%side @ " heights:" @ %line);
}
)";

   std::string serverScript(U16 port)
   {
      // A raw string ends at the first )" in it, which is how the port gets in after setNetPort(
      // here; script text added later must not contain that pair. The empty square's number is
      // 65536 + 128 * 256 + 130, for square (130, 128). The client is ghosted to only after its
      // data blocks are done, and the last line ends a run that hangs after 30 seconds.
      return std::string(HeightReport) + R"(
new TerrainBlock(Terrain) { terrainFile = "terrains/hills.ter"; squareSize = 8; emptySquares = "98434"; };
reportHeights(Terrain, "server");
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { %client.activateGhosting(); }
function GameConnection::onDrop(%client, %reason) { echo("server: client dropped"); quit(); }
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   std::string clientScript(U16 port)
   {
      // The ghost arrives some time after connecting, so findTerrain looks again every 50 ms. A
      // drop or an error is echoed with its reason before quitting, which is the text a test can
      // search for.
      return std::string(HeightReport) + R"(
// Looks for the terrain's ghost (the connection holds its ghosts) until it
// is there.
function findTerrain()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && %ghost.getClassName() $= "TerrainBlock")
      {
         reportHeights(%ghost, "client");
         schedule(100, 0, quit);
         return;
      }
   }
   schedule(50, 0, findTerrain);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
findTerrain();
schedule(30000, 0, quit);
)";
   }

   Terrain hills(int extra)
   {
      Terrain t;
      // Flat ground 10 units high, in 1/32 units. An extra of 320 matches it, while 321 makes a
      // single vertex differ by the smallest step.
      t.heights.assign(terrainWriter::Count, 10 * 32);
      std::string error;
      terrainWriter::parseTerrainText("hill 100 100 30 40\nhill 140 120 20 25\nraw 3 3 " + std::to_string(extra) +
                                         "\n",
                                      &t, &error);
      return t;
   }

   void writeFile(const std::string &path, const std::string &bytes) { TempDirectory::writeFile(path, bytes); }

   std::string terrainBytes(const Terrain &t)
   {
      const std::vector<uint8_t> bytes = terrainWriter::write(t);
      // Built from the whole range, so zero bytes in the file are kept.
      return std::string(bytes.begin(), bytes.end());
   }

   // The line is returned with its prefix, or as an empty string when the prefix is missing. A
   // last line without a newline runs to the end of the text.
   std::string lineAfter(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
   }

   // Runs a server and a client (each in its own directory with its own
   // terrain file) and gives back their output.
   void play(const Terrain &clientTerrain, std::string *server, std::string *client)
   {
      // Kept alive until both programs have ended, since their files are in it.
      TempDirectory directory;
      // A failed ASSERT leaves only this function: the test goes on with empty outputs and fails
      // on those.
      ASSERT_EQ(std::system("mkdir -p server/terrains client/terrains"), 0);
      // Picked before the scripts are written, as both contain it.
      const U16 port = freeLoopbackPort(SOCK_DGRAM);
      writeFile("server/terrains/hills.ter", terrainBytes(hills(320)));
      writeFile("client/terrains/hills.ter", terrainBytes(clientTerrain));
      writeFile("server/main.cs", serverScript(port));
      writeFile("client/main.cs", clientScript(port));
      ServerAndClientRun run;
      ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
      // The time limit also ends in a plain quit, so the exit codes alone don't prove that the
      // client got its terrain; the tests look at the output for that.
      EXPECT_EQ(run.clientExit, 0);
      EXPECT_EQ(run.serverExit, 0);
      *server = run.server;
      *client = run.client;
   }
}

TEST(TerrainNet, ClientGhostStandsOnTheServersHeightsAndHoles)
{
   std::string server, client;
   play(hills(320), &server, &client);
   const std::string serverHeights = lineAfter(server, "server heights:");
   const std::string clientHeights = lineAfter(client, "client heights:");
   ASSERT_FALSE(serverHeights.empty()) << server;
   ASSERT_FALSE(clientHeights.empty()) << client;
   // Seven characters drop "server " and "client ", leaving the same label and the six heights to
   // compare as text.
   EXPECT_EQ(serverHeights.substr(7), clientHeights.substr(7));
   // World (-90, -60) is square (116, 120): a hill; (-52.5, -38.75) square
   // (121, 123); the empty square (130, 128) under (22.5, 3.75) gives 0.
   EXPECT_NE(serverHeights.find(" 0 "), std::string::npos) << serverHeights;
}

TEST(TerrainNet, ClientWithAnotherFileIsDropped)
{
   std::string server, client;
   play(hills(321), &server, &client);
   EXPECT_NE(client.find("Your terrain file doesn't match the version that is running on the server."),
             std::string::npos)
      << client;
   // findTerrain would have printed this line had it found a ghost, so the client was dropped
   // before it had the terrain.
   EXPECT_EQ(client.find("client heights:"), std::string::npos);
}
