#include "platform/profiler.h"
#include "console/consoleTestEnvironment.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
   void blockA();
   void blockB()
   {
      PROFILE_SCOPE(ProfilerTestB);
   }
   void blockA()
   {
      PROFILE_SCOPE(ProfilerTestA);
      blockB();
   }
   void recursive(U32 depth)
   {
      PROFILE_SCOPE(ProfilerTestRecursive);
      if (depth)
         recursive(depth - 1);
   }
   void frame(void (*body)())
   {
      PROFILE_SCOPE(ProfilerTestFrame);
      body();
   }

   /// Runs one outermost block so that pending enables and dumps apply.
   void idleFrame()
   {
      frame([] {});
   }

   /// The dump of the calling thread. Every thread that ever entered a
   /// block keeps its instance and prints a section of its own (a flat
   /// table and a tree, each after "Profiler Data Dump:"); threads of earlier
   /// tests have ended and recorded nothing since, so the calling thread's
   /// section is the one whose tree has the most lines.
   std::vector<std::string> dumpLines()
   {
      consoleTest::Capture capture;
      gProfiler->dumpAll();
      idleFrame();   // the dump of a busy thread happens when its outermost block ends
      std::vector<std::vector<std::string>> sections;
      std::vector<size_t> treeSizes;
      U32 headers = 0;
      for (const consoleTest::PrintedLine &line : capture.printed())
      {
         if (line.text == "Profiler Data Dump:" && headers++ % 2 == 0)
         {
            sections.emplace_back();
            treeSizes.push_back(0);
         }
         if (sections.empty())
            continue;
         sections.back().push_back(line.text);
         if (headers % 2 == 0)
            treeSizes.back()++;
      }
      size_t best = 0;
      for (size_t i = 0; i < sections.size(); i++)
         if (treeSizes[i] > treeSizes[best])
            best = i;
      return sections.empty() ? std::vector<std::string>() : sections[best];
   }

   /// The line of the flat table (before the tree) that names the block.
   std::string flatLine(const std::vector<std::string> &lines, const char *name)
   {
      U32 headers = 0;
      for (const std::string &line : lines)
      {
         if (line == "Profiler Data Dump:")
            headers++;
         if (headers == 1 && line.size() > 26 && line.substr(26) == name)
            return line;
      }
      return "";
   }

   std::vector<std::string> treeLines(const std::vector<std::string> &lines)
   {
      std::vector<std::string> tree;
      U32 headers = 0;
      for (const std::string &line : lines)
      {
         if (line == "Profiler Data Dump:")
         {
            headers++;
            continue;
         }
         if (headers == 2)
            tree.push_back(line);
      }
      return tree;
   }

   S32 invocations(const std::string &line)
   {
      return std::stoi(line.substr(16, 8));
   }

   class ProfilerTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         ASSERT_NE(gProfiler, nullptr);
         gProfiler->enable(true);
         idleFrame();
         dumpLines();   // start from zero counters
      }
      void TearDown() override
      {
         gProfiler->enable(false);
         idleFrame();
      }
   };
}

TEST_F(ProfilerTest, DumpListsEveryBlockAndTheNestingTree)
{
   frame([] { recursive(0); });
   dumpLines();
   frame(blockA);
   frame(blockA);
   std::vector<std::string> lines = dumpLines();
   ASSERT_GE(lines.size(), 4u);
   EXPECT_EQ(lines[0], "Profiler Data Dump:");
   EXPECT_EQ(lines[1], "Profiled blocks ordered by non-sub total time:");
   EXPECT_EQ(lines[3], "%NSTime  % Time  Invoke #  Name");

   std::string a = flatLine(lines, "ProfilerTestA");
   ASSERT_FALSE(a.empty());
   EXPECT_EQ(invocations(a), 2);
   EXPECT_EQ(invocations(flatLine(lines, "ProfilerTestB")), 2);
   // Blocks that did not run since the last dump are listed with zeros.
   EXPECT_EQ(invocations(flatLine(lines, "ProfilerTestRecursive")), 0);
#if !CRELIX_SYSTEM_ALLOCATOR
   EXPECT_NE(flatLine(lines, "MemoryAlloc"), "");   // the engine heap profiles itself
#endif

   std::vector<std::string> tree = treeLines(lines);
   ASSERT_GE(tree.size(), 4u);
   EXPECT_EQ(tree[0], "------------- ROOT ----------------");
   bool sawFrame = false, sawA = false, sawB = false;
   for (const std::string &line : tree)
   {
      if (line.size() < 26)
         continue;
      sawFrame |= line.substr(26) == "  ProfilerTestFrame";
      sawA |= line.substr(26) == "    ProfilerTestA";
      sawB |= line.substr(26) == "      ProfilerTestB";
   }
   EXPECT_TRUE(sawFrame && sawA && sawB);
}

TEST_F(ProfilerTest, OwnTimesAndTopLevelTotalsEachSumToOneHundred)
{
   frame(blockA);
   std::vector<std::string> lines = dumpLines();
   F64 ownSum = 0;
   U32 headers = 0;
   for (const std::string &line : lines)
   {
      if (line == "Profiler Data Dump:")
         headers++;
      else if (headers == 1 && line.size() > 26 && (line[0] == ' ' || (line[0] >= '0' && line[0] <= '9')))
         ownSum += std::stod(line.substr(0, 7));
   }
   EXPECT_NEAR(ownSum, 100.0, 0.05);

   // Every recorded cycle lies under one top-level block (two blanks in).
   F64 topSum = 0;
   for (const std::string &line : treeLines(lines))
      if (line.size() > 28 && line.substr(26, 2) == "  " && line[28] != ' ')
         topSum += std::stod(line.substr(0, 7));
   EXPECT_NEAR(topSum, 100.0, 0.05);
}

TEST_F(ProfilerTest, DirectRecursionCountsAsOneInvocation)
{
   frame([] { recursive(5); });
   std::vector<std::string> lines = dumpLines();
   EXPECT_EQ(invocations(flatLine(lines, "ProfilerTestRecursive")), 1);
}

TEST_F(ProfilerTest, OneNameUnderTwoParentsIsTwoNodesButOneFlatLine)
{
   frame([] {
      blockA();   // B under A
      blockB();   // B under the frame
   });
   std::vector<std::string> lines = dumpLines();
   EXPECT_EQ(invocations(flatLine(lines, "ProfilerTestB")), 2);
   U32 treeNodes = 0;
   for (const std::string &line : treeLines(lines))
      if (line.size() > 26 && line.find("ProfilerTestB") != std::string::npos)
         treeNodes++;
   EXPECT_EQ(treeNodes, 2u);
}

TEST_F(ProfilerTest, EnablingTakesEffectOnlyAfterTheOutermostBlockEnds)
{
   gProfiler->enable(false);
   idleFrame();
   dumpLines();
   gProfiler->enable(false);
   idleFrame();

   frame([] {
      gProfiler->enable(true);
      blockA();   // still off: the frame was entered while disabled
   });
   frame(blockA);   // on from here
   std::vector<std::string> lines = dumpLines();
   EXPECT_EQ(invocations(flatLine(lines, "ProfilerTestA")), 1);
}

#include "testing/assertRecorder.h"

TEST(ProfilerRoot, ADuplicateBlockNameIsAFatalAssertion)
{
   // Roots stay registered for the whole run, as blocks' statics do, so
   // they are kept (and never destroyed) here too; each run of the test
   // takes a name of its own.
   static std::deque<std::string> *names = new std::deque<std::string>;
   static std::deque<ProfilerRoot> *roots = new std::deque<ProfilerRoot>;
   names->push_back("ProfilerTestDuplicateName" + std::to_string(names->size()));
   const char *name = names->back().c_str();
   AssertRecorder recorder;
   roots->emplace_back(name);
   EXPECT_EQ(recorder.count, 0);
   roots->emplace_back(name);
   EXPECT_EQ(recorder.count, 1);
   EXPECT_NE(recorder.lastLine.find("encountered duplicate profiler block name '" + names->back() + "'"),
             std::string::npos);
}
