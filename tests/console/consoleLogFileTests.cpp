// The file "console.log": modes 1 and 2, the date header, CR LF line ends and
// the copy of the log buffer that mode 4 asks for.
#include "consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
   // Runs the test in a directory of its own, since the log is written to
   // the working directory.
   class InTemporaryDirectory
   {
   public:
      // Uses EXPECT for its check because ASSERT returns from the function, which a constructor
      // does not allow.
      InTemporaryDirectory()
      {
         // This must be a writable array, since mkdtemp puts the name it chose in place of the X
         // characters.
         char pattern[] = "/tmp/crelixLogTestXXXXXX";
         mDirectory = mkdtemp(pattern);
         // Given a null buffer, getcwd allocates one itself, so the text is copied and the buffer
         // freed.
         char *cwd = getcwd(0, 0);
         mPrevious = cwd;
         std::free(cwd);
         EXPECT_EQ(chdir(mDirectory.c_str()), 0);
      }
      // Also cleans up after a test that stopped early with logging still on. Logging ends first
      // so the file is no longer in use, and the log is removed and the directory left before
      // rmdir, which needs an empty one.
      ~InTemporaryDirectory()
      {
         Con::setLogMode(0);
         std::remove((mDirectory + "/console.log").c_str());
         EXPECT_EQ(chdir(mPrevious.c_str()), 0);
         rmdir(mDirectory.c_str());
      }

   private:
      std::string mDirectory, mPrevious;
   };

   // Binary mode keeps the CR LF pairs visible to the comparisons. A missing file reads as empty
   // text.
   std::string readLog()
   {
      std::ifstream file("console.log", std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
   }

   // Only the shape of the date and time is checked, as their values change with each run. The
   // line end belongs to the match, so the rest starts with the first logged line.
   const std::regex gHeader("//-------------------------- \\d{1,2}/\\d{1,2}/\\d{4} -- \\d\\d:\\d\\d:\\d\\d -----\r\n");

   // The file split after each header: the header count and what follows the last.
   bool startsWithHeader(const std::string &text, std::string &rest)
   {
      // The search may match anywhere in the text, so the position has to be compared with 0. The
      // output text is set only on success.
      std::smatch match;
      if (!std::regex_search(text, match, gHeader) || match.position(0) != 0)
         return false;
      rest = text.substr(match.length(0));
      return true;
   }
}

class ConsoleLogFile : public testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }
};

// Mode 2 discards the old contents when it is switched on.
TEST_F(ConsoleLogFile, KeptOpenModeStartsEmptyWithAHeader)
{
   InTemporaryDirectory directory;
   {
      // The inner block closes this stream, so the old text is on disk before logging starts.
      std::ofstream old("console.log");
      old << "old contents\n";
   }
   Con::setLogMode(2);
   Con::printNormal("first");
   Con::printNormal("a\nb\tc");
   // Lines reach the file as they are printed.
   std::string rest;
   ASSERT_TRUE(startsWithHeader(readLog(), rest)) << readLog();
   // A newline inside a message starts a new CR LF line, and a tab is written as a caret.
   EXPECT_EQ(rest, "first\r\na\r\nb^c\r\n");
   Con::setLogMode(0);
   Con::printNormal("not logged");
   ASSERT_TRUE(startsWithHeader(readLog(), rest));
   EXPECT_EQ(rest, "first\r\na\r\nb^c\r\n");
}

TEST_F(ConsoleLogFile, LineModeAppendsToWhatIsThere)
{
   InTemporaryDirectory directory;
   {
      std::ofstream old("console.log", std::ios::binary);
      old << "earlier\r\n";
   }
   Con::setLogMode(1);
   Con::printNormal("one");
   Con::printNormal("two");
   Con::setLogMode(0);
   std::string text = readLog();
   // "earlier" and its CR LF take 9 bytes, so the header must begin right after them.
   ASSERT_EQ(text.substr(0, 9), "earlier\r\n");
   std::string rest;
   ASSERT_TRUE(startsWithHeader(text.substr(9), rest)) << text;
   EXPECT_EQ(rest, "one\r\ntwo\r\n");
}

TEST_F(ConsoleLogFile, LineModeCreatesAMissingFile)
{
   InTemporaryDirectory directory;
   Con::setLogMode(1);
   Con::printNormal("created");
   Con::setLogMode(0);
   std::string rest;
   ASSERT_TRUE(startsWithHeader(readLog(), rest)) << readLog();
   EXPECT_EQ(rest, "created\r\n");
}

// 6 is 2 plus 4, and mode 2 is already active. The call therefore does nothing: no second header,
// and no copy of the buffer, which would have repeated "kept".
TEST_F(ConsoleLogFile, SameLowBitsChangeNothing)
{
   InTemporaryDirectory directory;
   Con::setLogMode(2);
   Con::printNormal("kept");
   Con::setLogMode(6);
   EXPECT_EQ(Con::getLogMode(), 2);
   Con::printNormal("still kept");
   Con::setLogMode(0);
   std::string rest;
   ASSERT_TRUE(startsWithHeader(readLog(), rest));
   EXPECT_EQ(rest, "kept\r\nstill kept\r\n");
}

TEST_F(ConsoleLogFile, ModeFourCopiesTheBufferAfterTheHeader)
{
   InTemporaryDirectory directory;
   // The buffer is emptied first so that the copy holds exactly the two lines printed next.
   Con::clearLogBuffer();
   Con::printNormal("buffered one");
   Con::printNormal("buffered two");
   Con::setLogMode(6);
   Con::printNormal("new line");
   Con::setLogMode(0);
   std::string rest;
   ASSERT_TRUE(startsWithHeader(readLog(), rest)) << readLog();
   EXPECT_EQ(rest, "buffered one\r\nbuffered two\r\nnew line\r\n");
}

TEST_F(ConsoleLogFile, AnUnopenableFileIsSkippedQuietly)
{
   InTemporaryDirectory directory;
   // A directory in place of the file cannot be opened for writing.
   ASSERT_EQ(mkdir("console.log", 0755), 0);
   // Capturing starts before the mode is set, so any complaint about the file would be counted.
   // The single message must be the printed line itself.
   consoleTest::Capture capture;
   Con::setLogMode(1);
   Con::printNormal("goes nowhere");
   Con::setLogMode(0);
   EXPECT_TRUE(capture.contains("goes nowhere"));
   EXPECT_EQ(capture.printed().size(), 1u);
   rmdir("console.log");
}
