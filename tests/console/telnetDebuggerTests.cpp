#include "console/telnetDebugger.h"
#include "console/console.h"
#include "console/consoleTestEnvironment.h"
#include "testing/loopback.h"

#include <gtest/gtest.h>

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
         for (int i = 0; i < 20; i++)
            debugger().process();
         return s;
      }

      void send(int s, const std::string &text) { ASSERT_EQ(write(s, text.data(), text.size()), ssize_t(text.size())); }

      /// Runs the debugger and collects what the client receives until 100 ms
      /// pass without anything; sets closed when the engine hung up.
      std::string receive(int s)
      {
         closed = false;
         return receiveLoopback(s, [this] { debugger().process(); }, &closed);
      }

      U16 port = 0;
      LoopbackClients clients;
      bool closed = false;
   };
}

TEST_F(TelnetDebuggerTest, ScriptSeesTheProtocolVersion)
{
   EXPECT_EQ(Con::getVariableInt("$dbgVersion"), 2);
}

TEST_F(TelnetDebuggerTest, PasswordThenCommandsAndConsoleOutput)
{
   debugger().setDebugParameters(port, "secret", false);
   int s = connectClient();
   EXPECT_EQ(debugger().getState(), TelnetDebugger::PasswordTry);
   Con::printNormal("before the password");
   send(s, "secret\r\n");
   EXPECT_EQ(receive(s), "PASS Connected.\r\n");
   EXPECT_EQ(debugger().getState(), TelnetDebugger::Connected);
   EXPECT_STREQ(Con::evaluateText("return dbgIsConnected();"), "1");

   send(s, "BRKVARSET $x 4 anything\nBRKVARCLR $x\nNONSENSE\nBRKCLRALL extra\n");
   EXPECT_EQ(receive(s), "addVariableBreakpoint\r\nremoveVariableBreakpoint\r\nDBGERR Invalid command!\r\n"
                         "DBGERR Invalid command!\r\n");
   Con::printWarning("after the password");
   EXPECT_EQ(receive(s), "COUT after the password\r\n");

   Con::evaluateText("dbgDisconnect();");
   receive(s);
   EXPECT_TRUE(closed);
   EXPECT_EQ(debugger().getState(), TelnetDebugger::NotConnected);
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
   send(s, std::string("\r\n\0se\0ret", 9));
   EXPECT_EQ(receive(s), "");
   send(s, "\r");
   EXPECT_EQ(receive(s), "PASS Connected.\r\n");
}
