/*
 * Checks ConsoleLogger objects, which copy console messages into a file of their own. Tests create
 * them from script or directly in C++, print through Con, and compare the file's bytes afterwards.
 * A logger receives messages only between attaching and detaching, and deleting it ends that as
 * well. The temporary directory holds the files for the length of one test.
 */
#include "console/consoleLogger.h"

#include "simTestFixture.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

namespace
{
   class ConsoleLoggerTest : public SimTest
   {
   protected:
      std::string eval(const std::string &text) { return Con::evaluateText(text.c_str(), false, nullptr); }

      TempDirectory mDirectory;
   };
}

TEST_F(ConsoleLoggerTest, LevelsChooseWhatEachFileReceives)
{
   eval("$logAll = new ConsoleLogger(allLog, \"all.txt\");"
        "$logWarn = new ConsoleLogger(warnLog, \"warn.txt\");"
        "$logWarn.level = warning;");
   Con::printNormal("plain");
   Con::printWarning("careful");
   Con::printError("broken");
   Con::printNormal("two\nlines\tand a tab");
   // Deleting the loggers ends their logging, so the error printed next must appear in neither
   // file.
   eval("$logAll.delete(); $logWarn.delete();");
   Con::printError("after both are gone");

   // Only the end of a message is written as CR LF. A newline inside it stays a single byte, and
   // tabs are kept.
   EXPECT_EQ(TempDirectory::readFile("all.txt"),
             "plain\r\ncareful\r\nbroken\r\ntwo\nlines\tand a tab\r\n");
   EXPECT_EQ(TempDirectory::readFile("warn.txt"), "careful\r\nbroken\r\n");
}

TEST_F(ConsoleLoggerTest, AttachAndDetachRefuseTheStateTheyAreIn)
{
   ConsoleLogger *logger = registered<ConsoleLogger>();
   PrintCapture console;
   // Without a file name there is nothing to open, so attaching fails and detaching has nothing to
   // end.
   EXPECT_EQ(method(logger, "attach"), "0");
   EXPECT_TRUE(console.hasError("ConsoleLogger failed to attach: no filename supplied."));
   EXPECT_EQ(method(logger, "detach"), "0");

   logger->setFileName("states.txt");
   // Each call succeeds once and is refused when repeated, so script code can tell from "0" that
   // the state did not change.
   EXPECT_EQ(method(logger, "attach"), "1");
   EXPECT_EQ(method(logger, "attach"), "0");
   Con::printNormal("while attached");
   EXPECT_EQ(method(logger, "detach"), "1");
   EXPECT_EQ(method(logger, "detach"), "0");
   Con::printNormal("while detached");
   EXPECT_EQ(TempDirectory::readFile("states.txt"), "while attached\r\n");
   logger->deleteObject();
}

TEST_F(ConsoleLoggerTest, KeptContentsAreOverwrittenFromTheFirstByte)
{
   // With true as the third argument the file is not emptied, and writing starts at byte 0. "new"
   // with CR LF covers the five bytes 01234, and the other fifteen remain. With false the old
   // contents are gone.
   TempDirectory::writeFile("kept.txt", "0123456789abcdefghij");
   eval("$kept = new ConsoleLogger(keptLog, \"kept.txt\", true);");
   Con::printNormal("new");
   eval("$kept.delete();");
   EXPECT_EQ(TempDirectory::readFile("kept.txt"), "new\r\n56789abcdefghij");

   eval("$cut = new ConsoleLogger(cutLog, \"kept.txt\", false);");
   Con::printNormal("cut");
   eval("$cut.delete();");
   EXPECT_EQ(TempDirectory::readFile("kept.txt"), "cut\r\n");
}

TEST_F(ConsoleLoggerTest, CreationNeedsAFileAndAFileThatOpens)
{
   PrintCapture console;
   // Creation without a file name fails as a whole, and the script gets "0" in place of an object.
   EXPECT_EQ(eval("return new ConsoleLogger(noArguments);"), "0");
   ConsoleLogger *logger = registered<ConsoleLogger>();
   // The folder does not exist and attaching does not create it, so the file cannot be opened and
   // the logger must stay detached.
   logger->setFileName("no/such/folder/log.txt");
   EXPECT_FALSE(logger->attach());
   EXPECT_FALSE(logger->isAttached());
   EXPECT_TRUE(console.hasError("ConsoleLogger failed to attach: cannot open 'no/such/folder/log.txt' for writing."));
   logger->deleteObject();
}
