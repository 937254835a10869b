#include "sim/netStringTable.h"
#include "core/stringTable.h"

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
   EXPECT_EQ(NetStringTable::get()->lookupString(0), nullptr);
   EXPECT_EQ(NetStringTable::get()->lookupString(1u << 30), nullptr);
}

TEST_F(NetStringTableTest, TheTableGrowsAndKeepsEveryId)
{
   std::vector<U32> ids;
   for (U32 i = 0; i < 1000; i++)
      ids.push_back(NetStringTable::internGlobal(("tag" + std::to_string(i)).c_str()));
   for (U32 i = 0; i < 1000; i++)
   {
      EXPECT_EQ(NetStringTable::get()->lookupString(ids[i]), "tag" + std::to_string(i));
      EXPECT_EQ(NetStringTable::internGlobal(("tag" + std::to_string(i)).c_str()), ids[i]);
   }
}
