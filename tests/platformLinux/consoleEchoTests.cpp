// The console's copy of its lines on standard output: given when standard
// output is read, withheld when it discards, and given up (without ending the
// process) when its reader goes away. Each case runs in a child process of its
// own, since it rewires the descriptors of standard output.
#include "platform/platformProcess.h"
#include "console/consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace
{
   // Standard output becomes the write end of a new pipe; returns its read end.
   int redirectToPipe()
   {
      int ends[2];
      if (pipe(ends) != 0)
         _exit(10);
      std::fflush(stdout);
      dup2(ends[1], STDOUT_FILENO);
      close(ends[1]);
      return ends[0];
   }

   // Everything written to the pipe so far (the write side stays open).
   std::string drain(int readEnd)
   {
      fcntl(readEnd, F_SETFL, O_NONBLOCK);
      std::string text;
      char chunk[256];
      ssize_t got;
      while ((got = read(readEnd, chunk, sizeof(chunk))) > 0)
         text.append(chunk, size_t(got));
      return text;
   }
}

TEST(ConsoleEchoDeathTest, APipedStandardOutputReceivesEveryLine)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
      {
         consoleTest::start();
         int readEnd = redirectToPipe();
         Platform::init();
         Con::printNormal("echo test \x01line");
         _exit(drain(readEnd) == "echo test line\n" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleEchoDeathTest, ADiscardingStandardOutputReceivesNothing)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
      {
         consoleTest::start();
         int discard = open("/dev/null", O_WRONLY);
         std::fflush(stdout);
         dup2(discard, STDOUT_FILENO);
         Platform::init();
         // Had the echo been turned on, this pipe would now receive the line.
         int readEnd = redirectToPipe();
         Con::printNormal("echo test discarded");
         _exit(drain(readEnd).empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleEchoDeathTest, AStandardOutputWithoutReaderIsGivenUp)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
      {
         consoleTest::start();
         int readEnd = redirectToPipe();
         Platform::init();
         close(readEnd);
         Con::printNormal("echo test into a broken pipe");
         Con::printNormal("echo test after it");
         Platform::shutdown();
         _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
