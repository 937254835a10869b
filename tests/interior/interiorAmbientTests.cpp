/*
 * Checks how a ray hit on a building becomes an ambient colour, blended from the colours at the
 * corners of the surface that was hit. Each test builds a square, may damage or reshape it, adds
 * it with an optional colour list to an InteriorInstance and samples a hand-made hit. The colour
 * argument is input as well as output: it keeps its value when no triangle holds the point or a
 * record is bad, and only the return value tells these two apart.
 */
#include "collision/collision.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A 10 x 10 square in z = 0 as the strip 0, 1, 2, 3 (triangles (0, 1, 2)
// and (2, 1, 3)), facing down so the strip winds inward.
Interior *square()
{
   Interior *interior = new Interior;
   const Point3F points[4] = {Point3F(0, 0, 0), Point3F(10, 0, 0), Point3F(0, 10, 0), Point3F(10, 10, 0)};
   for (const Point3F &p : points)
      interior->vertices.pushBack({p, 0.0f});
   // Winding i names vertex i, so corner, winding and vertex share one number until a test changes
   // an entry.
   for (U32 i = 0; i < 4; i++)
      interior->windings.pushBack(i);
   interior->planes.pushBack(Plane3F(0, 0, 1, 0));
   Interior::Surface surface = {};
   surface.windingCount = 4;
   // The plane itself faces +z; the flip bit turns the surface down.
   surface.planeRef = Interior::PlaneFlipBit | 0;
   interior->surfaces.pushBack(surface);
   return interior;
}

RayHit hitAt(F32 x, F32 y, U32 face = 0)
{
   RayHit hit;
   hit.point.set(x, y, 0);
   // Only the point and the face are set, the point in the plane of the square.
   hit.face = face;
   return hit;
}

Vector<ColorI> *cornerColours(const ColorI &c0, const ColorI &c1, const ColorI &c2, const ColorI &c3)
{
   Vector<ColorI> *colours = new Vector<ColorI>;
   for (const ColorI &c : {c0, c1, c2, c3})
      colours->pushBack(c);
   return colours;
}

TEST(InteriorAmbient, VertexColoursInterpolateAcrossTheStripTriangles)
{
   InteriorInstance instance;
   instance.addDetailLevel(square(), cornerColours(ColorI(255, 0, 0), ColorI(0, 255, 0), ColorI(0, 0, 255),
                                                   ColorI(255, 255, 255)));
   struct Case
   {
      // At (2.5, 2.5) the corners 0, 1 and 2 weigh 0.5, 0.25 and 0.25, which gives exactly those
      // shares of red, green and blue. At (7.5, 7.5) white corner 3 weighs 0.5 and green and blue
      // 0.25 each: red 0.5, the others 0.75.
      F32 x, y, r, g, b;
   } cases[] = {
      {0, 0, 1, 0, 0},         // corner 0
      {2.5f, 2.5f, 0.5f, 0.25f, 0.25f},
      {10, 10, 1, 1, 1},       // corner 3, second triangle (2, 1, 3)
      {7.5f, 7.5f, 0.5f, 0.75f, 0.75f},
   };
   for (const Case &c : cases)
   {
      // -1 lies outside the range of a colour, so a channel left unwritten fails, alpha included.
      ColorF colour(-1, -1, -1, -1);
      ASSERT_TRUE(instance.sampleAmbientLight(hitAt(c.x, c.y), colour)) << c.x;
      EXPECT_NEAR(colour.red, c.r, 1e-4f) << c.x;
      EXPECT_NEAR(colour.green, c.g, 1e-4f) << c.x;
      EXPECT_NEAR(colour.blue, c.b, 1e-4f) << c.x;
      EXPECT_EQ(colour.alpha, 1.0f);
   }
}

TEST(InteriorAmbient, NoVertexColoursGiveWhite)
{
   // A null list and a list with no entries must mean the same, full white, and must replace the
   // grey passed in.
   for (bool emptyList : {false, true})
   {
      InteriorInstance instance;
      instance.addDetailLevel(square(), emptyList ? new Vector<ColorI> : nullptr);
      ColorF colour(0.3f, 0.3f, 0.3f, 1);
      ASSERT_TRUE(instance.sampleAmbientLight(hitAt(3, 3), colour));
      EXPECT_NEAR(colour.red, 1.0f, 1e-5f);
      EXPECT_NEAR(colour.green, 1.0f, 1e-5f);
      EXPECT_NEAR(colour.blue, 1.0f, 1e-5f);
   }
}

TEST(InteriorAmbient, PointOutsideEveryTriangleKeepsTheOldColourAsAValidSample)
{
   InteriorInstance instance;
   instance.addDetailLevel(square(), nullptr);
   ColorF colour(0.3f, 0.2f, 0.1f, 1);
   // x = 20 is past the square's edge at 10. The call still succeeds, so callers have to pass in a
   // colour they can live with.
   EXPECT_TRUE(instance.sampleAmbientLight(hitAt(20, 3), colour));
   EXPECT_EQ(colour.red, 0.3f);
   EXPECT_EQ(colour.blue, 0.1f);
}

TEST(InteriorAmbient, BadRecordsGiveNoSample)
{
   struct Case
   {
      const char *what;
      // Each function breaks one lookup. The winding start is chosen for its overflow: 0xFFFFFFFE
      // + 4 wraps to 2 in 32 bits, which would pass a plain comparison of the end with the 4
      // windings.
      void (*damage)(Interior &);
      U32 face;
   } cases[] = {
      {"face -1", [](Interior &) {}, 0xFFFFFFFFu},
      {"face past the surfaces", [](Interior &) {}, 1},
      {"plane index", [](Interior &i) { i.surfaces[0].planeRef = 5; }, 0},
      {"winding count", [](Interior &i) { i.surfaces[0].windingCount = 40; }, 0},
      {"winding start", [](Interior &i) { i.surfaces[0].windingStart = 0xFFFFFFFEu; }, 0},
      {"point index", [](Interior &i) { i.windings[1] = 99; }, 0},
   };
   for (const Case &c : cases)
   {
      InteriorInstance instance;
      Interior *interior = square();
      c.damage(*interior);
      // All four colours are present and (3, 3) lies within the square, so only the damage can
      // make the sample fail.
      instance.addDetailLevel(interior, cornerColours(ColorI(), ColorI(), ColorI(), ColorI()));
      ColorF colour(0.3f, 0.3f, 0.3f, 1);
      EXPECT_FALSE(instance.sampleAmbientLight(hitAt(3, 3, c.face), colour)) << c.what;
      EXPECT_EQ(colour.red, 0.3f) << c.what;
   }

   InteriorInstance shortColours;
   // Two colours for four corners: the list is neither empty nor long enough, so it does not fall
   // back to white.
   Vector<ColorI> *two = new Vector<ColorI>;
   two->pushBack(ColorI());
   two->pushBack(ColorI());
   shortColours.addDetailLevel(square(), two);
   ColorF colour(0.3f, 0.3f, 0.3f, 1);
   EXPECT_FALSE(shortColours.sampleAmbientLight(hitAt(3, 3), colour)) << "colour index past the list";

   InteriorInstance flat;
   flat.addDetailLevel(square(), nullptr);
   // A scale of 0 cannot be divided out, so the point has no place in object space.
   flat.setScale(Point3F(1, 0, 1));
   EXPECT_FALSE(flat.sampleAmbientLight(hitAt(3, 3), colour)) << "scale 0";

   InteriorInstance none;
   EXPECT_FALSE(none.sampleAmbientLight(hitAt(3, 3), colour)) << "no detail level";
}

TEST(InteriorAmbient, CornersInALineAcrossTheOtherAxesKeepColoursFinite)
{
   // A surface whose corners all share one x and y: the colour planes have
   // no dominant component.
   InteriorInstance instance;
   Interior *interior = square();
   // The corners become (1, 1, 0) to (1, 1, 3), so the triangles have no area and a division by
   // their size would give infinity or NaN.
   for (U32 i = 0; i < 4; i++)
      interior->vertices[i].point.set(1, 1, (F32)i);
   instance.addDetailLevel(interior, nullptr);
   ColorF colour(0.3f, 0.3f, 0.3f, 1);
   // The sample counts as valid; its exact value is left open and only its range is checked.
   EXPECT_TRUE(instance.sampleAmbientLight(hitAt(1, 1), colour));
   for (F32 v : {colour.red, colour.green, colour.blue})
   {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
   }
}

} // namespace
