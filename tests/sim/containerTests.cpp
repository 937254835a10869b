/*
 * Checks the container that files scene objects into a wrapping grid of bins and answers box
 * queries, ray casts and radius searches from it. An object is linked into each bin its box
 * covers, or once into an overflow list when the box is too large or not finite. Because the grid
 * repeats, sharing a bin proves nothing, and a query still has to compare the boxes. The tests
 * build objects with the fixture's box(), query gServerContainer, and also change the world from
 * inside callbacks and between search steps.
 */
#include "sceneTestObjects.h"
#include "collision/collision.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
   typedef SceneTest ContainerTest;

   // key is the result vector, which the query passes through as an untyped pointer.
   void collect(SceneObject *object, void *key)
   {
      static_cast<std::vector<SceneObject *> *>(key)->push_back(object);
   }

   std::vector<SceneObject *> findIn(const Box3F &box, U32 mask = ~0u)
   {
      std::vector<SceneObject *> found;
      gServerContainer.forEachObjectInBox(box, mask, collect, &found);
      return found;
   }

   // Follows the object's own chain, which has one link for each bin holding it, or a single link
   // when it is in the overflow list.
   U32 linkCount(const SceneObject *object)
   {
      U32 count = 0;
      for (const Container::BinLink *link = object->getBinLinks(); link; link = link->nextInObject)
         count++;
      return count;
   }

   Box3F slab(F32 x0, F32 x1)
   {
      return Box3F(x0, 0, 0, x1, 10, 10);
   }
}

// A bin is 64 units wide and 16 of them make the period of 1024. When a range crosses the period,
// last runs past 15 so that counting from first to last still ascends: 1000 is in bin 15, 1100
// wraps to 76 in bin 1, and last is given as 1 + 16 = 17.
TEST(ContainerBins, RangesWrapEveryTenTwentyFourUnits)
{
   struct Case
   {
      F32 min, max;
      U32 first, last;
   };
   const Case cases[] = {
      {1000, 1100, 15, 17},   // bins 15, 0 and 1
      {-10, -5, 15, 15},      // wrap(-10) = 1014
      {0, 2000, 0, 15},       // wider than the grid: all 16
      {10, 20, 0, 0},
      {64, 64, 1, 1},
      {-1024, -1024, 0, 0},
      {1023.999f, 1024, 15, 16},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.min);
      U32 first, last;
      Container::binRange(c.min, c.max, first, last);
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
   }
   U32 first, last;
   Container::binRange(std::nanf(""), 5, first, last);
   // The difference is unsigned, so a last below first would wrap to a huge number and fail here
   // too.
   EXPECT_LE(last - first, 15u);
}

TEST_F(ContainerTest, AnObjectAcrossThePeriodIsFoundOnlyWhereItIs)
{
   ContainerTestBox *object = box(slab(1000, 1100));
   EXPECT_EQ(object->getBinMinX(), 15u);
   EXPECT_EQ(object->getBinMaxX(), 17u);
   // Three columns times one row, since y from 0 to 10 stays inside row 0.
   EXPECT_EQ(linkCount(object), 3u);
   EXPECT_EQ(findIn(slab(1050, 1060)), std::vector<SceneObject *>{object});
   // Bin 0 holds it, but its box is elsewhere.
   EXPECT_TRUE(findIn(slab(10, 20)).empty());
   // A box that only touches it finds it.
   EXPECT_EQ(findIn(Box3F(1100, 10, 10, 1110, 20, 20)), std::vector<SceneObject *>{object});
}

TEST_F(ContainerTest, LargeObjectsFillTheRowOrOverflow)
{
   ContainerTestBox *wide = box(Box3F(0, 0, 0, 2000, 10, 1));
   EXPECT_FALSE(gServerContainer.isInOverflow(wide));
   // 2000 units cover all 16 columns, but y stays in one row: 16 * 1 links.
   EXPECT_EQ(linkCount(wide), 16u);
   ContainerTestBox *huge = box(Box3F(0, 0, 0, 2000, 2000, 1));
   // Covering the grid on both axes would take 16 * 16 = 256 links, so this one gets a single
   // overflow link, and the query below must look in that list as well as in the bins.
   EXPECT_TRUE(gServerContainer.isInOverflow(huge));
   EXPECT_EQ(linkCount(huge), 1u);
   std::vector<SceneObject *> found = findIn(Box3F(500, 5, 0, 501, 6, 1));
   EXPECT_EQ(found.size(), 2u);
}

TEST_F(ContainerTest, QueriesMatchTypeAndSkipSuspendedObjects)
{
   ContainerTestBox *a = box(Box3F(0, 0, 0, 1, 1, 1), 1);
   ContainerTestBox *b = box(Box3F(0, 0, 0, 1, 1, 1), 2);
   EXPECT_EQ(findIn(Box3F(0, 0, 0, 1, 1, 1), 1), std::vector<SceneObject *>{a});
   b->suspendCollision();
   b->suspendCollision();
   b->resumeCollision();
   // Two suspensions and one resume leave a count of 1, which still hides the object.
   EXPECT_TRUE(findIn(Box3F(0, 0, 0, 1, 1, 1), 2).empty());
   b->resumeCollision();
   b->resumeCollision();   // stays at 0
   EXPECT_EQ(b->getCollisionDisableCount(), 0u);
   EXPECT_EQ(findIn(Box3F(0, 0, 0, 1, 1, 1), 2), std::vector<SceneObject *>{b});
}

TEST_F(ContainerTest, MovedObjectsAreFoundWhereTheyWent)
{
   ContainerTestBox *object = box(Box3F(0, 0, 0, 1, 1, 1));
   // The old box is in column 0 and the new position in column 4 (300.5 / 64 = 4.7), so the move
   // has to relink the object.
   object->setPosition(Point3F(300.5f, 0.5f, 0.5f));
   EXPECT_TRUE(findIn(Box3F(0, 0, 0, 1, 1, 1)).empty());
   EXPECT_EQ(findIn(Box3F(300, 0, 0, 301, 1, 1)), std::vector<SceneObject *>{object});
}

TEST_F(ContainerTest, NonFiniteBoxesGoToTheOverflowList)
{
   ContainerTestBox *object = box(Box3F(0, 0, 0, 1, 1, 1));
   MatrixF transform;
   transform.setPosition(Point3F(std::numeric_limits<F32>::infinity(), 0, 0));
   object->setTransform(transform);
   EXPECT_TRUE(gServerContainer.isInOverflow(object));
   EXPECT_TRUE(findIn(Box3F(0, 0, 0, 1, 1, 1)).empty());
   transform.setPosition(Point3F(std::nanf(""), 0, 0));
   object->setTransform(transform);
   // The ray passes through the place the box had before; comparisons with NaN must not end up as
   // a hit.
   RayHit hit;
   EXPECT_FALSE(gServerContainer.castRay(Point3F(-5, 0, 0), Point3F(5, 0, 0), ~0u, &hit));
}

namespace
{
   // Travels through key to the callbacks below: what was visited, an object to delete once, and
   // whether the inner query has run.
   struct Reentry
   {
      std::vector<SceneObject *> visited;
      SceneObject *toDelete = nullptr;
      bool nested = false;
   };

   void deleteOnFirst(SceneObject *object, void *key)
   {
      Reentry *state = static_cast<Reentry *>(key);
      state->visited.push_back(object);
      if (state->toDelete)
      {
         SceneObject *victim = state->toDelete;
         // Cleared before the deletion, so that later visits do not use the pointer again.
         state->toDelete = nullptr;
         victim->deleteObject();
      }
   }

   void queryAgain(SceneObject *object, void *key)
   {
      Reentry *state = static_cast<Reentry *>(key);
      state->visited.push_back(object);
      if (!state->nested)
      {
         // Only the first visit starts the inner query, which reports to collect and so does not
         // come back here.
         state->nested = true;
         findIn(Box3F(-100, -100, -100, 100, 100, 100));
      }
   }
}

TEST_F(ContainerTest, ACallbackThatDeletesObjectsNeverReachesThem)
{
   std::vector<ContainerTestBox *> boxes;
   for (S32 i = 0; i < 4; i++)
      boxes.push_back(box(Box3F(F32(i), 0, 0, F32(i) + 1, 1, 1)));
   Reentry state;
   // Whichever comes first deletes the others' last.
   std::vector<SceneObject *> order = findIn(Box3F(0, 0, 0, 4, 1, 1));
   ASSERT_EQ(order.size(), 4u);
   // The last object of the first query is still to come when the callback first runs. This relies
   // on both queries visiting in the same order.
   state.toDelete = order[3];
   gServerContainer.forEachObjectInBox(Box3F(0, 0, 0, 4, 1, 1), ~0u, deleteOnFirst, &state);
   EXPECT_EQ(state.visited.size(), 3u);
   for (SceneObject *seen : state.visited)
      EXPECT_NE(seen, order[3]);
}

TEST_F(ContainerTest, ACallbackThatQueriesAgainSeesEachObjectOnce)
{
   // Each box spans three columns (0 to 150 covers bins 0 to 2), so the walk meets the same object
   // several times. The inner query runs in the middle of that and must not spoil the outer one's
   // knowledge of what it has already reported.
   for (S32 i = 0; i < 3; i++)
      box(Box3F(F32(i) * 100, 0, 0, F32(i) * 100 + 150, 1, 1));
   Reentry state;
   gServerContainer.forEachObjectInBox(Box3F(-1000, -10, -10, 1000, 10, 10), ~0u, queryAgain, &state);
   EXPECT_EQ(state.visited.size(), 3u);
}

TEST_F(ContainerTest, ADestroyedObjectLeavesTheBins)
{
   ContainerTestBox *object = box(Box3F(0, 0, 0, 1, 1, 1));
   ContainerTestBox *unregistered = new ContainerTestBox;
   unregistered->placeAt(Box3F(0, 0, 0, 1, 1, 1));
   gServerContainer.addObject(unregistered);
   EXPECT_EQ(gServerContainer.getObjectCount(), 2u);
   // This object was added by hand and never registered, so its destructor alone has to take it
   // out of the bins.
   delete unregistered;
   object->deleteObject();
   EXPECT_EQ(gServerContainer.getObjectCount(), 0u);
   EXPECT_TRUE(findIn(Box3F(0, 0, 0, 1, 1, 1)).empty());
   RayHit hit;
   EXPECT_FALSE(gServerContainer.castRay(Point3F(-1, 0.5f, 0.5f), Point3F(2, 0.5f, 0.5f), ~0u, &hit));
}

TEST_F(ContainerTest, AContainerGoingAwayReportsAndDetachesItsObjects)
{
   PrintCapture capture;
   // Declared ahead of the container and so destroyed after it. Its pointer must be null by then,
   // or it would lead to a container that is gone.
   ContainerTestBox object;
   object.placeAt(Box3F(0, 0, 0, 1, 1, 1));
   {
      Container container;
      container.addObject(&object);
      EXPECT_EQ(object.getContainer(), &container);
   }
   EXPECT_TRUE(capture.has("Error, a ContainerTestBox ("));
   EXPECT_TRUE(capture.has(") isn't properly out of the bins!"));
   EXPECT_EQ(object.getContainer(), nullptr);
}

TEST_F(ContainerTest, RayCastsFindTheNearestHit)
{
   ContainerTestBox *near = box(Box3F(10, -1, -1, 12, 1, 1));
   ContainerTestBox *far = box(Box3F(20, -1, -1, 22, 1, 1));
   RayHit hit;
   ASSERT_TRUE(gServerContainer.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), ~0u, &hit));
   EXPECT_EQ(hit.object, near);
   // t is the fraction of the ray travelled: 10 of 100 units.
   EXPECT_NEAR(hit.t, 0.1f, 1e-6f);
   EXPECT_NEAR(hit.point.x, 10.0f, 1e-4f);
   EXPECT_NEAR(hit.normal.x, -1.0f, 1e-6f);
   // From the other side, through slabs of columns in the other order.
   ASSERT_TRUE(gServerContainer.castRay(Point3F(100, 0.5f, 0), Point3F(0, -0.5f, 0), ~0u, &hit));
   // Coming from x = 100, the first face met is the one at x = 22, which looks along +x.
   EXPECT_EQ(hit.object, far);
   EXPECT_NEAR(hit.normal.x, 1.0f, 1e-6f);
   EXPECT_FALSE(gServerContainer.castRay(Point3F(0, 5, 0), Point3F(100, 5, 0), ~0u, &hit));
   EXPECT_FALSE(gServerContainer.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), 2, &hit));
}

TEST_F(ContainerTest, RayWalksColumnsRowsAndSlabs)
{
   // The target is in column 3 (200 / 64 = 3.1) and row 4 (300 / 64 = 4.7), and each case leads
   // the walk there differently. The diagonal follows y = x + 100, goes from column 2 to 3, and
   // enters at the corner (200, 300).
   ContainerTestBox *target = box(Box3F(200, 300, -1, 202, 302, 1));
   struct Case
   {
      Point3F start, end;
   };
   const Case cases[] = {
      {Point3F(201, 301, 50), Point3F(201, 301, -50)},   // vertical: one column
      {Point3F(201, 250, 0), Point3F(201, 350, 0)},      // along y: one column
      {Point3F(150, 301, 0), Point3F(250, 301, 0)},      // along x: one row
      {Point3F(150, 250, 0), Point3F(252, 352, 0)},      // diagonal: columns
      {Point3F(-1e12f, 301, 0), Point3F(1e12f, 301, 0)}, // beyond the grid
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.start.x);
      RayHit hit;
      ASSERT_TRUE(gServerContainer.castRay(c.start, c.end, ~0u, &hit));
      EXPECT_EQ(hit.object, target);
   }
   RayHit hit;
   EXPECT_FALSE(gServerContainer.castRay(Point3F(std::nanf(""), 0, 0), Point3F(201, 301, 0), ~0u, &hit));
   EXPECT_FALSE(gServerContainer.castRay(Point3F(-std::numeric_limits<F32>::infinity(), 301, 0),
                                         Point3F(201, 301, 0), ~0u, &hit));
}

TEST_F(ContainerTest, EqualTimesGoToTheOverflowListFirst)
{
   ContainerTestBox *binned = box(Box3F(10, -1, -1, 12, 1, 1));
   // Shares the front face at x = 10 with the binned box, so both are hit at t = 0.1. The overflow
   // hit is kept, and a binned hit at the same time must not replace it.
   ContainerTestBox *overflowing = box(Box3F(10, -1, -1, 3000, 3000, 1));
   ASSERT_FALSE(gServerContainer.isInOverflow(binned));
   ASSERT_TRUE(gServerContainer.isInOverflow(overflowing));
   RayHit hit;
   ASSERT_TRUE(gServerContainer.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), ~0u, &hit));
   EXPECT_EQ(hit.object, overflowing);
}

TEST_F(ContainerTest, RayCastsSkipFlattenedObjects)
{
   ContainerTestBox *flat = box(Box3F(10, -1, -1, 12, 1, 1));
   // A scale of 0 has no inverse, so a ray cannot be carried into the object's own space; both
   // kinds of cast must pass it by.
   flat->setScale(Point3F(2, 0, 0));
   RayHit hit;
   EXPECT_FALSE(gServerContainer.castRay(Point3F(0, 0, 0), Point3F(100, 0, 0), ~0u, &hit));
   EXPECT_FALSE(gServerContainer.castRayVisual(Point3F(0, 0, 0), Point3F(100, 0, 0), ~0u, &hit));
}

TEST_F(ContainerTest, RadiusSearchSortsAndSkipsDeletedObjects)
{
   ContainerTestBox *far = box(Box3F(6, 0, 0, 7, 1, 1));
   ContainerTestBox *near = box(Box3F(2, 0, 0, 3, 1, 1));
   box(Box3F(50, 0, 0, 51, 1, 1));
   EXPECT_EQ(gServerContainer.currentSearchDistance(), 0.0f);
   gServerContainer.startRadiusSearch(Point3F(0, 0.5f, 0.5f), 8, ~0u);
   // Deleted after the search has started, so the search must notice that a result is gone and
   // move on to far, whose centre is 6.5 away.
   near->deleteObject();
   EXPECT_EQ(gServerContainer.nextSearchResult(), far->getId());
   EXPECT_NEAR(gServerContainer.currentSearchDistance(), 6.5f, 1e-5f);
   EXPECT_NEAR(gServerContainer.currentSearchRadiusDistance(), 5.5f, 1e-5f);
   EXPECT_EQ(gServerContainer.nextSearchResult(), 0u);
   EXPECT_EQ(gServerContainer.nextSearchResult(), 0u);
   // Running off the end also clears the current result, and the distance is 0 again as before the
   // first search.
   EXPECT_EQ(gServerContainer.currentSearchDistance(), 0.0f);
}
