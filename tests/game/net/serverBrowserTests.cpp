// The client side of the server browser against real peers on 127.0.0.1: a
// Python master server and Python game servers (browserPeers.py), each on a
// port of its own. The engine's clocks are test clocks moved 2 ms a pass.
#include "game/net/serverBrowser.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/net/serverQuery.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "sim/netInterface.h"
#include "testing/loopback.h"
#include "testing/netTestSupport.h"
#include "testing/printCapture.h"
#include "testing/testData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
   std::string peerScript()
   {
      return testData::path("game/net/browserPeers.py");
   }

   /// The Python peers: started with a configuration, read line by line.
   class Peers
   {
   public:
      ~Peers() { stop(); }

      // Forks the script with its output on a pipe and waits for its first line, which must name
      // the ports. Returns false if the pipe can't be made, if no line comes within 20 seconds or
      // if that line doesn't begin with "ready".
      bool start(U16 enginePort, const std::string &config)
      {
         int pipeEnds[2];
         if (pipe(pipeEnds) != 0)
            return false;
         std::string script = peerScript();
         pid = fork();
         if (pid == 0)
         {
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            execlp("python3", "python3", script.c_str(), std::to_string(enginePort).c_str(), config.c_str(),
                   static_cast<char *>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and the buffered output
            // that the child inherited from the test process.
            _exit(127);
         }
         // The parent gives up its copy of the write end; while it held one, the pipe would never
         // report its end after the child exits.
         close(pipeEnds[1]);
         out = pipeEnds[0];
         // Without this, read() would block the engine loop whenever the peers have nothing to
         // say.
         fcntl(out, F_SETFL, O_NONBLOCK);
         // Real time, since the child starts at its own pace and nothing moves the test clocks
         // here.
         auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         while (std::chrono::steady_clock::now() < until)
         {
            read();
            if (!lines.empty())
            {
               // A first line "ready 5000 5001 5002" sets masterPort to 5000 and serverPorts to
               // 5001 and 5002. The line is then removed, so that lines holds just what the peers
               // report afterwards.
               std::istringstream words(lines[0]);
               std::string ready;
               words >> ready >> masterPort;
               U16 port;
               while (words >> port)
                  serverPorts.push_back(port);
               lines.erase(lines.begin());
               return ready == "ready";
            }
            usleep(2000);
         }
         return false;
      }

      // Takes what the pipe holds now and cuts it into lines. An unfinished line waits in partial:
      // "ping 1\npi" yields "ping 1" and keeps "pi" for the next call.
      void read()
      {
         char buffer[4096];
         ssize_t n;
         while (out >= 0 && (n = ::read(out, buffer, sizeof(buffer))) > 0)
            partial.append(buffer, size_t(n));
         size_t end;
         while ((end = partial.find('\n')) != std::string::npos)
         {
            lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
         }
      }

      // Can be called twice, as happens when TearDown and then the destructor run: pid and out go
      // back to -1, which means there is nothing to end or close. waitpid reaps the child so no
      // zombie process stays behind.
      void stop()
      {
         if (pid > 0)
         {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
         }
         if (out >= 0)
            close(out);
         out = -1;
      }

      // Counts over everything reported since start, as lines are not dropped once seen. A prefix
      // should end in a space where a longer word or number could follow: "list 1" would also
      // match "list 15".
      size_t count(const std::string &prefix) const
      {
         size_t n = 0;
         for (const std::string &line : lines)
            n += line.compare(0, prefix.size(), prefix) == 0;
         return n;
      }

      /// The most requests of a kind received and not yet answered at once.
      size_t mostOutstanding(const std::string &asked, const std::string &answered) const
      {
         // Replays the log in order: ping, ping, pong, ping takes open through 1, 2, 1, 2, and the
         // result is 2.
         size_t open = 0, most = 0;
         for (const std::string &line : lines)
         {
            // The added space keeps "info" from matching an "infoanswer" line, which would count
            // each answer as a new request. The test of open below stops the unsigned count from
            // wrapping under zero.
            if (line.compare(0, asked.size() + 1, asked + " ") == 0)
               most = std::max(most, ++open);
            else if (line.compare(0, answered.size() + 1, answered + " ") == 0 && open)
               open--;
         }
         return most;
      }

      std::string address(U16 port) const { return "IP:127.0.0.1:" + std::to_string(port); }

      pid_t pid = -1;
      int out = -1;
      std::string partial;
      std::vector<std::string> lines;
      U16 masterPort = 0;
      std::vector<U16> serverPorts;
   };

   class ServerBrowserTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         ASSERT_TRUE(Net::init());
         port = freeLoopbackPort(SOCK_DGRAM);
         ASSERT_TRUE(Net::openPort(port));
         GNet->setAllowConnections(true);
         ServerBrowser::reset();
         // These script callbacks turn the browser's notifications into globals the tests can
         // read. Each status is appended as "state:message;", and $queryDone counts finished
         // queries, which is what runUntilDone waits for.
         Con::evaluateText("$statusLog = \"\"; $queryDone = 0; $types = \"\";"
                           "function onServerQueryStatus(%s, %m, %v) {"
                           "   $statusLog = $statusLog @ %s @ \":\" @ %m @ \";\";"
                           "   if (%s $= \"done\") { $queryDone++; $lastDone = %m; } }"
                           "function onClearGameTypes() { $types = $types @ \"clear;\"; }"
                           "function onAddGameType(%t) { $types = $types @ %t @ \";\"; }"
                           "function onClearMissionTypes() { $types = $types @ \"clearM;\"; }"
                           "function onAddMissionType(%t) { $types = $types @ %t @ \";\"; }"
                           "$pref::Net::RegionMask = 2; $pref::Client::ServerFavoriteCount = 0;");
         // Console variables set by one test could still be there in the next, so all ten master
         // entries are emptied.
         for (int i = 0; i < 10; i++)
            Con::setVariableString(("Pref::Master" + std::to_string(i)).c_str(), "");
      }

      // Undoes SetUp in reverse: the browser is reset while the network is still up, and the base
      // fixture goes last. The broadcast target is cleared too, or a later LAN query would go to
      // this test's address.
      void TearDown() override
      {
         peers.stop();
         ServerBrowser::aimBroadcastAt(nullptr);
         ServerBrowser::reset();
         Net::shutdown();
         SimTest::TearDown();
      }

      /// Runs the engine until the condition holds or virtualMs passed.
      bool runUntil(const std::function<bool()> &done, U32 virtualMs = 30000)
      {
         // Each pass handles packets, then events, then the peers' reports, and tests the
         // condition before time moves, so one that already holds costs no virtual time. The two
         // clocks advance together because the engine code uses both. The short real sleep lets
         // the Python processes run; 30000 virtual ms are 15000 passes, at least 7.5 real seconds.
         for (U32 elapsed = 0; elapsed < virtualMs; elapsed += 2)
         {
            Net::process();
            game.processEvents();
            peers.read();
            if (done())
               return true;
            Platform::advanceTime(2);
            Sim::advanceTime(2);
            usleep(500);
         }
         return false;
      }

      // $queryDone is not cleared here, so a test that has already finished one query must zero it
      // first or this returns at once.
      bool runUntilDone(U32 virtualMs = 30000)
      {
         return runUntil([] { return Con::getVariableInt("queryDone") > 0; }, virtualMs);
      }

      // Call it after peers.start, since masterPort is 0 until then. The leading 2 is the master's
      // region, equal to the RegionMask that SetUp chooses.
      void useMaster() { Con::setVariableString("Pref::Master0", ("2:" + peers.address(peers.masterPort)).c_str()); }

      static std::string eval(const std::string &text) { return Con::evaluateText(text.c_str()); }

      U16 port = 0;
      Peers peers;
      InterfaceRoutingGame game;
   };

   // Builds the peers' JSON configuration, with an empty object for each server that needs no
   // special values. extra goes in after the array and so must begin with a comma; for a count of
   // 2 the servers part reads [{},{}].
   std::string manyServers(int count, const char *extra = "")
   {
      std::string config = "{\"delay\": 0.15, \"packets\": 3, \"servers\": [";
      for (int i = 0; i < count; i++)
         config += std::string(i ? "," : "") + "{}";
      return config + "]" + extra + "}";
   }
}

TEST_F(ServerBrowserTest, MasterQueryPingsTenAndQueriesTwoAtATimeAndListsEveryServer)
{
   // More servers than may be pinged at once, and answers held back by the delay, so that both
   // limits below are actually reached. The test compares for equality: going over a limit and
   // never filling it both fail.
   ASSERT_TRUE(peers.start(port, manyServers(25)));
   useMaster();
   eval("queryMasterServer(0, \"any\", \"any\", 0, 255, 16, -1, 0, 0, 0);");
   ASSERT_TRUE(ServerBrowser::isQueryInProgress());
   ASSERT_TRUE(runUntilDone());
   // The query can end before the last reports are taken from the pipe, so they are collected
   // before counting.
   peers.read();

   EXPECT_EQ(Con::getVariableString("lastDone"), std::string("25 servers found."));
   EXPECT_FALSE(ServerBrowser::isQueryInProgress());
   EXPECT_EQ(eval("return getServerCount();"), "25");
   EXPECT_EQ(peers.count("list 255"), 1u);
   EXPECT_EQ(peers.count("ping "), 25u);
   EXPECT_EQ(peers.count("info "), 25u);
   EXPECT_EQ(peers.mostOutstanding("ping", "pong"), size_t(ServerBrowser::MaxOutstandingPings));
   EXPECT_EQ(peers.mostOutstanding("info", "infoanswer"), size_t(ServerBrowser::MaxOutstandingQueries));

   // Valid indexes are 0 to 24; both neighbours of that range must be refused.
   EXPECT_EQ(eval("return setServerInfo(-1);"), "0");
   EXPECT_EQ(eval("return setServerInfo(25);"), "0");
   ASSERT_EQ(eval("return setServerInfo(0);"), "1");
   EXPECT_EQ(Con::getVariableString("ServerInfo::Address"), peers.address(peers.serverPorts[0]));
   EXPECT_EQ(Con::getVariableString("ServerInfo::Name"), std::string("Server 0"));
   EXPECT_EQ(Con::getVariableString("ServerInfo::GameType"), std::string("CTF"));
   EXPECT_EQ(Con::getVariableString("ServerInfo::MissionName"), std::string("Hill"));
   EXPECT_EQ(Con::getVariableString("ServerInfo::State"), std::string("Waiting"));
   EXPECT_EQ(Con::getVariableInt("ServerInfo::PlayerCount"), 4);
   EXPECT_EQ(Con::getVariableInt("ServerInfo::CPUSpeed"), 900);
   EXPECT_EQ(Con::getVariableInt("ServerInfo::Version"), 1510);
   EXPECT_EQ(U32(Con::getVariableInt("ServerInfo::Status")), U32(ServerInfo::StatusResponded | 1));
   EXPECT_TRUE(Con::getVariableBool("ServerInfo::Dedicated"));
   EXPECT_FALSE(Con::getVariableBool("ServerInfo::Password"));
   EXPECT_FALSE(Con::getVariableBool("ServerInfo::Favorite"));
   std::string log = Con::getVariableString("statusLog");
   EXPECT_EQ(log.find("start:Querying master server;"), 0u);
   EXPECT_NE(log.find("ping:Pinging servers:"), std::string::npos);
   EXPECT_NE(log.find("query:Querying servers:"), std::string::npos);
}

TEST_F(ServerBrowserTest, FiltersDropServersThatFailThem)
{
   // The first server passes every filter and each of the other eleven breaks one, with its own
   // message in the list below. For the limits in the query, 1 player is under 2, 5 bots are over
   // 4 and a CPU speed of 300 is under 500.
   ASSERT_TRUE(peers.start(port, "{\"servers\": [{}, {\"game\": \"DM\"}, {\"status\": 0}, {\"status\": 3},"
                                 "{\"players\": 1}, {\"bots\": 5}, {\"cpu\": 300}, {\"protocol\": 11},"
                                 "{\"minProtocol\": 13}, {\"version\": \"VER2\"}, {\"missionType\": \"Hunt\"},"
                                 "{\"versionNumber\": 1400}]}"));
   useMaster();
   PrintCapture printed;
   // Filter flags: dedicated only, no password, this program's version only.
   eval("queryMasterServer(0, \"ctf\", \"flag\", 2, 20, 4, -1, 0, 500, 131);");
   ASSERT_TRUE(runUntilDone());
   EXPECT_EQ(Con::getVariableString("lastDone"), std::string("One server found."));
   ASSERT_EQ(ServerBrowser::getServerCount(), 1u);
   EXPECT_EQ(ServerBrowser::getServer(0)->name, "Server 0");
   const char *messages[] = {
      "filtered out by rules set. (ctf:DM)", "filtered out by dedicated flag.", "filtered out by no-password flag.",
      "filtered out by player count.", "filtered out by maximum bot count.", "filtered out by minimum CPU speed.",
      "does not meet minimum protocol.", "You do not meet the minimum protocol for server",
      "is a different version.", "filtered out by mission type. (flag:Hunt)", "filtered out by version number.",
   };
   for (const char *message : messages)
      EXPECT_TRUE(printed.has(message)) << message;
   // The list request asks the master for this program's version only.
   peers.read();
   // Together the two counts show that a single full list request went out and that it carried the
   // version.
   EXPECT_EQ(peers.count("list 255 " ), 1u);
   EXPECT_EQ(peers.count("list 255 0x10000 flags 0 version 1510"), 1u);
}

TEST_F(ServerBrowserTest, LostListPacketIsAskedFourTimesThenTimesOutAndTheQueryGoesOn)
{
   // Nine servers in three packets make three each. The packet with index 1 is withheld, so six
   // servers remain at the end.
   ASSERT_TRUE(peers.start(port, manyServers(9, ", \"delay\": 0, \"drop\": [1]")));
   useMaster();
   PrintCapture printed;
   eval("queryMasterServer(0, \"any\", \"any\", 0, 255, 16, -1, 0, 0, 0);");
   ASSERT_TRUE(runUntilDone());
   peers.read();
   // Requests number packets from 0 and messages from 1, so "list 1" and "packet #2" are the same
   // packet.
   EXPECT_EQ(peers.count("list 1 "), 4u);
   size_t asked = 0;
   for (const PrintCapture::Line &line : printed.lines)
      asked += line.text == "Rerequesting server list packet #2...";
   EXPECT_EQ(asked, 4u);
   EXPECT_TRUE(printed.has("Server list packet #2 timed out."));
   EXPECT_TRUE(printed.has("Received server list packet 3 of 3 from the master server (3 servers)."));
   EXPECT_EQ(ServerBrowser::getServerCount(), 6u);
}

TEST_F(ServerBrowserTest, RegionChoiceAndGameTypesOnlyFromTheCurrentMaster)
{
   // The master is in region 2. A mask of 3 contains that bit and still counts as another region,
   // so the two values are compared for equality, not for overlap.
   struct Case
   {
      int regionMask;
      const char *message;
   } cases[] = {
      {2, "Found master server IP:127.0.0.1:%u in same region."},
      {3, "No master servers found in this region, trying IP:127.0.0.1:%u."},
   };
   ASSERT_TRUE(peers.start(port, "{\"servers\": [{}], \"gameTypes\": [[\"CTF\", \"DM\"], [\"Flag\"]],"
                                 "\"strangerTypes\": [[\"Stolen\"], [\"Stolen\"]]}"));
   useMaster();
   for (const Case &c : cases)
   {
      Con::setVariableInt("pref::Net::RegionMask", c.regionMask);
      // Both globals build up across queries: an old $queryDone would end the wait at once, and an
      // old $types would spoil the exact comparison below.
      Con::evaluateText("$queryDone = 0; $types = \"\";");
      PrintCapture printed;
      eval("queryMasterServer(0, \"any\", \"any\", 0, 255, 16, -1, 0, 0, 0);");
      ASSERT_TRUE(runUntilDone());
      char message[128];
      snprintf(message, sizeof(message), c.message, unsigned(peers.masterPort));
      EXPECT_TRUE(printed.has(message)) << message;
      EXPECT_TRUE(printed.has("Received game type list from the master server."));
      // The stranger's "Stolen" entries must be absent, and each clear has to come before the
      // names that follow it.
      EXPECT_EQ(Con::getVariableString("types"), std::string("clear;CTF;DM;clearM;Flag;"));
      EXPECT_EQ(ServerBrowser::getServerCount(), 1u);
   }
}

TEST_F(ServerBrowserTest, SilentMasterIsAskedThreeTimesThenTheQueryEnds)
{
   // A port that was just found free, so nothing answers there and the request has to time out.
   U16 deadPort = freeLoopbackPort(SOCK_DGRAM);
   Con::setVariableString("Pref::Master0", ("2:IP:127.0.0.1:" + std::to_string(deadPort)).c_str());
   Con::setVariableString("Pref::Master1", "0:IP:127.0.0.1:1");
   Con::setVariableString("Pref::Master2", "no colon");
   PrintCapture printed;
   eval("queryMasterServer(0, \"any\", \"any\", 0, 255, 16, -1, 0, 0, 0);");
   // Both bad entries are reported inside the call itself, before the engine has run a pass, and
   // they don't stop the valid master from being tried.
   EXPECT_TRUE(printed.hasError("Bad master server address: 0:IP:127.0.0.1:1"));
   EXPECT_TRUE(printed.hasError("Bad master server address: no colon"));
   ASSERT_TRUE(runUntilDone(10000));
   size_t requests = 0;
   for (const PrintCapture::Line &line : printed.lines)
      requests += line.text.find("Requesting the server list from master server") == 0;
   EXPECT_EQ(requests, 3u);
   EXPECT_TRUE(printed.has("Server list request to IP:127.0.0.1:" + std::to_string(deadPort) + " timed out."));
   EXPECT_TRUE(printed.hasError("There are no more master servers to try!"));
   EXPECT_EQ(Con::getVariableString("lastDone"), std::string("No master servers found."));
   EXPECT_FALSE(ServerBrowser::isQueryInProgress());
}

TEST_F(ServerBrowserTest, LanQueryFindsTheServerThatHeardTheBroadcastAndListsASilentFavourite)
{
   ASSERT_TRUE(peers.start(port, "{\"servers\": [{\"name\": \"Lan Game\"}]}"));
   NetAddress lanServer;
   ASSERT_TRUE(Net::stringToAddress(peers.address(peers.serverPorts[0]).c_str(), &lanServer));
   // Sends the broadcast to the one test server, so the result doesn't depend on the local
   // network. The log still names the broadcast address.
   ServerBrowser::aimBroadcastAt(&lanServer);
   U16 deadPort = freeLoopbackPort(SOCK_DGRAM);
   // An entry is a name, a tab and an address. The second has no name and the third no tab, so
   // neither is listed; the two servers found are the first favourite and the LAN game.
   Con::setVariableInt("pref::Client::ServerFavoriteCount", 3);
   Con::setVariableString("Pref::Client::ServerFavorite0", ("Old Friend\tIP:127.0.0.1:" + std::to_string(deadPort)).c_str());
   Con::setVariableString("Pref::Client::ServerFavorite1", "\tIP:127.0.0.1:5");
   Con::setVariableString("Pref::Client::ServerFavorite2", "no tab");
   PrintCapture printed;
   eval("queryLanServers(" + std::to_string(peers.serverPorts[0]) + ", 0, \"x\", \"y\", 0, 255, 16, -1, 0, 0, 0);");
   ASSERT_TRUE(runUntilDone());
   EXPECT_TRUE(printed.has("LAN server ping: IP:Broadcast:" + std::to_string(peers.serverPorts[0]) + "..."));
   EXPECT_TRUE(printed.has("Ping to server IP:127.0.0.1:" + std::to_string(deadPort) + " timed out."));
   EXPECT_EQ(Con::getVariableString("lastDone"), std::string("2 servers found."));
   ASSERT_EQ(ServerBrowser::getServerCount(), 2u);
   const ServerInfo *favourite = ServerBrowser::getServer(0);
   EXPECT_EQ(favourite->name, "Old Friend");
   EXPECT_TRUE(favourite->isFavorite);
   EXPECT_EQ(favourite->status, U32(ServerInfo::StatusTimedOut));
   const ServerInfo *found = ServerBrowser::getServer(1);
   EXPECT_EQ(found->name, "Lan Game");
   EXPECT_TRUE(found->status & ServerInfo::StatusResponded);

   // Refreshing the one that answers.
   Con::evaluateText("$queryDone = 0;");
   eval("querySingleServer(\"" + peers.address(peers.serverPorts[0]) + "\", 0);");
   // The refresh changes the listed entry in place: the pointer taken before it shows the new
   // status at once, and the answer later sets the responded bit again.
   EXPECT_EQ(found->status, U32(ServerInfo::StatusRefreshing));
   ASSERT_TRUE(runUntilDone());
   EXPECT_TRUE(found->status & ServerInfo::StatusResponded);
   EXPECT_FALSE(ServerBrowser::isQueryInProgress());
}

TEST_F(ServerBrowserTest, MasterInfoRequestsAndHeartbeats)
{
   Con::evaluateText("$Server::GameType = \"CTF\"; $Server::MissionType = \"Flag\"; $Pref::Server::MaxPlayers = 16;"
                     "$Pref::Server::RegionMask = 2; $Server::Dedicated = 1; $Pref::Server::Password = \"\";"
                     "$Server::BotCount = 1; $Server::PlayerCount = 3; $Server::GuidList = \"11\t22\";");
   ASSERT_TRUE(peers.start(port, "{\"askInfo\": true}"));
   useMaster();
   PrintCapture printed;
   ASSERT_TRUE(runUntil([&] { return peers.count("masterinfo") == 2; }));
   std::string master, machine, machinePort;
   for (const std::string &line : peers.lines)
   {
      if (line.find("machine ") == 0)
         machinePort = line.substr(8);
      if (line.find("masterinfo master ") == 0)
         master = line.substr(18);
      if (line.find("masterinfo machine ") == 0)
         machine = line.substr(19);
   }
   // Raw "CTF", raw "Flag", 16, region 2, 1510, status 1, 1 bot, MHz, 3 players, ids.
   std::string front = "03435446" "04466c6167" "10" "02000000" "e6050000" "01" "01";
   // A text is a length byte and its letters, so 03 435446 is "CTF", and numbers are
   // little-endian: 1510 is 0x05e6, sent as e6050000. The check stops before the processor speed,
   // which varies by machine.
   EXPECT_EQ(master.substr(0, front.size()), front);
   // The last 26 hex digits are 13 bytes: the player count, then a 4-byte id for each of the 3
   // players. 11 and 22 are 0b and 16 in hex, and the third is zero because the list has two ids.
   // An ordinary machine gets zeros for all three.
   EXPECT_EQ(master.substr(master.size() - 26), "03" "0b000000" "16000000" "00000000");
   EXPECT_EQ(machine.substr(machine.size() - 26), "03" "00000000" "00000000" "00000000");
   EXPECT_TRUE(printed.has("Received info request from a master server [" + peers.address(peers.masterPort) + "]."));
   EXPECT_TRUE(printed.has("Received info request from a machine [IP:127.0.0.2:" + machinePort + "]."));

   eval("startHeartbeat();");
   ASSERT_TRUE(runUntil([&] { return peers.count("heartbeat") == 1; }, 2000));
   EXPECT_TRUE(printed.has("Sending heartbeat to master server [" + peers.address(peers.masterPort) + "]"));
   // Jumps both clocks a whole interval ahead, so the next heartbeat falls due without running
   // thousands of passes.
   Platform::advanceTime(ServerQuery::HeartbeatInterval);
   Sim::advanceTime(ServerQuery::HeartbeatInterval);
   ASSERT_TRUE(runUntil([&] { return peers.count("heartbeat") == 2; }, 2000));
   eval("stopHeartbeat();");
   Sim::advanceTime(ServerQuery::HeartbeatInterval);
   // The condition is never true, so this simply runs the engine for 400 ms, enough for a
   // heartbeat still scheduled to show up.
   runUntil([] { return false; }, 400);
   EXPECT_EQ(peers.count("heartbeat 0 "), 2u);
}

namespace
{
   /// A ping response as a server sends it, with raw texts.
   void feedPingResponse(const NetAddress &from, U32 key)
   {
      // Builds the packet in memory and hands it straight to the handler, so a test can claim any
      // sender and key without opening a socket.
      U8 buffer[256];
      BitStream out(buffer, sizeof(buffer));
      ServerQuery::writeHeader(&out, ServerQuery::PingResponse, ServerQuery::RawTextFlag, key);
      ServerQuery::writeRawText(&out, "VER1");
      out.write(U32(12));
      out.write(U32(12));
      out.write(U32(1510));
      ServerQuery::writeRawText(&out, "Someone");
      // Limited to the bytes written, so the handler meets the end of the packet where the real
      // one would end. The type is read off first because the handler takes it as a separate
      // argument.
      BitStream in(buffer, S32(out.getPosition()));
      U8 type = 0;
      in.read(&type);
      ServerQuery::handleInfoPacket(from, type, &in);
   }

   NetAddress loopbackPeer(U32 n)
   {
      NetAddress address;
      Net::stringToAddress(("IP:127.0." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250) + ":4000").c_str(),
                           &address);
      return address;
   }
}

TEST_F(ServerBrowserTest, AnswersNeedTheKeySentAndStrangersCanGrowThePingListOnlySoFar)
{
   NetAddress server = loopbackPeer(0);
   ServerBrowser::querySingleServer(server);
   ASSERT_EQ(ServerBrowser::getPingCount(), 1u);
   U32 key = ServerBrowser::getQuerySequence() << 16;   // the first packet key is 0
   // The right sender with a wrong key: the ping stays open and no query follows.
   feedPingResponse(server, key + 1);
   EXPECT_EQ(ServerBrowser::getPingCount(), 1u);
   EXPECT_EQ(ServerBrowser::getQueryCount(), 0u);

   // None of these 400 addresses was asked. They are put on the ping list only until it holds
   // MaxStrangerPings entries, counting the server already there; the rest are ignored.
   for (U32 i = 1; i <= 400; i++)
      feedPingResponse(loopbackPeer(i), 0);
   EXPECT_EQ(ServerBrowser::getPingCount(), U32(ServerBrowser::MaxStrangerPings));

   // The proper key still works with the list full. The server moves on to the query stage, and
   // the strangers are not among the listed servers.
   feedPingResponse(server, key);
   EXPECT_EQ(ServerBrowser::getQueryCount(), 1u);
   EXPECT_EQ(ServerBrowser::getServerCount(), 1u);
}

TEST_F(ServerBrowserTest, CancelMarksUnansweredServersTimedOutAndStopLetsQueriesFinish)
{
   U16 deadPort = freeLoopbackPort(SOCK_DGRAM);
   Con::setVariableInt("pref::Client::ServerFavoriteCount", 2);
   for (int i = 0; i < 2; i++)
      Con::setVariableString(("Pref::Client::ServerFavorite" + std::to_string(i)).c_str(),
                             ("Fav\tIP:127.0.0." + std::to_string(i + 1) + ":" + std::to_string(deadPort)).c_str());
   // The broadcast goes to an address with no server, and the favourites use a dead port, so
   // nothing can answer before the cancel.
   NetAddress nowhere = loopbackPeer(7);
   ServerBrowser::aimBroadcastAt(&nowhere);
   PrintCapture printed;
   eval("queryLanServers(" + std::to_string(deadPort) + ", 0, \"\", \"\", 0, 255, 16, -1, 0, 0, 0);");
   // Long enough for the query to get going, but the pings are still unanswered when it is
   // cancelled.
   runUntil([] { return false; }, 100);
   eval("cancelServerQuery();");
   EXPECT_TRUE(printed.has("Server query canceled."));
   EXPECT_FALSE(ServerBrowser::isQueryInProgress());
   EXPECT_EQ(ServerBrowser::getPingCount(), 0u);
   ASSERT_EQ(ServerBrowser::getServerCount(), 2u);
   for (U32 i = 0; i < 2; i++)
      EXPECT_EQ(ServerBrowser::getServer(i)->status, U32(ServerInfo::StatusTimedOut));
   // A cancelled query must not report itself done, even some time later.
   runUntil([] { return false; }, 100);
   EXPECT_EQ(Con::getVariableInt("queryDone"), 0);

   // Stop: the pings end at once and the query ends normally.
   eval("queryLanServers(" + std::to_string(deadPort) + ", 0, \"\", \"\", 0, 255, 16, -1, 0, 0, 0);");
   runUntil([] { return false; }, 100);
   // Unlike a cancel, this drops the pings but lets the query reach its normal end in a later
   // pass, so the done callback does come. The two unanswered favourites count as found because
   // they stay in the list.
   eval("stopServerQuery();");
   EXPECT_EQ(ServerBrowser::getPingCount(), 0u);
   ASSERT_TRUE(runUntilDone(200));
   EXPECT_EQ(Con::getVariableString("lastDone"), std::string("2 servers found."));
}
