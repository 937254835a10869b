/*
 * Exercises the connection handshake over real UDP sockets on the loopback interface, with a bare
 * socket, the stranger, standing in for the remote peer. The tests send hand-built packets to the
 * engine's port, then judge the engine by its replies, by the connection list and by a static log
 * that connection callbacks append to. Datagrams are delivered by pump in real time, while resends
 * and time-outs are driven by serve on the virtual clock. When the engine plays the server, a
 * challenge has to come first, because the connect request must carry the cookie it returned.
 * Later tests run two processes in lockstep and measure how much a flood of requests logs.
 */
#include "sim/netInterface.h"
#include "console/simTestFixture.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/md5Block.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "testing/frameLockstep.h"
#include "testing/netTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
   /// A connection script may create remotely, recording its outcomes.
   class HandshakeConnection : public NetConnection
   {
      DeclareConsoleClass(HandshakeConnection, NetConnection);

   public:
      // Lets a connect request that names this class create an instance. NetConnection itself may
      // not be created this way, which the wrong-class test relies on.
      bool canRemoteCreate() override { return true; }
      bool onAdd() override
      {
         // In the root group, so that the simulation's shutdown deletes it.
         if (!NetConnection::onAdd())
            return false;
         Sim::getRootGroup()->addObject(this);
         return true;
      }
      void onConnectionEstablished(bool isInitiator) override { log.push_back(isInitiator ? "established client" : "established server"); }
      void onConnectTimedOut() override { log.push_back("connect timed out"); }
      void onDisconnect(const char *reason) override { log.push_back(std::string("disconnect ") + reason); }
      void onConnectionRejected(const char *reason) override { log.push_back(std::string("rejected ") + reason); }
      void onConnectAcceptFailed(const char *error) override { log.push_back(std::string("accept failed ") + error); }
      // Reads the base class's fields first, then the word, in the order writeConnectRequest wrote
      // them. On a wrong word the text put in *error travels back to the requester as the reason
      // in the reject packet.
      bool readConnectRequest(BitStream &stream, const char **error) override
      {
         if (!NetConnection::readConnectRequest(stream, error))
            return false;
         char text[256];
         stream.readText(text);
         if (strcmp(text, "let me in") != 0)
         {
            *error = "WRONG_WORD";
            return false;
         }
         return true;
      }
      // Must mirror readConnectRequest: base fields first, then the word. A change to one needs
      // the same change in the other and in the fixture's connectRequest, which builds the same
      // bytes by hand.
      void writeConnectRequest(BitStream &stream) override
      {
         NetConnection::writeConnectRequest(stream);
         stream.writeText(word.c_str());
      }
      std::string word = "let me in";
      // Static, so that outcomes can still be read after the connection that logged them has been
      // deleted, as after a reject or a time-out. It also outlives a test, so SetUp clears it.
      static inline std::vector<std::string> log;
   };

   /// Info packets the router passes on.
   class RecordingInterface : public NetInterface
   {
   public:
      void handleInfoPacket(const NetAddress &, U8 type, BitStream *) override { infoTypes.push_back(type); }
      std::vector<U8> infoTypes;
   };

   int openSocket(U16 *port)
   {
      int s = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a;
      memset(&a, 0, sizeof(a));
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The port is still zero from the memset, which asks the kernel to pick a free one;
      // getsockname then reveals which it chose.
      bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a));
      socklen_t length = sizeof(a);
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &length);
      *port = ntohs(a.sin_port);
      // Without this, recv would block once the queue is empty and receiveAll would not return.
      fcntl(s, F_SETFL, O_NONBLOCK);
      return s;
   }

   void sendTo(int s, U16 port, const std::string &bytes)
   {
      sockaddr_in a;
      memset(&a, 0, sizeof(a));
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof(a));
   }

   // Drains the socket, one string per datagram. The loop ends when recv returns -1 because
   // nothing is waiting, so a caller must give replies time to arrive first, normally with pump.
   std::vector<std::string> receiveAll(int s)
   {
      std::vector<std::string> got;
      char buffer[1500];
      for (ssize_t n; (n = recv(s, buffer, sizeof(buffer), 0)) > 0;)
         got.emplace_back(buffer, size_t(n));
      return got;
   }

   /// A handshake packet: the type, the sequence, then what fill writes.
   template <typename Fill> std::string packet(U8 type, U32 sequence, Fill fill)
   {
      U8 buffer[1500];
      BitStream stream(buffer, sizeof(buffer));
      stream.write(type);
      stream.write(sequence);
      fill(stream);
      // Trims the result to the bytes written. A packet with an empty fill is 1 byte of type plus
      // 4 of sequence, so 5 bytes.
      return std::string(reinterpret_cast<char *>(buffer), stream.getPosition());
   }

   std::string packet(U8 type, U32 sequence)
   {
      return packet(type, sequence, [](BitStream &) {});
   }

   // Owns the router under test, the engine's open port and the stranger's socket. Tests act as
   // the stranger and look up the engine's side of a connection by strangerAddress.
   class NetInterfaceTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         HandshakeConnection::log.clear();
         // Saved before the new router is made, so that TearDown can put back the interface that
         // was current before the test.
         previous = GNet;
         router = new RecordingInterface;
         ASSERT_TRUE(Net::init());
         // Borrows a free port number from the kernel. The probe is closed before openPort so that
         // the engine can bind the same number.
         int probe = openSocket(&enginePort);
         close(probe);
         ASSERT_TRUE(Net::openPort(enginePort));
         stranger = openSocket(&strangerPort);
         Net::stringToAddress(("127.0.0.1:" + std::to_string(strangerPort)).c_str(), &strangerAddress);
      }

      // The router is deleted after the simulation's teardown, because connections deleted there
      // may still be pending, and a pending connection takes itself off the router's list when it
      // goes.
      void TearDown() override
      {
         close(stranger);
         Net::shutdown();
         SimTest::TearDown();
         delete router;
         GNet = previous;
      }

      /// Lets datagrams arrive and routes them.
      void pump(int rounds = 20)
      {
         // Sleeps in real time because the kernel delivers the datagrams; the default 20 rounds
         // wait at least 10 ms. Net::process collects what has arrived and processEvents routes
         // it. The virtual clock is not advanced here, so a test can pump without moving towards a
         // resend.
         for (int i = 0; i < rounds; i++)
         {
            usleep(500);
            Net::process();
            game.processEvents();
         }
      }

      /// Moves the clock on in steps, serving time-outs after each.
      void serve(U32 milliseconds, U32 step)
      {
         // The platform and simulation clocks move together by the same step. Step must not be
         // zero, or the loop would not end. If it does not divide the total, time overshoots: 1000
         // in steps of 300 advances 1200.
         for (U32 t = 0; t < milliseconds; t += step)
         {
            Platform::advanceTime(step);
            Sim::advanceTime(step);
            GNet->serviceTimeouts();
         }
      }

      /// The stranger asks for a challenge and reads the cookie.
      bool challenge(U32 sequence, U32 cookie[4])
      {
         sendTo(stranger, enginePort, packet(NetInterface::ConnectChallengeRequest, sequence));
         pump();
         // This also empties the socket, so what join reads afterwards belongs to the connect
         // request alone.
         std::vector<std::string> replies = receiveAll(stranger);
         // More than one reply fails as surely as none: a single request must give a single
         // response.
         if (replies.size() != 1)
            return false;
         BitStream stream(replies[0].data(), S32(replies[0].size()));
         U8 type = 0;
         U32 echoed = 0;
         stream.read(&type);
         stream.read(&echoed);
         for (U32 i = 0; i < 4; i++)
            stream.read(&cookie[i]);
         return type == NetInterface::ConnectChallengeResponse && echoed == sequence && stream.isValid();
      }

      // Builds the request a real client would send: cookie, class name, the two base-class
      // fields, then the word. The cookie has to be the one issued for this same sequence and
      // address.
      std::string connectRequest(U32 sequence, const U32 cookie[4], const char *className,
                                 const char *word = "let me in")
      {
         return packet(NetInterface::ConnectRequest, sequence, [&](BitStream &stream) {
            for (U32 i = 0; i < 4; i++)
               stream.write(cookie[i]);
            stream.writeText(className);
            stream.write(U32(0));
            // The check value comes from this process's own class table, so it agrees with the
            // engine under test. Both fields precede the word because HandshakeConnection lets its
            // base class read first.
            stream.write(AbstractClassRep::getClassCheck(0));
            stream.writeText(word);
         });
      }

      /// The stranger's whole handshake; the datagrams it got back.
      std::vector<std::string> join(U32 sequence, const char *className = "HandshakeConnection")
      {
         U32 cookie[4];
         // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and
         // cannot be used in a function that returns a vector.
         EXPECT_TRUE(challenge(sequence, cookie));
         sendTo(stranger, enginePort, connectRequest(sequence, cookie, className));
         pump();
         return receiveAll(stranger);
      }

      static U8 typeOf(const std::string &datagram) { return datagram.empty() ? 0 : U8(datagram[0]); }

      U32 liveConnections() const
      {
         U32 count = 0;
         for (NetConnection *walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
            count++;
         return count;
      }

      NetInterface *previous = nullptr;
      RecordingInterface *router = nullptr;
      InterfaceRoutingGame game;
      U16 enginePort = 0, strangerPort = 0;
      int stranger = -1;
      NetAddress strangerAddress;
   };
}

// Registers the class by name. Requests carry the class as text, so the engine could not find it
// without this.
ImplementConsoleClass(HandshakeConnection);

// MD5::transform works on a single 64-byte block and does no padding, so the test pads each text
// itself before calling it.
TEST(MD5Block, PaddedEmptyAndAbcBlocksGiveTheStandardDigests)
{
   struct Case
   {
      const char *text;
      U8 digest[16];
   } cases[] = {
      {"", {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e}},
      {"abc", {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72}},
   };
   for (const Case &c : cases)
   {
      U8 bytes[64] = {};
      size_t length = strlen(c.text);
      memcpy(bytes, c.text, length);
      // MD5 padding: a 0x80 byte ends the message, zeros follow, and the length in bits starts at
      // byte 56. For "abc" that byte is 24. One byte of length is enough for texts up to 31
      // characters, or 248 bits.
      bytes[length] = 0x80;
      bytes[56] = U8(length * 8);
      U32 block[16];
      // MD5 words are little-endian. The first word of the "abc" block, from bytes 61 62 63 80,
      // becomes 0x80636261.
      for (U32 i = 0; i < 16; i++)
         block[i] = U32(bytes[i * 4]) | U32(bytes[i * 4 + 1]) << 8 | U32(bytes[i * 4 + 2]) << 16 |
                    U32(bytes[i * 4 + 3]) << 24;
      U32 state[4];
      MD5::initState(state);
      MD5::transform(state, block);
      U8 digest[16];
      // Unpacks the state low byte first. Digest byte 5, for example, is state[1] shifted right by
      // 8.
      for (U32 i = 0; i < 16; i++)
         digest[i] = U8(state[i / 4] >> (8 * (i % 4)));
      EXPECT_EQ(memcmp(digest, c.digest, 16), 0) << '"' << c.text << '"';
   }
}

TEST_F(NetInterfaceTest, CookiesDependOnAddressPortAndSequence)
{
   NetAddress other = strangerAddress;
   // One step in the port is enough to make a different address; the host stays the same, so this
   // shows that the port enters the cookie.
   other.port++;
   U32 a[4], b[4], c[4], again[4];
   router->computeNetMD5(strangerAddress, 7, a);
   router->computeNetMD5(other, 7, b);
   router->computeNetMD5(strangerAddress, 8, c);
   router->computeNetMD5(strangerAddress, 7, again);
   EXPECT_NE(memcmp(a, b, 16), 0);
   EXPECT_NE(memcmp(a, c, 16), 0);
   EXPECT_EQ(memcmp(a, again, 16), 0);

   // Each run draws its own words.
   NetInterface fresh;
   // GNet must name the fixture's router again once a second interface has been built, because the
   // fixture works through that global.
   GNet = router;
   U32 d[4];
   fresh.computeNetMD5(strangerAddress, 7, d);
   EXPECT_NE(memcmp(a, d, 16), 0);
}

TEST_F(NetInterfaceTest, StrangerJoinsOnceAndARepeatedRequestIsAcceptedAgain)
{
   std::vector<std::string> replies = join(1000);
   ASSERT_EQ(replies.size(), 1u);
   EXPECT_EQ(typeOf(replies[0]), NetInterface::ConnectAccept);
   NetConnection *connection = NetConnection::findByAddress(strangerAddress);
   ASSERT_NE(connection, nullptr);
   EXPECT_TRUE(connection->isNetworkConnection());
   EXPECT_EQ(connection->getConnectSequence(), 1000u);
   EXPECT_EQ(HandshakeConnection::log, std::vector<std::string>{"established server"});

   // The accept was lost: the same request again.
   U32 cookie[4];
   // Computes the cookie directly instead of asking for a challenge. The sum is repeatable for one
   // router, address and sequence, so it equals the cookie used in the first join.
   router->computeNetMD5(strangerAddress, 1000, cookie);
   sendTo(stranger, enginePort, connectRequest(1000, cookie, "HandshakeConnection"));
   pump();
   replies = receiveAll(stranger);
   ASSERT_EQ(replies.size(), 1u);
   EXPECT_EQ(typeOf(replies[0]), NetInterface::ConnectAccept);
   // The same pointer and a count of one show that the repeat was answered from the existing
   // connection, without creating or replacing anything.
   EXPECT_EQ(NetConnection::findByAddress(strangerAddress), connection);
   EXPECT_EQ(liveConnections(), 1u);
}

TEST_F(NetInterfaceTest, HigherSequenceReplacesTheConnectionAndLowerIsIgnored)
{
   ASSERT_EQ(join(1000).size(), 1u);
   // Keeps the id and not the pointer, because the later join deletes this object and a lookup by
   // id can still be made then.
   SimObjectId first = NetConnection::findByAddress(strangerAddress)->getId();

   // The challenge inside join is still answered for the lower sequence; it is the connect request
   // that gets no reply.
   EXPECT_TRUE(join(900).empty());
   EXPECT_EQ(NetConnection::findByAddress(strangerAddress)->getId(), first);

   std::vector<std::string> replies = join(2000);
   ASSERT_EQ(replies.size(), 1u);
   EXPECT_EQ(typeOf(replies[0]), NetInterface::ConnectAccept);
   EXPECT_EQ(Sim::findObjectById(first), nullptr);
   EXPECT_EQ(NetConnection::findByAddress(strangerAddress)->getConnectSequence(), 2000u);
   EXPECT_EQ(liveConnections(), 1u);
}

TEST_F(NetInterfaceTest, WrongCookiesAndClassesAreIgnoredWithoutAReply)
{
   U32 cookie[4];
   // One genuine cookie, made for sequence 50, serves the whole test. Each case then spoils a
   // single thing, so that nothing else can explain the silence.
   ASSERT_TRUE(challenge(50, cookie));
   struct Case
   {
      U32 sequence;
      U32 cookieChange;
      const char *className;
   } cases[] = {
      {51, 0, "HandshakeConnection"},        // cookie made for another sequence
      {50, 1, "HandshakeConnection"},        // a word changed
      {50, 0, "SimObject"},                  // not a connection
      {50, 0, "NetConnection"},              // may not be created remotely
      {50, 0, "NoSuchClass"},
   };
   for (const Case &c : cases)
   {
      U32 sent[4];
      memcpy(sent, cookie, sizeof(sent));
      // Changes the third of the four cookie words, or leaves the cookie intact when the change is
      // 0.
      sent[2] += c.cookieChange;
      sendTo(stranger, enginePort, connectRequest(c.sequence, sent, c.className));
      pump();
      EXPECT_TRUE(receiveAll(stranger).empty()) << c.className;
      EXPECT_EQ(NetConnection::findByAddress(strangerAddress), nullptr) << c.className;
   }
   // Cut short after the cookie or inside the class name.
   std::string whole = connectRequest(50, cookie, "HandshakeConnection");
   // Type, sequence and cookie take 1 + 4 + 16 = 21 bytes. Length 3 therefore ends inside the
   // sequence, 21 exactly after the cookie, and 23 two bytes into the class name field.
   for (size_t length : {size_t(3), size_t(21), size_t(23)})
   {
      sendTo(stranger, enginePort, whole.substr(0, length));
      pump();
      EXPECT_TRUE(receiveAll(stranger).empty()) << length;
   }
   EXPECT_EQ(liveConnections(), 0u);
}

TEST_F(NetInterfaceTest, RefusedRequestGetsTheRejectWithItsReason)
{
   U32 cookie[4];
   ASSERT_TRUE(challenge(60, cookie));
   // The cookie and class are right, so the request reaches readConnectRequest and fails there on
   // the word. Unlike a bad cookie, which meets silence, this failure is answered.
   sendTo(stranger, enginePort, connectRequest(60, cookie, "HandshakeConnection", "knock knock"));
   pump();
   std::vector<std::string> replies = receiveAll(stranger);
   ASSERT_EQ(replies.size(), 1u);
   BitStream stream(replies[0].data(), S32(replies[0].size()));
   U8 type = 0;
   U32 sequence = 0;
   char reason[256];
   stream.read(&type);
   stream.read(&sequence);
   stream.readText(reason);
   EXPECT_EQ(type, NetInterface::ConnectReject);
   EXPECT_EQ(sequence, 60u);
   EXPECT_STREQ(reason, "WRONG_WORD");
   EXPECT_EQ(liveConnections(), 0u);
}

TEST_F(NetInterfaceTest, StrangersOddBytesAndUnknownTypesAreDroppedAndInfoTypesPassed)
{
   // Covers odd first bytes (1, 3, 255) and even ones that are not passed on as info (24, 28, 40).
   // The stranger has no connection, so none of them may cause a reply or create one.
   for (U8 first : {U8(1), U8(3), U8(24), U8(28), U8(40), U8(255)})
      sendTo(stranger, enginePort, std::string(1, char(first)) + std::string(10, '\0'));
   for (U8 first : {U8(0), U8(2), U8(22)})
      sendTo(stranger, enginePort, std::string(1, char(first)));
   pump();
   EXPECT_TRUE(receiveAll(stranger).empty());
   // The recorded list proves both halves: these three types were passed on in order, and nothing
   // from the first group was.
   EXPECT_EQ(router->infoTypes, (std::vector<U8>{0, 2, 22}));
   EXPECT_EQ(liveConnections(), 0u);
}

TEST_F(NetInterfaceTest, ChallengesGoUnansweredWhileConnectionsAreRefused)
{
   PrintCapture capture;
   router->setAllowConnections(false);
   sendTo(stranger, enginePort, packet(NetInterface::ConnectChallengeRequest, 5));
   pump();
   // A refused challenge is still logged, so silence towards the sender does not mean silence in
   // the console.
   EXPECT_TRUE(capture.has("Got Connect challenge Request from IP:127.0.0.1:" + std::to_string(strangerPort)));
   EXPECT_TRUE(receiveAll(stranger).empty());

   Con::evaluateText("allowConnections(true);");
   U32 cookie[4];
   EXPECT_TRUE(challenge(5, cookie));
   // Refusal starts again after a valid cookie was handed out. The request must then be dropped
   // too, which shows that the switch is checked at both stages of the handshake.
   Con::evaluateText("allowConnections(false);");
   sendTo(stranger, enginePort, connectRequest(5, cookie, "HandshakeConnection"));
   pump();
   EXPECT_TRUE(receiveAll(stranger).empty());
   EXPECT_EQ(liveConnections(), 0u);
}

TEST_F(NetInterfaceTest, DisconnectNeedsTheConnectionsSequence)
{
   ASSERT_EQ(join(300).size(), 1u);
   auto disconnect = [&](U32 sequence) {
      return packet(NetInterface::Disconnect, sequence, [](BitStream &stream) { stream.writeText("bye"); });
   };
   // One above the joined sequence: the address matches but the sequence does not, so the
   // connection must survive.
   sendTo(stranger, enginePort, disconnect(301));
   pump();
   ASSERT_NE(NetConnection::findByAddress(strangerAddress), nullptr);
   sendTo(stranger, enginePort, disconnect(300));
   pump();
   EXPECT_EQ(NetConnection::findByAddress(strangerAddress), nullptr);
   EXPECT_EQ(HandshakeConnection::log.back(), "disconnect bye");
}

TEST_F(NetInterfaceTest, SilentServerGetsFiveChallengesThenTheConnectTimesOut)
{
   HandshakeConnection *client = new HandshakeConnection;
   ASSERT_TRUE(client->registerObject());
   // The connection is deleted when it times out, so the loop below watches the id and does not
   // touch the pointer after that.
   SimObjectId id = client->getId();
   U32 started = Platform::getVirtualMilliseconds();
   client->connect(strangerAddress);
   EXPECT_TRUE(client->isConnectionToServer());
   EXPECT_EQ(router->getPendingConnectionCount(), 1u);

   std::vector<U32> sendTimes;
   U32 timedOutAt = 0;
   // Runs in virtual steps of 100 ms, giving up after 30 seconds. A timedOutAt of 0 means the
   // connection still exists.
   for (U32 ms = 0; ms < 30000 && !timedOutAt; ms += 100)
   {
      // Drained before the clock moves, so a datagram sent during the previous step is stamped
      // with the virtual time at which it was sent.
      for (const std::string &datagram : receiveAll(stranger))
      {
         EXPECT_EQ(typeOf(datagram), NetInterface::ConnectChallengeRequest);
         sendTimes.push_back(Platform::getVirtualMilliseconds() - started);
      }
      serve(100, 100);
      // A short real wait, so that the datagram has reached the stranger's socket before the next
      // read.
      usleep(200);
      if (!Sim::findObjectById(id))
         timedOutAt = Platform::getVirtualMilliseconds() - started;
   }
   ASSERT_EQ(sendTimes.size(), 5u);
   for (size_t i = 1; i < sendTimes.size(); i++)
   {
      EXPECT_GT(sendTimes[i] - sendTimes[i - 1], 2400u);
      EXPECT_LE(sendTimes[i] - sendTimes[i - 1], 4100u);
   }
   // After the fifth challenge the client waits about as long as between resends before it gives
   // up.
   EXPECT_GT(timedOutAt - sendTimes.back(), 2400u);
   EXPECT_EQ(HandshakeConnection::log, std::vector<std::string>{"connect timed out"});
   EXPECT_EQ(router->getPendingConnectionCount(), 0u);
}

TEST_F(NetInterfaceTest, ClientIgnoresAWrongSequenceAndFollowsTheRightOne)
{
   HandshakeConnection *client = new HandshakeConnection;
   ASSERT_TRUE(client->registerObject());
   client->connect(strangerAddress);
   pump();
   std::vector<std::string> sent = receiveAll(stranger);
   ASSERT_EQ(sent.size(), 1u);
   U32 sequence = client->getConnectSequence();
   // The cookie words 1 to 4 are made up. The client has no means to judge them and copies them
   // into its connect request, where the fourth is checked below.
   auto response = [&](U32 s) {
      return packet(NetInterface::ConnectChallengeResponse, s, [](BitStream &stream) {
         for (U32 w : {1u, 2u, 3u, 4u})
            stream.write(w);
      });
   };
   sendTo(stranger, enginePort, response(sequence + 1));
   pump();
   EXPECT_TRUE(receiveAll(stranger).empty());

   sendTo(stranger, enginePort, response(sequence));
   pump();
   sent = receiveAll(stranger);
   ASSERT_EQ(sent.size(), 1u);
   BitStream stream(sent[0].data(), S32(sent[0].size()));
   U8 type = 0;
   U32 echoed = 0, cookie[4];
   char className[256];
   stream.read(&type);
   stream.read(&echoed);
   for (U32 &w : cookie)
      stream.read(&w);
   stream.readText(className);
   EXPECT_EQ(type, NetInterface::ConnectRequest);
   EXPECT_EQ(echoed, sequence);
   EXPECT_EQ(cookie[3], 4u);
   EXPECT_STREQ(className, "HandshakeConnection");

   // An accept for another sequence is ignored; the right one establishes it.
   sendTo(stranger, enginePort, packet(NetInterface::ConnectAccept, sequence + 7));
   pump();
   // Still pending, so the accept with the foreign sequence had no effect.
   EXPECT_EQ(router->getPendingConnectionCount(), 1u);
   sendTo(stranger, enginePort, packet(NetInterface::ConnectAccept, sequence));
   pump();
   EXPECT_EQ(router->getPendingConnectionCount(), 0u);
   EXPECT_EQ(NetConnection::findByAddress(strangerAddress), client);
   EXPECT_EQ(HandshakeConnection::log, std::vector<std::string>{"established client"});
   client->deleteObject();
}

TEST_F(NetInterfaceTest, RejectReachesThePendingConnectionAndDeletesIt)
{
   HandshakeConnection *client = new HandshakeConnection;
   ASSERT_TRUE(client->registerObject());
   SimObjectId id = client->getId();
   client->connect(strangerAddress);
   U32 sequence = client->getConnectSequence();
   // The reject comes while the client is still waiting for its challenge response, so a server
   // may refuse before a connect request was sent. The sequence must match the client's own.
   sendTo(stranger, enginePort, packet(NetInterface::ConnectReject, sequence, [](BitStream &s) { s.writeText("FULL"); }));
   pump();
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
   EXPECT_EQ(HandshakeConnection::log, std::vector<std::string>{"rejected FULL"});
   EXPECT_EQ(router->getPendingConnectionCount(), 0u);
}

TEST_F(NetInterfaceTest, DeletingAPendingConnectionTakesItOffTheList)
{
   HandshakeConnection *client = new HandshakeConnection;
   ASSERT_TRUE(client->registerObject());
   client->connect(strangerAddress);
   ASSERT_EQ(router->getPendingConnectionCount(), 1u);
   // Deletion must remove the connection from the router's pending list. Otherwise the time-outs
   // served below would reach a deleted object.
   client->deleteObject();
   EXPECT_EQ(router->getPendingConnectionCount(), 0u);
   serve(20000, 500);   // nothing left to resend or time out
}

//------------------------------------------------------------------------------
// Two processes over UDP on 127.0.0.1

namespace
{
   /// Counts what its packets carried; each body is a 16-bit number.
   class TwoProcessConnection : public NetConnection
   {
      DeclareConsoleClass(TwoProcessConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      bool onAdd() override
      {
         if (!NetConnection::onAdd())
            return false;
         Sim::getRootGroup()->addObject(this);
         created++;
         return true;
      }
      void onRemove() override
      {
         removed++;
         NetConnection::onRemove();
      }
      void onConnectionEstablished(bool) override { established = true; }
      void onDisconnect(const char *) override { disconnects++; }
      // The first body carries 1. The 16-bit width must equal the one in readPacketBody, or
      // whatever follows in the packet would be read from the wrong bit.
      void writePacketBody(BitStream &stream, PacketNote *) override { stream.writeUInt(++written, 16); }
      void readPacketBody(BitStream &stream) override
      {
         // The value is not needed, but its bits must be consumed to keep the stream aligned for
         // what comes after.
         stream.readUInt(16);
         bodies++;
      }
      void onPacketDelivered(PacketNote *) override { delivered++; }

      // These belong to one connection, since the client waits for each of its two connections
      // separately.
      U32 written = 0;
      U32 delivered = 0;
      bool established = false;
      // Totals over the whole process, kept static because the server reports them after its
      // connections have been removed.
      static inline U32 bodies = 0, created = 0, removed = 0, disconnects = 0;
   };

   enum
   {
      ClientSide,
      ServerSide,
   };

   /// One frame of either side: time, sends, datagrams, time-outs, then a
   /// wait while the other process is behind.
   void frame(InterfaceRoutingGame &game, FrameLockstep &lockstep, int side)
   {
      // Both clocks gain 2 ms a frame, independent of the real sleep below. The 4000 frames
      // allowed for connecting are thus 8 virtual seconds, enough for a challenge to be resent.
      Platform::advanceTime(2);
      Sim::advanceTime(2);
      // Both calls are made in either process, which lets the client and the server share this
      // function.
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      Net::process();
      game.processEvents();
      GNet->serviceTimeouts();
      usleep(500);
      lockstep.step(side);
   }
}

ImplementConsoleClass(TwoProcessConnection);

TEST_F(NetInterfaceTest, TwoProcessesConnectTalkDisconnectAndReconnect)
{
   // The fixture's port is the client's; the server process takes its own.
   int probe = openSocket(&strangerPort);
   close(probe);
   U16 serverPort = strangerPort;
   // Carries the child's counters back to the parent, since after the fork the two have separate
   // copies of the statics.
   int report[2];
   ASSERT_EQ(pipe(report), 0);
   // Forked with no lookup thread running: one caught holding its lock at
   // the fork would leave the child's network locked for good.
   Net::shutdown();
   // The server process counts from zero, however often the test ran before.
   TwoProcessConnection::bodies = TwoProcessConnection::created = 0;
   TwoProcessConnection::removed = TwoProcessConnection::disconnects = 0;
   // Made before the fork, so that both processes hold the same one.
   FrameLockstep lockstep;
   pid_t server = fork();
   if (server == 0)
   {
      close(report[0]);
      Net::init();
      Net::openPort(serverPort);
      InterfaceRoutingGame serverGame;
      // Runs until the client's last disconnect, at most 8000 frames.
      for (int i = 0; i < 8000 && TwoProcessConnection::disconnects == 0; i++)
         frame(serverGame, lockstep, ServerSide);
      // Either side calls finish when it stops stepping, so that the other is not left waiting for
      // frames that will not come.
      lockstep.finish(ServerSide);
      char text[128];
      // The number of bodies varies with timing, so a threshold is reported instead. The client
      // waits for 20 deliveries on two connections, 40 in total, which leaves slack above 30.
      int length = snprintf(text, sizeof(text), "created %u removed %u disconnects %u bodies>=30 %d",
                            TwoProcessConnection::created, TwoProcessConnection::removed,
                            TwoProcessConnection::disconnects, TwoProcessConnection::bodies >= 30);
      ssize_t written = write(report[1], text, size_t(length));
      // _exit ends the child here, without running the fixture's teardown or returning into the
      // test runner it inherited.
      _exit(written == length ? 0 : 1);
   }
   // With the parent's write end closed, the read below meets end of file if the child dies
   // without reporting, where it would otherwise hang.
   close(report[1]);
   ASSERT_TRUE(Net::init());
   // The same port as before the shutdown. Both connections then come from one address, which the
   // replacement on the server depends on.
   ASSERT_TRUE(Net::openPort(enginePort));

   NetAddress serverAddress;
   Net::stringToAddress(("127.0.0.1:" + std::to_string(serverPort)).c_str(), &serverAddress);
   auto connect = [&] {
      TwoProcessConnection *client = new TwoProcessConnection;
      EXPECT_TRUE(client->registerObject());
      client->connect(serverAddress);
      // The server process may still be opening its port: resends cover that.
      for (int i = 0; i < 4000 && !client->established; i++)
         frame(game, lockstep, ClientSide);
      EXPECT_TRUE(client->established);
      for (int i = 0; i < 10000 && client->delivered < 20; i++)
         frame(game, lockstep, ClientSide);
      EXPECT_GE(client->delivered, 20u);
      return client;
   };

   // The first connection is dropped without a word; the second, with a
   // higher sequence from the same address, replaces it on the server.
   TwoProcessConnection *first = connect();
   first->deleteObject();
   TwoProcessConnection *second = connect();
   // Sent before the deletion, because the packet is made from the connection's own data. It also
   // ends the server's loop.
   router->sendDisconnectPacket(second, "bye");
   second->deleteObject();
   lockstep.finish(ClientSide);

   int status = 0;
   // Waiting before reading cannot deadlock: the report is under 128 bytes, which fits in the pipe
   // without a reader.
   waitpid(server, &status, 0);
   char text[128] = {};
   ssize_t got = read(report[0], text, sizeof(text) - 1);
   close(report[0]);
   ASSERT_GT(got, 0);
   // Two connections were created and removed, yet one disconnect is counted: being replaced by a
   // higher sequence does not go through onDisconnect.
   EXPECT_STREQ(text, "created 2 removed 2 disconnects 1 bodies>=30 1");
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(NetInterfaceTest, AFloodOfChallengesLogsOneLineAndOneSumAHostASecond)
{
   // 10,000 requests over four seconds from one host: each second's first is
   // named, the rest summed at the second's end, and the flood keeps being
   // answered.
   PrintCapture capture;
   const std::string request = packet(NetInterface::ConnectChallengeRequest, 7);
   size_t answered = 0;
   for (int second = 0; second < 4; second++)
   {
      // Sends 100 at a time and drains both directions between bursts, so the sockets' receive
      // buffers are not asked to hold 2500 datagrams at once.
      for (int burst = 0; burst < 25; burst++)
      {
         for (int i = 0; i < 100; i++)
            sendTo(stranger, enginePort, request);
         pump(4);
         answered += receiveAll(stranger).size();
      }
      // Virtual time passes here alone, so the 2500 requests of a round share one virtual second,
      // and this step ends it and brings out the sum.
      serve(1000, 100);
   }
   size_t named = 0, sums = 0, more = 0, bytes = 0;
   for (const PrintCapture::Line &line : capture.lines)
   {
      if (line.text.find("Got Connect challenge Request") == std::string::npos)
         continue;
      bytes += line.text.size() + 1;
      // The marker tells the two kinds of line apart. A named line gives the host with its port; a
      // sum gives the host alone.
      const size_t at = line.text.find(" ... and ");
      if (at == std::string::npos)
      {
         EXPECT_EQ(line.text, "Got Connect challenge Request from IP:127.0.0.1:" + std::to_string(strangerPort));
         named++;
         continue;
      }
      EXPECT_EQ(line.text.substr(0, at), "Got Connect challenge Request from IP:127.0.0.1");
      sums++;
      // The marker is 9 characters long, so the number starts at at + 9, and stoul stops at the
      // first character after the digits.
      more += std::stoul(line.text.substr(at + 9));
   }
   EXPECT_EQ(named, 4u);
   EXPECT_EQ(sums, 4u);
   // With nothing lost, this is 4 named plus 4 sums of 2499, or 10,000. Requests the kernel drops
   // before the engine reads them appear in neither count.
   EXPECT_EQ(named + more, answered);
   EXPECT_GT(answered, 5000u);
   // Eight lines in total, so they must average under 75 bytes with their line ends, however many
   // requests came in.
   EXPECT_LT(bytes, 600u);
}
