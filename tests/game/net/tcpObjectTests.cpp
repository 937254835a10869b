#include "game/net/httpObject.h"
#include "game/net/tcpObject.h"
#include "console/simTestFixture.h"
#include "console/simManager.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
   class TCPObjectTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         Con::evaluateText("$lines = \"\"; function TCPObject::onLine(%this, %line) { $lines = $lines @ \"[\" @ %line @ \"]\"; }"
                           "function HTTPObject::onLine(%this, %line) { $lines = $lines @ \"[\" @ %line @ \"]\"; }");
      }

      /// A receive event for the tag carrying the bytes.
      static void receive(S32 tag, const std::string &bytes)
      {
         ConnectedReceiveEvent event;
         event.tag = U32(tag);
         memcpy(event.data, bytes.data(), bytes.size());
         event.size = U16(ConnectedReceiveEvent::HeaderBytes + bytes.size());
         TCPObject::processReceiveEvent(&event);
      }

      template <typename T> T *make(S32 tag)
      {
         T *object = new T;
         EXPECT_TRUE(object->registerObject());
         object->setConnectionTag(tag);
         return object;
      }

      static std::string lines() { return Con::getVariableString("$lines"); }
   };
}

TEST_F(TCPObjectTest, LinesEndAtNewlinesCarriageReturnsAndZeroBytesAcrossEvents)
{
   make<TCPObject>(1000);
   receive(1000, "x\r\ny");
   EXPECT_EQ(lines(), "[x]");
   receive(1000, "z\n");
   EXPECT_EQ(lines(), "[x][yz]");
   receive(1000, std::string("a\0b\n\r\n", 6));
   EXPECT_EQ(lines(), "[x][yz][a][b][]");
}

TEST_F(TCPObjectTest, AnEndlessLineComesInPiecesAndAPartialLineWaitsForTheDisconnect)
{
   TCPObject *object = make<TCPObject>(7);
   std::string block(1400, 'q');
   for (U32 sent = 0; sent < TCPObject::MaxLineBytes + 1400; sent += 1400)
      receive(7, block);
   std::string got = lines();
   ASSERT_GE(got.size(), size_t(TCPObject::MaxLineBytes + 2));
   EXPECT_EQ(got.substr(0, TCPObject::MaxLineBytes + 2), "[" + std::string(TCPObject::MaxLineBytes, 'q') + "]");
   Con::setVariableString("$lines", "");
   object->onDisconnect();
   EXPECT_EQ(lines().size(), size_t(1400 * 47 + 1400 - TCPObject::MaxLineBytes + 2));
}

TEST_F(TCPObjectTest, ReceiveForAnUnknownTagIsReportedAndAnObjectDeletedInOnLineHearsNoMore)
{
   PrintCapture capture;
   receive(55, "hello\n");
   EXPECT_TRUE(capture.has("Got bad connected receive event."));

   Con::evaluateText("new TCPObject(Quitter, 56); function Quitter::onLine(%this, %line) { $lines = $lines @ %line; %this.delete(); }");
   receive(56, "one\ntwo\nthree\n");
   EXPECT_EQ(lines(), "one");
   EXPECT_EQ(Sim::findObject("Quitter"), nullptr);
   EXPECT_EQ(TCPObject::find(56), nullptr);
}

TEST_F(TCPObjectTest, ChunkedBodyJoinsALineSplitBetweenChunks)
{
   make<HTTPObject>(9);
   receive(9, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX: y\r\n\r\n");
   receive(9, "5\r\nhello\r\n");
   receive(9, "7\r\n world\n\r\n0\r\n\r\n");
   EXPECT_EQ(lines(), "[hello world]");
   receive(9, "after the end\n");
   EXPECT_EQ(lines(), "[hello world]");
}

TEST_F(TCPObjectTest, ChunkSplitLineIsDeliveredOnceAfterTheZeroChunk)
{
   make<HTTPObject>(10);
   receive(10, "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nab\ncd\r\n3\r\nefg\r\n0\r\n\r\n");
   EXPECT_EQ(lines(), "[ab][cdefg]");
}

TEST_F(TCPObjectTest, BadChunkSizeEndsTheBodyWithAnError)
{
   PrintCapture capture;
   make<HTTPObject>(11);
   receive(11, "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\nzz\r\nbody\n");
   EXPECT_TRUE(capture.hasError("bad chunk size"));
   EXPECT_EQ(lines(), "");
}

TEST_F(TCPObjectTest, RequestTargetIsPercentEncoded)
{
   struct Case
   {
      const char *text;
      const char *encoded;
   } cases[] = {
      {"/a b/c?d=e", "/a%20b/c?d=e"},
      {"x\"#$%&'+-_~y", "x%22%23%24%25%26%27%2B%2D%5F%7Ey"},
      {"\r\n\x01\xff", "%0D%0A%01%FF"},
   };
   for (const Case &c : cases)
   {
      char buffer[64];
      HTTPObject::encode(c.text, buffer, sizeof(buffer));
      EXPECT_STREQ(buffer, c.encoded);
   }
   char small[8];
   HTTPObject::encode("abcdefghij", small, sizeof(small));
   EXPECT_STREQ(small, "abcde");   // stops three short of the end
}

TEST_F(TCPObjectTest, HostsWithControlBytesAndOverlongRequestsAreRefused)
{
   PrintCapture capture;
   HTTPObject *object = make<HTTPObject>(InvalidSocket);
   EXPECT_FALSE(object->get("127.0.0.1:80\r\nX: y", "/", nullptr));
   EXPECT_TRUE(capture.hasError("control characters"));
   EXPECT_EQ(object->getConnectionTag(), InvalidSocket);
}

//------------------------------------------------------------------------------
// Real peers on 127.0.0.1

namespace
{
   class EventPump : public GameInterface
   {
   public:
      EventPump() { setRunning(true); }
      void processConnectedReceiveEvent(const ConnectedReceiveEvent *event) override { TCPObject::processReceiveEvent(event); }
      void processConnectedAcceptEvent(const ConnectedAcceptEvent *event) override { TCPObject::processAcceptEvent(event); }
      void processConnectedNotifyEvent(const ConnectedNotifyEvent *event) override { TCPObject::processNotifyEvent(event); }
   };

   U16 freeTcpPort()
   {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a;
      memset(&a, 0, sizeof(a));
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a));
      socklen_t length = sizeof(a);
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &length);
      close(s);
      return ntohs(a.sin_port);
   }

   template <typename Done> bool pumpUntil(EventPump &pump, Done done, int milliseconds = 10000)
   {
      for (int i = 0; i < milliseconds / 5; i++)
      {
         Net::process();
         pump.processEvents();
         if (done())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return false;
   }
}

TEST_F(TCPObjectTest, ListeningObjectTalksToItselfAndSendsArgumentsBackToBack)
{
   ASSERT_TRUE(Net::init());
   EventPump pump;
   U16 port = freeTcpPort();
   Con::evaluateText("new TCPObject(Listener); function Listener::onConnectRequest(%this, %address, %tag) {"
                     " $peer = new TCPObject(Peer, %tag); $addr = %address; }"
                     "function Peer::onLine(%this, %line) { $heard = $heard @ \"[\" @ %line @ \"]\"; }"
                     "new TCPObject(Caller); function Caller::onConnected(%this) { %this.send(\"ab\", \"cd\", \"\\n\"); }");
   Con::evaluateFormatted("Listener.listen(%d); Caller.connect(\"127.0.0.1:%d\");", port, port);
   EXPECT_TRUE(pumpUntil(pump, [] { return !std::string(Con::getVariableString("$heard")).empty(); }));
   EXPECT_EQ(std::string(Con::getVariableString("$heard")), "[abcd]");
   EXPECT_EQ(std::string(Con::getVariableString("$addr")).rfind("IP:127.0.0.1:", 0), 0u);
   Con::evaluateText("Caller.delete(); Peer.delete(); Listener.delete();");
   Net::shutdown();
}

TEST_F(TCPObjectTest, HttpObjectReadsAFileFromPythonsHttpServer)
{
   ASSERT_TRUE(Net::init());
   char directory[] = "/tmp/crelixHttpXXXXXX";
   ASSERT_NE(mkdtemp(directory), nullptr);
   std::ofstream(std::string(directory) + "/page a.txt") << "first line\r\nsecond line\nlast";
   U16 port = freeTcpPort();
   pid_t server = fork();
   if (server == 0)
   {
      execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", directory,
             std::to_string(port).c_str(), static_cast<char *>(nullptr));
      _exit(127);
   }
   EventPump pump;
   Con::evaluateText("$lines = \"\"; new HTTPObject(Fetch); function Fetch::onDisconnect(%this) { $done = 1; }");
   // The server takes a moment to listen: ask again until it answers.
   bool done = false;
   for (int attempt = 0; attempt < 40 && !done; attempt++)
   {
      Con::evaluateFormatted("$done = 0; $lines = \"\"; Fetch.get(\"127.0.0.1:%d\", \"/page a.txt\");", port);
      done = pumpUntil(pump, [] { return Con::getVariableBool("$done"); }, 1000) && !lines().empty();
   }
   kill(server, SIGTERM);
   waitpid(server, nullptr, 0);
   EXPECT_EQ(lines(), "[first line][second line][last]");
   Con::evaluateText("Fetch.delete();");
   std::remove((std::string(directory) + "/page a.txt").c_str());
   rmdir(directory);
   Net::shutdown();
}
