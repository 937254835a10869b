/*
 * Drives the telnet debugger through real loopback sockets, from password login to command
 * replies, forwarded console output and hang-ups. Client and debugger share one thread: bytes a
 * test writes wait in the socket until the debugger's process() runs, so tests alternate sending
 * with receiving, which pumps it. The fixture makes a new debugger on a free port for each test,
 * and a test must set the port and password before it connects.
 */
#include "console/telnetDebugger.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/consoleTestEnvironment.h"
#include "testing/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>

#include <string>
#include <unistd.h>

namespace
{
   class TelnetDebuggerTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         TelnetDebugger::create();
         // Failed passwords make nobody wait, but where a test says so.
         debugger().loginThrottle().setDelays(0, 0);
         port = freeLoopbackPort();
      }

      void TearDown() override
      {
         clients.closeAll();
         TelnetDebugger::destroy();
      }

      TelnetDebugger &debugger() { return *TelnetDebugger::get(); }

      int connectClient()
      {
         int s = clients.connect(port);
         EXPECT_GE(s, 0);
         // The system completes a loopback connect before the debugger has accepted it, so some
         // passes run here to let it take the client and reach its password state.
         for (int i = 0; i < 20; i++)
            debugger().process();
         return s;
      }

      // A failed ASSERT in this helper returns from the helper alone; the test that called it goes
      // on.
      void send(int s, const std::string &text) { ASSERT_EQ(write(s, text.data(), text.size()), ssize_t(text.size())); }

      /// Runs the debugger and collects what the client receives until 100 ms
      /// pass without anything; sets closed when the engine hung up.
      std::string receive(int s)
      {
         closed = false;
         return receiveLoopback(s, [this] { debugger().process(); }, &closed);
      }

      /// A client connected from another loopback address, such as 127.0.0.2.
      int connectFrom(const char *host)
      {
         int s = socket(AF_INET, SOCK_STREAM, 0);
         // Zeroed, so the source port stays 0 and bind() lets the system pick a free one; only the
         // address is fixed.
         sockaddr_in from = {};
         from.sin_family = AF_INET;
         inet_pton(AF_INET, host, &from.sin_addr);
         sockaddr_in to = loopbackAddress(port);
         EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&from), sizeof(from)), 0);
         EXPECT_EQ(connect(s, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 0);
         clients.sockets.push_back(s);
         for (int i = 0; i < 20; i++)
            debugger().process();
         return s;
      }

      U16 port = 0;
      LoopbackClients clients;
      // Reset by each receive(), so it speaks of the last socket read and must be checked before
      // the next call.
      bool closed = false;
   };
}

TEST_F(TelnetDebuggerTest, ScriptSeesTheProtocolVersion)
{
   EXPECT_EQ(Con::getVariableInt("$dbgVersion"), 2);
}

TEST_F(TelnetDebuggerTest, PasswordThenCommandsAndConsoleOutput)
{
   // A debugger nobody is connected to leaves script calls their short way.
   EXPECT_FALSE(Interpreter::callsGoInFull());
   debugger().setDebugParameters(port, "secret", false);
   int s = connectClient();
   EXPECT_EQ(debugger().getState(), TelnetDebugger::PasswordTry);
   EXPECT_FALSE(Interpreter::callsGoInFull());
   // Printed while the password is still awaited; the exact match on the next reply shows that
   // this text never reaches the client.
   Con::printNormal("before the password");
   send(s, "secret\r\n");
   EXPECT_EQ(receive(s), "PASS Connected.\r\n");
   EXPECT_EQ(debugger().getState(), TelnetDebugger::Connected);
   EXPECT_TRUE(Interpreter::callsGoInFull()) << "a connected client is told of every call's frame";
   EXPECT_STREQ(Con::evaluateText("return dbgIsConnected();"), "1");

   // Four lines in one write give four replies in order. A known command with a surplus word, the
   // last line, gets the same error as an unknown one.
   send(s, "BRKVARSET $x 4 anything\nBRKVARCLR $x\nNONSENSE\nBRKCLRALL extra\n");
   EXPECT_EQ(receive(s), "addVariableBreakpoint\r\nremoveVariableBreakpoint\r\nDBGERR Invalid command!\r\n"
                         "DBGERR Invalid command!\r\n");
   Con::printWarning("after the password");
   EXPECT_EQ(receive(s), "COUT after the password\r\n");

   Con::evaluateText("dbgDisconnect();");
   // The text is dropped; the call is needed to run the debugger and set closed.
   receive(s);
   EXPECT_TRUE(closed);
   EXPECT_EQ(debugger().getState(), TelnetDebugger::NotConnected);
   EXPECT_FALSE(Interpreter::callsGoInFull());
}

TEST_F(TelnetDebuggerTest, EmptyPasswordAdmitsNobody)
{
   debugger().setDebugParameters(port, "", false);
   int s = connectClient();
   send(s, "\n \n");
   EXPECT_EQ(receive(s), "PASS WrongPassword.\r\n");
   EXPECT_TRUE(closed);
   EXPECT_EQ(debugger().getState(), TelnetDebugger::NotConnected);
}

TEST_F(TelnetDebuggerTest, NewPasswordTakesEffectOnTheSamePort)
{
   debugger().setDebugParameters(port, "old", false);
   debugger().setDebugParameters(port, "new", false);
   int s = connectClient();
   send(s, "old\n");
   EXPECT_EQ(receive(s), "PASS WrongPassword.\r\n");
   int t = connectClient();
   send(t, "new\n");
   EXPECT_EQ(receive(t), "PASS Connected.\r\n");
}

TEST_F(TelnetDebuggerTest, FullBufferWithoutALineEndDisconnects)
{
   debugger().setDebugParameters(port, "secret", false);
   int s = connectClient();
   send(s, "secret\n");
   receive(s);
   // 2047 characters and the line end make 2048 bytes, still handled as a line, though an invalid
   // one. The 2048 bytes sent next hold no line end, and the client is dropped.
   send(s, std::string(2047, 'a') + "\n");
   EXPECT_EQ(receive(s), "DBGERR Invalid command!\r\n");
   EXPECT_FALSE(closed);
   send(s, std::string(2048, 'b'));
   receive(s);
   EXPECT_TRUE(closed);
   EXPECT_EQ(debugger().getState(), TelnetDebugger::NotConnected);
}

TEST_F(TelnetDebuggerTest, ASecondClientIsRefused)
{
   debugger().setDebugParameters(port, "secret", false);
   int first = connectClient();
   // The first client holds the only place even before it has sent its password.
   int second = connectClient();
   receive(second);
   EXPECT_TRUE(closed);
   send(first, "secret\n");
   EXPECT_EQ(receive(first), "PASS Connected.\r\n");
}

TEST_F(TelnetDebuggerTest, ZeroBytesReadAsUnderscoresAndLinesMaySplit)
{
   debugger().setDebugParameters(port, "se_ret", false);
   int s = connectClient();
   // The explicit length of 9 keeps the zero bytes, which would otherwise end the text. The zero
   // right after the line end is not part of the password; the one between "se" and "ret" counts
   // as its underscore. No answer may come until the "\r" sent below ends the line.
   send(s, std::string("\r\n\0se\0ret", 9));
   EXPECT_EQ(receive(s), "");
   send(s, "\r");
   EXPECT_EQ(receive(s), "PASS Connected.\r\n");
}

TEST_F(TelnetDebuggerTest, AWrongPasswordMakesItsAddressWaitAndOthersTakeTheSlot)
{
   // After a wrong password from 127.0.0.1 the next client from there is
   // held unread for a second; a client from 127.0.0.2 takes its place at
   // once, and the next one from 127.0.0.1 is checked once the second ends.
   debugger().loginThrottle().setDelays(LoginThrottle::FirstDelay, LoginThrottle::MostDelay);
   debugger().setDebugParameters(port, "secret", false);
   int guesser = connectClient();
   send(guesser, "guess\n");
   EXPECT_EQ(receive(guesser), "PASS WrongPassword.\r\n");
   EXPECT_TRUE(closed);
   const auto failedAt = std::chrono::steady_clock::now();

   int held = connectClient();
   send(held, "secret\n");
   // Even the right password gets no answer while the wait lasts, and the state stays at
   // PasswordTry.
   EXPECT_EQ(receive(held), "");
   EXPECT_EQ(debugger().getState(), TelnetDebugger::PasswordTry);
   int other = connectFrom("127.0.0.2");
   send(other, "secret\n");
   EXPECT_EQ(receive(other), "PASS Connected.\r\n");
   // The held client is hung up without any message once the other address has taken its place.
   EXPECT_EQ(receive(held), "");
   EXPECT_TRUE(closed);
   // Frees the place, since a connected client would keep the next one out.
   debugger().disconnect();

   int later = connectClient();
   send(later, "secret\n");
   std::string answer;
   // Each receive() gives up after 100 ms of silence, so it is repeated until the answer comes;
   // the three-second limit keeps a failure from looping forever.
   while (answer.empty() && std::chrono::steady_clock::now() - failedAt < std::chrono::seconds(3))
      answer = receive(later);
   const long waited = long(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - failedAt).count());
   EXPECT_EQ(answer, "PASS Connected.\r\n");
   EXPECT_GE(waited, 1000);
   EXPECT_LT(waited, 2000);
}
