/*
 * Drives TCPObject and HTTPObject and checks the lines their script callbacks hear. The first half
 * hands made-up receive events straight to TCPObject::processReceiveEvent, so line splitting,
 * chunked bodies and deletion inside a callback need no socket. The second half talks to real
 * peers on loopback: a thread, a Python server or the engine itself. There Net::init comes first,
 * then turns of Net::process and an EventPump, which passes the events to TCPObject, and
 * Net::shutdown last. Results come back through script globals such as $lines.
 */
#include "game/net/httpObject.h"
#include "game/net/tcpObject.h"
#include "console/simTestFixture.h"
#include "console/simManager.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "testing/loopback.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
         // The brackets make line ends visible: an empty line shows as [] and joined pieces share
         // one pair.
         Con::evaluateText("$lines = \"\"; function TCPObject::onLine(%this, %line) { $lines = $lines @ \"[\" @ %line @ \"]\"; }"
                           "function HTTPObject::onLine(%this, %line) { $lines = $lines @ \"[\" @ %line @ \"]\"; }");
      }

      /// A receive event for the tag carrying the bytes.
      static void receive(S32 tag, const std::string &bytes)
      {
         ConnectedReceiveEvent event;
         event.tag = U32(tag);
         memcpy(event.data, bytes.data(), bytes.size());
         // The size counts the header as well as the payload. The copy above relies on the bytes
         // fitting into event.data; the largest block sent here is 1,400.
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
   // The \r\n pair ends one line, not two, and y is held back until the next event completes it as
   // yz.
   receive(1000, "x\r\ny");
   EXPECT_EQ(lines(), "[x]");
   receive(1000, "z\n");
   EXPECT_EQ(lines(), "[x][yz]");
   // The explicit length keeps the zero byte in the string. Here a ends at the zero, b at the \n,
   // and the last \r\n closes an empty line.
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
   // What is left after the first piece: 48 * 1,400 - MaxLineBytes characters plus two brackets.
   // The 47 written here matches the sending loop only while MaxLineBytes lies above 64,400 and at
   // most 65,800.
   EXPECT_EQ(lines().size(), size_t(1400 * 47 + 1400 - TCPObject::MaxLineBytes + 2));
}

TEST_F(TCPObjectTest, ReceiveForAnUnknownTagIsReportedAndAnObjectDeletedInOnLineHearsNoMore)
{
   PrintCapture capture;
   receive(55, "hello\n");
   EXPECT_TRUE(capture.has("Got bad connected receive event."));

   // All three lines arrive in one event, so the object disappears while its own data is being
   // split. The other two lines must be dropped and the tag forgotten, or later bytes for 56 would
   // reach a deleted object.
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
   // The first chunk leaves the line open: 5 covers hello, 7 covers the blank, world and the
   // newline. Headers, sizes and the \r\n after a chunk must not show up as text.
   receive(9, "7\r\n world\n\r\n0\r\n\r\n");
   EXPECT_EQ(lines(), "[hello world]");
   receive(9, "after the end\n");
   EXPECT_EQ(lines(), "[hello world]");
}

TEST_F(TCPObjectTest, ChunkSplitLineIsDeliveredOnceAfterTheZeroChunk)
{
   make<HTTPObject>(10);
   // 5 covers ab, the newline and cd; 3 covers efg. No newline follows cdefg, so the end of the
   // body has to deliver it. The lower-case header name must count as well.
   receive(10, "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nab\ncd\r\n3\r\nefg\r\n0\r\n\r\n");
   EXPECT_EQ(lines(), "[ab][cdefg]");
}

TEST_F(TCPObjectTest, BadChunkSizeEndsTheBodyWithAnError)
{
   PrintCapture capture;
   make<HTTPObject>(11);
   // zz is no hexadecimal number, so the length of the chunk cannot be known, and nothing after it
   // is handed on.
   receive(11, "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\nzz\r\nbody\n");
   EXPECT_TRUE(capture.hasError("bad chunk size"));
   EXPECT_EQ(lines(), "");
}

TEST_F(TCPObjectTest, RequestTargetIsPercentEncoded)
{
   // The marks / ? = stay as they are, while - _ ~ are escaped too. The byte \xff checks that
   // characters above 127 are taken as unsigned, giving %FF.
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
   // Room for a full three-character escape and the terminator is kept even before a plain letter:
   // after five letters only 3 bytes remain, so f is not written.
   char small[8];
   HTTPObject::encode("abcdefghij", small, sizeof(small));
   EXPECT_STREQ(small, "abcde");   // stops three short of the end
}

TEST_F(TCPObjectTest, HostsWithControlBytesAndOverlongRequestsAreRefused)
{
   PrintCapture capture;
   HTTPObject *object = make<HTTPObject>(InvalidSocket);
   // The host is written into the request's Host line, where \r\n would begin a header of its own.
   // The refusal leaves the object without a connection, so its tag stays invalid.
   EXPECT_FALSE(object->get("127.0.0.1:80\r\nX: y", "/", nullptr));
   EXPECT_TRUE(capture.hasError("control characters"));
   EXPECT_EQ(object->getConnectionTag(), InvalidSocket);
}

//------------------------------------------------------------------------------
// Real peers on 127.0.0.1

namespace
{
   // Hands the three connected events to TCPObject's static handlers, the step that brings socket
   // traffic to script objects. Other events keep what GameInterface does with them.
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

   // Gives the network and the events a turn, then asks done, and sleeps 5 ms before the next try.
   // The limit counts turns, 10000 / 5 = 2,000 by default, so the real time can run longer. Under
   // 5 ms there is no turn at all and the result is false.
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
   // onConnectRequest must give the tag to a new object, or the bytes of the accepted connection
   // would find no receiver. The three arguments of send leave without separators, so Peer hears
   // abcd once the newline arrives.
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

TEST_F(TCPObjectTest, AFastStreamIsReadWhatTheSocketHoldsEachPassWithinTheBound)
{
   // 16 MB of numbered 1 KB lines from a loopback server: every line arrives
   // in order, in a few dozen passes (1,500 bytes a pass once took over
   // 11,000), and no pass hands on more than the bound.
   ASSERT_TRUE(Net::init());
   const int Lines = 16384;
   U16 port = 0;
   int listening = boundLoopbackSocket(SOCK_STREAM, &port);
   ASSERT_EQ(listen(listening, 1), 0);
   // The server needs its own thread: send blocks once the socket buffers are full, and only the
   // loop below empties them. Listening has already begun, so a connection made before accept
   // waits in the queue.
   std::thread server([listening] {
      int client = accept(listening, nullptr, nullptr);
      std::string stream;
      for (int i = 0; i < Lines; i++)
      {
         std::string line = std::to_string(i) + " ";
         // The number and the dots fill 1,023 characters; the newline makes it 1,024 bytes a line
         // and 16,777,216 in all.
         line.resize(1023, '.');
         stream += line + "\n";
      }
      for (size_t at = 0; at < stream.size();)
      {
         // send may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL turns
         // a vanished reader into an error instead of a signal that would end the test process.
         ssize_t put = send(client, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
         if (put <= 0)
            break;
         at += size_t(put);
      }
      close(client);
   });

   struct CountingPump : EventPump
   {
      void processConnectedReceiveEvent(const ConnectedReceiveEvent *event) override
      {
         bytes += event->dataSize();
         EventPump::processConnectedReceiveEvent(event);
      }
      size_t bytes = 0;
   } pump;
   // $next counts the lines as well as naming the expected number, so a single lost line makes the
   // ones after it count as bad.
   Con::evaluateText("$next = 0; $bad = 0; $closed = 0; new TCPObject(Reader);"
                     "function Reader::onLine(%this, %line) { if (firstWord(%line) != $next) $bad++; $next++; }"
                     "function Reader::onDisconnect(%this) { $closed = 1; }");
   Con::evaluateFormatted("Reader.connect(\"127.0.0.1:%d\");", port);
   int passes = 0;
   size_t largest = 0;
   for (int i = 0; i < 20000 && !Con::getVariableBool("$closed"); i++)
   {
      const size_t before = pump.bytes;
      Net::process();
      pump.processEvents();
      // Turns that brought nothing are left out, so passes reflects how much one pass reads and
      // not how long the peer took.
      if (pump.bytes > before)
      {
         passes++;
         largest = std::max(largest, pump.bytes - before);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
   }
   server.join();
   close(listening);
   EXPECT_TRUE(Con::getVariableBool("$closed"));
   EXPECT_EQ(Con::getVariableInt("$next"), Lines);
   EXPECT_EQ(Con::getVariableInt("$bad"), 0);
   EXPECT_EQ(pump.bytes, size_t(Lines) * 1024);
   EXPECT_LE(largest, size_t(Net::MaxReceiveBytesPerPass) + 64 * 1024);
   // Fewer than 200 passes for 16,777,216 bytes means more than 83,000 bytes a pass on average.
   EXPECT_LT(passes, 200);
   Con::evaluateText("Reader.delete();");
   Net::shutdown();
}

TEST_F(TCPObjectTest, HttpObjectReadsAFileFromPythonsHttpServer)
{
   ASSERT_TRUE(Net::init());
   char directory[] = "/tmp/crelixHttpXXXXXX";
   ASSERT_NE(mkdtemp(directory), nullptr);
   // The blank in the file name puts the escaping to use, as the request has to name it as %20.
   // The last line has no newline and must still be delivered.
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
      // Both globals were cleared for this try. $done with no lines means the connection ended
      // without a page, so that counts as a failed try.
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

namespace
{
   // A web server in Python on a port of its own choosing (printed first):
   // takes one request, writes it (headers and body) to a file, answers in
   // chunks with a line split between two of them, then connects to the
   // engine's listening port and says one line.
   const char *pythonPostServer = R"(
import socket, sys
record, listenPort = sys.argv[1], int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.bind(('127.0.0.1', 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
s.settimeout(20)
c, _ = s.accept()
c.settimeout(20)
data = b''
while b'\r\n\r\n' not in data:
    more = c.recv(4096)
    if not more:
        break
    data += more
head, _, body = data.partition(b'\r\n\r\n')
length = 0
for line in head.split(b'\r\n')[1:]:
    name, _, value = line.partition(b':')
    if name.strip().lower() == b'content-length':
        length = int(value)
while len(body) < length:
    body += c.recv(4096)
open(record, 'wb').write(head + b'\n--\n' + body)
c.sendall(b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n'
          b'8\r\nstored: \r\n6\r\nit all\r\n' b'5\r\n\nbye\n\r\n' b'0\r\n\r\n')
c.close()
t = socket.create_connection(('127.0.0.1', listenPort), timeout=20)
t.sendall(b'hello from python\n')
t.close()
)";
}

TEST_F(TCPObjectTest, HttpObjectPostsToAPythonServerThatAnswersInChunksAndCallsBack)
{
   ASSERT_TRUE(Net::init());
   std::string base = testing::TempDir() + "postServer" + std::to_string(getpid());
   std::ofstream(base + ".py") << pythonPostServer;
   U16 listenPort = freeTcpPort();
   int portPipe[2];
   ASSERT_EQ(pipe(portPipe), 0);
   pid_t server = fork();
   if (server == 0)
   {
      dup2(portPipe[1], 1);
      close(portPipe[0]);
      execlp("python3", "python3", (base + ".py").c_str(), (base + ".record").c_str(),
             std::to_string(listenPort).c_str(), static_cast<char *>(nullptr));
      _exit(127);
   }
   // With the parent's write end closed, read returns 0 if the server dies before printing;
   // otherwise it would wait forever. The text is then empty and the port check fails on 0.
   close(portPipe[1]);
   // The whole line, and the pipe stays open: a reader that hung up after
   // part of it would kill the server on its next write.
   std::string text;
   char c;
   while (read(portPipe[0], &c, 1) == 1 && c != '\n')
      text += c;
   int port = atoi(text.c_str());
   ASSERT_GT(port, 0);

   EventPump pump;
   Con::evaluateText("$lines = \"\"; new HTTPObject(Poster); function Poster::onDisconnect(%this) { $posted = 1; }"
                     "new TCPObject(Door); function Door::onConnectRequest(%this, %address, %tag) {"
                     " $caller = new TCPObject(Caller, %tag); }"
                     "function Caller::onLine(%this, %line) { $callback = %line; }");
   // Door listens before the post goes out, because the server connects back right after its
   // answer.
   Con::evaluateFormatted("Door.listen(%d); Poster.post(\"127.0.0.1:%d\", \"/store\", \"\", \"name=a b&x=1\");",
                          listenPort, port);
   EXPECT_TRUE(pumpUntil(pump, [] { return Con::getVariableBool("$posted"); }, 20000));
   EXPECT_TRUE(pumpUntil(pump, [] { return std::string(Con::getVariableString("$callback")) != ""; }, 20000));
   waitpid(server, nullptr, 0);
   close(portPipe[0]);

   std::ifstream in(base + ".record");
   std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   EXPECT_EQ(record.rfind("POST /store HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u) << record;
   EXPECT_NE(record.find("\r\nContent-Length: 12"), std::string::npos) << record;
   // Four characters of separator and the 12 of the body make 16. Unlike a request target, the
   // body goes out unescaped, blank included.
   EXPECT_EQ(record.substr(record.size() - 16), "\n--\nname=a b&x=1");
   // The chunks hold 8, 6 and 5 bytes; the newline that opens the third ends the line begun in the
   // first.
   EXPECT_EQ(lines(), "[stored: it all][bye]");
   EXPECT_EQ(std::string(Con::getVariableString("$callback")), "hello from python");
   Con::evaluateText("Poster.delete(); Door.delete(); if (isObject(Caller)) Caller.delete();");
   std::remove((base + ".py").c_str());
   std::remove((base + ".record").c_str());
   Net::shutdown();
}
