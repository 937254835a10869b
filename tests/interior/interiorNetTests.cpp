// A building over the network: two engine programs on 127.0.0.1, a server
// that places the house and a client that joins it. The client's ghost has
// the server's zones, light states, skin and alarm; a client without the
// file, or with another version of it, is dropped with the file's message.
#include "interior/writer/difText.h"
#include "interior/writer/difWriter.h"
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   // Two rooms (zone 1 x 0..8, zone 2 x 8..12) joined by a door portal,
   // three triggerable lights; an alarm-capable building when asked.
   std::string houseBytes(const char *alarm)
   {
      // The two rooms bring 16 points and 48 winding entries (6 surfaces of 4 each), so the door's
      // vertices are points 16 to 19 and its winding starts at 48; another room would shift both
      // numbers. The light names stand in the order of the reported digits: hall, porch, attic.
      std::string text = std::string("level 13\n   box 0 0 0 12 6 4\n   alarm ") + alarm +
                         "\n"
                         "   room 0 0 0 8 6 4 0 0 0\n   room 8 0 0 12 6 4 0 0 0\n"
                         "   texgen 0.25 0 0 0  0 0.25 0 0\n   material wall.blnd\n   lightmap 4 4 200 180 160\n"
                         "   vertex 8 2 0\n   vertex 8 3 0\n   vertex 8 3 2.5\n   vertex 8 2 2.5\n"
                         "   winding 16 19 18 17\n   run 48 4\n   portal 6 1 0 2 1\n"
                         "   node 6 1 2\n   node 7 z2 z0\n   node 0 z1 z0\n"
                         "   zone 0 0 0 0\n   zone 0 1 0 6\n   zone 0 1 6 6\n"
                         "   zonesurfaces 0 1 2 3 4 5 6 7 8 9 10 11\n   zoneportals 0\n"
                         "   keyframe 255 200 100 0 0 0\n"
                         "   lightname hall\n   light 0 0 1 2 1000\n"
                         "   lightname porch\n   light 5 0 1 2 1000\n"
                         "   lightname attic\n   light 11 0 1 0 500\n"
                         "end\n";
      difWriter::Dif dif;
      difWriter::Breakage breakage;
      std::string error;
      // The function returns a value, so a fatal assertion cannot be used here; after a parse
      // error the bytes of whatever was parsed are still written and returned.
      EXPECT_TRUE(difWriter::parseDifText(text, &dif, &breakage, &error)) << error;
      const std::vector<uint8_t> bytes = difWriter::write(dif);
      return std::string(bytes.begin(), bytes.end());
   }

   std::string textureBytes()
   {
      difWriter::Image image;
      image.width = image.height = 4;
      image.red = image.green = image.blue = 128;
      const std::vector<uint8_t> png = difWriter::writePng(image);
      return std::string(png.begin(), png.end());
   }

   // Script text at the head of both programs, so that their lines differ only in the side's name
   // and can be compared. The last argument picks the side for the zone lookup, and word 1 of its
   // answer is the zone.
   const char *Report = R"(
function report(%side, %building, %client)
{
   echo(%side @ " building: " @ describeInterior(%building));
   echo(%side @ " zones: " @ getWord(interiorZoneAt("4 3 1", %client), 1) SPC
        getWord(interiorZoneAt("10 3 1", %client), 1) SPC getWord(interiorZoneAt("-5 3 1", %client), 1));
}
)";

   // The house gets its skin, alarm and light before connections are allowed, so a client meets a
   // building already changed. Data blocks go out first and ghosting starts once they are done.
   // The server quits when its client drops, or after 30 seconds.
   std::string serverScript(U16 port)
   {
      return std::string(Report) + R"(
new InteriorInstance(House) { interiorFile = "interiors/house.dif"; };
House.setSkinBase("red");
House.setAlarmMode("On");
House.activateLight("porch");
report("server", House, false);
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { %client.activateGhosting(); }
function GameConnection::onDrop(%client, %reason) { echo("server: client dropped"); quit(); }
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   // Polls every 50 ms. A ghost is reported once porch is lit, or after more than 100 tries, about
   // 5 seconds, in whatever state it is, so that a lost update shows as a differing line and not
   // as a hang. A refused client quits through the dropped or error callback.
   std::string clientScript(U16 port)
   {
      return std::string(Report) + R"(
// Waits for the building's ghost and for the update after its first, which
// carries the light states.
function findHouse(%tries)
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && %ghost.getClassName() $= "InteriorInstance")
      {
         if (strstr(describeInterior(%ghost), "lights 010") >= 0 || %tries > 100)
         {
            report("client", %ghost, true);
            schedule(100, 0, quit);
            return;
         }
      }
   }
   schedule(50, 0, findHouse, %tries + 1);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)" + std::to_string(port) + R"(");
findHouse(0);
schedule(30000, 0, quit);
)";
   }

   // The rest of the first line that holds the prefix, or an empty string if none does: "server
   // zones: 1 2 0" gives "1 2 0". On a last line without a newline the count is far too large and
   // substr stops at the end of the text.
   std::string lineAfter(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      return at == std::string::npos ? std::string() : text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
   }

   // Runs a server and a client, each in its own directory; the client's
   // house is the given bytes (none when empty).
   void play(const std::string &clientHouse, std::string *server, std::string *client)
   {
      TempDirectory directory;
      ASSERT_EQ(std::system("mkdir -p server/interiors client/interiors"), 0);
      const U16 port = freeLoopbackPort(SOCK_DGRAM);
      TempDirectory::writeFile("server/interiors/house.dif", houseBytes("1"));
      TempDirectory::writeFile("server/interiors/wall.blnd.png", textureBytes());
      if (!clientHouse.empty())
         TempDirectory::writeFile("client/interiors/house.dif", clientHouse);
      TempDirectory::writeFile("client/interiors/wall.blnd.png", textureBytes());
      TempDirectory::writeFile("server/main.cs", serverScript(port));
      TempDirectory::writeFile("client/main.cs", clientScript(port));
      ServerAndClientRun run;
      // A fatal failure in the helper only leaves the helper; this macro also ends play, and the
      // two outputs stay as they were.
      ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
      EXPECT_EQ(run.clientExit, 0);
      EXPECT_EQ(run.serverExit, 0);
      *server = run.server;
      *client = run.client;
   }
}

TEST(InteriorNet, TheClientsGhostHasTheServersZonesLightsAndSkin)
{
   std::string server, client;
   play(houseBytes("1"), &server, &client);
   const std::string serverBuilding = lineAfter(server, "server building: ");
   ASSERT_FALSE(serverBuilding.empty()) << server;
   EXPECT_EQ(serverBuilding, "interiors/house.dif skin red alarm 1 zones 3 lights 010");
   EXPECT_EQ(lineAfter(client, "client building: "), serverBuilding) << client;
   // x = 4 lies in the first room, 10 in the second and -5 outside the building, which is zone 0.
   EXPECT_EQ(lineAfter(server, "server zones: "), "1 2 0");
   EXPECT_EQ(lineAfter(client, "client zones: "), "1 2 0") << client;
}

TEST(InteriorNet, AClientWithAnotherFileIsDroppedAndOneWithoutFetchesIt)
{
   struct Case
   {
      std::string house;
      const char *message;
      bool joins; // a missing file comes from the server
   } cases[] = {
      {"", "Unable to load interior: interiors/house.dif", true},
      {houseBytes("0"), "Local interior file 'interiors/house.dif' does not match version on server.", false},
   };
   // The server's house has alarm 1. A client without a house prints the load error and still
   // reports a building; one whose house differs only in alarm 0 gets the mismatch message and
   // reports none.
   for (const Case &c : cases)
   {
      std::string server, client;
      play(c.house, &server, &client);
      EXPECT_NE(client.find(c.message), std::string::npos) << client;
      EXPECT_EQ(client.find("client building:") != std::string::npos, c.joins) << client;
   }
}
