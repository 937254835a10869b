// Writers meeting a write that fails part way (a full disk, a file-size
// limit): each reports it, and a file that is replaced as a whole ("save",
// "export") keeps its old contents.
#include "core/fileObject.h"
#include "core/resManager.h"
#include "simTestFixture.h"
#include "testing/fileSizeLimit.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <string>
#include <sys/stat.h>

namespace
{
   const rlim_t Limit = 64 * 1024;
   // More than the limit allows in one file.
   const std::string LongText(100 * 1024, 'x');

   class FailedWriteTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         if (!ResourceManager)
            ResourceManager::createGlobal();
         mkdir("data", 0755);
      }

      static bool exists(const char *path)
      {
         struct stat info;
         return stat(path, &info) == 0;
      }

      TempDirectory directory;
      PrintCapture console;
   };
}

TEST_F(FailedWriteTest, SaveThatCannotBeWrittenWholeFailsAndKeepsTheOldFile)
{
   const std::string old = "before();\r\n//--- OBJECT WRITE BEGIN ---\r\nold();\r\n//--- OBJECT WRITE END ---\r\nafter();\r\n";
   TempDirectory::writeFile("data/mission.cs", old);
   SimObject *object = registered<SimObject>("Big");
   object->setDataField(StringTable->insert("payload"), nullptr, LongText.c_str());
   {
      FileSizeLimit limit(Limit);
      EXPECT_FALSE(object->save("data/mission.cs"));
   }
   EXPECT_TRUE(console.hasError("SimObject::save - could not write data/mission.cs; the old file is kept."));
   EXPECT_EQ(TempDirectory::readFile("data/mission.cs"), old);
   EXPECT_FALSE(exists("data/mission.cs.tmp"));

   // Without the limit the same save goes through and keeps the lines
   // around the block.
   ASSERT_TRUE(object->save("data/mission.cs"));
   const std::string saved = TempDirectory::readFile("data/mission.cs");
   EXPECT_EQ(saved.find("before();\r\n"), 0u);
   EXPECT_NE(saved.find(LongText), std::string::npos);
   EXPECT_EQ(saved.substr(saved.size() - 10), "after();\r\n");
   EXPECT_FALSE(exists("data/mission.cs.tmp"));
   // The resource manager knows the saved file, and never the temporary one.
   EXPECT_NE(ResourceManager->find("data/mission.cs"), nullptr);
   EXPECT_EQ(ResourceManager->find("data/mission.cs.tmp"), nullptr);
   object->deleteObject();
}

TEST_F(FailedWriteTest, ExportThatCannotBeWrittenWholeKeepsTheOldFile)
{
   // Each variable is written as one line of at most 1024 bytes.
   const std::string value(1000, 'v');
   for (int i = 0; i < 100; i++)
      Con::setVariableString(("$failedExport::v" + std::to_string(i)).c_str(), value.c_str());
   TempDirectory::writeFile("data/vars.cs", "$old = 1;\r\n");
   {
      FileSizeLimit limit(Limit);
      call({"export", "$failedExport::*", "data/vars.cs"});
   }
   EXPECT_TRUE(console.hasError("export: could not write data/vars.cs; the old file is kept."));
   EXPECT_EQ(TempDirectory::readFile("data/vars.cs"), "$old = 1;\r\n");
   EXPECT_FALSE(exists("data/vars.cs.tmp"));

   {
      FileSizeLimit limit(Limit);
      call({"export", "$failedExport::*", "data/vars.cs", "1"});
   }
   EXPECT_TRUE(console.hasError("export: could not write all of data/vars.cs."));
}

TEST_F(FailedWriteTest, FileObjectReportsAFailedWriteOnce)
{
   FileObject *file = registered<FileObject>();
   ASSERT_TRUE(file->openForWrite("data/out.txt", false));
   {
      FileSizeLimit limit(Limit);
      file->writeLine("first");
      EXPECT_EQ(console.errorCount(), 0u);
      file->writeLine(LongText.c_str());
      file->writeLine("lost");
      file->close();
   }
   EXPECT_TRUE(console.hasError("FileObject::writeLine - could not write to the file; this and later lines are lost."));
   EXPECT_EQ(console.errorCount(), 1u);

   // A limit met only by the last flush is reported when the file closes.
   ASSERT_TRUE(file->openForWrite("data/out.txt", false));
   console.clear();
   {
      FileSizeLimit limit(16);
      file->writeLine("a line longer than sixteen bytes");
      file->close();
   }
   EXPECT_TRUE(console.hasError("FileObject::close - the file could not be written completely."));
   file->deleteObject();
}

TEST_F(FailedWriteTest, CompileThatCannotWriteItsFileLeavesTheOldCompiledFile)
{
   std::string script;
   for (int i = 0; i < 20000; i++)
      script += "$b = $b + 1;\n";
   TempDirectory::writeFile("data/big.cs", script);
   TempDirectory::writeFile("data/big.cs.dso", "old");
   {
      FileSizeLimit limit(Limit);
      EXPECT_EQ(call({"compile", "data/big.cs"}), "0");
   }
   EXPECT_TRUE(console.hasError("CodeBlock::compile - could not write data/big.cs.dso."));
   EXPECT_EQ(TempDirectory::readFile("data/big.cs.dso"), "old");
   EXPECT_FALSE(exists("data/big.cs.dso.tmp"));

   EXPECT_EQ(call({"compile", "data/big.cs"}), "1");
   EXPECT_GT(TempDirectory::readFile("data/big.cs.dso").size(), size_t(Limit));
}
