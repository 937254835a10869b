/*
 * Builds shadow volumes from flat polygons under a directional light and checks which volumes a
 * later polygon is shaded by and how much of it stays lit. A polygon comes from the tree's
 * allocPoly, gets a volume and its index from addShadowVolume, and is then pushed from the root
 * slot. The push cuts it along the planes already in the tree, notes shading volumes in its
 * surface record and hangs a copy of its own chain where it is lit. The volume must therefore be
 * added before the push. A polygon given to pushPoly or getLitArea is not used again afterwards.
 */
#include "console/consoleTestEnvironment.h"
#include "lightingSystem/qnLightRecord.h"
#include "sceneGraph/shadowBspTree.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
typedef ShadowBspTree::ShadowPoly Poly;
typedef ShadowBspTree::ShadowNode Node;

// GoogleTest makes a new fixture object for each test, so each starts with an empty tree and
// volume indices count from 0. The literal indices in the tests rely on this.
class ShadowBspTreeTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      consoleTest::start();
      sun.type = qnLightRecord::Directional;
      // Straight down, so the shadow of a horizontal square has the same x and y bounds at any
      // lower height. Expected areas can then be worked out by hand.
      sun.direction = Point3F(0.0f, 0.0f, -1.0f);
   }

   // A horizontal square at height z facing down the light, wound
   // counter-clockwise about its normal (0, 0, -1).
   Poly *square(F32 x0, F32 y0, F32 x1, F32 y1, F32 z, ShadowBspTree::SurfaceInfo *surface = nullptr)
   {
      Poly *poly = tree.allocPoly();
      poly->numPoints = 4;
      poly->points[0].set(x0, y0, z);
      poly->points[1].set(x0, y1, z);
      poly->points[2].set(x1, y1, z);
      poly->points[3].set(x1, y0, z);
      // The distance of a point to this plane is z minus the point's own height: zero on the
      // square and positive below it, where the shadow falls.
      poly->plane = Plane3F(0.0f, 0.0f, -1.0f, z);
      poly->surface = surface;
      return poly;
   }

   // Follows the front links only, which is how the planes of one volume are strung together. A
   // null chain has length 0.
   static U32 chainLength(const Node *node)
   {
      U32 count = 0;
      for (; node; node = node->front)
         count++;
      return count;
   }

   ShadowBspTree tree;
   qnLightRecord sun;
};

TEST_F(ShadowBspTreeTest, OnlyADirectionalLightWithAUsableDirectionBuildsAVolume)
{
   struct Case
   {
      S32 type;
      Point3F direction;
   } cases[] = {
      {qnLightRecord::Point, Point3F(0, 0, -1)},
      {qnLightRecord::Spot, Point3F(0, 0, -1)},
      {qnLightRecord::Ambient, Point3F(0, 0, -1)},
      {qnLightRecord::Directional, Point3F(0, 0, 0)},
      {qnLightRecord::Directional, Point3F(NAN, 0, -1)},
      {qnLightRecord::Directional, Point3F(0, INFINITY, -1)},
   };
   // One tree serves all cases, so the volume count of 0 also shows that no earlier case left a
   // volume behind. The last three have the right type but a zero, NaN or infinite direction, from
   // which no edge plane can be made.
   for (const Case &c : cases)
   {
      qnLightRecord light;
      light.type = c.type;
      light.direction = c.direction;
      Poly *poly = square(0, 0, 1, 1, 5);
      tree.addShadowVolume(poly, light);
      EXPECT_EQ(poly->volumeIndex, -1);
      EXPECT_EQ(tree.getVolumeCount(), 0u);
      // A polygon whose volumeIndex is still -1 may be pushed; it simply adds no nodes.
      tree.pushPoly(tree.rootSlot(), poly);
      EXPECT_EQ(tree.getRoot(), nullptr) << "a polygon without a volume hangs nothing";
   }
}

TEST_F(ShadowBspTreeTest, VolumeHasOnePlanePerEdgeThatSpansOneThenItsOwnPlane)
{
   Poly *quad = square(0, 0, 2, 2, 5);
   tree.addShadowVolume(quad, sun);
   // Four edge planes and the polygon's own plane.
   EXPECT_EQ(chainLength(tree.volumeAt(quad->volumeIndex)), 5u);

   Poly *doubled = square(0, 0, 2, 2, 5);
   doubled->numPoints = 5;
   // The edge from point 3 to point 4 has no length and spans no plane with the light, so five
   // edges still give four edge planes and a chain of 5.
   doubled->points[4] = doubled->points[3]; // two equal consecutive points
   tree.addShadowVolume(doubled, sun);
   EXPECT_EQ(chainLength(tree.volumeAt(doubled->volumeIndex)), 5u);

   // A wall standing along the light: its two vertical edges span no plane.
   Poly *wall = tree.allocPoly();
   wall->numPoints = 4;
   wall->points[0].set(0, 0, 0);
   wall->points[1].set(0, 0, 1);
   wall->points[2].set(1, 0, 1);
   wall->points[3].set(1, 0, 0);
   wall->plane = Plane3F(0, 1, 0, 0);
   tree.addShadowVolume(wall, sun);
   EXPECT_EQ(chainLength(tree.volumeAt(wall->volumeIndex)), 3u);

   // Every edge plane faces into the volume; the last is the polygon's own.
   const Node *node = tree.volumeAt(quad->volumeIndex);
   // Stops on the last node instead of running off the chain, so that node is left pointing at the
   // polygon's own plane for the checks after the loop.
   for (; node->front; node = node->front)
   {
      // (1, 1, 0) lies under the middle of the 2 by 2 square, one unit inside each of its four
      // edge planes. A plane facing outward would give -1.
      EXPECT_GT(tree.planeAt(node->planeIndex).distanceTo(Point3F(1, 1, 0)), 0.5f);
      EXPECT_EQ(node->volumeIndex, (U32)quad->volumeIndex);
   }
   const Plane3F &own = tree.planeAt(node->planeIndex);
   EXPECT_EQ(own.z, -1.0f);
   EXPECT_EQ(own.d, 5.0f);
   // These polygons were never pushed, so the test still holds them and gives them back to the
   // tree.
   tree.freePolys(quad);
   tree.freePolys(doubled);
   tree.freePolys(wall);
}

TEST_F(ShadowBspTreeTest, FirstPolygonIsLitAndItsChainBecomesTheRoot)
{
   ShadowBspTree::SurfaceInfo *surface = tree.allocSurface();
   Poly *poly = square(0, 0, 10, 10, 10, surface);
   tree.addShadowVolume(poly, sun);
   tree.pushPoly(tree.rootSlot(), poly);

   const Node *root = tree.getRoot();
   const Node *volume = tree.volumeAt(0);
   ASSERT_NE(root, nullptr);
   EXPECT_NE(root, volume) << "the tree holds a copy of the chain";
   EXPECT_EQ(chainLength(root), chainLength(volume));
   // The copy has its own nodes but refers to the same planes by index. Its back slots are empty,
   // and those are where later polygons beside this one hang their volumes.
   for (; root && volume; root = root->front, volume = volume->front)
   {
      EXPECT_EQ(root->planeIndex, volume->planeIndex);
      EXPECT_EQ(root->back, nullptr);
   }
   EXPECT_TRUE(surface->shadowVolumes.empty());
   EXPECT_EQ(tree.getFirstShadowingVolume(), tree.volumeAt(0));
}

TEST_F(ShadowBspTreeTest, PolygonBehindAnEarlierOneRecordsThatVolumeOnce)
{
   Poly *occluder = square(0, 0, 10, 10, 10);
   tree.addShadowVolume(occluder, sun);
   tree.pushPoly(tree.rootSlot(), occluder);
   EXPECT_EQ(tree.getFirstShadowingVolume(), nullptr) << "no surface record yet";

   ShadowBspTree::SurfaceInfo *surface = tree.allocSurface();
   // Both receivers lie under the occluder and share one surface record. Volume 0 is met twice but
   // must be listed once.
   for (int i = 0; i < 2; i++)
   {
      Poly *receiver = square(2, 2, 4, 4, 0, surface);
      tree.addShadowVolume(receiver, sun);
      tree.pushPoly(tree.rootSlot(), receiver);
   }
   ASSERT_EQ(surface->shadowVolumes.size(), 1u);
   EXPECT_EQ(surface->shadowVolumes[0], 0u);
   // Volume 0 belongs to the occluder, which has no surface record, so the first receiver's volume
   // 1 is returned.
   EXPECT_EQ(tree.getFirstShadowingVolume(), tree.volumeAt(1));

   // One half in the shadow, one half beside it: the volume is recorded, and
   // the lit half hangs its own volume at an empty back slot.
   ShadowBspTree::SurfaceInfo *half = tree.allocSurface();
   // The occluder's edge at x = 10 cuts this square into a shaded part from 5 to 10 and a lit part
   // from 10 to 15.
   Poly *straddler = square(5, 2, 15, 4, 0, half);
   tree.addShadowVolume(straddler, sun);
   tree.pushPoly(tree.rootSlot(), straddler);
   ASSERT_EQ(half->shadowVolumes.size(), 1u);
   EXPECT_EQ(half->shadowVolumes[0], 0u);
   EXPECT_FALSE(tree.getReceivingSlots().empty());
   EXPECT_NE(*tree.getReceivingSlots().last(), nullptr);
}

TEST_F(ShadowBspTreeTest, LitAreaIsThePartOutsideTheVolume)
{
   Poly *occluder = square(0, 0, 10, 10, 10);
   tree.addShadowVolume(occluder, sun);
   // The lit area is measured against this chain directly; nothing is pushed into the tree here.
   Node *volume = tree.volumeAt(occluder->volumeIndex);

   struct Case
   {
      F32 x0, y0, x1, y1;
      // Expected lit area: for the last case 20 * 20 = 400 less the 10 * 10 covered by the
      // occluder gives 300; the third loses 5 * 10 of its 100.
      F32 lit;
   } cases[] = {
      {2, 2, 4, 4, 0.0f},      // wholly inside
      {20, 0, 30, 10, 100.0f}, // wholly outside: its own area
      {5, 0, 15, 10, 50.0f},   // half inside, half outside
      {-5, -5, 15, 15, 300.0f},
   };
   for (const Case &c : cases)
   {
      Poly *poly = square(c.x0, c.y0, c.x1, c.y1, 0);
      // The full area is taken first because the polygon is handed over to getLitArea on the next
      // line.
      EXPECT_NEAR(tree.getPolyArea(poly), (c.x1 - c.x0) * (c.y1 - c.y0), 1e-3f);
      EXPECT_NEAR(tree.getLitArea(volume, poly), c.lit, 1e-3f);
   }
   // Without a volume nothing is shaded and the whole 3 by 3 square counts.
   EXPECT_NEAR(tree.getLitArea(nullptr, square(0, 0, 3, 3, 0)), 9.0f, 1e-4f);
   tree.freePolys(occluder);
}

TEST_F(ShadowBspTreeTest, PointsWithinFiveThousandthsOfAPlaneAreOnIt)
{
   Plane3F plane(0, 0, 1, 0);
   struct Case
   {
      // The height of a level square above the plane z = 0, so all four points have this same
      // distance. The limit itself is already off the plane: 0.005 is Front and -0.005 is Back.
      F32 offset;
      ShadowBspTree::Side side;
   } cases[] = {
      {0.004f, ShadowBspTree::On},    {-0.004f, ShadowBspTree::On},  {0.005f, ShadowBspTree::Front},
      {-0.005f, ShadowBspTree::Back}, {0.0f, ShadowBspTree::On},
   };
   for (const Case &c : cases)
   {
      Poly *poly = square(0, 0, 1, 1, c.offset);
      EXPECT_EQ(tree.classify(poly, plane), c.side) << c.offset;
      tree.freePolys(poly);
   }
   // With no points there is nothing on either side, and the result is On.
   Poly *empty = tree.allocPoly();
   EXPECT_EQ(tree.classify(empty, plane), ShadowBspTree::On);
   tree.freePolys(empty);
}

TEST_F(ShadowBspTreeTest, SplitKeepsThePolygonsRecordsAndTheCrossings)
{
   ShadowBspTree::SurfaceInfo *surface = tree.allocSurface();
   Poly *poly = square(0, 0, 4, 2, 0, surface);
   // An arbitrary index with no volume behind it: split has to copy it to both parts without
   // looking it up.
   poly->volumeIndex = 7;
   Poly *front = nullptr;
   Poly *back = nullptr;
   ASSERT_TRUE(tree.split(poly, Plane3F(1, 0, 0, -1), front, back));
   // The cut at x = 1 leaves each part two old corners and two crossings. The areas are 3 * 2 = 6
   // in front and 1 * 2 = 2 behind.
   EXPECT_EQ(front->numPoints, 4u);
   EXPECT_EQ(back->numPoints, 4u);
   EXPECT_NEAR(tree.getPolyArea(front), 6.0f, 1e-4f);
   EXPECT_NEAR(tree.getPolyArea(back), 2.0f, 1e-4f);
   for (Poly *part : {front, back})
   {
      EXPECT_EQ(part->volumeIndex, 7);
      EXPECT_EQ(part->surface, surface);
   }
   tree.freePolys(front);
   tree.freePolys(back);
}

TEST_F(ShadowBspTreeTest, PolygonsOverThirtyTwoPointsAreRefused)
{
   PrintCapture capture;
   Poly *occluder = square(0, 0, 10, 10, 10);
   tree.addShadowVolume(occluder, sun);
   tree.pushPoly(tree.rootSlot(), occluder);
   // Kept to show that pushing the refused polygon leaves the tree's root in place.
   const Node *root = tree.getRoot();

   Poly *big = square(0, 0, 1, 1, 0);
   // Only four points were filled in; the count by itself must lead to the refusal.
   big->numPoints = 33;
   tree.addShadowVolume(big, sun);
   EXPECT_EQ(big->volumeIndex, -1);
   EXPECT_EQ(tree.getPolyArea(big), 0.0f);
   tree.pushPoly(tree.rootSlot(), big);
   EXPECT_EQ(tree.getRoot(), root);
   Poly *big2 = square(0, 0, 1, 1, 0);
   big2->numPoints = 1000;
   EXPECT_EQ(tree.getLitArea(tree.volumeAt(0), big2), 0.0f);
   EXPECT_TRUE(capture.hasError("ShadowBspTree::pushPoly - polygon of 33 points refused"));
   EXPECT_TRUE(capture.hasError("ShadowBspTree::getLitArea - polygon of 1000 points refused"));
}

TEST_F(ShadowBspTreeTest, PolygonThatWouldSplitPastThirtyTwoPointsStaysWholeWithOneWarning)
{
   PrintCapture capture;
   // Front, back, front, back and 28 points on the plane x = 0: the front
   // part would need 33 points.
   auto make = [&]() {
      Poly *poly = tree.allocPoly();
      poly->numPoints = 32;
      poly->points[0].set(1, 0, 0);
      poly->points[1].set(-1, 1, 0);
      poly->points[2].set(1, 2, 0);
      poly->points[3].set(-1, 3, 0);
      // These points run from y = 2.9 down to 0.2 at x = 0. Being on the plane, they go to both
      // parts: 2 front points + 28 on it + 3 crossings make 33, and the back part comes to the
      // same.
      for (U32 i = 4; i < 32; i++)
         poly->points[i].set(0, 3.0f - (F32)(i - 3) * 0.1f, 0);
      poly->plane = Plane3F(0, 0, -1, 0);
      return poly;
   };
   Poly *poly = make();
   Poly *front = nullptr;
   Poly *back = nullptr;
   EXPECT_FALSE(tree.split(poly, Plane3F(1, 0, 0, 0), front, back));
   // A refused split leaves the polygon intact and in the caller's hands, so it is freed here.
   EXPECT_EQ(poly->numPoints, 32u);
   tree.freePolys(poly);

   // Through the tree and the lit area, the same polygon goes whole.
   Poly *occluder = square(0, 0, 10, 10, 10);
   tree.addShadowVolume(occluder, sun);
   Poly *other = make();
   tree.addShadowVolume(other, sun);
   tree.pushPoly(tree.rootSlot(), occluder);
   tree.pushPoly(tree.rootSlot(), other);
   // The polygon is not divided, so no exact area is expected, only a finite number.
   F32 lit = tree.getLitArea(tree.volumeAt(0), make());
   EXPECT_TRUE(std::isfinite(lit));

   U32 warnings = 0;
   // The capture covers the direct split, the push and the lit area, and the warning may appear
   // only once over all of them.
   for (const PrintCapture::Line &line : capture.lines)
      warnings += line.text.find("too large to split") != std::string::npos;
   EXPECT_EQ(warnings, 1u);
}

TEST_F(ShadowBspTreeTest, DeepTreesNeedNoDeepStack)
{
   // Each polygon lies beside all earlier ones and hangs its volume one
   // level deeper; thousands of levels walk on the heap, not the stack.
   const int count = 3000;
   for (int i = 0; i < count; i++)
   {
      // Squares one unit wide at a spacing of two leave gaps, so none shades another and each is
      // lit in full.
      Poly *poly = square((F32)i * 2, 0, (F32)i * 2 + 1, 1, 10);
      tree.addShadowVolume(poly, sun);
      tree.pushPoly(tree.rootSlot(), poly);
   }
   ShadowBspTree::SurfaceInfo *surface = tree.allocSurface();
   // Lies under the last square, x from 5998.25 to 5998.75. It has to get past the 2999 volumes
   // hung before and end up with volume 2999 alone.
   Poly *last = square((F32)(count - 1) * 2 + 0.25f, 0.25f, (F32)(count - 1) * 2 + 0.75f, 0.75f, 0, surface);
   tree.addShadowVolume(last, sun);
   tree.pushPoly(tree.rootSlot(), last);
   ASSERT_EQ(surface->shadowVolumes.size(), 1u);
   EXPECT_EQ(surface->shadowVolumes[0], (U32)count - 1);
}
} // namespace
