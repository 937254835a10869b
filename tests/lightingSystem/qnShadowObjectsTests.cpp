// Shadow tests against static meshes: the segment-triangle test, the
// kd-tree that finds the same hits as a loop over every triangle, its depth
// limit for degenerate triangles, and the cache over real mesh strips.
#include "lightingSystem/qnShadowObjects.h"

#include "constructor/constructorSimpleMesh.h"
#include "lightingSystem/qnLightingStats.h"
#include "math/mathRandom.h"

#include <gtest/gtest.h>

namespace
{
   qnObjectInfo::Triangle triangle(const Point3F &a, const Point3F &b, const Point3F &c)
   {
      qnObjectInfo::Triangle t;
      t.corners[0] = a;
      t.corners[1] = b;
      t.corners[2] = c;
      t.plane.setFromPoints(a, b, c);
      return t;
   }

   F32 unitRandom(U32 &state)
   {
      state = state * 1664525u + 1013904223u;
      return F32(state >> 8) / F32(1 << 24);
   }
}

TEST(qnSegmentTriangle, HitsInsideTheTriangleAndTheSegmentOnly)
{
   const Point3F a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
   struct Case
   {
      const char *what;
      Point3F start, end;
      bool hit;
   } cases[] = {
      {"through the middle", Point3F(0.2f, 0.2f, 1), Point3F(0.2f, 0.2f, -1), true},
      {"from the other side", Point3F(0.2f, 0.2f, -1), Point3F(0.2f, 0.2f, 1), true},
      {"starting on the triangle", Point3F(0.2f, 0.2f, 0), Point3F(0.2f, 0.2f, 5), true},
      {"ending on the triangle", Point3F(0.2f, 0.2f, 5), Point3F(0.2f, 0.2f, 0), true},
      {"on an edge", Point3F(0.5f, 0.5f, 1), Point3F(0.5f, 0.5f, -1), true},
      {"at a corner", Point3F(0, 0, 1), Point3F(0, 0, -1), true},
      {"beside it", Point3F(0.6f, 0.6f, 1), Point3F(0.6f, 0.6f, -1), false},
      {"stopping short", Point3F(0.2f, 0.2f, 2), Point3F(0.2f, 0.2f, 0.5f), false},
      {"parallel in its plane", Point3F(-1, 0.2f, 0), Point3F(2, 0.2f, 0), false},
   };
   for (const Case &c2 : cases)
      EXPECT_EQ(qnSegmentHitsTriangle(c2.start, c2.end, a, b, c), c2.hit) << c2.what;
   // A triangle collapsed to a line hits nothing.
   EXPECT_FALSE(qnSegmentHitsTriangle(Point3F(0.5f, 0, 1), Point3F(0.5f, 0, -1), a, b, Point3F(2, 0, 0)));
}

TEST(qnObjectInfo, TheTreeFindsWhatALoopOverEveryTriangleFindsAndOnlyFacingOnes)
{
   U32 state = 7;
   std::vector<qnObjectInfo::Triangle> triangles;
   for (U32 i = 0; i < 300; i++)
   {
      const Point3F centre(unitRandom(state) * 20 - 10, unitRandom(state) * 20 - 10, unitRandom(state) * 20 - 10);
      auto corner = [&]() {
         return centre.plus(
            Point3F(unitRandom(state) - 0.5f, unitRandom(state) - 0.5f, unitRandom(state) - 0.5f).times(6));
      };
      triangles.push_back(triangle(corner(), corner(), corner()));
   }
   MatrixF identity;
   qnObjectInfo info(triangles, Box3F(-10, -10, -10, 10, 10, 10), identity);
   EXPECT_GT(info.getDepth(), 3u);
   U32 hits = 0;
   for (U32 i = 0; i < 400; i++)
   {
      const Point3F start(unitRandom(state) * 30 - 15, unitRandom(state) * 30 - 15, unitRandom(state) * 30 - 15);
      const Point3F end(unitRandom(state) * 30 - 15, unitRandom(state) * 30 - 15, unitRandom(state) * 30 - 15);
      const bool all = info.castRayAll(start, end);
      EXPECT_EQ(info.castRay(start, end), all) << i;
      hits += all;
   }
   EXPECT_GT(hits, 40u);
   EXPECT_LT(hits, 360u);

   // A triangle seen from behind does not shadow (this one faces up).
   std::vector<qnObjectInfo::Triangle> one = {triangle(Point3F(0, 0, 0), Point3F(0, 1, 0), Point3F(1, 0, 0))};
   ASSERT_GT(one[0].plane.z, 0.99f);
   qnObjectInfo single(one, Box3F(0, 0, 0, 1, 1, 0), identity);
   gLightingStats.reset();
   EXPECT_TRUE(single.castRay(Point3F(0.2f, 0.2f, 1), Point3F(0.2f, 0.2f, -1)));
   EXPECT_FALSE(single.castRay(Point3F(0.2f, 0.2f, -1), Point3F(0.2f, 0.2f, 1)));
   EXPECT_EQ(gLightingStats.staticMeshSurfaceOccluderCount, 1u) << "only the facing test counts";
   EXPECT_FALSE(single.castRay(Point3F(5, 5, 1), Point3F(5, 5, -1))) << "outside the root box";
}

TEST(qnObjectInfo, ASegmentStartingOnASplitPlaneIsFollowedToTheSideItHeadsFor)
{
   // The root (-1..1 each way) splits at x = 0; the segment starts on that
   // plane and ends on the triangle's corner in the positive half.
   std::vector<qnObjectInfo::Triangle> one = {
      triangle(Point3F(1, -1, 0.5f), Point3F(1, -1, -1), Point3F(0.5f, 1, -1))};
   MatrixF identity;
   qnObjectInfo info(one, Box3F(-1, -1, -1, 1, 1, 1), identity);
   const Point3F start(0, 0, 0), end(1, -1, 0.5f);
   ASSERT_TRUE(info.castRayAll(start, end));
   EXPECT_TRUE(info.castRay(start, end));
}

TEST(qnSegmentTriangle, ASliverMetByALongSegmentHitsOnlyWithinItsBox)
{
   // Rounding in a triangle a millionth wide once put the hit far below it.
   EXPECT_FALSE(qnSegmentHitsTriangle(Point3F(13, 500, 2.25f), Point3F(-1e-7f, 0, -0.375f),
                                      Point3F(1e-30f, 1e-30f, 1e-30f), Point3F(1e-30f, 1e-30f, 5.5f),
                                      Point3F(0, 7e-7f, 20)));
}

TEST(qnObjectInfo, DegenerateTrianglesStopDescendingAtTheDepthLimit)
{
   // Points, lines and a huge spread: no split separates a point's box, so
   // it would descend for ever.
   std::vector<qnObjectInfo::Triangle> triangles;
   for (U32 i = 0; i < 50; i++)
      triangles.push_back(triangle(Point3F(1, 2, 3), Point3F(1, 2, 3), Point3F(1, 2, 3)));
   triangles.push_back(triangle(Point3F(1e-30f, 0, 0), Point3F(1e-30f, 0, 0), Point3F(2e-30f, 0, 0)));
   triangles.push_back(triangle(Point3F(-1e30f, 0, 0), Point3F(1e30f, 0, 0), Point3F(0, 1e30f, 0)));
   MatrixF identity;
   qnObjectInfo info(triangles, Box3F(-4, -4, -4, 4, 4, 4), identity);
   EXPECT_LE(info.getDepth(), U32(qnObjectInfo::MaxDepth));
   EXPECT_FALSE(info.castRay(Point3F(1, 2, 10), Point3F(1, 2, -10)));
}

TEST(qnShadowObjects, AMeshIsTestedInItsOwnSpaceFromItsOpaqueStrips)
{
   // A unit square strip in z = 0 facing up, moved up by 5 and scaled by 2,
   // and a translucent strip beside it.
   ConstructorSimpleMesh mesh;
   for (const Point3F &p : {Point3F(0, 0, 0), Point3F(1, 0, 0), Point3F(0, 1, 0), Point3F(1, 1, 0),
                            Point3F(3, 0, 0), Point3F(4, 0, 0), Point3F(3, 1, 0)})
   {
      mesh.indices.pushBack(U16(mesh.vertices.size()));
      mesh.vertices.pushBack(p);
      mesh.normals.pushBack(Point3F(0, 0, 1));
   }
   MeshPrimitive square = {};
   square.firstIndex = 0;
   square.indexCount = 4;
   MeshPrimitive glass = square;
   glass.translucent = true;
   glass.firstIndex = 4;
   glass.indexCount = 3;
   mesh.primitives.pushBack(square);
   mesh.primitives.pushBack(glass);
   mesh.bounds = Box3F(0, 0, 0, 4, 1, 0);
   mesh.transform.setPosition(Point3F(0, 0, 5));
   mesh.scale.set(2, 2, 2);

   qnShadowObjects::clear();
   const qnObjectInfo *info = qnShadowObjects::getObjectInfo(&mesh);
   ASSERT_EQ(info->getTriangles().size(), 2u) << "the translucent strip casts no shadow";
   for (const qnObjectInfo::Triangle &t : info->getTriangles())
      EXPECT_GT(t.plane.z, 0.99f) << "both windings face the normals";
   EXPECT_EQ(qnShadowObjects::getObjectInfo(&mesh), info) << "built once";
   // A ray down through (1.5, 1.5): mesh space (0.75, 0.75) after the move
   // and the scale.
   EXPECT_TRUE(qnShadowObjects::castRay(&mesh, Point3F(1.5f, 1.5f, 20), Point3F(1.5f, 1.5f, 0)));
   EXPECT_FALSE(qnShadowObjects::castRay(&mesh, Point3F(2.5f, 0.5f, 20), Point3F(2.5f, 0.5f, 0)));
   EXPECT_FALSE(qnShadowObjects::castRay(&mesh, Point3F(7, 0.2f, 20), Point3F(7, 0.2f, 0))) << "glass";
   qnShadowObjects::clear();
   EXPECT_EQ(qnShadowObjects::getInfoCount(), 0u);
}
