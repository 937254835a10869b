/*
 * Checks that a script quit and the signals SIGTERM, SIGINT and SIGHUP each leave one pending quit
 * request, which takeQuitRequest reports and clears, and that a second SIGTERM with the first
 * request not yet taken kills the process.
 */
#include "platform/platformProcess.h"
#include "console/consoleTestEnvironment.h"
#include "platformLinux/linuxPlatform.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(QuitRequest, ScriptQuitAndTerminationSignalsBecomeOneQuitRequest)
{
   consoleTest::start();
   Platform::init();
   // Clears any request left from earlier, so the checks start with none pending.
   LinuxPlatform::takeQuitRequest();

   Platform::postQuitMessage(0);
   EXPECT_TRUE(LinuxPlatform::takeQuitRequest());
   EXPECT_FALSE(LinuxPlatform::takeQuitRequest());

   for (int signal : {SIGTERM, SIGINT, SIGHUP})
   {
      raise(signal);
      EXPECT_TRUE(LinuxPlatform::takeQuitRequest()) << signal;
   }
   Platform::shutdown();
}

TEST(QuitRequestDeathTest, ASecondSignalEndsTheProcess)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
      {
         consoleTest::start();
         Platform::init();
         raise(SIGTERM);
         raise(SIGTERM);
         _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}
