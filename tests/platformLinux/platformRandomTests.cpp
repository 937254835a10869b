/*
 * Checks that Platform::getRandom gives values from 0 up to but not including 1, and that separate
 * processes do not share a sequence. For the second check, forked children each send their first
 * draw back through a pipe, and the test compares these with a draw made in the parent.
 */
#include "platform/platformProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
   /// The first platform random number of a child process.
   F32 firstDrawOfAChild()
   {
      int fds[2];
      EXPECT_EQ(pipe(fds), 0);
      const pid_t child = fork();
      if (child == 0)
      {
         const F32 value = Platform::getRandom();
         const ssize_t written = write(fds[1], &value, sizeof(value));
         _exit(written == sizeof(value) ? 0 : 1);
      }
      // With the parent's copy of the write end closed, read returns at end of file if the child
      // dies without writing, instead of blocking.
      close(fds[1]);
      F32 value = -1.0f;
      EXPECT_EQ(read(fds[0], &value, sizeof(value)), ssize_t(sizeof(value)));
      close(fds[0]);
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      return value;
   }
}

TEST(PlatformRandom, ValuesLieInZeroToOneAndSpreadOverIt)
{
   F32 low = 1.0f, high = 0.0f;
   for (int i = 0; i < 10000; i++)
   {
      const F32 value = Platform::getRandom();
      ASSERT_GE(value, 0.0f);
      ASSERT_LT(value, 1.0f);
      low = value < low ? value : low;
      high = value > high ? value : high;
   }
   EXPECT_LT(low, 0.01f);
   EXPECT_GT(high, 0.99f);
}

TEST(PlatformRandom, EachProcessDrawsItsOwnNumbers)
{
   // The parent draws before it forks, so children that merely inherited its generator state would
   // all return the same next value, leaving 2 entries instead of 4.
   std::set<F32> firsts = {Platform::getRandom()};
   for (int i = 0; i < 3; i++)
      firsts.insert(firstDrawOfAChild());
   EXPECT_EQ(firsts.size(), 4u);
   for (F32 value : firsts)
   {
      EXPECT_GE(value, 0.0f);
      EXPECT_LT(value, 1.0f);
   }
}
