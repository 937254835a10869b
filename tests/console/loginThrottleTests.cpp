/*
 * Checks how long a host must wait after failed logins. Times are passed in as milliseconds, so
 * the tests need no real clock. A failure sets the wait, waitFor returns what is left of it, and a
 * success clears the host's record.
 */
#include "console/loginThrottle.h"

#include <gtest/gtest.h>

namespace
{
   NetAddress host(U8 last, U16 port)
   {
      NetAddress address = {};
      address.type = NetAddress::IPAddress;
      address.netNum[0] = 10;
      address.netNum[3] = last;
      address.port = port;
      return address;
   }
}

TEST(LoginThrottle, WaitsDoubleToThirtySecondsWhileFailingAndARightPasswordEndsThem)
{
   LoginThrottle throttle;
   const NetAddress guesser = host(1, 4000);
   EXPECT_EQ(throttle.waitFor(guesser, 0), 0u);
   U32 now = 5000;
   const U32 expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
   for (U32 delay : expected)
   {
      throttle.failed(guesser, now);
      EXPECT_EQ(throttle.waitFor(guesser, now), delay);
      EXPECT_EQ(throttle.waitFor(guesser, now + delay - 1), 1u);
      // Another port of the same host waits too; another host does not.
      EXPECT_EQ(throttle.waitFor(host(1, 4001), now), delay);
      EXPECT_EQ(throttle.waitFor(host(2, 4000), now), 0u);
      now += delay;
      EXPECT_EQ(throttle.waitFor(guesser, now), 0u);
   }
   // Success on another port resets the whole host, so the next failure costs 1000 again, not
   // 30000.
   throttle.succeeded(host(1, 9));
   throttle.failed(guesser, now);
   EXPECT_EQ(throttle.waitFor(guesser, now), 1000u);
}

TEST(LoginThrottle, TheClockWrappingKeepsTheWait)
{
   LoginThrottle throttle;
   const NetAddress guesser = host(1, 1);
   throttle.failed(guesser, 0xFFFFFF00u);
   EXPECT_EQ(throttle.waitFor(guesser, 0xFFFFFF00u), 1000u);
   // From 0xFFFFFF00 it takes 256 to wrap to 0 and 100 more to get here: 356 have passed and 644
   // remain.
   EXPECT_EQ(throttle.waitFor(guesser, 100), 1000u - 356u);
   EXPECT_EQ(throttle.waitFor(guesser, 0xFFFFFF00u + 1000u), 0u);
}

TEST(LoginThrottle, AFullTableGivesWayToTheNewestFailure)
{
   LoginThrottle throttle;
   for (U32 i = 0; i < LoginThrottle::MaxAddresses + 10; i++)
   {
      // The index is spread over two address bytes, so hosts past 255 stay distinct. If host 0
      // were still remembered, it would have 990 left at time 10.
      NetAddress address = host(U8(i), 1);
      address.netNum[2] = U8(i >> 8);
      throttle.failed(address, i);
      EXPECT_EQ(throttle.waitFor(address, i), 1000u) << i;
   }
   // The first failures, whose waits end first, were forgotten.
   EXPECT_EQ(throttle.waitFor(host(0, 1), 10), 0u);
}

TEST(LoginThrottle, NoDelaysMakeNobodyWait)
{
   LoginThrottle throttle;
   throttle.setDelays(0, 0);
   throttle.failed(host(1, 1), 0);
   EXPECT_EQ(throttle.waitFor(host(1, 1), 0), 0u);
}
