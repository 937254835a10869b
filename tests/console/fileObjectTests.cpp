/*
 * Drives a FileObject against small files on disk and in archives, checking how it splits lines,
 * reports the end, refuses paths and writes text. Many checks call it through method(), by method
 * name and with text results, so truth values appear as "1" and "0"; others use the C++ members or
 * run script. The archive tests write game.zip and set the mod path before they open an entry.
 */
#include "core/fileObject.h"

#include "console/codeBlock.h"
#include "core/resManager.h"
#include "simTestFixture.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"
#include "testing/zipWriter.h"

#include <cstdlib>

namespace
{
   class FileObjectTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         ResourceManager::createGlobal();
         ASSERT_EQ(std::system("mkdir -p game"), 0);
         mFile = registered<FileObject>();
      }

      void TearDown() override
      {
         // The object goes first, while the resource manager and the simulation still exist; the
         // order mirrors SetUp.
         mFile->deleteObject();
         ResourceManager::destroyGlobal();
         SimTest::TearDown();
      }

      std::string eval(const std::string &text)
      {
         return Con::evaluateText(text.c_str(), false, nullptr);
      }

      TempDirectory mDirectory;
      PrintCapture mConsole;
      FileObject *mFile = nullptr;
   };
}

TEST_F(FileObjectTest, ReadsLinesWithEveryKindOfLineEnd)
{
   TempDirectory::writeFile("game/three.txt", "one\r\ntwo\r\nthree\r\n");
   EXPECT_EQ(method(mFile, "openForRead", {"game/three.txt"}), "1");
   EXPECT_EQ(method(mFile, "isEOF"), "0");
   EXPECT_EQ(method(mFile, "readLine"), "one");
   EXPECT_EQ(method(mFile, "readLine"), "two");
   EXPECT_EQ(method(mFile, "readLine"), "three");
   EXPECT_EQ(method(mFile, "isEOF"), "1");
   // Reading past the end gives empty text, just as a blank line does, so only isEOF tells the two
   // apart.
   EXPECT_EQ(method(mFile, "readLine"), "");

   // A lone \r, a lone \n and the pair \r\n each count as one line end. The \n after c\r\n
   // therefore yields an empty line, and last is returned although nothing ends it.
   TempDirectory::writeFile("game/mixed.txt", "a\rb\nc\r\n\nlast");
   ASSERT_TRUE(mFile->openForRead("game/mixed.txt"));
   const char *expected[] = {"a", "b", "c", "", "last"};
   for (const char *line : expected)
      EXPECT_STREQ(mFile->readLine(), line);
   EXPECT_TRUE(mFile->isEOF());
}

TEST_F(FileObjectTest, NothingOpenReadsEmptyAndIsAtEnd)
{
   EXPECT_EQ(method(mFile, "isEOF"), "1");
   EXPECT_EQ(method(mFile, "readLine"), "");
   EXPECT_EQ(method(mFile, "openForRead", {"game/none.txt"}), "0");
   EXPECT_EQ(method(mFile, "isEOF"), "1");
}

TEST_F(FileObjectTest, ReadsAFileInsideAnArchive)
{
   TestZipWriter writer;
   writer.add("notes/readme.txt", "zipped line\nsecond", 8);
   TempDirectory::writeFile("game.zip", writer.build());
   // The entry opens under the archive's base name: notes/readme.txt in game.zip becomes
   // game/notes/readme.txt.
   call({"setModPaths", "game"});
   ASSERT_EQ(method(mFile, "openForRead", {"game/notes/readme.txt"}), "1");
   EXPECT_EQ(method(mFile, "readLine"), "zipped line");
   EXPECT_EQ(method(mFile, "readLine"), "second");
   EXPECT_EQ(method(mFile, "isEOF"), "1");
}

// An entry whose recorded size is the largest a U32 holds leaves no room for
// a terminator: opening it (as a text or as a script) fails, it is not read.
TEST_F(FileObjectTest, ArchiveEntryClaimingTheLargestSizeIsNotRead)
{
   TestZipWriter writer;
   // Stored deflate blocks: enough compressed bytes for the claim to pass the
   // archive's own plausibility test.
   writer.add("huge.cs", std::string(4200000, 'a'), 8);
   // Level 0 stores the data without shrinking it. Compressed normally, a run of one letter would
   // come down to a few kilobytes, far too few for the claimed size.
   writer.entries.back().level = 0;
   // One more byte for a terminator would wrap 4294967295 to 0 in 32 bits.
   writer.entries.back().claimedSize = 0xFFFFFFFFll;
   TempDirectory::writeFile("game.zip", writer.build());
   call({"setModPaths", "game"});
   ASSERT_EQ(ResourceManager->getFileSize("game/huge.cs"), 0xFFFFFFFFu);

   EXPECT_EQ(method(mFile, "openForRead", {"game/huge.cs"}), "0");
   EXPECT_EQ(method(mFile, "isEOF"), "1");
   Con::setVariableString("$Scripts::ignoreDSOs", "1");
   EXPECT_EQ(call({"exec", "game/huge.cs"}), "0");
   Con::setVariableString("$Scripts::ignoreDSOs", "0");
   EXPECT_TRUE(mConsole.hasError("exec: invalid script file game/huge.cs."));
}

TEST_F(FileObjectTest, WritesAndAppendsLines)
{
   // A bare file name and a path leading out through .. are both refused. The line written after
   // the failed open is dropped and creates no file.
   EXPECT_EQ(method(mFile, "openForWrite", {"nodirectory.txt"}), "0");
   method(mFile, "writeLine", {"lost"});
   EXPECT_NE(std::system("test -e nodirectory.txt"), 0);
   EXPECT_EQ(method(mFile, "openForWrite", {"../outside.txt"}), "0");

   // Only game exists at this point, so opening for write also has to create the out folder.
   ASSERT_EQ(method(mFile, "openForWrite", {"game/out/log.txt"}), "1");
   method(mFile, "writeLine", {"first"});
   method(mFile, "close");
   EXPECT_EQ(TempDirectory::readFile("game/out/log.txt"), "first\r\n");

   ASSERT_EQ(method(mFile, "openForAppend", {"game/out/log.txt"}), "1");
   method(mFile, "writeLine", {"second"});
   method(mFile, "close");
   EXPECT_EQ(TempDirectory::readFile("game/out/log.txt"), "first\r\nsecond\r\n");
}

TEST_F(FileObjectTest, WritesObjectsAsScript)
{
   SimObject *thing = registered<SimObject>("FileObjectThing");
   ASSERT_TRUE(mFile->openForWrite("game/objects.cs", false));
   method(mFile, "writeObject", {"FileObjectThing"});
   method(mFile, "writeObject", {"FileObjectThing", "// prepended\r\n"});
   method(mFile, "writeObject", {"NoSuchObjectAnywhere"});
   mFile->close();
   EXPECT_TRUE(mConsole.has("FileObject::writeObject - Invalid Object!"));

   const std::string text = TempDirectory::readFile("game/objects.cs");
   // Every object written starts with a line break, and the optional second argument goes between
   // that break and the object's text.
   EXPECT_EQ(text.substr(0, 2), "\r\n");
   EXPECT_NE(text.find("FileObjectThing"), std::string::npos);
   EXPECT_NE(text.find("\r\n// prepended\r\n"), std::string::npos);
   thing->deleteObject();
}

TEST_F(FileObjectTest, ScriptCreatesAndUsesFileObjects)
{
   TempDirectory::writeFile("game/in.txt", "alpha\nbeta\n");
   // The limit of 10 passes ends the loop even if isEOF never turns true. Two passes are expected,
   // building "alpha;" and then "alpha;beta;".
   eval("$fileObjectTest = new FileObject(); $fileObjectTest.openForRead(\"game/in.txt\");"
        "for ($fileObjectPass = 0; $fileObjectPass < 10 && !$fileObjectTest.isEOF(); $fileObjectPass++)"
        "   $fileObjectLines = $fileObjectLines @ $fileObjectTest.readLine() @ \";\";"
        "$fileObjectTest.close(); $fileObjectTest.delete();");
   EXPECT_EQ(Con::getVariableString("$fileObjectLines"), std::string("alpha;beta;"));
}
