/*
 * Checks a table that gives each distinct text a numeric id and frees the entry once nothing
 * refers to it. Ordinary references, taken by interning or by handles, and script references are
 * counted apart, and either kind keeps an entry alive. Script sees an id as a tag: the byte 1
 * followed by the decimal number. The tests share one global table, which both fixtures destroy
 * and create again, so counts and ids from one test cannot reach the next.
 */
#include "sim/netStringTable.h"
#include "sim/taggedStringHandle.h"
#include "core/stringTable.h"
#include "console/simTestFixture.h"
#include "testing/printCapture.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   class NetStringTableTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         if (!StringTable)
            StringTable::createGlobal();
         // Destroying first drops a table that an earlier test may have left, so create starts
         // with no entries.
         NetStringTable::destroy();
         NetStringTable::create();
      }
      void TearDown() override { NetStringTable::destroy(); }
   };
}

TEST_F(NetStringTableTest, EqualTextsShareOneCountedEntry)
{
   U32 a = NetStringTable::internGlobal("Hello");
   U32 b = NetStringTable::internGlobal("Hello");
   U32 c = NetStringTable::internGlobal("hello");   // case matters
   EXPECT_NE(a, 0u);
   EXPECT_EQ(a, b);
   EXPECT_NE(a, c);
   EXPECT_EQ(NetStringTable::get()->getReferenceCount(a), 2u);
   EXPECT_STREQ(NetStringTable::get()->lookupString(c), "hello");
   // Id 0 and ids far beyond the table both answer null, so 0 can stand for "no string".
   EXPECT_EQ(NetStringTable::get()->lookupString(0), nullptr);
   EXPECT_EQ(NetStringTable::get()->lookupString(1u << 30), nullptr);
}

TEST_F(NetStringTableTest, TheTableGrowsAndKeepsEveryId)
{
   std::vector<U32> ids;
   // All ids are collected before any is checked, so the second loop sees them after the table has
   // grown. An entry that moved to another id while growing would show up there.
   for (U32 i = 0; i < 1000; i++)
      ids.push_back(NetStringTable::internGlobal(("tag" + std::to_string(i)).c_str()));
   for (U32 i = 0; i < 1000; i++)
   {
      EXPECT_EQ(NetStringTable::get()->lookupString(ids[i]), "tag" + std::to_string(i));
      EXPECT_EQ(NetStringTable::internGlobal(("tag" + std::to_string(i)).c_str()), ids[i]);
   }
}

namespace
{
   class TaggedStringScriptTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetStringTable::destroy();
         NetStringTable::create();
      }
      void TearDown() override
      {
         // Runs in the reverse order of SetUp: the table goes while the sim still stands.
         NetStringTable::destroy();
         SimTest::TearDown();
      }
      // Skips the marker byte and parses the digits, so "\x01" followed by 12 gives 12. A tag
      // without digits makes stoul throw.
      static U32 idOf(const std::string &tag) { return U32(std::stoul(tag.substr(1))); }
   };
}

TEST_F(TaggedStringScriptTest, ScriptReferencesFreeTheEntryAndReportAnExtraRelease)
{
   std::string first = call({"addTaggedString", "hello"});
   std::string second = call({"addTaggedString", "hello"});
   ASSERT_EQ(first[0], '\x01');
   EXPECT_EQ(first, second);
   U32 id = idOf(first);
   NetStringTable *table = NetStringTable::get();
   // The two script calls count only as script references; the ordinary count stays 0.
   EXPECT_EQ(table->getScriptReferenceCount(id), 2u);
   EXPECT_EQ(table->getReferenceCount(id), 0u);
   EXPECT_EQ(call({"getTaggedString", first.c_str()}), "hello");
   // Two releases match the two adds. The second leaves both counts at 0, which frees the entry.
   call({"removeTaggedString", first.c_str()});
   call({"removeTaggedString", first.c_str()});
   EXPECT_EQ(table->getText(id), nullptr);   // freed with its text
   EXPECT_EQ(call({"getTaggedString", first.c_str()}), "");
   {
      PrintCapture capture;
      call({"removeTaggedString", first.c_str()});   // nothing holds it: silent
      EXPECT_FALSE(capture.hasError("removeTaggedString failed!"));
   }
   // An ordinary reference holds it: the extra script release is reported.
   U32 held = NetStringTable::internGlobal("held");
   char tag[16];
   snprintf(tag, sizeof(tag), "\x01%u", held);
   PrintCapture capture;
   call({"removeTaggedString", tag});
   EXPECT_TRUE(capture.hasError("removeTaggedString failed!  Ref count is already 0 for string: held"));
   EXPECT_STREQ(table->getText(held), "held");
   // Ids outside the table do nothing.
   call({"removeTaggedString", "\x01" "99999"});
   EXPECT_EQ(call({"getTaggedString", "\x01" "99999"}), "");
   // The literal is split because a hex escape takes every hex digit that follows it. A negative
   // number is treated like an unknown id.
   EXPECT_EQ(call({"getTaggedString", "\x01" "-4"}), "");
}

TEST_F(TaggedStringScriptTest, FreedIdsAreReusedAndTheirTextsLeaveTheBuckets)
{
   NetStringTable *table = NetStringTable::get();
   U32 a = table->intern("alpha");
   table->release(a);
   U32 b = table->intern("beta");
   EXPECT_EQ(b, a);
   EXPECT_STREQ(table->getText(b), "beta");
   // The slot of "alpha" now holds "beta". If the freed text were still linked in its bucket, this
   // lookup could answer the reused id.
   U32 again = table->intern("alpha");
   EXPECT_NE(again, b);
   EXPECT_EQ(table->getReferenceCount(again), 1u);
}

TEST_F(TaggedStringScriptTest, BuildTaggedStringStopsAtAMissingArgument)
{
   std::string format = call({"addTaggedString", "%1 hit %2"});
   EXPECT_EQ(call({"buildTaggedString", format.c_str(), "a"}), "a hit ");
   EXPECT_EQ(call({"buildTaggedString", format.c_str(), "a", "b"}), "a hit b");
   std::string big(400, 'x');
   // The first argument and " hit " make 405 characters. The second 400 no longer fit and are left
   // out whole, not cut.
   EXPECT_EQ(call({"buildTaggedString", format.c_str(), big.c_str(), big.c_str()}), big + " hit ");
}

TEST_F(TaggedStringScriptTest, ExpansionFillsTheNineArgumentsAndTaggedOnesGiveTheirText)
{
   NetStringTable *table = NetStringTable::get();
   U32 id = table->intern("%1-%2-%3-%4-%5-%6-%7-%8-%9 %x");
   // The ninth argument is itself tagged: marker, number, space, text. Only the text after the
   // space, "nine", is filled in.
   const char *arguments[] = {"1", "2", "3", "4", "5", "6", "7", "8", "\x01" "12 nine"};
   char buffer[128];
   NetStringTable::expandTaggedString(id, buffer, sizeof(buffer), arguments, 9);
   EXPECT_EQ(std::string(buffer), "\x01" + std::to_string(id) + " 1-2-3-4-5-6-7-8-nine %x");
   NetStringTable::expandTaggedString(id, buffer, sizeof(buffer), arguments, 2);
   // With two arguments, %3 to %9 become empty and their seven dashes remain.
   EXPECT_EQ(std::string(buffer), "\x01" + std::to_string(id) + " 1-2------- %x");
   NetStringTable::expandTaggedString(9999, buffer, sizeof(buffer), arguments, 0);
   EXPECT_EQ(std::string(buffer), "\x01" "9999 <NULL>");
   NetStringTable::expandTaggedString(id, buffer, 6, arguments, 9);
   // A size of 6 leaves room for five characters and the terminator.
   EXPECT_EQ(strlen(buffer), 5u);
}

TEST_F(NetStringTableTest, AHandleHoldsOneReferenceForAsLongAsItLives)
{
   NetStringTable *table = NetStringTable::get();
   U32 id = 0;
   {
      TaggedStringHandle name = TaggedStringHandle::fromText("Rider");
      id = name.getId();
      ASSERT_NE(id, 0u);
      EXPECT_EQ(table->getReferenceCount(id), 1u);
      {
         TaggedStringHandle copy = name;
         TaggedStringHandle byId(id);
         EXPECT_EQ(table->getReferenceCount(id), 3u);
         EXPECT_STREQ(copy.getText(), "Rider");
         // Moving hands over the reference without counting: name, byId and moved now hold the
         // three.
         TaggedStringHandle moved = std::move(copy);
         EXPECT_TRUE(copy.isNull());
         EXPECT_EQ(table->getReferenceCount(id), 3u);
      }
      EXPECT_EQ(table->getReferenceCount(id), 1u);
      // Assigning another string lets the old one go, also onto itself.
      TaggedStringHandle other = TaggedStringHandle::fromText("Walker");
      // With a count of 1, releasing the old string before taking the new one would free the entry
      // here.
      other = other;
      EXPECT_EQ(table->getReferenceCount(other.getId()), 1u);
      other = name;
      EXPECT_EQ(table->getReferenceCount(id), 2u);
      EXPECT_EQ(other, name);
   }
   // The last handle gone, the entry is free.
   EXPECT_EQ(table->lookupString(id), nullptr);
   // A freed id cannot be revived through a handle; the handle comes out null.
   EXPECT_TRUE(TaggedStringHandle(id).isNull());
   EXPECT_TRUE(TaggedStringHandle(0).isNull());
   EXPECT_EQ(TaggedStringHandle().getText(), nullptr);
}

TEST_F(NetStringTableTest, AHandleAndScriptShareTheEntry)
{
   NetStringTable *table = NetStringTable::get();
   TaggedStringHandle handle = TaggedStringHandle::fromText("Shared");
   const U32 id = handle.getId();
   table->addScriptRef(id);
   handle.clear();
   EXPECT_STREQ(table->lookupString(id), "Shared");
   // The flag selects the script count. With the handle cleared this was the last reference, so
   // the entry goes.
   table->release(id, true);
   EXPECT_EQ(table->lookupString(id), nullptr);
}
