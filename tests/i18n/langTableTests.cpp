/*
 * Checks a table of languages through script calls and C++ calls, using small language files
 * written into a temporary game directory. The fixture builds those files, starts the resource
 * manager on that directory and registers an empty table, to which the tests add languages by
 * path. The first language added serves as both default and current; choosing another changes
 * which strings are found first. Further tests cover missing, empty, cut and oversized files, and
 * the lookup of a mod's table and of the core table.
 */
#include "i18n/lang.h"

#include "console/simTestFixture.h"
#include "core/memStream.h"
#include "core/resManager.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <cstdlib>

namespace
{
   // Builds a file image in which each string is one length byte followed by its characters, with
   // no count and no terminator. "Hello" becomes a byte of 5 and five letters, so a string here
   // must stay below 256 bytes.
   std::string langFile(std::initializer_list<std::string> strings)
   {
      std::string bytes;
      for (const std::string &text : strings)
         bytes += char(text.size()) + text;
      return bytes;
   }

   class LangTableTest : public SimTest
   {
   protected:
      // The game directory must exist before files are written into it, and the manager must have
      // its path before a test adds a language.
      void SetUp() override
      {
         SimTest::SetUp();
         ASSERT_EQ(std::system("mkdir -p game"), 0);
         TempDirectory::writeFile("game/english.lang", langFile({"Hello", "Goodbye", "Only in English"}));
         TempDirectory::writeFile("game/german.lang", langFile({"Hallo", "Auf Wiedersehen"}));
         TempDirectory::writeFile("game/empty.lang", "");
         ResourceManager::createGlobal();
         const char *paths[] = {"game"};
         ::ResourceManager->setModPaths(1, paths);
         mTable = registered<LangTable>("testLangTable");
      }

      // One test deletes the table itself, hence the check. The table goes before the resource
      // manager that served its files.
      void TearDown() override
      {
         if (mTable)
            mTable->deleteObject();
         ResourceManager::destroyGlobal();
         SimTest::TearDown();
      }

      // Gives back the value of a script return statement as text; statements without one are run
      // for their effect only.
      std::string eval(const std::string &text) { return Con::evaluateText(text.c_str(), false, nullptr); }

      // A member, so it is built before SetUp writes any file and outlives TearDown.
      TempDirectory mDirectory;
      SimObjectRef<LangTable> mTable;
   };
}

TEST_F(LangTableTest, MissingStringsFallBackToTheDefaultLanguage)
{
   EXPECT_EQ(eval("return testLangTable.addLanguage(\"game/english.lang\", \"English\");"), "0");
   EXPECT_EQ(eval("return testLangTable.addLanguage(\"game/german.lang\", \"German\");"), "1");
   // No language has been chosen yet: adding the first one made it current.
   EXPECT_EQ(eval("return testLangTable.getString(0);"), "Hello");
   PrintCapture console;
   eval("testLangTable.setCurrentLanguage(1);");
   EXPECT_TRUE(console.has("Language German [game/german.lang] activated."));
   EXPECT_EQ(eval("return testLangTable.getCurrentLanguage();"), "1");
   // German has strings 0 and 1. String 2 is taken from English, and string 3 is in neither file,
   // so it gives an empty text.
   EXPECT_EQ(eval("return testLangTable.getString(1);"), "Auf Wiedersehen");
   EXPECT_EQ(eval("return testLangTable.getString(2);"), "Only in English");
   EXPECT_EQ(eval("return testLangTable.getString(3);"), "");
   EXPECT_EQ(eval("return testLangTable.getLangName(1);"), "German");
   EXPECT_EQ(eval("return testLangTable.getLangName(5);"), "");
   EXPECT_EQ(eval("return testLangTable.getNumLang();"), "2");

   // Setting the current language again keeps its strings.
   console.clear();
   eval("testLangTable.setCurrentLanguage(1);");
   EXPECT_TRUE(console.has("Language German [game/german.lang] activated."));
   EXPECT_FALSE(console.has("deactivated"));
   EXPECT_EQ(eval("return testLangTable.getString(0);"), "Hallo");
}

TEST_F(LangTableTest, MissingFilesAndIndexesChangeNothing)
{
   // A file that cannot be found gives -1 and takes no index.
   EXPECT_EQ(eval("return testLangTable.addLanguage(\"game/none.lang\");"), "-1");
   EXPECT_EQ(eval("return testLangTable.getNumLang();"), "0");
   EXPECT_EQ(eval("return testLangTable.getCurrentLanguage();"), "-1");
   EXPECT_EQ(eval("return testLangTable.getString(0);"), "");
   eval("testLangTable.setCurrentLanguage(4);");
   EXPECT_EQ(eval("return testLangTable.getCurrentLanguage();"), "-1");

   // A file of no bytes is a valid language without strings: it gets index 0 and becomes current.
   // The C++ getter answers null for a string that is not there.
   EXPECT_EQ(mTable->addLanguage("game/empty.lang", "Empty"), 0);
   EXPECT_EQ(mTable->getCurrentLanguage(), 0);
   EXPECT_EQ(mTable->getString(0), nullptr);
}

TEST_F(LangTableTest, DamagedFilesAreRefused)
{
   PrintCapture console;
   LangFile file;
   // One good string, then a length byte of 200 with only five characters behind it. The load
   // fails as a whole, so "whole" is not kept either.
   std::string cut = langFile({"whole"}) + std::string(1, char(200)) + "short";
   MemStream stream(U32(cut.size()), cut.data(), true, false);
   EXPECT_FALSE(file.load(stream));
   EXPECT_EQ(file.getNumStrings(), 0u);
   EXPECT_TRUE(console.hasError("LangFile::load - '<stream>' is truncated or unreadable."));

   // One byte over the limit.
   std::string huge(LangFile::MaxFileBytes + 1, '\0');
   MemStream big(U32(huge.size()), huge.data(), true, false);
   EXPECT_FALSE(file.load(big));
   EXPECT_TRUE(console.hasError("is too large to be a language file."));

   // A table refuses to make a damaged file current.
   TempDirectory::writeFile("game/cut.lang", cut);
   EXPECT_EQ(mTable->addLanguage("game/english.lang"), 0);
   // Adding the cut file still succeeds with index 1; the refusal comes when it is made current,
   // and language 0 stays in use.
   EXPECT_EQ(mTable->addLanguage("game/cut.lang"), 1);
   mTable->setCurrentLanguage(1);
   EXPECT_EQ(mTable->getCurrentLanguage(), 0);
}

TEST_F(LangTableTest, ModTablesAndTheCoreTable)
{
   char name[64];
   // Characters that cannot stand in a variable name become underscores, and a run of them becomes
   // a single one: "a--b  c" gives a_b_c.
   Con::getModLangVariable(name, sizeof(name), "my-mod.old");
   EXPECT_STREQ(name, "I18N::my_mod_old");
   Con::getModLangVariable(name, sizeof(name), "a--b  c");
   EXPECT_STREQ(name, "I18N::a_b_c");

   EXPECT_EQ(Con::getModLangTable("my-mod.old"), nullptr);
   // A mod's table is found through a script variable holding the table's id; until that is set
   // the lookup gives null.
   Con::setVariableString("I18N::my_mod_old", idText(mTable).c_str());
   EXPECT_EQ(Con::getModLangTable("my-mod.old"), mTable);

   EXPECT_EQ(eval("return getCoreLangTable();"), "0");
   PrintCapture console;
   eval("setCoreLangTable(nothingThere);");
   EXPECT_TRUE(console.hasError("setCoreLangTable - Unable to find LanTable 'nothingThere'"));
   eval("setCoreLangTable(testLangTable);");
   EXPECT_EQ(eval("return getCoreLangTable();"), idText(mTable));
   // Deleting the core table must also clear the core pointer, or later lookups would reach a dead
   // object.
   mTable->deleteObject();
   EXPECT_EQ(LangTable::getCoreTable(), nullptr);
}
