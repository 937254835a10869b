#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

TEST(XvfbDisplay, StartsAPrivateServerAndEndsIt)
{
   std::string name;
   pid_t server = -1;
   unsetenv("DISPLAY");
   {
      XvfbDisplay xvfb;
      ASSERT_TRUE(xvfb.start());
      name = xvfb.name();
      server = xvfb.pid();
      EXPECT_EQ(std::string(getenv("DISPLAY")), name);
      EXPECT_NE(xvfb.output("xdpyinfo").find("1024x768"), std::string::npos);
   }
   // DISPLAY is given back as it was before (here: unset).
   EXPECT_EQ(getenv("DISPLAY"), nullptr);
   // Gone with the object: the server has ended and been reaped. (Its display
   // number may already serve another test's server, so it is not asked.)
   ASSERT_GT(server, 0);
   EXPECT_EQ(kill(server, 0), -1);
   EXPECT_EQ(errno, ESRCH);
}

TEST(XvfbDisplay, TwoServersHaveTheirOwnDisplays)
{
   XvfbDisplay first, second;
   ASSERT_TRUE(first.start());
   ASSERT_TRUE(second.start());
   EXPECT_NE(first.name(), second.name());
}
