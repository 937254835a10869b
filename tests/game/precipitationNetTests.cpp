// Precipitation over the network: two engine programs on 127.0.0.1. The
// server places rain of 1000 drops; once the joined program's copy holds
// them, it asks the server for half the rain, and within a second its copy
// holds 500.
#include "testing/loopback.h"
#include "testing/serverAndClient.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   // Datablocks are sent on connecting and ghosting starts only once they are done, so the rain's
   // datablock arrives before the rain. The server quits shortly after the client drops; the 30
   // second timer ends it if that never happens.
   std::string serverScript(U16 port)
   {
      // The raw string is closed and reopened around the port, so the script must not contain a
      // closing parenthesis directly followed by a quote.
      return R"(
datablock PrecipitationData(NetRain) { dropSize = 0.2; };
new Precipitation(Rain) { dataBlock = NetRain; numDrops = 1000; };
function GameConnection::onConnect(%client) { %client.transmitDataBlocks(1); }
function GameConnection::onDataBlocksDone(%client, %sequence) { %client.activateGhosting(); }
function GameConnection::onDrop(%client, %reason) { schedule(100, 0, quit); }
function serverCmdHalve(%client)
{
   Rain.setPercentage(0.5);
   echo("server halved the rain");
}
setNetPort()" + std::to_string(port) + R"();
allowConnections(true);
echo("server ready");
schedule(30000, 0, quit);
)";
   }

   // Looks through the connection's objects every 20 ms until the rain appears, starts the clock
   // just before sending the command, then polls every 10 ms until the drop count is no longer
   // 1000.
   std::string clientScript(U16 port)
   {
      return R"(
function findRain()
{
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (isObject(%ghost) && %ghost.getClassName() $= "Precipitation")
      {
         echo("client rain of " @ %ghost.getDropCount() @ " drops");
         $start = getRealTime();
         commandToServer('Halve');
         watch(%ghost);
         return;
      }
   }
   schedule(20, 0, findRain);
}
function watch(%ghost)
{
   if (%ghost.getDropCount() != 1000)
   {
      echo("client rain of " @ %ghost.getDropCount() @ " drops after " @ (getRealTime() - $start) @ " ms");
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
findRain();
schedule(30000, 0, quit);
)";
   }

   // Returns the number right after the first occurrence of prefix, or -1 if it is absent. Reading
   // stops at the first character that is not a digit, such as the space before "ms".
   int numberAfter(const std::string &text, const std::string &prefix)
   {
      const size_t at = text.find(prefix);
      return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + prefix.size());
   }
}

TEST(PrecipitationNet, TheServersSetPercentageHalvesTheJoinedCopysDropsWithinASecond)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p server client"), 0);
   // The port is picked before either script is written, since both carry it.
   const U16 port = freeLoopbackPort(SOCK_DGRAM);
   TempDirectory::writeFile("server/main.cs", serverScript(port));
   TempDirectory::writeFile("client/main.cs", clientScript(port));
   ServerAndClientRun run;
   ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
   const std::string &server = run.server, &client = run.client;
   EXPECT_EQ(run.clientExit, 0) << client;
   EXPECT_EQ(run.serverExit, 0) << server;
   // The full count must have been seen first, or 500 drops would not show that the command
   // changed anything.
   EXPECT_NE(client.find("client rain of 1000 drops"), std::string::npos) << client;
   EXPECT_NE(server.find("server halved the rain"), std::string::npos) << server;
   EXPECT_NE(client.find("client rain of 500 drops after "), std::string::npos) << client;
   // The trailing "after" sets this line apart from the first count, which has the same beginning.
   const int ms = numberAfter(client, "client rain of 500 drops after ");
   ASSERT_GE(ms, 0) << client << server;
   // The time is the client's own and covers the command's way to the server, the update back and
   // up to one polling interval.
   EXPECT_LT(ms, 1000) << client;
}
