// The collision lists' debug drawing as a person sees it: each list draws
// into the engine's OpenGL window on a private Xvfb, and the pixels read
// back lie where its polygons, edges and contacts project, in their
// colours, and nowhere else.
//
// The view is orthographic along -z, 100 pixels to the unit with the origin
// at the centre of pixel (400, 300), so a point (x, y) of the world lands
// on pixel (400 + 100 x, 300 + 100 y) of the read-back (rows counted from
// the bottom).
#include "collision/clippedPolyList.h"
#include "collision/convexPolyhedron.h"
#include "collision/depthSortList.h"
#include "collision/extrudedPolyList.h"
#include "collision/polytope.h"
#include "console/consoleTestEnvironment.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
   const S32 Width = 800;
   const S32 Height = 600;
   const F32 PixelsPerUnit = 100;

   struct Colour
   {
      int r, g, b;
   };

   // The pixels that are not black, as a rectangle (inclusive).
   struct LitArea
   {
      S32 count = 0;
      S32 xMin = Width, xMax = -1, yMin = Height, yMax = -1;
   };
}

class CollisionRenderTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(mXvfb.start());
      consoleTest::start();
      Platform::init();
      openGLTestWindow("Collision Render Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      glViewport(0, 0, Width, Height);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // Half a pixel off, so that lines through whole units run along
      // pixel centres.
      const F64 half = 0.5 / PixelsPerUnit;
      glOrtho(-4 - half, 4 - half, -3 - half, 3 - half, -50, 50);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_BLEND);
      glClearColor(0, 0, 0, 1);
      glClearDepth(1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   }

   void TearDown() override
   {
      Con::setVariableString("$only", "");
      DepthSortList::renderDepthWrite = false;
      Platform::shutdown();
   }

   void readBack()
   {
      mPixels.assign(size_t(Width) * Height * 3, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, mPixels.data());
   }

   static S32 pixelX(F32 x) { return S32(400 + x * PixelsPerUnit + (x < 0 ? -0.5f : 0.5f)); }
   static S32 pixelY(F32 y) { return S32(300 + y * PixelsPerUnit + (y < 0 ? -0.5f : 0.5f)); }

   Colour at(S32 x, S32 y) const
   {
      const U8 *p = &mPixels[(size_t(y) * Width + size_t(x)) * 3];
      return {p[0], p[1], p[2]};
   }

   // Whether the pixel at world (x, y), or one of its eight neighbours (a
   // line may fall one pixel aside), has the colour within a few levels.
   bool seen(F32 x, F32 y, Colour colour, int tolerance = 4) const
   {
      for (S32 dy = -1; dy <= 1; dy++)
         for (S32 dx = -1; dx <= 1; dx++)
         {
            const Colour c = at(pixelX(x) + dx, pixelY(y) + dy);
            if (std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
                std::abs(c.b - colour.b) <= tolerance)
               return true;
         }
      return false;
   }

   bool black(F32 x, F32 y) const
   {
      const Colour c = at(pixelX(x), pixelY(y));
      return c.r == 0 && c.g == 0 && c.b == 0;
   }

   LitArea litArea() const
   {
      LitArea area;
      for (S32 y = 0; y < Height; y++)
         for (S32 x = 0; x < Width; x++)
         {
            const Colour c = at(x, y);
            if (!c.r && !c.g && !c.b)
               continue;
            area.count++;
            area.xMin = std::min(area.xMin, x);
            area.xMax = std::max(area.xMax, x);
            area.yMin = std::min(area.yMin, y);
            area.yMax = std::max(area.yMax, y);
         }
      return area;
   }

   // Everything drawn lies within the world rectangle, give or take the
   // pixel a line or an edge may spill; with reaches, the drawing also
   // reaches each side of it.
   void expectLitOnlyWithin(F32 x0, F32 y0, F32 x1, F32 y1, bool reaches = false) const
   {
      const LitArea area = litArea();
      ASSERT_GT(area.count, 0) << "nothing drawn";
      EXPECT_GE(area.xMin, pixelX(x0) - 1);
      EXPECT_LE(area.xMax, pixelX(x1) + 1);
      EXPECT_GE(area.yMin, pixelY(y0) - 1);
      EXPECT_LE(area.yMax, pixelY(y1) + 1);
      if (!reaches)
         return;
      EXPECT_LE(area.xMin, pixelX(x0) + 1);
      EXPECT_GE(area.xMax, pixelX(x1) - 1);
      EXPECT_LE(area.yMin, pixelY(y0) + 1);
      EXPECT_GE(area.yMax, pixelY(y1) - 1);
   }

   // Emits a polygon through the points on the plane.
   static void emit(AbstractPolyList &list, const std::vector<Point3F> &corners, const Plane3F &plane)
   {
      std::vector<U32> index;
      for (const Point3F &p : corners)
         index.push_back(list.addPoint(p));
      list.beginPoly(0, 0);
      for (U32 i : index)
         list.addPolyVertex(i);
      list.setPolyPlane(plane);
      list.endPoly();
   }

   // A square facing the depth-sort viewer at depth y over x0..x1, z -1..1.
   static void facingSquare(DepthSortList &list, F32 y, F32 x0, F32 x1)
   {
      emit(list, {Point3F(x0, y, -1), Point3F(x0, y, 1), Point3F(x1, y, 1), Point3F(x1, y, -1)},
           Plane3F(0, -1, 0, y));
   }

   XvfbDisplay mXvfb;
   std::vector<U8> mPixels;
};

TEST_F(CollisionRenderTest, AClippedListFillsWhatIsInsideItsBoxAndOutlinesIt)
{
   // The box x, y, z in -1..1; a strip from x = -3 to 3 is cut to x -1..1.
   ClippedPolyList list;
   MatrixF identity;
   list.setTransform(&identity, Point3F(1, 1, 1));
   list.clipPlanes.pushBack(Plane3F(-1, 0, 0, -1));
   list.clipPlanes.pushBack(Plane3F(1, 0, 0, -1));
   list.clipPlanes.pushBack(Plane3F(0, -1, 0, -1));
   list.clipPlanes.pushBack(Plane3F(0, 1, 0, -1));
   list.clipPlanes.pushBack(Plane3F(0, 0, -1, -1));
   list.clipPlanes.pushBack(Plane3F(0, 0, 1, -1));
   emit(list, {Point3F(-3, -0.5f, 0), Point3F(-3, 0.5f, 0), Point3F(3, 0.5f, 0), Point3F(3, -0.5f, 0)},
        Plane3F(0, 0, 1, 0));
   ASSERT_EQ(list.polygons.size(), 1u);
   list.render();
   readBack();

   // A quarter of red over black inside, the grey outline on the cut.
   EXPECT_TRUE(seen(0, 0, {64, 0, 0}, 2));
   EXPECT_TRUE(seen(0.5f, -0.25f, {64, 0, 0}, 2));
   EXPECT_TRUE(seen(1, 0, {153, 153, 153}));
   EXPECT_TRUE(seen(-1, 0.25f, {153, 153, 153}));
   EXPECT_TRUE(seen(0, 0.5f, {153, 153, 153}));
   EXPECT_TRUE(black(1.5f, 0));
   EXPECT_TRUE(black(-2.5f, 0));
   expectLitOnlyWithin(-1, -0.5f, 1, 0.5f);
}

TEST_F(CollisionRenderTest, APolyhedronDrawsItsEdgesAndFaceNormals)
{
   ConvexPolyhedron box;
   box.setFromBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   box.render();
   readBack();

   const Colour magenta = {255, 0, 255}, white = {255, 255, 255};
   EXPECT_TRUE(seen(0, 0.5f, magenta));
   EXPECT_TRUE(seen(0.5f, 1, magenta));
   EXPECT_TRUE(seen(0.5f, 0, magenta));
   // The +x and -y faces' normals stick 0.2 out of their centres.
   EXPECT_TRUE(seen(1.1f, 0.5f, white));
   EXPECT_TRUE(seen(0.5f, -0.1f, white));
   EXPECT_TRUE(black(1.3f, 0.5f));
   EXPECT_TRUE(black(0.5f, 0.5f) || seen(0.5f, 0.5f, white)) << "inside: empty but for the z normals";
   expectLitOnlyWithin(-0.2f, -0.2f, 1.2f, 1.2f);
}

TEST_F(CollisionRenderTest, ASweptHullOutlinesWhatItsLeadingEdgesSweep)
{
   // The box 0..1 moving by (2, 0, 0): only the +x face leads.
   ConvexPolyhedron box;
   box.setFromBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   box.renderSweep(VectorF(2, 0, 0), 0.5f);
   readBack();

   const Colour grey = {128, 128, 128}, olive = {128, 128, 0};
   EXPECT_TRUE(seen(3, 0.5f, grey)) << "the swept edge at the end of the move";
   EXPECT_TRUE(seen(2.5f, 1, grey));
   EXPECT_TRUE(seen(1.5f, 0, grey));
   EXPECT_TRUE(seen(2, 0.5f, olive)) << "the leading edge half way";
   EXPECT_TRUE(black(0.5f, 0.5f)) << "the face behind does not sweep";
   EXPECT_TRUE(black(0, 0.5f));
   expectLitOnlyWithin(1, 0, 3, 1);

   // Past the end of the move the edge at t is not drawn.
   glClear(GL_COLOR_BUFFER_BIT);
   box.renderSweep(VectorF(2, 0, 0), 2.0f);
   readBack();
   EXPECT_TRUE(seen(3, 0.5f, grey));
   EXPECT_FALSE(seen(2, 0.5f, olive));
}

TEST_F(CollisionRenderTest, AnExtrudedListDrawsEachContactAlongItsNormal)
{
   // The box 0..1 moving by (1, 0, 0) meets a wall at x = 1.5 facing -x.
   ConvexPolyhedron box;
   box.setFromBox(MatrixF(), Box3F(0, 0, 0, 1, 1, 1));
   ExtrudedPolyList list;
   CollisionContactList contacts;
   list.extrude(box, VectorF(1, 0, 0));
   list.setVelocity(VectorF(1, 0, 0));
   list.setContactList(&contacts);
   MatrixF identity;
   list.setTransform(&identity, Point3F(1, 1, 1));
   emit(list, {Point3F(1.5f, -2, -2), Point3F(1.5f, -2, 2), Point3F(1.5f, 2, 2), Point3F(1.5f, 2, -2)},
        Plane3F(-1, 0, 0, 1.5f));
   list.clampContactTime();
   ASSERT_EQ(contacts.count, 1u);

   list.render();
   readBack();
   const Point3F &hit = contacts.contacts[0].point;
   EXPECT_NEAR(hit.x, 1.5f, 1e-4f);
   const Colour yellow = {255, 255, 0};
   // One unit back along the wall's normal, from the wall to x = 0.5.
   EXPECT_TRUE(seen(1.4f, hit.y, yellow));
   EXPECT_TRUE(seen(0.6f, hit.y, yellow));
   EXPECT_TRUE(black(0.3f, hit.y));
   expectLitOnlyWithin(0.5f, hit.y, 1.5f, hit.y);
}

namespace
{
   // A depth-sort view drawn from its viewer: list (x, y, z) to eye
   // (x, z, -y), so depth runs into the screen and z is up.
   void lookAlongListDepth()
   {
      const F32 toEye[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
      glLoadMatrixf(toEye);
   }
}

TEST_F(CollisionRenderTest, ADepthSortedPairBlendsWhereItOverlapsUnlessDepthIsWritten)
{
   // The view box x -3..3, depth 0..10, z -2..2; two squares facing the
   // viewer, the nearer at depth 2 over x -2..0.5, the farther at depth 5
   // over x -0.5..2, both z -1..1.
   DepthSortList list;
   list.clear();
   list.setViewVolume(MatrixF(), Point3F(6, 10, 4));
   MatrixF identity;
   list.setTransform(&identity, Point3F(1, 1, 1));
   facingSquare(list, 5, -0.5f, 2);
   facingSquare(list, 2, -2, 0.5f);
   ASSERT_EQ(list.sortOrder.size(), 2u);
   list.sortAll();
   ASSERT_NEAR(list.polygons[list.sortOrder[0]].plane.d, 2.0f, 1e-5f) << "the nearer first";

   lookAlongListDepth();
   list.render();
   readBack();
   const Colour one = {64, 0, 0}, two = {112, 0, 0};
   EXPECT_TRUE(seen(-1, 0, one, 2));
   EXPECT_TRUE(seen(1, 0, one, 2));
   EXPECT_TRUE(seen(0, 0, two, 3)) << "both layers blend where they overlap";
   EXPECT_TRUE(black(-2.5f, 0));
   // The view box's outline bounds the drawing.
   expectLitOnlyWithin(-3, -2, 3, 2, true);

   // Writing depth, the nearer (drawn first) hides the farther.
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   DepthSortList::renderDepthWrite = true;
   list.render();
   readBack();
   EXPECT_TRUE(seen(0, 0, one, 2));
   EXPECT_TRUE(seen(1, 0, one, 2));
}

TEST_F(CollisionRenderTest, OnlyLimitsTheDepthSortDrawingToOnePosition)
{
   DepthSortList list;
   list.clear();
   list.setViewVolume(MatrixF(), Point3F(6, 10, 4));
   MatrixF identity;
   list.setTransform(&identity, Point3F(1, 1, 1));
   facingSquare(list, 2, -2, -1);
   facingSquare(list, 5, 1, 2);
   list.sortAll();
   lookAlongListDepth();

   struct Case
   {
      const char *only;
      bool near, far;
   } cases[] = {{"", true, true}, {"-1", true, true}, {"0", true, false}, {"1", false, true}, {"2", false, false}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.only);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      Con::setVariableString("$only", c.only);
      list.render();
      readBack();
      EXPECT_EQ(seen(-1.5f, 0, {64, 0, 0}, 2), c.near);
      EXPECT_EQ(seen(1.5f, 0, {64, 0, 0}, 2), c.far);
      EXPECT_TRUE(black(0, 0));
   }
}

TEST_F(CollisionRenderTest, APolytopeDrawsTheBoxGreyAndItsCarvedPiecesWhite)
{
   Polytope polytope;
   polytope.buildBox(MatrixF(), Box3F(-1, -1, -1, 1, 1, 1));
   polytope.render();
   readBack();
   const Colour grey = {128, 128, 128}, white = {255, 255, 255};
   EXPECT_TRUE(seen(-1, 0.5f, grey));
   EXPECT_TRUE(seen(0.5f, 1, grey));
   EXPECT_TRUE(black(0, 0.5f));
   expectLitOnlyWithin(-1, -1, 1, 1);

   // Halved at x = 0: both halves white, with the cut down the middle.
   CollisionBspNode front, back, root;
   front.value = 1;
   back.value = 2;
   root.plane = Plane3F(1, 0, 0, 0);
   root.front = &front;
   root.back = &back;
   ASSERT_TRUE(polytope.carve(nullptr, &root));
   ASSERT_EQ(polytope.volumes.size(), 3u);
   glClear(GL_COLOR_BUFFER_BIT);
   polytope.render();
   readBack();
   EXPECT_TRUE(seen(-1, 0.5f, white));
   EXPECT_TRUE(seen(0.5f, 1, white));
   EXPECT_TRUE(seen(0, 0.5f, white));
   EXPECT_TRUE(black(-0.5f, 0.5f));
   expectLitOnlyWithin(-1, -1, 1, 1);
}
