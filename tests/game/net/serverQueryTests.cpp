/*
 * Queries a live engine port over loopback UDP and compares the reply, printed as one line of
 * text. The fixture opens the port, writes the Python client to a temporary file and fills the
 * script globals that the replies report. Then ask runs that client in a child process and keeps
 * the engine pumping until the child exits, so request and answer travel through real sockets.
 * Tests change globals or script functions first and ask afterwards, because script state decides
 * what the answer holds.
 */
#include "game/net/serverQuery.h"
#include "console/simTestFixture.h"
#include "platform/gameInterface.h"
#include "platform/platformCPU.h"
#include "platform/platformNet.h"
#include "sim/netInterface.h"
#include "testing/netTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
   // A client in Python: sends one request (type, flags, key) to the engine
   // and prints what came back, field by field, or "silent".
   const char *pythonClient = R"(
import socket, struct, sys
port, kind, flags = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('127.0.0.1', 0))
s.settimeout(1.5)
s.sendto(struct.pack('<BBI', kind, flags, 0x00070042), ('127.0.0.1', port))
try:
    data, _ = s.recvfrom(1500)
except socket.timeout:
    print('silent'); sys.exit(0)
at = 6
def raw():
    global at
    n = data[at]; at += 1
    t = data[at:at + n].decode(); at += n
    return t
def u(fmt):
    global at
    v = struct.unpack_from('<' + fmt, data, at)[0]; at += struct.calcsize(fmt)
    return v
kind, rflags, key = struct.unpack_from('<BBI', data, 0)
out = [kind, rflags, hex(key)]
if kind == 16:
    out += [raw(), u('I'), u('I'), u('I'), raw()]
elif kind == 20:
    out += [raw(), raw(), raw(), u('B'), u('B'), u('B'), u('B'), u('H'), raw()]
    n = u('H'); out += [data[at:at + n].decode()]; at += n
print('|'.join(str(x) for x in out), 'rest', len(data) - at)
)";

   class ServerQueryTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         ASSERT_TRUE(Net::init());
         // The zeroed address asks for port 0, so the system picks a free one. getsockname reads
         // it back, and the socket is closed again so that Net::openPort can bind the same number.
         int s = socket(AF_INET, SOCK_DGRAM, 0);
         sockaddr_in a;
         memset(&a, 0, sizeof(a));
         a.sin_family = AF_INET;
         a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a));
         socklen_t length = sizeof(a);
         getsockname(s, reinterpret_cast<sockaddr *>(&a), &length);
         close(s);
         port = ntohs(a.sin_port);
         ASSERT_TRUE(Net::openPort(port));
         GNet->setAllowConnections(true);
         script = testing::TempDir() + "pingClient" + std::to_string(getpid()) + ".py";
         std::ofstream(script) << pythonClient;
         Con::evaluateText("$Server::ServerType = \"MultiPlayer\"; $Pref::Server::Name = \"A Server With A Very Long Name Indeed\";"
                           "$Server::GameType = \"Deathmatch\"; $Server::MissionType = \"DM\"; $Server::MissionName = \"Arena\";"
                           "$Server::Dedicated = 1; $Pref::Server::Password = \"\"; $Server::PlayerCount = 3;"
                           "$Pref::Server::MaxPlayers = 16; $Server::BotCount = 2; $Pref::Server::Info = \"Welcome\";"
                           "function onServerInfoQuery() { return \"Playing\"; }");
      }

      void TearDown() override
      {
         std::remove(script.c_str());
         Net::shutdown();
         SimTest::TearDown();
      }

      /// Runs the Python client while the engine answers; its output line.
      std::string ask(int type, int flags)
      {
         std::string output = script + ".out";
         pid_t child = fork();
         if (child == 0)
         {
            freopen(output.c_str(), "w", stdout);
            execlp("python3", "python3", script.c_str(), std::to_string(port).c_str(), std::to_string(type).c_str(),
                   std::to_string(flags).c_str(), static_cast<char *>(nullptr));
            _exit(127);
         }
         InterfaceRoutingGame game;
         int status = 0;
         // WNOHANG returns 0 while the client still runs. A plain wait would block the engine,
         // which has to answer from this same thread, and the client would print silent after its
         // 1.5 seconds.
         while (waitpid(child, &status, WNOHANG) == 0)
         {
            Net::process();
            game.processEvents();
            usleep(1000);
         }
         std::ifstream in(output);
         std::string line;
         std::getline(in, line);
         std::remove(output.c_str());
         return line;
      }

      U16 port = 0;
      std::string script;
   };
}

TEST_F(ServerQueryTest, PingWithRawTextsIsAnsweredWithVersionsAndTheNameCutTo24)
{
   // Flags and key come back as sent. Six header bytes, 5 for VER1, 12 for the three integers and
   // 25 for the name with its length byte make 48; rest 0 confirms that nothing follows.
   EXPECT_EQ(ask(ServerQuery::PingRequest, 2), "16|2|0x70042|VER1|12|12|1510|A Server With A Very Lon rest 0");
}

TEST_F(ServerQueryTest, InfoRequestCarriesTheServersStateAndScriptText)
{
   // The reply carries the clock speed, which differs between machines, so a fixed number takes
   // its place and the global is put back for later tests.
   U32 measured = processorInfo.mhz;
   processorInfo.mhz = 733;
   EXPECT_EQ(ask(ServerQuery::InfoRequest, 2), "20|2|0x70042|Deathmatch|DM|Arena|1|3|16|2|733|Welcome|Playing rest 0");
   processorInfo.mhz = measured;
}

TEST_F(ServerQueryTest, SilentCases)
{
   struct Case
   {
      const char *setup;
      int type, flags;
   } cases[] = {
      {"", ServerQuery::PingRequest, 1},                                         // do not answer
      {"", ServerQuery::InfoRequest, 3},
      {"$Server::ServerType = \"singleplayer\";", ServerQuery::PingRequest, 2},  // single player
      {"allowConnections(false);", ServerQuery::InfoRequest, 2},
   };
   // Script state carries over from case to case, so the last one also runs as single player. Its
   // silence still comes from allowConnections(false), because the check after the loop gets an
   // information reply from a single-player server.
   for (const Case &c : cases)
   {
      Con::evaluateText(c.setup);
      EXPECT_EQ(ask(c.type, c.flags), "silent") << c.setup;
   }
   // A single-player server still answers information requests.
   Con::evaluateText("allowConnections(true); $Server::ServerType = \"SinglePlayer\";");
   EXPECT_EQ(ask(ServerQuery::InfoRequest, 2).substr(0, 3), "20|");
}

TEST_F(ServerQueryTest, OverlongScriptStateIsCutToFitOneDatagram)
{
   // Nine doublings of 10 characters return 10 * 512 = 5,120, far beyond the client's 1,500-byte
   // receive buffer.
   Con::evaluateText("function onServerInfoQuery() { %s = \"0123456789\"; for (%i = 0; %i < 9; %i++) %s = %s @ %s; return %s; }");
   std::string answer = ask(ServerQuery::InfoRequest, 2);
   EXPECT_EQ(answer.substr(0, 3), "20|");
   // A length field still giving the uncut size would carry the client past the end of the data
   // and make the rest negative.
   EXPECT_NE(answer.find("rest 0"), std::string::npos);
}
