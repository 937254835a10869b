/*
 * Checks a ban list through its C++ calls, its script functions and the file it exports. The tests
 * share the one list that BanList::get returns, so the fixture empties it before and after each of
 * them and no entry carries over. The C++ calls are given a fixed current time, which makes the
 * ends of bans exact and independent of the clock; the script calls pass no time. The file tests
 * add a temporary directory and the resource manager, export the list, then compare the bytes or
 * execute the file to see the same entries return.
 */
#include "game/banList.h"
#include "console/simTestFixture.h"
#include "core/resManager.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
   // Leaves 347483647 below INT_MAX, so the ends used here, up to Now + 1000000, fit an S32, while
   // a length of INT_MAX does not.
   const S32 Now = 1800000000;

   class BanListTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         list = BanList::get();
         list->clear();
      }
      void TearDown() override
      {
         list->clear();
         SimTest::TearDown();
      }

      std::string addressOf(U32 index) const { return list->getEntries()[index].transportAddress; }
      S32 endOf(U32 index) const { return list->getEntries()[index].bannedUntil; }

      BanList *list = nullptr;
   };

   // A temporary directory the resource manager writes into.
   class BanListFileTest : public BanListTest
   {
   protected:
      void SetUp() override
      {
         BanListTest::SetUp();
         ResourceManager::createGlobal();
      }
      void TearDown() override
      {
         ResourceManager::destroyGlobal();
         BanListTest::TearDown();
      }

      // Binary mode keeps each "\r\n" as it was written, on platforms that translate line ends
      // too. A file that cannot be opened also gives "", so a test for an empty file has to check
      // separately that it exists.
      static std::string readFile(const char *name)
      {
         std::ifstream in(name, std::ios::binary);
         std::stringstream text;
         text << in.rdbuf();
         return text.str();
      }

      TempDirectory directory;
   };
}

TEST_F(BanListTest, ForeverBanOfAnIpAddressCoversEveryPortAndEveryTime)
{
   list->add(5, "ip:1.2.3.4:28000", -1, Now);
   ASSERT_EQ(list->getEntries().size(), 1u);
   EXPECT_EQ(addressOf(0), "ip:1.2.3.4:*");
   EXPECT_EQ(endOf(0), 0);
   EXPECT_TRUE(list->isBanned(5, Now));
   EXPECT_TRUE(list->isBanned(5, INT_MAX));
   EXPECT_FALSE(list->isBanned(6, Now));
}

TEST_F(BanListTest, StoredAddressesKeepAStarForTheirPort)
{
   // A star replaces what follows the second colon, and only behind an "ip:" prefix in upper or
   // lower case. Without a second colon, or with a prefix such as "ipx:", the text stays as given.
   const struct
   {
      const char *given;
      const char *stored;
   } cases[] = {
      {"IP:10.0.0.1:1", "IP:10.0.0.1:*"},
      {"iP:127.0.0.1:", "iP:127.0.0.1:*"},
      {"ip:1.2.3.4", "ip:1.2.3.4"},
      {"ipx:1:2", "ipx:1:2"},
      {"local", "local"},
      {"", ""},
   };
   S32 id = 1;
   for (const auto &c : cases)
   {
      list->add(id, c.given, 60, Now);
      EXPECT_EQ(addressOf(U32(id - 1)), c.stored) << c.given;
      id++;
   }
}

TEST_F(BanListTest, LongAddressesAreCutToTheirMostCharacters)
{
   const std::string plain(300, 'a');
   list->add(1, plain.c_str(), -1, Now);
   EXPECT_EQ(addressOf(0), std::string(BanList::MaxAddressLength, 'a'));

   // A port separator on the last kept character has no room for its star.
   const std::string ip = "ip:" + std::string(BanList::MaxAddressLength - 4, '1') + ":99";
   // The prefix takes 3 characters and the digits MaxAddressLength - 4, so the colon is the last
   // one kept and "99" is cut off. The stored text ends in the bare colon.
   list->add(2, ip.c_str(), -1, Now);
   EXPECT_EQ(addressOf(1), ip.substr(0, BanList::MaxAddressLength));
}

TEST_F(BanListTest, AddingABannedIdOnlyMovesItsEnd)
{
   list->add(9, "ip:1.1.1.1:1", 100, Now);
   // For an id already listed the new address is ignored and only the end is replaced, here from
   // Now + 100 to Now + 500.
   list->addAbsolute(9, "ip:2.2.2.2:2", Now + 500, Now);
   ASSERT_EQ(list->getEntries().size(), 1u);
   EXPECT_EQ(addressOf(0), "ip:1.1.1.1:*");
   EXPECT_EQ(endOf(0), Now + 500);
   list->add(9, "x", -1, Now);
   EXPECT_EQ(endOf(0), 0);
}

TEST_F(BanListTest, AbsoluteBanInThePastAddsNothing)
{
   list->addAbsolute(1, "a", Now - 1, Now);
   EXPECT_TRUE(list->getEntries().empty());
   list->addAbsolute(1, "a", Now, Now);
   EXPECT_EQ(list->getEntries().size(), 1u);
   // A negative length ends in the past, also where it would end at 0.
   list->add(2, "b", -5, Now);
   // Now - Now is 0, the value stored for a ban without end. Adding it would turn a ban that is
   // already over into one that lasts forever.
   list->add(3, "c", -Now, Now);
   EXPECT_EQ(list->getEntries().size(), 1u);
}

TEST_F(BanListTest, BanLengthPastTheLargestTimeEndsAtIt)
{
   // Now + INT_MAX is 3947483647, more than an S32 holds, so the sum has to be held at INT_MAX
   // instead of wrapping to a negative time.
   list->add(1, "a", INT_MAX, Now);
   ASSERT_EQ(list->getEntries().size(), 1u);
   EXPECT_EQ(endOf(0), INT_MAX);
   EXPECT_TRUE(list->isBanned(1, Now + 1000000));
   EXPECT_EQ(BanList::endOfBan(-100, INT_MIN), INT_MIN);
}

TEST_F(BanListTest, IsBannedDropsExpiredEntriesAndEmptiesAnExpiredList)
{
   list->add(1, "a", 10, Now);
   list->add(2, "b", 20, Now);
   list->add(3, "c", 30, Now);
   // The ends are Now + 10, + 20 and + 30. At Now + 15 the walk drops id 1, then finds id 2 and
   // returns before it looks at id 3.
   EXPECT_TRUE(list->isBanned(2, Now + 15));
   // The first entry has expired; the walk stopped at the second.
   EXPECT_EQ(list->getEntries().size(), 2u);
   EXPECT_FALSE(list->isBanned(1, Now + 31));
   EXPECT_TRUE(list->getEntries().empty());
}

TEST_F(BanListTest, RemoveBanRemovesTheIdWhateverTheAddress)
{
   list->add(1, "a", -1, Now);
   list->add(2, "b", -1, Now);
   list->removeBan(1);
   list->removeBan(77);
   ASSERT_EQ(list->getEntries().size(), 1u);
   EXPECT_EQ(list->getEntries()[0].uniqueId, 2);
}

TEST_F(BanListTest, ScriptFunctionsActOnTheOneList)
{
   Con::evaluateText("BanList::add(12, \"ip:9.9.9.9:5\", -1);");
   EXPECT_EQ(Con::evaluateText("return BanList::isBanned(12, \"anything\");"), std::string("1"));
   EXPECT_EQ(Con::evaluateText("return BanList::isBanned(13, \"ip:9.9.9.9:*\");"), std::string("0"));
   Con::evaluateText("BanList::removeBan(12, \"\");");
   EXPECT_TRUE(list->getEntries().empty());
   // A time after the largest one is held at it.
   Con::evaluateText("BanList::add(14, \"a\", 99999999999);");
   ASSERT_EQ(list->getEntries().size(), 1u);
   EXPECT_EQ(endOf(0), INT_MAX);
}

TEST_F(BanListFileTest, ExportWritesOneCallALineInOrder)
{
   list->add(3, "ip:1.2.3.4:28000", -1, Now);
   list->addAbsolute(1, "local", 2000000000, Now);
   Con::evaluateText("BanList::export(\"prefs/bans.cs\");");
   // The order is that of the list, not of the ids. Ends are written as absolute times, so running
   // the file later does not lengthen a ban, and 0 still stands for no end.
   EXPECT_EQ(readFile("prefs/bans.cs"),
             "BanList::addAbsolute(3, \"ip:1.2.3.4:*\", 0);\r\n"
             "BanList::addAbsolute(1, \"local\", 2000000000);\r\n");
}

TEST_F(BanListFileTest, ExportOfAnEmptyListIsAnEmptyFile)
{
   EXPECT_TRUE(list->exportFile("prefs/empty.cs"));
   std::ifstream in("prefs/empty.cs", std::ios::binary);
   EXPECT_TRUE(in.good());
   EXPECT_EQ(readFile("prefs/empty.cs"), "");
}

TEST_F(BanListFileTest, ExecutingAnExportRestoresTheSameBansAndRunsNothingElse)
{
   // Unescaped, this text would close the string and the call, set $ran and comment out the rest
   // of the line. The control characters and the bytes 0x7f and 0xff have to come back unchanged
   // too.
   const char *hostile = "ip\"); $ran = 1; //\nx\\\"\r\t\x7f\xff";
   list->addAbsolute(4, hostile, 0, Now);
   list->addAbsolute(8, "ip:5.6.7.8:9", 2100000000, Now);
   Con::setVariableString("ran", "");
   ASSERT_TRUE(list->exportFile("prefs/bans.cs"));
   const std::string first = addressOf(0);
   list->clear();

   Con::evaluateText("exec(\"prefs/bans.cs\");");
   EXPECT_EQ(Con::getVariableString("ran"), std::string(""));
   ASSERT_EQ(list->getEntries().size(), 2u);
   EXPECT_EQ(list->getEntries()[0].uniqueId, 4);
   EXPECT_EQ(addressOf(0), first);
   EXPECT_EQ(first, hostile);
   EXPECT_EQ(endOf(0), 0);
   EXPECT_EQ(list->getEntries()[1].uniqueId, 8);
   EXPECT_EQ(addressOf(1), "ip:5.6.7.8:*");
   EXPECT_EQ(endOf(1), 2100000000);
}

TEST_F(BanListFileTest, ExportThatCannotOpenItsFileSaysSoAndWritesNothing)
{
   list->add(1, "a", -1, Now);
   PrintCapture printed;
   // A name without a directory is never written (the entry script lives there).
   EXPECT_FALSE(list->exportFile("bans.cs"));
   EXPECT_TRUE(printed.hasError("bans.cs"));
   std::ifstream in("bans.cs");
   EXPECT_FALSE(in.good());
}
