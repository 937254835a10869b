/*
 * Feeds planes to a ConvexBrush through addFace, builds it and checks the resulting points, edges,
 * polygons and bounds, then the calls that read them: rescaling, ray casts, poly list export and
 * face drawing. A plane holds a normal n and a distance d, and a point p lies inside the solid
 * where n·p + d is negative, so normals point outward. Planes have to be in place before
 * buildFromPlanes, which succeeds once per brush, and the geometry can be read only after that.
 * Each test therefore starts from fresh brushes, and each bad plane set gets its own.
 */
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexBrush.h"
#include "console/consoleTestEnvironment.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   class ConvexBrushTest : public ::testing::Test
   {
   protected:
      // The test framework runs this before each test of the fixture, so the console is up before
      // a brush prints a message.
      void SetUp() override { consoleTest::start(); }

      // The box min..max as six outward planes.
      static void addBox(ConvexBrush &brush, const Point3F &min, const Point3F &max)
      {
         // With max.x = 64 this gives d = -64: the point x = 60 is at -4, inside, and x = 70 at
         // +6, outside. Being added first also makes +x plane 0, which the unit scale test relies
         // on.
         brush.addFace(Plane3F(1, 0, 0, -max.x));
         // For the lower limit the normal is flipped, so d is min.x without a sign change: -x +
         // min.x is negative once x exceeds min.x.
         brush.addFace(Plane3F(-1, 0, 0, min.x));
         brush.addFace(Plane3F(0, 1, 0, -max.y));
         brush.addFace(Plane3F(0, -1, 0, min.y));
         brush.addFace(Plane3F(0, 0, 1, -max.z));
         brush.addFace(Plane3F(0, 0, -1, min.z));
      }
   };
}

TEST_F(ConvexBrushTest, SixAxisPlanesBuildAClosedCube)
{
   ConvexBrush brush;
   addBox(brush, Point3F(0, 0, 0), Point3F(1, 1, 1));
   ASSERT_TRUE(brush.buildFromPlanes());
   EXPECT_EQ(brush.status, ConvexBrush::Good);
   // Corners and edges are shared between faces: six faces of four sides give 24 sides, and two
   // faces meet at each edge, so 12 edges. 8 - 12 + 6 = 2, as for any closed convex solid.
   EXPECT_EQ(brush.faces.points.size(), 8u);
   ASSERT_EQ(brush.faces.polygons.size(), 6u);
   ASSERT_EQ(brush.faces.edges.size(), 12u);
   for (const OptimizedPolyList::Edge &edge : brush.faces.edges)
      EXPECT_EQ(edge.type, 2u);
   EXPECT_TRUE(brush.bounds.min.equals(Point3F(0, 0, 0)));
   EXPECT_TRUE(brush.bounds.max.equals(Point3F(1, 1, 1)));
   // Every face has four corners wound clockwise seen from outside.
   for (const OptimizedPolyList::Poly &poly : brush.faces.polygons)
   {
      ASSERT_EQ(poly.vertexCount, 4u);
      // Polygons keep no corners of their own: each one is a run of vertexCount entries in the
      // shared index array, and those entries index points.
      const U32 *run = &brush.faces.indices[poly.vertexStart];
      Plane3F wound;
      // Three corners are enough because the face is flat. The plane made from them must face the
      // same way as the stored one; both normals have unit length, so their dot product is 1, and
      // a reversed winding would give -1.
      wound.setFromPoints(brush.faces.points[run[0]], brush.faces.points[run[1]], brush.faces.points[run[2]]);
      Point3F n = brush.faces.planes[poly.planeIndex].getNormal();
      EXPECT_NEAR(mathDot(wound.getNormal(), n), 1.0f, 1e-5f);
   }
   // Built once.
   EXPECT_FALSE(brush.buildFromPlanes());
}

TEST_F(ConvexBrushTest, AWedgeOfFivePlanesBuilds)
{
   ConvexBrush brush;
   brush.addFace(Plane3F(0, 0, -1, 0));                 // floor
   brush.addFace(Plane3F(0, -1, 0, 0));                 // y >= 0
   brush.addFace(Plane3F(0, 1, 0, -1));                 // y <= 1
   brush.addFace(Plane3F(-1, 0, 0, 0));                 // x >= 0
   // 0.7071068 is 1/√2, which keeps the normal at unit length; d is scaled by the same factor, so
   // the plane still passes through x + z = 1.
   brush.addFace(Plane3F(0.7071068f, 0, 0.7071068f, -0.7071068f));   // x + z <= 1
   ASSERT_TRUE(brush.buildFromPlanes());
   // Two triangular ends at y = 0 and y = 1 give six corners. With three four-sided faces between
   // them the sides add up to 2·3 + 3·4 = 18, two to an edge, so nine edges.
   EXPECT_EQ(brush.faces.points.size(), 6u);
   EXPECT_EQ(brush.faces.edges.size(), 9u);
}

TEST_F(ConvexBrushTest, BadPlaneSetsGiveTheirStatus)
{
   ConvexBrush three;
   three.addFace(Plane3F(1, 0, 0, -1));
   three.addFace(Plane3F(0, 1, 0, -1));
   three.addFace(Plane3F(0, 0, 1, -1));
   EXPECT_FALSE(three.buildFromPlanes());
   EXPECT_EQ(three.status, ConvexBrush::TooFewPlanes);
   EXPECT_EQ(std::string(three.statusText), "This brush only has 3 planes which is insufficent to create a convex "
                                            "volume. Possibly a badly formatted .map?");

   ConvexBrush coincident;
   addBox(coincident, Point3F(0, 0, 0), Point3F(1, 1, 1));
   // Repeats the box's own +x plane. The first six planes would build by themselves, so the
   // duplicate alone makes the build fail.
   coincident.addFace(Plane3F(1, 0, 0, -1));
   EXPECT_FALSE(coincident.buildFromPlanes());
   EXPECT_EQ(coincident.status, ConvexBrush::BadFaces);
   EXPECT_NE(std::string(coincident.statusText).find("bad faces"), std::string::npos);

   ConvexBrush parallel;
   // Six planes pass the count check that stopped the first brush, but their normals are all +x or
   // -x, so no three of them meet in a point.
   for (S32 i = 0; i < 6; i++)
      parallel.addFace(Plane3F(i & 1 ? -1.0f : 1.0f, 0, 0, -F32(i)));
   EXPECT_FALSE(parallel.buildFromPlanes());
   EXPECT_EQ(parallel.status, ConvexBrush::BadFaces);

   ConvexBrush open;   // a half-space corner: faces without enough corners
   open.addFace(Plane3F(1, 0, 0, -1));
   open.addFace(Plane3F(0, 1, 0, -1));
   open.addFace(Plane3F(0, 0, 1, -1));
   // The unit normal (1/√3 per axis) puts this plane 5 from the origin, while the corner (1, 1, 1)
   // is only about 1.73 out. It cuts nothing off, and the volume stays open towards negative x, y
   // and z.
   open.addFace(Plane3F(0.5773503f, 0.5773503f, 0.5773503f, -5));
   EXPECT_FALSE(open.buildFromPlanes());
   EXPECT_NE(open.status, ConvexBrush::Good);

   ConvexBrush notFinite;
   addBox(notFinite, Point3F(0, 0, 0), Point3F(1, 1, 1));
   // Comparisons with NaN are false, so a range test can let such a plane through unnoticed; the
   // build still has to end in a status other than Good.
   notFinite.addFace(Plane3F(std::nanf(""), 0, 0, 0));
   EXPECT_FALSE(notFinite.buildFromPlanes());
   EXPECT_NE(notFinite.status, ConvexBrush::Good);
}

TEST_F(ConvexBrushTest, UnitScaleDividesCornersAndPlanes)
{
   ConvexBrush brush;
   addBox(brush, Point3F(0, 0, 0), Point3F(64, 32, 32));
   ASSERT_TRUE(brush.buildFromPlanes());
   EXPECT_TRUE(brush.setUnitScale(32));
   EXPECT_EQ(brush.unitScale, 32.0f);
   // The order of the built points is not part of the contract, so the scaled corner (64 / 32, 0,
   // 0) is searched for instead of read at a fixed index.
   bool found = false;
   for (const Point3F &p : brush.faces.points)
      found = found || p.equals(Point3F(2, 0, 0));
   EXPECT_TRUE(found);
   // Plane 0 is the +x face from addBox: -64 / 32 is exact in floating point, so it can be
   // compared without a tolerance.
   EXPECT_EQ(brush.faces.planes[0].d, -2.0f);
   EXPECT_TRUE(brush.bounds.max.equals(Point3F(2, 1, 1)));
}

TEST_F(ConvexBrushTest, RaysEnterThroughAFace)
{
   ConvexBrush brush;
   addBox(brush, Point3F(-1, -1, -1), Point3F(1, 1, 1));
   ASSERT_TRUE(brush.buildFromPlanes());
   struct Case
   {
      Point3F start, end;
      bool hits;
      F32 t;
      Point3F normal;
   };
   // t is the fraction of the way from start to end. From x = -5 to 5 the face at x = -1 is met
   // after 4 of 10 units, so 0.4; from z = 3 to -3 the face at z = 1 after 2 of 6, so 1/3. A start
   // exactly on a face counts as entering at t = 0, while a start inside is no hit.
   const Case cases[] = {
      {Point3F(-5, 0, 0), Point3F(5, 0, 0), true, 0.4f, Point3F(-1, 0, 0)},
      {Point3F(0, 0, 3), Point3F(0, 0, -3), true, 1.0f / 3.0f, Point3F(0, 0, 1)},
      {Point3F(-5, 0, 0), Point3F(-2, 0, 0), false, 0, Point3F()},   // ends before
      {Point3F(0, 0, 0), Point3F(5, 0, 0), false, 0, Point3F()},     // starts inside
      {Point3F(-5, 3, 0), Point3F(5, 3, 0), false, 0, Point3F()},    // passes by
      {Point3F(-1, 0, 0), Point3F(5, 0, 0), true, 0, Point3F(-1, 0, 0)}, // starts on a face
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.start.x * 10 + c.start.z);
      RayHit hit;
      ASSERT_EQ(brush.castRay(c.start, c.end, &hit), c.hits);
      if (!c.hits)
         continue;
      EXPECT_NEAR(hit.t, c.t, 1e-6f);
      EXPECT_TRUE(hit.normal.equals(c.normal));
   }
   // A caller that only needs yes or no may pass a null hit.
   EXPECT_TRUE(brush.castRay(Point3F(-5, 0, 0), Point3F(5, 0, 0), nullptr));
}

TEST_F(ConvexBrushTest, FacesGoToAPolyListAndDrawingChecksTheIndex)
{
   ConvexBrush brush;
   addBox(brush, Point3F(0, 0, 0), Point3F(1, 1, 1));
   PrintCapture capture;
   // The brush already has its planes here but no geometry, so the export must refuse and print
   // its message. The same brush is then built and exported.
   ConcretePolyList none;
   EXPECT_FALSE(brush.getPolyList(&none));
   EXPECT_TRUE(capture.has("ConvexBrush::getPolyList(): no verts or faces"));

   ASSERT_TRUE(brush.buildFromPlanes());
   ConcretePolyList list;
   ASSERT_TRUE(brush.getPolyList(&list));
   ASSERT_EQ(list.polygons.size(), 6u);
   for (U32 f = 0; f < 6; f++)
   {
      // The surface key carries the face's index, which lets a user of the list trace a polygon
      // back to its brush face.
      EXPECT_EQ(list.polygons[f].surfaceKey, f);
      EXPECT_EQ(list.polygons[f].vertexCount, 4u);
      // The cube's centre is half a unit behind each face, so a negative distance also proves that
      // the exported planes still point outward.
      EXPECT_NEAR(list.polygons[f].plane.distanceTo(Point3F(0.5f, 0.5f, 0.5f)), -0.5f, 1e-5f);
   }

   // Valid faces are 0 to 5, so 6 is the first index past the end.
   EXPECT_FALSE(brush.debugRenderFace(6, false));
   EXPECT_TRUE(capture.has("ConvexBrush::debugRenderFace(): face is outside range"));
}
