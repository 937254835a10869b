// The terminal console as a person meets it: a child process runs the
// console on a pseudo-terminal, the test types keys into the terminal's
// master side and reads back what the terminal shows. Each console event
// the child posts is written to the terminal as "[event <size> <text>]".
// A line "end" ends the child.
#include "platformLinux/winConsole.h"
#include "console/console.h"
#include "console/consoleTestEnvironment.h"
#include "platform/gameInterface.h"
#include "platform/platformTime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{
   /// Writes every console event to the terminal instead of queueing it; a
   /// line "news" makes the child print a console line a little later, while
   /// the test is typing.
   class EventEcho : public GameInterface
   {
   public:
      void postEvent(const GameEvent &event) override
      {
         if (event.type != ConsoleEventType)
            return;
         const ConsoleEvent &line = static_cast<const ConsoleEvent &>(event);
         char text[600];
         int length = std::snprintf(text, sizeof(text), "[event %u %s]", unsigned(event.size), line.data);
         if (write(STDOUT_FILENO, text, size_t(length)) < 0)
            _exit(3);
         if (std::strcmp(line.data, "end") == 0)
            ended = true;
         if (std::strcmp(line.data, "news") == 0)
            newsAt = Platform::getRealMilliseconds() + 300;
      }

      bool ended = false;
      U32 newsAt = 0;
   };

   /// The child: a console on standard input and output until "end".
   [[noreturn]] void runConsole()
   {
      consoleTest::start();
      EventEcho game;
      Con::setVariableString("$Con::Prompt", "% ");
      WinConsole::create();
      WindowsConsole->enable(true);
      U32 deadline = Platform::getRealMilliseconds() + 10000;
      while (!game.ended && Platform::getRealMilliseconds() < deadline)
      {
         WindowsConsole->process();
         if (game.newsAt && Platform::getRealMilliseconds() >= game.newsAt)
         {
            game.newsAt = 0;
            Con::printNormal("news arrived");
         }
         usleep(2000);
      }
      WinConsole::destroy();
      _exit(game.ended ? 0 : 2);
   }

   class TerminalConsole : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         struct winsize size = {24, 80, 0, 0};
         mChild = forkpty(&mMaster, nullptr, nullptr, &size);
         ASSERT_GE(mChild, 0);
         if (mChild == 0)
            runConsole();
         waitFor("% ");
      }

      void TearDown() override
      {
         if (mChild > 0)
         {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
         }
         if (mMaster >= 0)
            close(mMaster);
      }

      void type(const std::string &keys)
      {
         ASSERT_EQ(write(mMaster, keys.data(), keys.size()), ssize_t(keys.size()));
         // Keys typed by a person arrive apart; give the console a pass.
         usleep(20000);
      }

      /// Reads until the screen text contains what, or a few seconds pass.
      bool waitFor(const std::string &what)
      {
         for (int i = 0; i < 300 && mScreen.find(what) == std::string::npos; i++)
         {
            struct pollfd ready = {mMaster, POLLIN, 0};
            if (poll(&ready, 1, 20) > 0)
            {
               char chunk[1024];
               ssize_t got = read(mMaster, chunk, sizeof(chunk));
               if (got <= 0)
                  break;
               mScreen.append(chunk, size_t(got));
            }
         }
         return mScreen.find(what) != std::string::npos;
      }

      /// Waits for the child to end; its exit code, or -signal.
      int finish()
      {
         int status = 0;
         for (int i = 0; i < 300; i++)
         {
            waitFor("\x01never");   // keep draining the terminal
            if (waitpid(mChild, &status, WNOHANG) == mChild)
            {
               mChild = -1;
               return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            // The terminal closes before the child can be reaped: don't
            // spin through the tries while it ends.
            usleep(10000);
         }
         return 1000;
      }

      bool terminalIsCooked()
      {
         struct termios settings;
         if (tcgetattr(mMaster, &settings) != 0)
            return false;
         return (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
      }

      pid_t mChild = -1;
      int mMaster = -1;
      std::string mScreen;
   };

   const char *const Up = "\033[A";
   const char *const Down = "\033[B";
}

TEST_F(TerminalConsole, ALineOfSevenCharactersPostsAnEventOfSizeTwelve)
{
   EXPECT_FALSE(terminalIsCooked()) << "keys are read one by one while the console runs";
   type("abcdefg");
   EXPECT_TRUE(waitFor("abcdefg")) << "typed keys are echoed";
   type("\r");
   EXPECT_TRUE(waitFor("[event 12 abcdefg]"));
   EXPECT_TRUE(waitFor("[event 12 abcdefg]% ")) << "the prompt comes again";
   type("end\r");
   EXPECT_EQ(finish(), 0);
   EXPECT_TRUE(terminalIsCooked()) << "the terminal's own settings come back";
}

TEST_F(TerminalConsole, UpArrowWithAnEmptyHistoryLeavesTheInput)
{
   type("ab");
   type(Up);
   type("c\r");
   EXPECT_TRUE(waitFor("[event 8 abc]"));
   type("end\r");
   EXPECT_EQ(finish(), 0);
}

TEST_F(TerminalConsole, HistoryCyclesBackToTheNewestLineOnTheEleventhPress)
{
   for (int i = 0; i < 10; i++)
   {
      type("line" + std::to_string(i) + "\r");
      ASSERT_TRUE(waitFor("[event 10 line" + std::to_string(i) + "]"));
   }
   for (int i = 0; i < 10; i++)
      type(Up);
   type("!\r");
   EXPECT_TRUE(waitFor("[event 11 line0!]")) << "ten presses reach the oldest line";

   // line0! replaced line0 in the oldest slot; eleven presses from the
   // newest slot go round once and land on the newest line again.
   for (int i = 0; i < 11; i++)
      type(Up);
   type("?\r");
   EXPECT_TRUE(waitFor("[event 12 line0!?]"));
   type(Down);
   type("\r");
   EXPECT_TRUE(waitFor("[event 10 line2]")) << "down steps to newer lines";
   type("end\r");
   EXPECT_EQ(finish(), 0);
}

TEST_F(TerminalConsole, BackspaceAndBytesOutsideAscii)
{
   type("x\xC3\xA9");
   type("\x7f");
   type("y\xE2\x82\xAC\r");
   EXPECT_TRUE(waitFor("[event 10 xy\xE2\x82\xAC]")) << "a character of several bytes is removed whole";
   type("end\r");
   EXPECT_EQ(finish(), 0);
}

TEST_F(TerminalConsole, AConsoleLineIsShownAboveThePartialInput)
{
   type("news\r");
   ASSERT_TRUE(waitFor("[event 9 news]"));
   type("par");
   EXPECT_TRUE(waitFor("\r\033[Knews arrived\r\n% par"));
   type("t\r");
   EXPECT_TRUE(waitFor("[event 9 part]"));
   type("end\r");
   EXPECT_EQ(finish(), 0);
}

TEST_F(TerminalConsole, TabCompletesAFunctionName)
{
   type("enableWinCons\t");
   EXPECT_TRUE(waitFor("enableWinConsole"));
   type("\r");
   EXPECT_TRUE(waitFor("[event 21 enableWinConsole]"));
   type("end\r");
   EXPECT_EQ(finish(), 0);
}

TEST_F(TerminalConsole, AFatalSignalGivesTheTerminalBack)
{
   EXPECT_FALSE(terminalIsCooked());
   kill(mChild, SIGABRT);
   EXPECT_EQ(finish(), -SIGABRT);
   EXPECT_TRUE(terminalIsCooked());
}

namespace
{
   /// The terminal's session leader as a shell would be: the console runs in
   /// a foreground process group of its own, so a stop key really stops it.
   /// When it stops, "[stopped]" is shown and the terminal comes back to this
   /// process; a line typed then continues the console in the foreground.
   [[noreturn]] void runConsoleUnderAShell()
   {
      pid_t console = fork();
      if (console == 0)
      {
         setpgid(0, 0);
         while (tcgetpgrp(STDIN_FILENO) != getpgrp())
            usleep(1000);
         runConsole();
      }
      setpgid(console, console);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, console);
      for (;;)
      {
         int status = 0;
         if (waitpid(console, &status, WUNTRACED) != console)
            _exit(5);
         if (!WIFSTOPPED(status))
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
         tcsetpgrp(STDIN_FILENO, getpgrp());
         if (write(STDOUT_FILENO, "[stopped]", 9) < 0)
            _exit(7);
         char line[64];
         if (read(STDIN_FILENO, line, sizeof(line)) <= 0)
            _exit(8);
         tcsetpgrp(STDIN_FILENO, console);
         kill(console, SIGCONT);
      }
   }
}

TEST(StoppedConsole, AStopGivesTheTerminalBackUntilTheEngineContinues)
{
   int master = -1;
   struct winsize size = {24, 80, 0, 0};
   pid_t shell = forkpty(&master, nullptr, nullptr, &size);
   ASSERT_GE(shell, 0);
   if (shell == 0)
      runConsoleUnderAShell();

   std::string screen;
   auto waitFor = [&](const std::string &what) {
      for (int i = 0; i < 300 && screen.find(what) == std::string::npos; i++)
      {
         struct pollfd ready = {master, POLLIN, 0};
         char chunk[1024];
         ssize_t got;
         if (poll(&ready, 1, 20) > 0 && (got = read(master, chunk, sizeof(chunk))) > 0)
            screen.append(chunk, size_t(got));
      }
      return screen.find(what) != std::string::npos;
   };
   auto cooked = [&]() {
      struct termios settings;
      return tcgetattr(master, &settings) == 0 && (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
   };
   auto type = [&](const char *keys) {
      ASSERT_EQ(write(master, keys, strlen(keys)), ssize_t(strlen(keys)));
   };

   ASSERT_TRUE(waitFor("% "));
   type("\x1a");   // ctrl-z
   ASSERT_TRUE(waitFor("[stopped]")) << screen;
   EXPECT_TRUE(cooked()) << "the shell gets its terminal back while the engine is stopped";
   type("fg\n");
   bool raw = false;
   for (int i = 0; i < 300 && !raw; i++)
   {
      usleep(10000);
      raw = !cooked();
   }
   EXPECT_TRUE(raw) << "raw mode again once continued";
   type("go on\r");
   EXPECT_TRUE(waitFor("[event 10 go on]")) << screen;
   type("end\r");
   int status = 0;
   for (int i = 0; i < 500 && waitpid(shell, &status, WNOHANG) != shell; i++)
      waitFor("\x01never");
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
   EXPECT_TRUE(cooked());
   close(master);
}

TEST(PlainConsoleInput, LinesFromAPipeAreReadPlainly)
{
   int toChild[2];
   int fromChild[2];
   ASSERT_EQ(pipe(toChild), 0);
   ASSERT_EQ(pipe(fromChild), 0);
   pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0)
   {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      close(toChild[1]);
      close(fromChild[0]);
      runConsole();
   }
   close(toChild[0]);
   close(fromChild[1]);
   std::string lines = "first line\r\n" + std::string(600, 'x') + "\nsecond\nend";   // the last without a line feed
   ASSERT_EQ(write(toChild[1], lines.data(), lines.size()), ssize_t(lines.size()));
   close(toChild[1]);

   std::string output;
   char chunk[1024];
   ssize_t got;
   while ((got = read(fromChild[0], chunk, sizeof(chunk))) > 0)
      output.append(chunk, size_t(got));
   close(fromChild[0]);
   int status = 0;
   waitpid(child, &status, 0);
   ASSERT_TRUE(WIFEXITED(status));
   EXPECT_EQ(WEXITSTATUS(status), 0);
   EXPECT_NE(output.find("[event 15 first line]"), std::string::npos) << output;
   EXPECT_NE(output.find("[event 11 second]"), std::string::npos);
   EXPECT_EQ(output.find("xxxxxxxxxx]"), std::string::npos) << "no part of a line too long to hold runs";
   EXPECT_NE(output.find("a line longer than 511 characters was not run"), std::string::npos);
   EXPECT_EQ(output.find("first line[event"), std::string::npos) << "plain lines are not echoed";
   EXPECT_EQ(output.find("% "), std::string::npos) << "no prompt without a terminal to type at\n" << output;
}
