/*
 * Checks how Platform::openWebBrowser hands an address to xdg-open, which is looked up through
 * PATH. The tests change PATH for the whole process, to put a recording script first or to leave
 * no opener to find, and set it back afterwards. The script's log shows what arrived, and the
 * captured console output shows how a failure is reported.
 */
#include "platform/platformProcess.h"
#include "console/consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
   // The opener may still be running when openWebBrowser returns, so this polls for up to 200
   // tries of 10 ms, about 2 seconds. The closing word "end" marks a complete log; without it the
   // result is empty.
   std::string readWhenWritten(const std::string &path)
   {
      for (int i = 0; i < 200; i++)
      {
         std::ifstream in(path);
         std::stringstream text;
         text << in.rdbuf();
         if (text.str().find("end") != std::string::npos)
            return text.str();
         usleep(10000);
      }
      return "";
   }
}

TEST(WebBrowser, TheUrlReachesTheOpenerAsOneArgumentWithoutAShell)
{
   consoleTest::start();
   // A stand-in opener that records the arguments it was given.
   std::string dir = ::testing::TempDir() + "opener" + std::to_string(getpid());
   mkdir(dir.c_str(), 0700);
   std::string log = dir + "/arguments";
   {
      // The block flushes and closes the script before it is run; Linux refuses to execute a file
      // that is still open for writing.
      std::ofstream opener(dir + "/xdg-open");
      opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" end > '" << log << "'\n";
   }
   chmod((dir + "/xdg-open").c_str(), 0700);

   const char *oldPath = getenv("PATH");
   std::string savedPath = oldPath ? oldPath : "";
   setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
   // A shell would break this up at the space, the ampersand and the semicolon and run touch,
   // leaving the file pwned that is looked for at the end.
   const char *url = "http://example.com/a b?x=1&y=$(touch pwned);echo `id`";
   EXPECT_TRUE(Platform::openWebBrowser(url));
   EXPECT_EQ(readWhenWritten(log), std::string("1\n") + url + "\nend\n");

   // An address the opener would take for one of its options never reaches it.
   std::remove(log.c_str());
   {
      consoleTest::Capture capture;
      EXPECT_FALSE(Platform::openWebBrowser("--manual"));
      ASSERT_FALSE(capture.printed().empty());
      EXPECT_NE(capture.printed().back().text.find("not a web address"), std::string::npos);
   }
   EXPECT_NE(access(log.c_str(), F_OK), 0);
   setenv("PATH", savedPath.c_str(), 1);

   EXPECT_NE(access("pwned", F_OK), 0);
   EXPECT_FALSE(Platform::openWebBrowser(""));
}

TEST(WebBrowser, AMissingOpenerIsReportedAsAFailure)
{
   consoleTest::start();
   const char *oldPath = getenv("PATH");
   std::string savedPath = oldPath ? oldPath : "";
   setenv("PATH", "/nonexistent-crelix-path", 1);
   consoleTest::Capture capture;
   EXPECT_FALSE(Platform::openWebBrowser("http://example.com/"));
   setenv("PATH", savedPath.c_str(), 1);
   ASSERT_FALSE(capture.printed().empty());
   EXPECT_NE(capture.printed().back().text.find("Platform::openWebBrowser"), std::string::npos);
}
