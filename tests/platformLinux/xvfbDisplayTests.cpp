#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(XvfbDisplay, StartsAPrivateServerAndEndsIt)
{
   std::string name;
   {
      XvfbDisplay xvfb;
      ASSERT_TRUE(xvfb.start());
      name = xvfb.name();
      EXPECT_EQ(std::string(getenv("DISPLAY")), name);
      EXPECT_NE(xvfb.output("xdpyinfo").find("1024x768"), std::string::npos);
   }
   // Gone with the object: a client can no longer connect.
   EXPECT_NE(std::system(("DISPLAY=" + name + " xdpyinfo >/dev/null 2>&1").c_str()), 0);
}

TEST(XvfbDisplay, TwoServersHaveTheirOwnDisplays)
{
   XvfbDisplay first, second;
   ASSERT_TRUE(first.start());
   ASSERT_TRUE(second.start());
   EXPECT_NE(first.name(), second.name());
}
