/*
 * Runs the script-visible file functions by name through the console and compares the text they
 * return. The fixture starts the console, then creates the global resource manager, and destroys
 * the manager again after each test. Tests build a small tree with makeDirectory and writeFile,
 * let setModPaths scan it where a search needs the list, and then issue commands through call.
 * Names starting with "~/" or "./" depend on the current code block, which runAs sets up as shared
 * state for the calls that follow it.
 */
#include "console/codeBlock.h"
#include "console/console.h"
#include "consoleTestEnvironment.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
   class FileFunctionsTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         ResourceManager::createGlobal();
      }

      // The current block pointer is cleared before its target is freed, so it never dangles.
      // Deleting mRunning is harmless in a test that did not use runAs, because it is still null
      // then.
      void TearDown() override
      {
         CodeBlock::currentCodeBlock = nullptr;
         delete mRunning;
         ResourceManager::destroyGlobal();
      }

      // Element 0 is the function name and the rest are its arguments, the layout that
      // executeCommand takes. Building a std::string from the result copies it, so a test may hold
      // several results at once.
      static std::string call(std::vector<std::string> arguments)
      {
         // These pointers refer to the strings in the by-value parameter, which lives until call
         // returns. The vector must not change after this loop.
         std::vector<const char *> argv;
         for (const std::string &argument : arguments)
            argv.push_back(argument.c_str());
         return Con::executeCommand(S32(argv.size()), argv.data());
      }

      // Pretends that a script of this name is running.
      void runAs(const char *scriptName)
      {
         if (!mRunning)
            mRunning = new CodeBlock;
         // One block is reused and only renamed, so a test can switch scripts several times and
         // TearDown still has a single object to delete.
         mRunning->name = StringTable->insert(scriptName);
         CodeBlock::currentCodeBlock = mRunning;
      }

      // The path is put between single quotes for the shell, so it must not contain one itself.
      // Missing parents are created too, and an existing directory counts as success. A failed
      // ASSERT here leaves only this helper, not the test that called it.
      static void makeDirectory(const char *path)
      {
         ASSERT_EQ(std::system((std::string("mkdir -p '") + path + "'").c_str()), 0);
      }

      // Members are built before SetUp and destroyed after TearDown, in reverse order, so the
      // directory outlasts both the resource manager and the print capture.
      TempDirectory mDirectory;
      PrintCapture mConsole;
      CodeBlock *mRunning = nullptr;
   };
}

TEST_F(FileFunctionsTest, ExpandsNamesRelativeToTheRunningScript)
{
   // With no script running there is nothing to resolve against, and the name comes back
   // unchanged.
   EXPECT_EQ(call({"expandFilename", "~/x.cs"}), "~/x.cs");

   // "~" stands for the first directory of the script's name and "." for its whole directory. For
   // game/client/init.cs these are game and game/client. A name with neither prefix is left alone.
   runAs("game/client/init.cs");
   EXPECT_EQ(call({"expandFilename", "~/x.cs"}), "game/x.cs");
   EXPECT_EQ(call({"expandFilename", "./x.cs"}), "game/client/x.cs");
   EXPECT_EQ(call({"expandFilename", "other/x.cs"}), "other/x.cs");

   // One level down, both prefixes lead to the same directory, base.
   runAs("base/main.cs");
   EXPECT_EQ(call({"expandFilename", "~/data/x"}), "base/data/x");
   EXPECT_EQ(call({"expandFilename", "./y"}), "base/y");

   // This script name has no directory part, so "~" has no meaning: the result is empty and an
   // error is printed. Names without a prefix still work.
   runAs("main.cs");
   EXPECT_EQ(call({"expandFilename", "~/x.cs"}), "");
   EXPECT_TRUE(mConsole.hasError("Illegal CodeBlock path detected (no mod directory): main.cs"));
   EXPECT_EQ(call({"expandFilename", "plain.cs"}), "plain.cs");
}

TEST_F(FileFunctionsTest, ExpansionThatDoesNotFitIsRefused)
{
   // "game/" and ten letters make 15 characters, which fill 16 bytes with the terminating zero.
   // The eleventh letter would need a 17th byte, and the call then leaves an empty string instead
   // of a shortened name.
   char buffer[16];
   runAs("game/main.cs");
   EXPECT_TRUE(Con::expandScriptFilename(buffer, sizeof(buffer), "~/abcdefghij"));
   EXPECT_STREQ(buffer, "game/abcdefghij");
   EXPECT_FALSE(Con::expandScriptFilename(buffer, sizeof(buffer), "~/abcdefghijk"));
   EXPECT_STREQ(buffer, "");
   EXPECT_TRUE(mConsole.hasError("Buffer overflow attempting to expand filename: ~/abcdefghijk"));
}

TEST_F(FileFunctionsTest, NamePieces)
{
   struct Case
   {
      const char *function;
      const char *argument;
      const char *result;
   };
   // The extension starts at the last dot and includes it, so "a.b/c.tar.gz" gives ".gz", and the
   // dot in a directory name does not count. fileBase drops only that last extension, turning
   // "x/a.b.c" into "a.b". filePath leaves off the closing slash and is empty without a directory.
   const Case cases[] = {
      {"fileExt", "game/ui/main.gui", ".gui"},   {"fileExt", "game/readme", ""},
      {"fileExt", "a.b/c.tar.gz", ".gz"},         {"fileBase", "game/ui/main.gui", "main"},
      {"fileBase", "main", "main"},               {"fileBase", "x/a.b.c", "a.b"},
      {"fileName", "game/ui/main.gui", "main.gui"}, {"fileName", "main.gui", "main.gui"},
      {"filePath", "game/ui/main.gui", "game/ui"}, {"filePath", "main.gui", ""},
   };
   for (const Case &test : cases)
      EXPECT_EQ(call({test.function, test.argument}), test.result) << test.function << " " << test.argument;
}

TEST_F(FileFunctionsTest, SearchesWalkTheResourceManagersFiles)
{
   makeDirectory("game/ui");
   TempDirectory::writeFile("game/ui/a.gui", "a");
   TempDirectory::writeFile("game/ui/b.gui", "bb");
   TempDirectory::writeFile("game/main.cs", "ccc");
   // The files must exist before this call, because the searches below read the list that its scan
   // builds.
   call({"setModPaths", "game"});

   std::vector<std::string> found;
   // findNextFile continues the search that findFirstFile began, and an empty name marks its end.
   for (std::string name = call({"findFirstFile", "*.gui"}); !name.empty(); name = call({"findNextFile", "*.gui"}))
      found.push_back(name);
   // Stops the test here if the count is wrong, since found[0] is read next. The order of the two
   // files is not fixed, so only their common directory is compared.
   ASSERT_EQ(found.size(), 2u);
   EXPECT_EQ(found[0].substr(0, 8), "game/ui/");
   EXPECT_EQ(call({"getFileCount", "*.gui"}), "2");
   // Several patterns go in one argument, separated by a space here and by a tab below. Two .gui
   // files and one .cs file make 3.
   EXPECT_EQ(call({"getFileCountMultiExpr", "*.gui *.cs"}), "3");
   EXPECT_EQ(call({"findFirstFileMultiExpr", "*.cs\t*.none"}), "game/main.cs");
   EXPECT_EQ(call({"findNextFileMultiExpr", "*.cs\t*.none"}), "");

   EXPECT_EQ(call({"isFile", "game/main.cs"}), "1");
   EXPECT_EQ(call({"isFile", "game/none.cs"}), "0");
   EXPECT_EQ(call({"fileSize", "game/ui/b.gui"}), "2");
   EXPECT_EQ(call({"fileSize", "game/none.cs"}), "-1");
   // The script sees the checksum as a signed 32-bit number, so the expected value goes through
   // S32 before it becomes text.
   EXPECT_EQ(call({"getFileCRC", "game/main.cs"}), std::to_string(S32(crc32OfBuffer("ccc", 3))));
   EXPECT_EQ(call({"getFileCRC", "game/none.cs"}), "-1");
}

TEST_F(FileFunctionsTest, SearchEndsWhenTheResourceListDropsObjects)
{
   makeDirectory("game");
   makeDirectory("other");
   TempDirectory::writeFile("game/a.cs", "a");
   TempDirectory::writeFile("game/b.cs", "b");
   TempDirectory::writeFile("other/c.cs", "c");
   call({"setModPaths", "game"});
   // Two files match, so the search is left unfinished on purpose with one result still to come.
   EXPECT_NE(call({"findFirstFile", "*.cs"}), "");
   // The rescan frees the objects the search stood on.
   call({"setModPaths", "other"});
   EXPECT_EQ(call({"findNextFile", "*.cs"}), "");
}

TEST_F(FileFunctionsTest, WritingNamesOutsideTheTreeIsRefused)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/a.cs", "a");
   TempDirectory::writeFile("outside.txt", "keep");

   // "0" means refused. The cases cover a plain climb, a climb hidden behind a valid directory, an
   // absolute name, and a copy whose source is inside but whose target is not.
   EXPECT_EQ(call({"createPath", "../escape/x.cs"}), "0");
   EXPECT_EQ(call({"fileDelete", "game/../outside.txt"}), "0");
   EXPECT_EQ(call({"fileDelete", "/etc/hostname"}), "0");
   EXPECT_EQ(call({"pathCopy", "game/a.cs", "../copied.cs"}), "0");
   EXPECT_TRUE(mConsole.hasError("fileDelete: 'game/../outside.txt' is outside the game's directory; refused."));
   EXPECT_EQ(TempDirectory::readFile("outside.txt"), "keep");
   EXPECT_EQ(call({"isWriteableFileName", "../x.cs"}), "0");
   EXPECT_EQ(call({"isWriteableFileName", "game/new.cs"}), "1");
   EXPECT_EQ(call({"isWriteableFileName", "game/a.cs"}), "1");
   // Every writer refuses a name without a directory, so it is not writable.
   EXPECT_EQ(call({"isWriteableFileName", "outside.txt"}), "0");
   EXPECT_EQ(call({"isWriteableFileName", "new.cs"}), "0");

   // runAs a script two levels down: ./.. still may not climb out.
   runAs("game/sub/main.cs");
   // "./" becomes "game/sub/", and the two ".." steps cancel both directories, so the name ends at
   // outside.txt in the top directory. The check therefore has to look at the expanded name.
   EXPECT_EQ(call({"fileDelete", "./../../outside.txt"}), "0");
   EXPECT_EQ(TempDirectory::readFile("outside.txt"), "keep");
}

TEST_F(FileFunctionsTest, CreatesCopiesAndDeletesInsideTheTree)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/a.cs", "alpha");

   // The last part counts as a file name: the directories before it are made, but file.cs itself
   // is not what the next line looks for.
   EXPECT_EQ(call({"createPath", "game/new/deeper/file.cs"}), "1");
   EXPECT_EQ(std::system("test -d game/new/deeper"), 0);
   EXPECT_EQ(call({"pathCopy", "game/a.cs", "game/new/b.cs"}), "1");
   EXPECT_EQ(TempDirectory::readFile("game/new/b.cs"), "alpha");
   // The target now exists, and without a fourth argument pathCopy will not overwrite it. Passing
   // "0" as that argument allows it.
   EXPECT_EQ(call({"pathCopy", "game/a.cs", "game/new/b.cs"}), "0");
   EXPECT_EQ(call({"pathCopy", "game/a.cs", "game/new/b.cs", "0"}), "1");
   EXPECT_EQ(call({"fileDelete", "game/new/b.cs"}), "1");
   EXPECT_NE(std::system("test -e game/new/b.cs"), 0);
}

TEST_F(FileFunctionsTest, DirectoryListing)
{
   makeDirectory("art/one/inner");
   makeDirectory("art/two");
   makeDirectory("empty");
   EXPECT_EQ(call({"getDirectoryList", "empty"}), "");

   // Without a depth only the direct children are listed, so "inner" must be missing. Depth 1 goes
   // one level further and gives names relative to the listed directory. Searching for substrings
   // leaves order and separators open.
   const std::string top = call({"getDirectoryList", "art"});
   EXPECT_NE(top.find("one"), std::string::npos);
   EXPECT_NE(top.find("two"), std::string::npos);
   EXPECT_EQ(top.find("inner"), std::string::npos);
   EXPECT_NE(call({"getDirectoryList", "art", "1"}).find("one/inner"), std::string::npos);
}
