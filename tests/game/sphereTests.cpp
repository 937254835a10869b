// Unit-sphere meshes by level of detail.
#include "game/sphere.h"

#include "console/simTestFixture.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>

// Each level has four times the triangles of the one before, so level 5 of the icosahedron has 20
// * 4^5 = 20480. Asking for level 0 builds nothing further, hence a level count of 1 at that
// point.
TEST(Sphere, LevelsAboveFiveGiveLevelFiveAndZeroTheBaseSolid)
{
   Sphere sphere(20);
   const Sphere::TriangleMesh *base = sphere.getMesh(0);
   ASSERT_NE(base, nullptr);
   EXPECT_EQ(base->numPoly, 20u);
   EXPECT_EQ(sphere.getLevelCount(), 1u);
   const Sphere::TriangleMesh *top = sphere.getMesh(9);
   EXPECT_EQ(top->numPoly, 20480u);
   EXPECT_EQ(sphere.getMesh(5), top);
   // A negative level taken as unsigned is level 5 as well.
   EXPECT_EQ(sphere.getMesh(U32(-1)), top);
}

TEST(Sphere, LevelsAreBuiltInTurnOnDemandAndKept)
{
   Sphere sphere(8);
   const Sphere::TriangleMesh *three = sphere.getMesh(3);
   // Asking for level 3 builds levels 0 to 3, which makes four. Later calls for lower levels find
   // them ready, and the pointer to level 3 stays good throughout.
   EXPECT_EQ(sphere.getLevelCount(), 4u);
   EXPECT_EQ(sphere.getMesh(1)->numPoly, 32u);
   EXPECT_EQ(sphere.getMesh(2)->numPoly, 128u);
   EXPECT_EQ(three->numPoly, 512u);
   EXPECT_EQ(sphere.getMesh(3), three);
   // 4 * 4^5 = 4096. The temporary sphere lives to the end of the statement, long enough for its
   // mesh to be read.
   EXPECT_EQ(Sphere(4).getMesh(5)->numPoly, 4096u);
}

TEST(Sphere, SubdividedCornersLieOnTheUnitSphereAndNormalsFollowTheCornerOrder)
{
   struct Case
   {
      S32 base;
      // Whether the corner order makes the normals point away from the centre. It does for 20
      // faces; for 4 and 8 the normals point inwards.
      bool outward;
   } cases[] = {{4, false}, {8, false}, {20, true}};
   for (const Case &c : cases)
   {
      Sphere sphere(c.base);
      for (U32 level = 0; level <= 2; level++)
      {
         const Sphere::TriangleMesh *mesh = sphere.getMesh(level);
         for (U32 i = 0; i < mesh->numPoly; i++)
         {
            const Sphere::Triangle &t = mesh->poly[i];
            for (const Point3F *p : {&t.a, &t.b, &t.c})
               EXPECT_NEAR(p->length(), 1.0f, 1e-5f) << c.base << " level " << level;
            // The stored normal is the plain cross product of two edges, not scaled to unit
            // length.
            const Point3F expected = mathCross(t.b.minus(t.a), t.c.minus(t.a));
            EXPECT_TRUE(expected.equals(t.normal));
            // The sum of the corners points from the origin towards the middle of the triangle.
            // Just the sign of the dot product counts, so there is no need to divide by three.
            const Point3F centre = t.a.plus(t.b).plus(t.c);
            EXPECT_EQ(mathDot(t.normal, centre) > 0.0f, c.outward) << c.base << " level " << level << " " << i;
         }
      }
   }
}

TEST(Sphere, SplitsEachTriangleIntoFourInTheCornerOrder)
{
   Sphere sphere(8);
   const Sphere::Triangle first = sphere.getMesh(0)->poly[0];   // X+, Z+, Y+
   const Sphere::Triangle *split = sphere.getMesh(1)->poly;
   // The middle of X+ and Z+ is (0.5, 0, 0.5), of length 0.7071; pushed out to the unit sphere it
   // becomes (0.7071, 0, 0.7071).
   const F32 h = std::sqrt(0.5f);
   const Point3F k(h, 0, h), m(h, h, 0), t(0, h, h);   // P+Q, P+R, Q+R
   auto near = [](const Point3F &a, const Point3F &b) { return a.minus(b).length() < 1e-5f; };
   EXPECT_TRUE(near(split[0].a, first.a) && near(split[0].b, k) && near(split[0].c, m));
   EXPECT_TRUE(near(split[1].a, k) && near(split[1].b, first.b) && near(split[1].c, t));
   EXPECT_TRUE(near(split[2].a, m) && near(split[2].b, k) && near(split[2].c, t));
   EXPECT_TRUE(near(split[3].a, m) && near(split[3].b, t) && near(split[3].c, first.c));
}

TEST_F(SimTest, ASphereOfAnUnknownBaseSaysSoAndIsAnIcosahedron)
{
   // Must exist before the sphere, whose constructor prints the error.
   PrintCapture printed;
   Sphere sphere(6);
   EXPECT_TRUE(printed.hasError("no solid with 6 faces"));
   ASSERT_NE(sphere.getMesh(0), nullptr);
   EXPECT_EQ(sphere.getMesh(0)->numPoly, 20u);
   // The same pointer from two different spheres: the base solid is shared between them and not
   // owned by either one.
   EXPECT_EQ(sphere.getMesh(0), Sphere(20).getMesh(0));
   EXPECT_EQ(sphere.getMesh(2)->numPoly, 320u);
}
