// The path manager's knot tables: totals and time bits, refused updates,
// clearing from script, and the demo block written and read back.
#include "console/simTestFixture.h"
#include "core/memStream.h"
#include "sim/pathManager.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
   // A path of knots with the given times, positions (i, 2i, 3i).
   void fill(PathManager &manager, U32 index, const std::vector<S32> &times)
   {
      Vector<Point3F> positions;
      Vector<QuaternionF> rotations;
      Vector<S32> msToNext;
      Vector<U32> smoothing;
      for (size_t i = 0; i < times.size(); i++)
      {
         positions.pushBack(Point3F(F32(i), F32(2 * i), F32(3 * i)));
         rotations.pushBack(QuaternionF());
         // Times stay signed here, so that a test can pass a negative one on to updatePath.
         msToNext.pushBack(times[i]);
         smoothing.pushBack(U32(i % 2));
      }
      manager.updatePath(index, positions, rotations, msToNext, smoothing);
   }
}

TEST(PathManager, TotalsAndTimeBitsFollowTheKnots)
{
   PathManager manager(true);
   // The bits are those needed to write the total: 1500 takes 11, 1000 takes 10 and 200 takes 8. A
   // total of 0 still takes one.
   struct Case
   {
      std::vector<S32> times;
      U32 total, bits;
   } cases[] = {
      {{1000, 500, 0}, 1500, 11},
      {{}, 0, 1},
      {{1}, 1, 1},
      {{1000}, 1000, 10},
      {{-5, 200}, 200, 8},                                  // a negative time counts 0
      {{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, 0xFFFFFFFF, 32}, // the total saturates
   };
   for (const Case &c : cases)
   {
      // Each case adds a path to the same manager, so the index equals the case's position. The
      // check after the loop relies on this: path 4 is the one with -5, stored as 0.
      U32 index = manager.allocatePath();
      fill(manager, index, c.times);
      EXPECT_EQ(manager.pathDuration(index), c.total) << index;
      EXPECT_EQ(manager.pathTimeBitCount(index), c.bits) << index;
      EXPECT_EQ(manager.getPath(index)->positions.size(), U32(c.times.size()));
      EXPECT_EQ(manager.getPath(index)->msToNext.size(), U32(c.times.size()));
   }
   EXPECT_EQ(manager.getPath(4)->msToNext[0], 0u);
}

TEST(PathManager, AnUpdatePastTheEntriesWritesNothing)
{
   PrintCapture capture;
   PathManager manager(true);
   U32 index = manager.allocatePath();
   fill(manager, index, {100});
   // Only path 0 exists. The two knots must neither create entries up to 5 nor land in path 0,
   // which keeps its 100 ms.
   fill(manager, 5, {100, 200});
   EXPECT_TRUE(capture.hasError("PathManager::updatePath - path 5 does not exist (1 paths)"));
   EXPECT_EQ(manager.getPathCount(), 1u);
   EXPECT_EQ(manager.pathDuration(0), 100u);
   // Asking for the duration of a path that does not exist gives 0.
   EXPECT_EQ(manager.pathDuration(5), 0u);

   // After clearing, an old id names nothing; a new path takes id 0 again.
   manager.clearPaths();
   fill(manager, 0, {100});
   EXPECT_EQ(manager.getPathCount(), 0u);
   EXPECT_EQ(manager.allocatePath(), 0u);
}

TEST_F(SimTest, ClearServerPathsEmptiesTheServerTable)
{
   PathManager server(true);
   // The script function works on the global manager, so the local one is put in its place.
   gServerPathManager = &server;
   server.allocatePath();
   server.allocatePath();
   Con::evaluateText("clearServerPaths();");
   EXPECT_EQ(server.getPathCount(), 0u);
   // The manager lives on this stack frame; the global must let go of it before the test returns.
   gServerPathManager = nullptr;
}

TEST(PathManager, TheDemoBlockRoundTripsPositionsAndTimes)
{
   PathManager server(false);
   fill(server, server.allocatePath(), {1000, 500, 0});
   fill(server, server.allocatePath(), {});

   U8 bytes[256] = {};
   MemStream out(sizeof(bytes), bytes);
   ASSERT_TRUE(server.writeDemoPaths(out));
   // 2 paths; 1500 ms, 3 knots; then the first knot (0, 0, 0, 1000).
   const U8 expected[] = {2, 0, 0, 0, 0xDC, 5, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE8, 3, 0, 0};
   for (size_t i = 0; i < sizeof(expected); i++)
      EXPECT_EQ(bytes[i], expected[i]) << i;
   const U32 written = out.getPosition();
   // The path count takes 4 bytes, each path 8 for total and knot count, and each knot 16 for
   // position and time: 4 + 8 + 48 + 8 = 68.
   EXPECT_EQ(written, 4u + 8u + 3 * 16u + 8u);

   PathManager client(false);
   // The stream ends after the bytes written, so the zeros behind them cannot be read as more
   // data.
   MemStream in(written, bytes, true, false);
   ASSERT_TRUE(client.readDemoPaths(in));
   ASSERT_EQ(client.getPathCount(), 2u);
   EXPECT_EQ(client.pathDuration(0), 1500u);
   ASSERT_EQ(client.getPath(0)->positions.size(), 3u);
   EXPECT_FLOAT_EQ(client.getPath(0)->positions[2].z, 6.0f);
   EXPECT_EQ(client.getPath(0)->msToNext[1], 500u);
   // The demo block carries no rotations, so a path read back has positions and times only.
   EXPECT_TRUE(client.getPath(0)->rotations.empty());
   EXPECT_EQ(client.getPath(1)->positions.size(), 0u);
}

TEST(PathManager, DemoBlocksWithCountsBeyondTheBytesLeftAreRefused)
{
   // Each block promises more than it holds. The third claims 0x0FFFFFFF knots of 16 bytes with
   // none following; the last claims one knot but has only 4 of its 16 bytes.
   struct Case
   {
      const char *name;
      std::vector<U8> bytes;
   } cases[] = {
      {"empty", {}},
      {"path count past the end", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"knot count past the end", {1, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"cut inside a knot", {1, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F}},
   };
   for (const Case &c : cases)
   {
      PathManager client(false);
      // One path exists beforehand, so a count of 0 afterwards shows that a refused read also
      // empties the table.
      client.allocatePath();
      std::vector<U8> bytes = c.bytes;
      bytes.push_back(0);   // room so the buffer is never empty
      // The length given leaves out the added byte, so each block still ends where its case says.
      MemStream in(U32(c.bytes.size()), bytes.data(), true, false);
      EXPECT_FALSE(client.readDemoPaths(in)) << c.name;
      EXPECT_EQ(client.getPathCount(), 0u) << c.name;
   }
}
