// The terrain editor's hashed square sets and its box and ellipse brushes.
#include "terrainEditorTestSupport.h"

#include <algorithm>
#include <set>
#include <utility>

namespace
{
// Checks the hashed set of squares first on its own, without an editor, and then the brushes that
// fill such a set from a terrain. The set tests look at what must hold after adding, removing and
// replacing: one entry per square, and each entry still found through its bucket. The brush tests
// run on a terrain whose height is x + 2y, so a height tells which vertex was read.
GridInfo square(S32 x, S32 y, F32 height = 0.0f)
{
   GridInfo info;
   info.gridPos = Point2I(x, y);
   info.height = height;
   return info;
}

TEST(TerrainSelection, DuplicateAddIsRefusedAndKeepsTheEntry)
{
   Selection selection;
   GridInfo first = square(4, 7, 2.0f);
   first.weight = 0.25f;
   first.primarySelect = false;
   ASSERT_TRUE(selection.add(first));
   // Same square, different height: the refused add must not touch the height, weight or mark
   // already stored.
   GridInfo second = square(4, 7, 9.0f);
   EXPECT_FALSE(selection.add(second));
   ASSERT_EQ(selection.size(), 1u);
   EXPECT_FLOAT_EQ(selection[0].weight, 0.25f);
   EXPECT_FALSE(selection[0].primarySelect);
   EXPECT_FLOAT_EQ(selection[0].height, 2.0f);
}

TEST(TerrainSelection, RemovingTheOnlyEntryEmptiesEveryBucket)
{
   Selection selection;
   // An empty set averages to 0, with no division by its size.
   EXPECT_FLOAT_EQ(selection.averageHeight(), 0.0f);
   selection.add(square(3, 3));
   EXPECT_FALSE(selection.remove(Point2I(3, 4)));
   EXPECT_TRUE(selection.remove(Point2I(3, 3)));
   EXPECT_TRUE(selection.empty());
   ASSERT_EQ(selection.bucketHeads().size(), 1024u);
   // A head of -1 marks an empty bucket. Removing the only entry has to reset its head, or a later
   // search would follow an index that is gone.
   EXPECT_TRUE(std::all_of(selection.bucketHeads().begin(), selection.bucketHeads().end(),
                           [](S32 head) { return head == -1; }));
   EXPECT_EQ(selection.find(Point2I(3, 3)), -1);
}

// Many squares share buckets; removals in a scattered order move last
// entries into freed slots, which must stay findable.
TEST(TerrainSelection, EveryRemainingEntryIsFoundAfterRemovals)
{
   Selection selection;
   // A plain ordered set serves as the reference that each removal and search is compared with.
   std::set<std::pair<S32, S32>> present;
   for (S32 y = -20; y < 60; y++)
      for (S32 x = -20; x < 60; x++)
      {
         ASSERT_TRUE(selection.add(square(x, y, F32(x + y))));
         present.insert({x, y});
      }
   // The fixed start value gives the same removal order on each run, so a failure can be repeated.
   U32 state = 12345;
   for (S32 i = 0; i < 4000; i++)
   {
      state = state * 1103515245u + 12345u;
      const S32 x = S32((state >> 8) % 80) - 20, y = S32((state >> 20) % 80) - 20;
      // The sequence can name a square twice. The second removal must then report false, just as
      // erase returns 0.
      EXPECT_EQ(selection.remove(Point2I(x, y)), present.erase({x, y}) == 1);
   }
   ASSERT_EQ(selection.size(), present.size());
   for (S32 y = -20; y < 60; y++)
      for (S32 x = -20; x < 60; x++)
      {
         const S32 index = selection.find(Point2I(x, y));
         if (!present.count({x, y}))
         {
            EXPECT_EQ(index, -1);
            continue;
         }
         ASSERT_GE(index, 0) << x << " " << y;
         // An index alone proves little, since removals move entries; the slot must hold the very
         // square asked for.
         EXPECT_TRUE(selection[U32(index)].gridPos.equals(Point2I(x, y)));
      }
}

TEST(TerrainSelection, ReplaceKeepsTheEntrysLinksAndCopyReadsItBack)
{
   Selection selection;
   for (S32 i = 0; i < 50; i++)
      selection.add(square(i, 2 * i));
   GridInfo changed = square(10, 20, 7.5f);
   // The links passed in are junk on purpose. Storing them would break the bucket's chain, so the
   // entry must keep its own.
   changed.next = 999;
   changed.prev = 999;
   ASSERT_TRUE(selection.replaceInfo(changed));
   // The squares added all have y = 2x, so (10, 21) is not in the set and nothing can be replaced.
   EXPECT_FALSE(selection.replaceInfo(square(10, 21)));
   GridInfo out;
   ASSERT_TRUE(selection.copyInfo(Point2I(10, 20), out));
   EXPECT_FLOAT_EQ(out.height, 7.5f);
   EXPECT_NE(out.next, 999);
   for (S32 i = 0; i < 50; i++)
      EXPECT_GE(selection.find(Point2I(i, 2 * i)), 0);
   // One entry has height 7.5 and the other 49 have 0, so the mean is 0.15.
   EXPECT_NEAR(selection.averageHeight(), 7.5f / 50.0f, 1e-6);
}

class TerrainBrushTest : public TerrainEditorTest
{
protected:
   void SetUp() override
   {
      TerrainEditorTest::SetUp();
      // Raw heights are 32 to a unit, so this gives exactly x + 2y. The largest, 765 at (255,
      // 255), is raw 24480 and fits sixteen bits.
      makeTerrain([](S32 x, S32 y) { return U16(32 * (x + 2 * y)); });
   }

   Brush &brush(const char *type, S32 w, S32 h, bool soft, const Point2I &at)
   {
      mEditor->setBrushType(type);
      mEditor->setBrushSize(w, h);
      eval(std::string("TE.enableSoftBrushes = ") + (soft ? "1;" : "0;"));
      // The position is set last, so the squares are laid out with the type, size and softness
      // already in force.
      mEditor->getMouseBrush()->setPosition(at);
      return *mEditor->getMouseBrush();
   }
};

TEST_F(TerrainBrushTest, OneSquareSoftBoxHasFullWeight)
{
   Brush &b = brush("box", 1, 1, true, Point2I(40, 50));
   ASSERT_EQ(b.size(), 1u);
   EXPECT_TRUE(b[0].gridPos.equals(Point2I(40, 50)));
   EXPECT_FLOAT_EQ(b[0].weight, 1.0f);
   EXPECT_FLOAT_EQ(b[0].height, F32(40 + 100));
}

TEST_F(TerrainBrushTest, SoftThreeByThreeBoxWeightsItsRimByTheFilter)
{
   Brush &b = brush("box", 3, 3, true, Point2I(40, 50));
   ASSERT_EQ(b.size(), 9u);
   for (const GridInfo &info : b)
   {
      const bool centre = info.gridPos.equals(Point2I(40, 50));
      // Edge and corner squares weigh the same third, so the weight follows the ring a square is
      // in and not its straight distance.
      EXPECT_NEAR(info.weight, centre ? 1.0f : 0.333333f, 1e-5) << info.gridPos.x << " " << info.gridPos.y;
      EXPECT_LE(std::abs(info.gridPos.x - 40), 1);
      EXPECT_LE(std::abs(info.gridPos.y - 50), 1);
   }
   // Hard brushes weigh every square fully.
   Brush &hard = brush("box", 3, 3, false, Point2I(40, 50));
   for (const GridInfo &info : hard)
      EXPECT_FLOAT_EQ(info.weight, 1.0f);
}

TEST_F(TerrainBrushTest, TwoByTwoEllipseHoldsTheFourSquaresAroundItsCentre)
{
   // An even size has no middle square: the brush covers 9 and 10 on each axis, and all four
   // squares are equally far from the centre.
   Brush &b = brush("ellipse", 2, 2, true, Point2I(10, 10));
   std::set<std::pair<S32, S32>> squares;
   for (const GridInfo &info : b)
   {
      squares.insert({info.gridPos.x, info.gridPos.y});
      EXPECT_NEAR(info.weight, 0.5f, 1e-5);   // the filter at d = 0.5
   }
   EXPECT_EQ(squares, (std::set<std::pair<S32, S32>>{{9, 9}, {10, 9}, {9, 10}, {10, 10}}));
}

TEST_F(TerrainBrushTest, BrushAtTheOriginReadsTheOppositeEdge)
{
   Brush &b = brush("box", 3, 3, false, Point2I(0, 0));
   GridInfo corner;
   bool found = false;
   for (const GridInfo &info : b)
      if (info.gridPos.equals(Point2I(-1, -1)))
      {
         corner = info;
         found = true;
      }
   ASSERT_TRUE(found);
   // Square (-1, -1) wraps round to vertex (255, 255), whose height is 255 + 510 = 765.
   EXPECT_FLOAT_EQ(corner.height, F32(255 + 2 * 255));
   GridInfo info;
   // Reading the same square directly reports that it is off the terrain; the brush keeps it all
   // the same.
   EXPECT_FALSE(mEditor->readSquare(Point2I(-1, -1), info));
   EXPECT_TRUE(mEditor->readSquare(Point2I(255, 0), info));
}

TEST_F(TerrainBrushTest, SelectionBrushNeverHoldsSquares)
{
   Brush &b = brush("selection", 5, 5, false, Point2I(20, 20));
   EXPECT_TRUE(b.empty());
   EXPECT_EQ(b.getSize().x, 1);   // its size does not change
}
} // namespace
