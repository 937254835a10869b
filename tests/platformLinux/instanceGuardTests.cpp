#include "platform/platformProcess.h"
#include "platformLinux/linuxPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
   /// Whether a separate process can take the guard.
   bool otherProcessGetsGuard(const char *name)
   {
      pid_t child = fork();
      if (child == 0)
      {
         // A fresh copy of the engine: it holds no guard of its own (closing
         // the inherited socket leaves the parent's bound).
         LinuxPlatform::releaseInstanceGuard();
         _exit(Platform::checkOtherInstances(name) ? 0 : 1);
      }
      int status = 0;
      waitpid(child, &status, 0);
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
   }
}

TEST(InstanceGuard, ASecondCopyIsRefusedWhileTheFirstHoldsTheGuard)
{
   // Named after this process: other test runs may be testing at the same time.
   std::string unique = "CrelixInstanceGuardTest" + std::to_string(getpid());
   const char *name = unique.c_str();
   EXPECT_TRUE(otherProcessGetsGuard(name));   // nothing holds it yet

   ASSERT_TRUE(Platform::checkOtherInstances(name));
   EXPECT_FALSE(Platform::checkOtherInstances(name));
   EXPECT_FALSE(otherProcessGetsGuard(name));

   Platform::shutdown();   // releases the guard
   EXPECT_TRUE(otherProcessGetsGuard(name));
}

TEST(InstanceGuard, EachDisplaySessionHasAGuardOfItsOwn)
{
   std::string unique = "CrelixSessionGuardTest" + std::to_string(getpid());
   const char *name = unique.c_str();
   setenv("DISPLAY", ":crelix-session-a", 1);
   ASSERT_TRUE(Platform::checkOtherInstances(name));
   EXPECT_FALSE(otherProcessGetsGuard(name));   // the same session
   setenv("DISPLAY", ":crelix-session-b", 1);
   EXPECT_TRUE(otherProcessGetsGuard(name));    // another session
   Platform::shutdown();
   unsetenv("DISPLAY");
}

TEST(InstanceGuard, ADisplayWithAndWithoutItsScreenNumberIsOneSession)
{
   std::string unique = "CrelixScreenGuardTest" + std::to_string(getpid());
   const char *name = unique.c_str();
   setenv("DISPLAY", ":crelix57", 1);
   ASSERT_TRUE(Platform::checkOtherInstances(name));
   setenv("DISPLAY", ":crelix57.0", 1);
   EXPECT_FALSE(otherProcessGetsGuard(name)) << "screen 0 of the same display";
   setenv("DISPLAY", "host.example:crelix57.1", 1);
   EXPECT_TRUE(otherProcessGetsGuard(name)) << "another host's display";
   Platform::shutdown();
   unsetenv("DISPLAY");
}
