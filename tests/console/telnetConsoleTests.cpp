/*
 * Drives the remote console over real loopback connections, with server and clients in one thread.
 * Nothing is accepted, answered or printed to a client until a test calls process, so the reading
 * helpers run the console between their reads. Typed bytes pass the password check first; after
 * that, finished lines become console events, which LineGame records instead of executing. Port,
 * passwords and echo are set by setTelnetParameters, which has to come before a client connects.
 */
#include "console/telnetConsole.h"
#include "console/console.h"
#include "console/consoleTestEnvironment.h"
#include "platform/gameInterface.h"
#include "testing/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
   class LineGame : public GameInterface
   {
   public:
      LineGame() { setRunning(true); }
      // Stores copies of the text and size, so the tests can look at them after the event itself
      // is gone.
      void processConsoleEvent(const ConsoleEvent *event) override
      {
         lines.push_back(event->data);
         sizes.push_back(event->size);
      }
      std::vector<std::string> lines;
      std::vector<U16> sizes;
   };

   class TelnetConsoleTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         // A fixed prompt lets the tests compare whole replies byte for byte.
         Con::setVariableString("$Con::Prompt", "% ");
         TelnetConsole::create();
         // Failed passwords make nobody wait, but where a test says so.
         console().loginThrottle().setDelays(0, 0);
         port = freeLoopbackPort();
      }

      void TearDown() override
      {
         // The clients are closed while the console still exists; it is destroyed after them.
         clients.closeAll();
         TelnetConsole::destroy();
      }

      TelnetConsole &console() { return *TelnetConsole::get(); }

      /// Connects a client and reads the greeting.
      int connectClient()
      {
         int s = clients.connect(port);
         EXPECT_GE(s, 0);
         // 47 characters and a zero byte. The expected string needs its explicit length, or it
         // would end before that zero.
         std::string greeting = readFor(s, 48);
         EXPECT_EQ(greeting, std::string("Crelix Telnet Remote Console\r\n\r\nEnter Password:\0", 48));
         return s;
      }

      void type(int s, const std::string &text) { ASSERT_EQ(write(s, text.data(), text.size()), ssize_t(text.size())); }

      /// Runs the console and collects what the client receives until count
      /// bytes came or 100 ms passed without anything.
      std::string readFor(int s, size_t count = 4096)
      {
         // The callback gives the console and then the game a turn, so a line received in one pass
         // can reach the game in the same one.
         return receiveLoopback(
             s,
             [this] {
                console().process();
                game.processEvents();
             },
             &closed, count);
      }

      /// A client connected from another loopback address, such as 127.0.0.2.
      int connectFrom(const char *host)
      {
         int s = socket(AF_INET, SOCK_STREAM, 0);
         sockaddr_in from = {};
         // Only family and address are set. The port stays 0, so the system picks a free one for
         // the client's end.
         from.sin_family = AF_INET;
         inet_pton(AF_INET, host, &from.sin_addr);
         sockaddr_in to = loopbackAddress(port);
         EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&from), sizeof(from)), 0);
         EXPECT_EQ(connect(s, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 0);
         // Listed with the other clients so that TearDown closes it too.
         clients.sockets.push_back(s);
         return s;
      }

      /// Runs the console until the client has received the text; the ms
      /// that took, or -1 after the time-out.
      long msUntil(int s, const std::string &text, long timeoutMs = 8000)
      {
         const auto start = std::chrono::steady_clock::now();
         std::string got;
         for (;;)
         {
            const long elapsed = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
            // Checked before the time-out, so a text that came with the last read still counts.
            // All that was read up to then is used up, and a later call sees only what comes
            // after.
            if (got.find(text) != std::string::npos)
               return elapsed;
            if (elapsed > timeoutMs)
               return -1;
            console().process();
            game.processEvents();
            char buffer[4096];
            // Must not block: the console that would send the data runs in this same loop.
            const ssize_t n = recv(s, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0)
               got.append(buffer, size_t(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
         }
      }

      LineGame game;
      U16 port = 0;
      LoopbackClients clients;
      bool closed = false;
   };
}

TEST_F(TelnetConsoleTest, FullPasswordRunsLinesAndEchoesThemAtTheirEnd)
{
   console().setTelnetParameters(port, "full", "listen", false);
   int s = connectClient();
   type(s, "full\r\n");
   // CR and LF together end one line: a single prompt comes back, not two.
   EXPECT_EQ(readFor(s), "\r\n% ");
   type(s, "$telnetValue = 7;\r\n");
   // Without remote echo the line is sent back whole once it ends, followed by the next prompt.
   EXPECT_EQ(readFor(s), "$telnetValue = 7;\r\n% ");
   ASSERT_EQ(game.lines.size(), 1u);
   EXPECT_EQ(game.lines[0], "$telnetValue = 7;");
   // The event is larger than its text: for these 17 characters its size is 22.
   EXPECT_EQ(game.sizes[0], 4 + 17 + 1);

   // Console output reaches the client as the text, a 0 byte and CR LF.
   Con::printWarning("a warning line");
   EXPECT_EQ(readFor(s), std::string("a warning line\0\r\n", 17));
}

TEST_F(TelnetConsoleTest, RemoteEchoSendsTypingAsItComes)
{
   console().setTelnetParameters(port, "full", "listen", true);
   int s = connectClient();
   type(s, "full\n");
   EXPECT_EQ(readFor(s), "\r\n% ");
   type(s, "abc");
   EXPECT_EQ(readFor(s), "abc");
   type(s, "\b");
   // Step back, overwrite with a space, step back again: this wipes the character from the
   // client's screen.
   EXPECT_EQ(readFor(s), "\b \b");
   type(s, "d\n");
   EXPECT_EQ(readFor(s), "d\r\n% ");
   ASSERT_EQ(game.lines.size(), 1u);
   // The backspace took the c out of the line as well as off the screen.
   EXPECT_EQ(game.lines[0], "abd");
}

TEST_F(TelnetConsoleTest, ListenPasswordGetsOutputButItsLinesAreDropped)
{
   console().setTelnetParameters(port, "full", "listen", false);
   int s = connectClient();
   type(s, "listen\n");
   EXPECT_EQ(readFor(s), "\r\nConnected.\r\n");
   type(s, "quit();\n");
   // Only a line end comes back, with neither the typed text nor a prompt, and no event reaches
   // the game.
   EXPECT_EQ(readFor(s), "\r\n");
   EXPECT_TRUE(game.lines.empty());
   Con::printNormal("for listeners");
   EXPECT_EQ(readFor(s), std::string("for listeners\0\r\n", 16));
}

TEST_F(TelnetConsoleTest, WrongPasswordsAreNeverEchoedAndTheThirdCloses)
{
   console().setTelnetParameters(port, "full", "listen", true);
   int s = connectClient();
   type(s, "fu\bll?");   // backspace shortens the line; nothing comes back
   EXPECT_EQ(readFor(s), "");
   type(s, "\n");
   // Echo is on, yet the typed password was not sent back. The setting shows only in the line end
   // after the new prompt.
   EXPECT_EQ(readFor(s), "Nope... try agian.\r\nEnter Password:\r\n");
   type(s, "secret\n");
   EXPECT_EQ(readFor(s), "Nope... try agian.\r\nEnter Password:\r\n");
   // The third wrong line closes the connection, so the right password that follows in the same
   // write no longer counts.
   type(s, "again\nfull\n");
   EXPECT_EQ(readFor(s), "Too many tries... cya.");
   EXPECT_TRUE(closed);
   EXPECT_EQ(console().getClients(), nullptr);
}

TEST_F(TelnetConsoleTest, EmptyPasswordGrantsNoAccess)
{
   console().setTelnetParameters(port, "", "", false);
   int s = connectClient();
   // The empty line equals both configured passwords and must still be refused.
   type(s, "\n");
   EXPECT_EQ(readFor(s), "Nope... try agian.\r\nEnter Password:");
   type(s, "\r\n");
   EXPECT_EQ(readFor(s), "Nope... try agian.\r\nEnter Password:");
   EXPECT_TRUE(game.lines.empty());
}

TEST_F(TelnetConsoleTest, NewPasswordsOnTheSamePortTakeEffectAtOnce)
{
   console().setTelnetParameters(port, "old", "oldListen", false);
   // The port is unchanged, so only the passwords are new. Both old ones fail below, and the new
   // one is accepted on the third and last try.
   console().setTelnetParameters(port, "new", "", false);
   int s = connectClient();
   type(s, "old\n");
   EXPECT_EQ(readFor(s), "Nope... try agian.\r\nEnter Password:");
   type(s, "oldListen\n");
   EXPECT_EQ(readFor(s), "Nope... try agian.\r\nEnter Password:");
   type(s, "new\n");
   EXPECT_EQ(readFor(s), "\r\n% ");
}

TEST_F(TelnetConsoleTest, LongLinesKeepTheirFirst511Characters)
{
   console().setTelnetParameters(port, "full", "listen", false);
   int s = connectClient();
   type(s, "full\n");
   readFor(s);
   std::string line(600, 'y');
   // The first 511 of the 600 characters are kept and the other 89 dropped. The line end still
   // counts, so exactly one line arrives.
   type(s, line + "\n");
   readFor(s);
   ASSERT_EQ(game.lines.size(), 1u);
   EXPECT_EQ(game.lines[0], std::string(511, 'y'));
}

TEST_F(TelnetConsoleTest, ClosingThePortKeepsConnectedClients)
{
   console().setTelnetParameters(port, "full", "listen", false);
   int s = connectClient();
   type(s, "listen\n");
   readFor(s);
   // Port 0 stops the listening but leaves the connected client its output.
   console().setTelnetParameters(0, "full", "listen", false);
   EXPECT_FALSE(console().isListening());
   Con::printNormal("still here");
   EXPECT_EQ(readFor(s), std::string("still here\0\r\n", 13));

   // A client that goes away is dropped at the next pass.
   close(s);
   // The socket was closed by hand, so it is taken off the list to keep TearDown from closing the
   // same number again.
   clients.sockets.clear();
   // The loss of a connection may take a moment to show, so the console gets up to 20 passes of 5
   // ms each.
   for (int i = 0; i < 20 && console().getClients(); i++)
   {
      console().process();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
   EXPECT_EQ(console().getClients(), nullptr);
}

TEST_F(TelnetConsoleTest, AFailedPasswordMakesItsAddressWaitAndOthersAreServedMeanwhile)
{
   // A guessing client on 127.0.0.1: its next check waits 1 s after a
   // failure, then 2 s; a new connection from there is greeted only after
   // the wait; a client from 127.0.0.2 is served at once meanwhile, and a
   // right password from the waiting address ends its waits.
   const std::string nope = "Nope... try agian.\r\nEnter Password:";
   const std::string greeting = "Enter Password:";
   // SetUp turned the delays off; this test needs the real ones.
   console().loginThrottle().setDelays(LoginThrottle::FirstDelay, LoginThrottle::MostDelay);
   console().setTelnetParameters(port, "full", "listen", false);
   int guesser = connectClient();
   type(guesser, "guess1\n");
   EXPECT_LT(msUntil(guesser, nope), 300);

   // Sent at once after the first failure, so its check is held back while the other client logs
   // in.
   type(guesser, "guess2\n");
   int other = connectFrom("127.0.0.2");
   EXPECT_LT(msUntil(other, greeting), 300);
   type(other, "full\n");
   EXPECT_LT(msUntil(other, "% "), 300);
   const long second = msUntil(guesser, nope);
   EXPECT_GE(second, 600);   // the first wait, less what the other client took
   EXPECT_LT(second, 1500);

   // The system completes the connection itself, so connect returns at once. The console's
   // greeting is what waits for the 2 s that the second failure brought.
   int later = clients.connect(port);
   const long greeted = msUntil(later, greeting);
   EXPECT_GE(greeted, 1900);
   EXPECT_LT(greeted, 2600);
   type(later, "listen\n");
   EXPECT_LT(msUntil(later, "Connected."), 300);
   // The listen password just accepted from this address ended the wait, so the third wrong guess
   // is answered without delay.
   type(guesser, "guess3\n");
   EXPECT_LT(msUntil(guesser, "Too many tries... cya."), 300);
}
