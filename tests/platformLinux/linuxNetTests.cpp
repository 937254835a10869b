/*
 * Tests the network layer against plain BSD sockets on the loopback interface. Net::process()
 * turns socket activity into events, game.processEvents() hands them to NetGame, and NetGame
 * stores them for the test to compare. Since results arrive as events, the tests start an
 * operation, pump until the expected record appears, and then check it. The journal tests replace
 * or record socket numbers, and the connection tests follow TCP sockets through lookup, connect,
 * data and close. NetTest starts the console and the network before a test and stops the journal
 * and the network after it.
 */
#include "platform/platformNet.h"
#include "console/consoleTestEnvironment.h"
#include "platform/gameInterface.h"
#include "platform/journal.h"
#include "testing/printCapture.h"
#include "testing/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
   /// Records the network events it is given.
   class NetGame : public GameInterface
   {
   public:
      NetGame() { setRunning(true); }

      void processPacketReceiveEvent(const PacketReceiveEvent *event) override
      {
         // The length comes from dataSize(), because packet data need not end in a zero.
         packets.push_back(std::string(reinterpret_cast<const char *>(event->data), event->dataSize()));
         // Kept in step with packets: the same index gives the sender of a packet.
         packetSources.push_back(event->sourceAddress);
      }
      void processConnectedAcceptEvent(const ConnectedAcceptEvent *event) override { accepts.push_back(*event); }
      void processConnectedReceiveEvent(const ConnectedReceiveEvent *event) override
      {
         // TCP keeps no message borders, so the pieces are joined for each connection tag. Tests
         // compare the whole text and do not depend on how it was split.
         received[event->tag] += std::string(reinterpret_cast<const char *>(event->data), event->dataSize());
      }
      void processConnectedNotifyEvent(const ConnectedNotifyEvent *event) override { notices.push_back(*event); }

      std::vector<std::string> packets;
      std::vector<NetAddress> packetSources;
      std::vector<ConnectedAcceptEvent> accepts;
      std::map<U32, std::string> received;
      std::vector<ConnectedNotifyEvent> notices;
   };

   /// Runs network processing and event dispatch until done() or 3 s.
   bool pump(NetGame &game, const std::function<bool()> &done)
   {
      // 600 rounds of 5 ms make the 3 s. done() is asked after the events of a round are
      // dispatched, so it sees what that round brought.
      for (int i = 0; i < 600; i++)
      {
         Net::process();
         game.processEvents();
         if (done())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return false;
   }

   // Keeps running for the whole time, for tests that expect nothing to happen; pump() would
   // return at the first match. 300 ms makes 60 rounds, and the division gives no round at all
   // below 5 ms.
   void pumpFor(NetGame &game, int milliseconds)
   {
      for (int i = 0; i < milliseconds / 5; i++)
      {
         Net::process();
         game.processEvents();
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
   }

   class NetTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         ASSERT_TRUE(Net::init());
      }
      void TearDown() override
      {
         // A failed ASSERT leaves the test body early, perhaps while the journal records or plays
         // back. TearDown still runs then, and stops it before the network shuts down.
         Journal::stop();
         Net::shutdown();
      }
      NetGame game;
   };

   // Gives the printed form as a string, so that addresses can be compared as text.
   std::string text(const NetAddress &address)
   {
      char buffer[Net::AddressTextBytes];
      Net::addressToString(&address, buffer);
      return buffer;
   }
}

TEST_F(NetTest, AddressTextsParseAndPrintBack)
{
   struct Case
   {
      const char *input;
      const char *printed;   // null: refused
   };
   // A missing prefix means IP, a missing port means 28000, and the prefix and "broadcast" are
   // accepted in either case. Port 70000 is refused because it does not fit in 16 bits.
   const Case cases[] = {
      {"ip:10.0.0.5:28001", "IP:10.0.0.5:28001"},
      {"IP:10.0.0.5:28001", "IP:10.0.0.5:28001"},
      {"10.0.0.5", "IP:10.0.0.5:28000"},
      {"broadcast:7777", "IP:Broadcast:7777"},
      {"BROADCAST", "IP:Broadcast:28000"},
      {"localhost:99", "IP:127.0.0.1:99"},
      {"ipx:broadcast", "IPX:00000000:FFFFFFFFFFFF:28000"},
      {"ipx:broadcast:1234", "IPX:00000000:FFFFFFFFFFFF:1234"},
      {"ipx:0102030A:0B0C0D0E0F10", "IPX:0102030A:0B0C0D0E0F10:28000"},
      {"ipx:0102030A:0B0C0D0E0F10:99", "IPX:0102030A:0B0C0D0E0F10:99"},
      {"ipx:nonsense", nullptr},
      {"10.0.0.5:70000", nullptr},
      {"", nullptr},
   };
   for (const Case &c : cases)
   {
      NetAddress address;
      bool parsed = Net::stringToAddress(c.input, &address);
      EXPECT_EQ(parsed, c.printed != nullptr) << c.input;
      // A null text cannot be compared as a string, so refused inputs stop at the check above.
      if (parsed && c.printed)
      {
         EXPECT_EQ(text(address), c.printed) << c.input;
      }
   }

   // 259 characters with the prefix: over-long text has to be refused rather than cut.
   std::string tooLong = "ip:" + std::string(256, '1');
   NetAddress address;
   EXPECT_FALSE(Net::stringToAddress(tooLong.c_str(), &address));
}

TEST_F(NetTest, DefaultPortDoesNotFollowTheOpenedPort)
{
   // The program listens on a port found at run time, yet an address without a port must still get
   // 28000.
   ASSERT_TRUE(Net::openPort(freeLoopbackPort(SOCK_DGRAM)));
   NetAddress address;
   ASSERT_TRUE(Net::stringToAddress("10.0.0.5", &address));
   EXPECT_EQ(address.type, U32(NetAddress::IPAddress));
   EXPECT_EQ(address.port, 28000);
   EXPECT_EQ(address.netNum[0], 10);
   EXPECT_EQ(address.netNum[3], 5);
}

TEST_F(NetTest, AddressesCompareByTypeNumberAndPort)
{
   NetAddress a, b;
   Net::stringToAddress("1.2.3.4:5", &a);
   Net::stringToAddress("1.2.3.4:5", &b);
   EXPECT_TRUE(Net::compareAddresses(a, b));
   b.nodeNum[0] = 9;   // ignored for IP
   EXPECT_TRUE(Net::compareAddresses(a, b));
   b.port = 6;
   EXPECT_FALSE(Net::compareAddresses(a, b));
   // These two differ in the last byte of nodeNum alone. That part is ignored for IP but counts
   // for IPX.
   Net::stringToAddress("ipx:01020304:050607080900:5", &a);
   Net::stringToAddress("ipx:01020304:050607080901:5", &b);
   EXPECT_FALSE(Net::compareAddresses(a, b));
}

TEST_F(NetTest, DatagramsBecomePacketEventsButNotTheProgramsOwn)
{
   // Must exist before openPort(), which prints the message checked below.
   PrintCapture printed;
   U16 port = freeLoopbackPort(SOCK_DGRAM);
   ASSERT_TRUE(Net::openPort(port));
   EXPECT_TRUE(printed.has("UDP initialized on port " + std::to_string(port)));

   // Our own datagram, looped back from our own port, is dropped.
   NetAddress self;
   ASSERT_TRUE(Net::stringToAddress(("127.0.0.1:" + std::to_string(port)).c_str(), &self));
   // Sent ahead of the peer's datagrams, so if it were not dropped it would turn up as packets[0].
   EXPECT_EQ(Net::sendto(self, reinterpret_cast<const U8 *>("own"), 3), NoError);

   U16 otherPort = 0;
   int other = boundLoopbackSocket(SOCK_DGRAM, &otherPort);
   sockaddr_in target = loopbackAddress(port);
   sendto(other, "hello", 5, 0, reinterpret_cast<sockaddr *>(&target), sizeof(target));
   // An empty datagram makes no event, and must not be taken for the end of the input: "last"
   // behind it still has to arrive.
   sendto(other, "", 0, 0, reinterpret_cast<sockaddr *>(&target), sizeof(target));
   std::string big(2000, 'x');
   sendto(other, big.data(), big.size(), 0, reinterpret_cast<sockaddr *>(&target), sizeof(target));
   // Marks the end. Once it has arrived, the empty and the 2000-byte datagrams before it have been
   // dealt with, so exactly two packets show that neither became an event.
   sendto(other, "last", 4, 0, reinterpret_cast<sockaddr *>(&target), sizeof(target));

   ASSERT_TRUE(pump(game, [&] { return game.packets.size() >= 2; }));
   ASSERT_EQ(game.packets.size(), 2u);
   EXPECT_EQ(game.packets[0], "hello");
   EXPECT_EQ(game.packets[1], "last");
   EXPECT_EQ(text(game.packetSources[0]), "IP:127.0.0.1:" + std::to_string(otherPort));
   EXPECT_TRUE(printed.has("dropped a datagram of 2000 bytes"));

   // And the engine's own sends reach a peer.
   NetAddress peer;
   Net::stringToAddress(("127.0.0.1:" + std::to_string(otherPort)).c_str(), &peer);
   EXPECT_EQ(Net::sendto(peer, reinterpret_cast<const U8 *>("reply"), 5), NoError);
   // Zeroed, so the five bytes received form a terminated string.
   char reply[16] = {};
   timeval wait = {2, 0};
   // Makes a lost reply fail after two seconds; without it recv() would block for good.
   setsockopt(other, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
   EXPECT_EQ(recv(other, reply, sizeof(reply), 0), 5);
   EXPECT_STREQ(reply, "reply");
   close(other);
}

TEST_F(NetTest, PlaybackSendsNothingAndReturnsRecordedSockets)
{
   std::string path = std::string(::testing::TempDir()) + "netPlayback.jrn";
   // Writes by hand what a recording would hold. Playback takes the values in this order: 77 for
   // openConnectTo, 78 for openListenPort and WouldBlock for sendtoSocket.
   ASSERT_TRUE(Journal::startRecording(path.c_str()));
   Journal::write(U32(77));
   Journal::write(U32(78));
   Journal::write(U32(WouldBlock));
   Journal::stop();

   U16 otherPort = 0;
   int other = boundLoopbackSocket(SOCK_DGRAM, &otherPort);
   // Opened before playback starts, so there is a real UDP port to send from and the silence at
   // the peer means something.
   ASSERT_TRUE(Net::openPort(freeLoopbackPort(SOCK_DGRAM)));
   ASSERT_TRUE(Journal::startPlayback(path.c_str()));
   NetAddress peer;
   Net::stringToAddress(("127.0.0.1:" + std::to_string(otherPort)).c_str(), &peer);
   // Reports success without sending and without taking a value from the journal, as the next call
   // still gets 77.
   EXPECT_EQ(Net::sendto(peer, reinterpret_cast<const U8 *>("x"), 1), NoError);
   EXPECT_EQ(Net::openConnectTo("127.0.0.1:1"), 77);
   EXPECT_EQ(Net::openListenPort(1), 78);
   EXPECT_EQ(Net::sendtoSocket(77, reinterpret_cast<const U8 *>("x"), 1), WouldBlock);
   Journal::stop();

   char buffer[4];
   // Nothing may be queued at the peer. MSG_DONTWAIT makes recv() return -1 at once where it would
   // otherwise wait.
   EXPECT_EQ(recv(other, buffer, sizeof(buffer), MSG_DONTWAIT), -1);
   close(other);
}

TEST_F(NetTest, RecordingWritesTheSocketsItOpens)
{
   std::string path = std::string(::testing::TempDir()) + "netRecord.jrn";
   ASSERT_TRUE(Journal::startRecording(path.c_str()));
   NetSocket listening = Net::openListenPort(freeLoopbackPort(SOCK_STREAM));
   // Stopped before the checks, because the same file is opened for playback next.
   Journal::stop();
   ASSERT_NE(listening, InvalidSocket);
   ASSERT_TRUE(Journal::startPlayback(path.c_str()));
   U32 recorded = 0;
   EXPECT_TRUE(Journal::read(&recorded));
   // The journal holds the socket as a U32, so it is turned back into a signed number for the
   // comparison.
   EXPECT_EQ(S32(recorded), listening);
   Journal::stop();
   Net::closeSocket(listening);
}

TEST_F(NetTest, ListeningPortReportsAcceptsDataAndTheClose)
{
   U16 port = freeLoopbackPort(SOCK_STREAM);
   NetSocket listening = Net::openListenPort(port);
   ASSERT_NE(listening, InvalidSocket);

   int client = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in target = loopbackAddress(port);
   ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&target), sizeof(target)), 0);
   ASSERT_TRUE(pump(game, [&] { return !game.accepts.empty(); }));
   // A copy, because accepts may grow and move its elements while pumping goes on.
   const ConnectedAcceptEvent accepted = game.accepts[0];
   // portTag names the listening socket and connectionTag the new connection. The latter, cast to
   // NetSocket, is what sendtoSocket and closeConnectTo take.
   EXPECT_EQ(S32(accepted.portTag), listening);
   EXPECT_EQ(accepted.address.netNum[0], 127);

   ASSERT_EQ(write(client, "GET /", 5), 5);
   // Looking up a tag that has no data yet adds an empty string, which simply compares unequal
   // until the bytes arrive.
   ASSERT_TRUE(pump(game, [&] { return game.received[accepted.connectionTag] == "GET /"; }));
   EXPECT_EQ(Net::sendtoSocket(NetSocket(accepted.connectionTag), reinterpret_cast<const U8 *>("200"), 3), NoError);
   char reply[4] = {};
   EXPECT_EQ(read(client, reply, 3), 3);
   EXPECT_STREQ(reply, "200");

   // Data followed at once by the close: "bye" has to be delivered although the peer has already
   // gone, so the text grows from "GET /" to "GET /bye".
   ASSERT_EQ(write(client, "bye", 3), 3);
   close(client);
   ASSERT_TRUE(pump(game, [&] { return !game.notices.empty(); }));
   EXPECT_EQ(game.received[accepted.connectionTag], "GET /bye");
   EXPECT_EQ(game.notices[0].state, U32(ConnectedNotifyDisconnected));
   EXPECT_EQ(game.notices[0].tag, accepted.connectionTag);
   // The notice tells that the peer has closed; the test still closes its own end.
   Net::closeConnectTo(NetSocket(accepted.connectionTag));
   Net::closeSocket(listening);
}

TEST_F(NetTest, ConnectingReportsSuccessOrFailure)
{
   U16 port = freeLoopbackPort(SOCK_STREAM);
   int server = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = loopbackAddress(port);
   ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   // The kernel completes connections for a listening socket by itself, so the connected notice
   // can come before accept() is called further down.
   listen(server, 4);

   NetSocket good = Net::openConnectTo(("ip:127.0.0.1:" + std::to_string(port)).c_str());
   ASSERT_NE(good, InvalidSocket);
   // Nobody listens on this port. The call still returns a socket, and the failure comes later as
   // a notice.
   NetSocket bad = Net::openConnectTo(("127.0.0.1:" + std::to_string(freeLoopbackPort(SOCK_STREAM))).c_str());
   ASSERT_NE(bad, InvalidSocket);
   ASSERT_TRUE(pump(game, [&] { return game.notices.size() >= 2; }));
   // The two notices may come in either order, so the tag decides which state is expected.
   for (const ConnectedNotifyEvent &notice : game.notices)
      EXPECT_EQ(notice.state, U32(S32(notice.tag) == good ? ConnectedNotifyConnected : ConnectedNotifyConnectFailed));

   int accepted = accept(server, nullptr, nullptr);
   ASSERT_GE(accepted, 0);
   ASSERT_EQ(write(accepted, "welcome", 7), 7);
   ASSERT_TRUE(pump(game, [&] { return game.received[U32(good)] == "welcome"; }));
   close(accepted);
   close(server);
   Net::closeConnectTo(good);
   Net::closeConnectTo(bad);
}

TEST_F(NetTest, HostNamesAreLookedUpWithoutWaiting)
{
   U16 port = freeLoopbackPort(SOCK_STREAM);
   int server = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = loopbackAddress(port);
   ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   listen(server, 4);

   // The local name hides the socket() function from here on, so the server's socket has to be
   // made first.
   NetSocket socket = Net::openConnectTo(("localhost:" + std::to_string(port)).c_str());
   ASSERT_NE(socket, InvalidSocket);
   // A host name gives two notices, the resolved name and then the connection. The numeric
   // addresses in the test above give one each.
   ASSERT_TRUE(pump(game, [&] { return game.notices.size() >= 2; }));
   EXPECT_EQ(game.notices[0].state, U32(ConnectedNotifyDNSResolved));
   EXPECT_EQ(game.notices[1].state, U32(ConnectedNotifyConnected));
   EXPECT_EQ(S32(game.notices[1].tag), socket);
   Net::closeConnectTo(socket);
   close(server);
}

TEST_F(NetTest, ClosingDuringTheLookupCancelsItsNotice)
{
   NetSocket socket = Net::openConnectTo("localhost:9");
   ASSERT_NE(socket, InvalidSocket);
   Net::closeConnectTo(socket);
   // Long enough for a lookup of localhost to end and for a notice to show up if the close had not
   // cancelled it.
   pumpFor(game, 300);
   EXPECT_TRUE(game.notices.empty());
}

// fork() copies the calling thread alone, so a thread doing lookups in the parent does not exist
// in the child. The child must still be able to look up a name and connect, and the parent's
// pending lookup must finish undisturbed.
TEST_F(NetTest, AProcessForkedDuringALookupLooksUpNamesOfItsOwn)
{
   U16 port = freeLoopbackPort(SOCK_STREAM);
   int server = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = loopbackAddress(port);
   ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   // Parent and child both connect here and nobody accepts, so the connections wait in the
   // backlog.
   listen(server, 8);
   const std::string target = "localhost:" + std::to_string(port);
   // Searches all notices, because the one for the resolved name comes before the one for the
   // connection.
   auto connected = [&](NetSocket socket) {
      for (const ConnectedNotifyEvent &notice : game.notices)
         if (S32(notice.tag) == socket && notice.state == U32(ConnectedNotifyConnected))
            return true;
      return false;
   };

   // The worker has a lookup when the process forks.
   NetSocket before = Net::openConnectTo(target.c_str());
   ASSERT_NE(before, InvalidSocket);
   pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0)
   {
      // Ends the child with a signal if it hangs. Otherwise the parent would wait in waitpid() for
      // ever.
      alarm(20);
      // Closes the child's copy of the socket; the parent still expects its own to connect.
      Net::closeConnectTo(before);
      // The new socket may get the number just freed, so an older notice must not be mistaken for
      // its own.
      game.notices.clear();
      NetSocket own = Net::openConnectTo(target.c_str());
      const bool found = own != InvalidSocket && pump(game, [&] { return connected(own); });
      // The exit code carries the result, since the parent cannot see checks made in the child.
      // _exit() keeps the child from running on into the remaining tests and exit handlers.
      _exit(found ? 0 : 1);
   }
   // Pumped before waitpid(), which blocks and would hold up the parent's own connection.
   EXPECT_TRUE(pump(game, [&] { return connected(before); }));
   int status = 0;
   ASSERT_EQ(waitpid(child, &status, 0), child);
   // A child ended by the alarm has not exited normally and so fails here too.
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
   Net::closeConnectTo(before);
   close(server);
}

// IPX and broadcast addresses cannot be the target of a TCP connection, and the last text is too
// long. These are refused at once, without a later notice.
TEST_F(NetTest, UnusableConnectTextsOpenNoSocket)
{
   EXPECT_EQ(Net::openConnectTo("ipx:broadcast"), InvalidSocket);
   EXPECT_EQ(Net::openConnectTo("broadcast:80"), InvalidSocket);
   EXPECT_EQ(Net::openConnectTo(("ip:" + std::string(300, 'a')).c_str()), InvalidSocket);
}

TEST_F(NetTest, BindAddressPreferenceIsUsedWhenItParses)
{
   PrintCapture printed;
   // bindAddress() reads this variable when it is called, so changing it between two sockets is
   // enough.
   Con::setVariableString("Pref::Net::BindAddress", "127.0.0.1");
   NetSocket s = Net::openSocket();
   // Port 0 lets the system choose a free port.
   EXPECT_EQ(Net::bindAddress(s, 0), NoError);
   EXPECT_TRUE(printed.has("Binding server port to 127.0.0.1"));
   Net::closeSocket(s);

   Con::setVariableString("Pref::Net::BindAddress", "not an address");
   s = Net::openSocket();
   // An address that does not parse is reported but does not make the bind fail.
   EXPECT_EQ(Net::bindAddress(s, 0), NoError);
   EXPECT_TRUE(printed.has("inet_addr() failed for not an address while binding!"));
   Net::closeSocket(s);
   Con::setVariableString("Pref::Net::BindAddress", "");
   EXPECT_EQ(Net::closeSocket(InvalidSocket), NotASocket);
}
