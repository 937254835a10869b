// A door over the network: two engine programs on 127.0.0.1. The server
// makes a door on a path of two markers ((0, 0, 0) to (0, 4, 0), 1000 ms
// apart) placed at (10, 0, 0) and opens it to the path's end; the joined
// engine's ghost stands where the server's door stands once it arrives, and
// moves between.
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
   // The file holds a building and, after it, one subinterior, a box of 1 x 2 x 3. The door's
   // interiorIndex of 0 picks that box. The bytes are copied by range, so zeros among them do not
   // cut the string short.
   std::string doorBytes()
   {
      const std::string text = "level 13\n   room 0 0 0 4 4 3 0 0\n   texgen 1 0 0 0  0 1 0 0\n   material wall\n"
                               "   lightmap 4 4 200 180 160\n   zone 0 0 0 0\n   zone 0 0 0 6\n"
                               "   zonesurfaces 0 1 2 3 4 5\n   node 0 z1 s0\n   leaf 0 1\n   leafsurfaces 0\nend\n"
                               "subinterior 13\n   room 0 0 0 1 2 3 0 0\n   texgen 1 0 0 0  0 1 0 0\n"
                               "   material wall\n   lightmap 4 4 200 180 160\nend\n";
      difWriter::Dif dif;
      difWriter::Breakage breakage;
      std::string error;
      EXPECT_TRUE(difWriter::parseDifText(text, &dif, &breakage, &error)) << error;
      const std::vector<uint8_t> bytes = difWriter::write(dif);
      return std::string(bytes.begin(), bytes.end());
   }

   std::string serverScript(U16 port)
   {
      // The joining client sets this off: data blocks first, then the paths, then ghosting, and
      // 500 ms later the door opens. The target of 5000 lies past the path's 1000 ms, and the door
      // is expected to stop at its end, (10, 0, 0) + (0, 4, 0). The port goes inside setNetPort's
      // parentheses: the first literal ends just after the opening one. The last line ends a run
      // that hangs.
      return R"(
datablock PathedInteriorData(DoorData) { category = "Doors"; };
new SimGroup(DoorGroup);
new Path(DoorPath);
DoorGroup.add(DoorPath);
DoorPath.add(new Marker() { seqNum = 0; msToNext = 1000; smoothingType = "Linear"; position = "0 0 0"; });
DoorPath.add(new Marker() { seqNum = 1; msToNext = 0; smoothingType = "Linear"; position = "0 4 0"; });
pathOnMissionLoadDone();
new PathedInterior(Door) { dataBlock = DoorData; interiorResource = "interiors/door.dif"; interiorIndex = 0;
                           position = "10 0 0"; };
DoorGroup.add(Door);
Door.setPathPosition(0);
function watchDoor()
{
   if (Door.getPosition() $= "10 4 0")
   {
      echo("server door: " @ Door.getPosition());
      return;
   }
   schedule(32, 0, watchDoor);
}
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence)
{
   %client.transmitPaths();
   %client.activateGhosting();
   // Nothing controls a camera here to scope the door in.
   Door.scopeToClient(%client);
   schedule(500, 0, openDoor);
}
function openDoor()
{
   Door.setTargetPosition(5000);
   watchDoor();
}
function GameConnection::onDrop(%client, %reason) { echo("server: client dropped"); quit(); }
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   std::string clientScript(U16 port)
   {
      // The script polls every 16 ms and hands %between on from call to call. At the path's 4
      // units a second the door spends some 750 ms between y 0.5 and 3.5, about 46 polls, so a
      // moving ghost is caught on the way. After 400 tries it prints wherever the ghost stands; if
      // no ghost comes, nothing is printed and the 30 second limit ends the run.
      return std::string(R"(
// Notes each place the ghost passes until it stands at the path's end.
function watchDoor(%tries, %between)
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && %ghost.getClassName() $= "PathedInterior")
      {
         %y = getWord(%ghost.getPosition(), 1);
         if (%y > 0.5 && %y < 3.5)
            %between = true;
         if (%ghost.getPosition() $= "10 4 0" || %tries > 400)
         {
            echo("client door: " @ %ghost.getPosition() @ (%between ? " passing between" : ""));
            schedule(100, 0, quit);
            return;
         }
      }
   }
   schedule(16, 0, watchDoor, %tries + 1, %between);
}
function GameConnection::onConnectionDropped(%this, %reason) { echo("dropped: " @ %reason); quit(); }
function GameConnection::onConnectionError(%this, %error) { echo("error: " @ %error); quit(); }
new GameConnection(ServerConnection);
setNetPort(0);
ServerConnection.connect("127.0.0.1:)") +
             std::to_string(port) + R"(");
watchDoor(0, false);
schedule(30000, 0, quit);
)";
   }

   std::string lineAfter(const std::string &text, const std::string &prefix)
   {
      // Takes the first match, and a missing prefix gives an empty string, which fails the
      // comparisons below. If no newline follows, the length comes out huge and substr stops at
      // the end of the text.
      const size_t at = text.find(prefix);
      return at == std::string::npos ? std::string()
                                     : text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
   }
}

TEST(PathedInteriorNet, TheClientsDoorMovesAlongItsPathAndStopsWhereTheServersDoes)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server/interiors client/interiors"), 0);
   // A datagram port, picked before the scripts are written because both have the number in their
   // text.
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   for (const char *side : {"server", "client"})
   {
      // Each engine runs on its own files, so the client needs its own copy of the door and of the
      // texture its material names.
      TempDirectory::writeFile(std::string(side) + "/interiors/door.dif", doorBytes());
      difWriter::Image image;
      image.width = image.height = 4;
      image.red = image.green = image.blue = 128;
      const std::vector<uint8_t> png = difWriter::writePng(image);
      TempDirectory::writeFile(std::string(side) + "/interiors/wall.png", std::string(png.begin(), png.end()));
   }
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   EXPECT_EQ(run.clientExit, 0);
   EXPECT_EQ(lineAfter(run.server, "server door: "), "10 4 0") << run.server;
   // The suffix is there only if a poll found the ghost on the way; one that jumped straight to
   // the end would give "10 4 0" alone.
   EXPECT_EQ(lineAfter(run.client, "client door: "), "10 4 0 passing between") << run.client << run.server;
   EXPECT_EQ(run.client.find("Invalid packet"), std::string::npos) << run.client;
}
