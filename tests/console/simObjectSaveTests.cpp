// SimObject::save: the object block between the markers, the file's other
// lines kept.
#include "simTestFixture.h"
#include "core/resManager.h"
#include "testing/tempDirectory.h"
#include "testing/zipWriter.h"

#include <string>
#include <sys/stat.h>

namespace
{
   // The markers include their line ends, so the expected texts can be built by plain joining.
   const std::string Begin = "//--- OBJECT WRITE BEGIN ---\r\n";
   const std::string End = "//--- OBJECT WRITE END ---\r\n";

   class SimObjectSaveTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         // The resource manager is global and may already exist from an earlier test, so it is
         // created only when missing.
         if (!ResourceManager)
            ResourceManager::createGlobal();
         mkdir("data", 0755);
      }
      // As a member it exists before SetUp makes the data directory, and it lasts until the
      // fixture is destroyed after the test.
      TempDirectory directory;
   };
}

TEST_F(SimObjectSaveTest, NewFileHoldsOnlyTheBlock)
{
   SimObject *object = registered<SimObject>("Saved");
   ASSERT_TRUE(object->save("data/fresh.cs"));
   EXPECT_EQ(TempDirectory::readFile("data/fresh.cs"),
             Begin + "new SimObject(Saved) {\r\n   canSaveDynamicFields = \"1\";\r\n};\r\n" + End);
   object->deleteObject();
}

TEST_F(SimObjectSaveTest, SavingTwiceReplacesOnlyTheBlock)
{
   // The first line ends in a bare newline on purpose: saving writes each kept line back with a
   // carriage return and newline.
   TempDirectory::writeFile("data/mission.cs", "// head\nfirst();\r\n");
   SimObject *object = registered<SimObject>("SavedTwiceObject");
   ASSERT_TRUE(object->save("data/mission.cs"));
   // Adds a line behind the end marker, so the second save has text to keep on both sides of the
   // block.
   TempDirectory::writeFile("data/mission.cs", TempDirectory::readFile("data/mission.cs") + "tail();\r\n");
   // Makes the second block differ from the first, so a stale block would be noticed. Dynamic
   // fields are written with six spaces of indent, built-in ones with three.
   object->setDataField(StringTable->insert("extra"), nullptr, "2");
   ASSERT_TRUE(object->save("data/mission.cs"));
   std::string block = "new SimObject(SavedTwiceObject) {\r\n   canSaveDynamicFields = \"1\";\r\n      extra = \"2\";\r\n};\r\n";
   EXPECT_EQ(TempDirectory::readFile("data/mission.cs"), "// head\r\nfirst();\r\n" + Begin + block + End + "tail();\r\n");
   object->deleteObject();
}

TEST_F(SimObjectSaveTest, BeginMarkerWithoutEndKeepsTheLinesAfterIt)
{
   // Covers a lone carriage return, a lone newline and a last line without an end; all of them
   // come out as full line ends. With no end marker there is no telling where an old block stops,
   // so nothing after the begin marker is dropped.
   TempDirectory::writeFile("data/broken.cs", "before();\r" + Begin + "kept1();\nkept2();");
   SimObject *object = registered<SimObject>();
   ASSERT_TRUE(object->save("data/broken.cs"));
   std::string block = "new SimObject() {\r\n   canSaveDynamicFields = \"1\";\r\n};\r\n";
   EXPECT_EQ(TempDirectory::readFile("data/broken.cs"), "before();\r\n" + Begin + block + End + "kept1();\r\nkept2();\r\n");
   object->deleteObject();
}

TEST_F(SimObjectSaveTest, LinesOfAFileInAnArchiveAreKept)
{
   TestZipWriter writer;
   // The file exists only inside the archive at first. The save must take the outer lines from
   // there and write a loose file, which is then read back from disk.
   writer.add("mission.mis", "before();\r\n" + Begin + "old();\r\n" + End + "after();\r\n");
   TempDirectory::writeFile("game.zip", writer.build());
   mkdir("game", 0755);
   const char *paths[] = { "game" };
   ResourceManager->setModPaths(1, paths);

   SimObject *object = registered<SimObject>("FromArchive");
   ASSERT_TRUE(object->save("game/mission.mis"));
   std::string block = "new SimObject(FromArchive) {\r\n   canSaveDynamicFields = \"1\";\r\n};\r\n";
   EXPECT_EQ(TempDirectory::readFile("game/mission.mis"), "before();\r\n" + Begin + block + End + "after();\r\n");
   // The manager is global and outlives the test, so the mod paths are taken back.
   ResourceManager->setModPaths(0, nullptr);
   object->deleteObject();
}

TEST_F(SimObjectSaveTest, SelectedOnlySavesSelectedMembersAndRootsAreCleared)
{
   SimSet *set = registered<SimSet>("Holder");
   SimObject *chosen = registered<SimObject>("Chosen");
   set->addObject(chosen);
   chosen->setSelected(true);
   // Filled beforehand so that the clearing can be seen: a successful save leaves both root
   // variables empty.
   Con::setVariableString("$DocRoot", "left");
   EXPECT_EQ(method(set, "save", { "sub/selected.cs", "1" }), "1");
   std::string text = TempDirectory::readFile("sub/selected.cs");
   // The set is not selected, so no block is written for it, and its selected member stands at the
   // top level without extra indent.
   EXPECT_EQ(text, Begin + "new SimObject(Chosen) {\r\n   canSaveDynamicFields = \"1\";\r\n};\r\n" + End);
   EXPECT_STREQ(Con::getVariableString("$DocRoot"), "");
   EXPECT_STREQ(Con::getVariableString("$ModRoot"), "");
   set->deleteObject();
   chosen->deleteObject();
}

TEST_F(SimObjectSaveTest, UnwritableFileFailsAndLeavesTheRoots)
{
   Con::setVariableString("$DocRoot", "kept/");
   SimObject *object = registered<SimObject>();
   // An absolute path, one that climbs out through its parent directories, a name without a
   // directory, a drive letter and an empty name must all fail. None of them may touch the root
   // variable, unlike a successful save.
   const char *refused[] = { "/tmp/absolute.cs", "up/../../escape.cs", "noDirectory.cs", "c:/drive.cs", "" };
   for (const char *name : refused)
      EXPECT_FALSE(object->save(name)) << name;
   EXPECT_STREQ(Con::getVariableString("$DocRoot"), "kept/");
   Con::setVariableString("$DocRoot", "");
   object->deleteObject();
}
