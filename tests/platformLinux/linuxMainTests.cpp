/*
 * Checks the argument list that LinuxPlatform::buildArguments makes from argv: entry 0 becomes the
 * full path of the running program, and the rest is split at white space.
 */
#include "platformLinux/linuxMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   // Copies the texts into strings before freeArguments releases them, so callers own what they
   // compare.
   std::vector<std::string> build(std::vector<const char *> argv)
   {
      Vector<char *> arguments;
      LinuxPlatform::buildArguments(int(argv.size()), const_cast<char **>(argv.data()), arguments);
      std::vector<std::string> result;
      for (char *a : arguments)
         result.push_back(a);
      LinuxPlatform::freeArguments(arguments);
      return result;
   }
}

TEST(LinuxArguments, ArgumentZeroIsTheExecutablesFullPath)
{
   std::vector<std::string> args = build({"relative-name"});
   ASSERT_EQ(args.size(), 1u);
   EXPECT_EQ(args[0][0], '/');
   EXPECT_NE(args[0].find("platformLinux_tests"), std::string::npos);
}

TEST(LinuxArguments, ArgumentsAreSplitAtWhiteSpace)
{
   struct Case
   {
      std::vector<const char *> argv;
      std::vector<std::string> expected;
   };
   const Case cases[] = {
      {{"x", "main.cs"}, {"main.cs"}},
      {{"x", "   "}, {}},
      {{"x", "a b", "c"}, {"a", "b", "c"}},
      {{"x", " \tone\n two  "}, {"one", "two"}},
      {{"x", ""}, {}},
   };
   for (const Case &c : cases)
   {
      std::vector<std::string> args = build(c.argv);
      ASSERT_GE(args.size(), 1u);
      // The program's path differs between machines, so it is removed before comparing. The size
      // check above keeps erase() off an empty list.
      args.erase(args.begin());
      EXPECT_EQ(args, c.expected);
   }
}
