// Filing and drawing order of render images: opaque by sort type and key,
// the lists before and after translucent images in the order handed in, and
// the translucent BSP (plane images far side first, each attached once;
// point images of a leaf far first, tieFirst winning ties). Drawing goes
// through each image's object, which logs it.
#include "sceneRenderTestObjects.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>

namespace
{
   struct NamedImage : SceneRenderImage
   {
      std::string name;
   };

   class ImageLogger : public SceneObject
   {
   public:
      DrawLog log;
      void renderObject(SceneState *, SceneRenderImage *image) override
      {
         log.push_back(static_cast<NamedImage *>(image)->name);
      }
   };

   // A square of half-size r centred on centre in the plane with the given
   // normal, its two in-plane axes u and v.
   void setPlanePoly(SceneRenderImage *image, const Point3F &centre, const Point3F &normal, const Point3F &u,
                     const Point3F &v)
   {
      image->plane.setFromPointNormal(centre, normal);
      image->poly[0] = centre.minus(u).minus(v);
      image->poly[1] = centre.plus(u).minus(v);
      image->poly[2] = centre.plus(u).plus(v);
      image->poly[3] = centre.minus(u).plus(v);
   }
}

class RenderImageTest : public ZoneTest
{
protected:
   void SetUp() override
   {
      ZoneTest::SetUp();
      mState = makeForwardState(gServerSceneGraph, mCamera);
   }
   void TearDown() override
   {
      delete mState;
      ZoneTest::TearDown();
   }

   NamedImage *add(const char *name, bool translucent, S32 sortType, U32 sortKey = 0)
   {
      NamedImage *image = new NamedImage;
      image->name = name;
      image->object = &mLogger;
      image->isTranslucent = translucent;
      image->sortType = sortType;
      image->sortKey = sortKey;
      mState->addRenderImage(image);
      return image;
   }

   NamedImage *addPoint(const char *name, const Point3F &point, bool tieFirst = false)
   {
      NamedImage *image = add(name, true, SortByPoint);
      image->poly[0] = point;
      image->tieFirst = tieFirst;
      return image;
   }

   std::map<std::string, int> drawCounts() const
   {
      std::map<std::string, int> counts;
      for (const std::string &name : mLogger.log)
         counts[name]++;
      return counts;
   }

   Point3F mCamera = Point3F(5, 5, 5);
   SceneState *mState = nullptr;
   ImageLogger mLogger;
};

TEST_F(RenderImageTest, ImagesAreFiledByKindAndDrawnInTheirOrder)
{
   add("normal 5", false, SortNormal, 5);
   add("after A", true, SortAfterTranslucent);
   add("sky", false, SortBackground, 9);
   add("decal A", true, SortBeforeTranslucent);
   add("normal 1", false, SortNormal, 1);
   addPoint("point", Point3F(0, 20, 0));
   add("after B", true, SortNormal);   // a translucent image of another type
   add("ground", false, SortGround);
   add("decal B", true, SortBeforeTranslucent);

   EXPECT_EQ(mState->getOpaqueImages().size(), 4u);
   EXPECT_EQ(mState->getBeforeImages().size(), 2u);
   EXPECT_EQ(mState->getAfterImages().size(), 2u);
   EXPECT_EQ(mState->getPointImages().size(), 1u);
   mState->renderCurrentImages();
   const DrawLog expected = {"sky",     "ground", "normal 1", "normal 5", "decal A",
                             "decal B", "point",  "after A",  "after B"};
   EXPECT_EQ(mLogger.log, expected);
}

TEST_F(RenderImageTest, PointImagesDrawFarFirstAndTieFirstWinsEqualDistances)
{
   struct Case
   {
      bool tieInsertedFirst;
   } cases[] = {{true}, {false}};
   for (const Case &c : cases)
   {
      delete mState;
      mState = makeForwardState(gServerSceneGraph, mCamera);
      mLogger.log.clear();
      const Point3F nearPoint(5, 15, 5), farPoint(5, 105, 5);
      if (c.tieInsertedFirst)
      {
         addPoint("tie", nearPoint, true);
         addPoint("plain", nearPoint);
      }
      else
      {
         addPoint("plain", nearPoint);
         addPoint("tie", nearPoint, true);
      }
      addPoint("far", farPoint);
      mState->renderCurrentImages();
      const DrawLog expected = {"far", "tie", "plain"};
      EXPECT_EQ(mLogger.log, expected) << c.tieInsertedFirst;
   }
}

TEST_F(RenderImageTest, APlaneImageStraddlingTwoPlanesDrawsOnce)
{
   // A: the plane x = 0. B: the plane y = 0, wholly in front of A. C: the
   // plane z = 0, crossing A mostly behind it and crossing B evenly, so it
   // reaches leaves on both sides of both.
   NamedImage *a = add("A", true, SortByPlane);
   setPlanePoly(a, Point3F(0, 0, 0), Point3F(1, 0, 0), Point3F(0, 4, 0), Point3F(0, 0, 4));
   a->depth = 30;
   NamedImage *b = add("B", true, SortByPlane);
   setPlanePoly(b, Point3F(2, 0, 0), Point3F(0, 1, 0), Point3F(1, 0, 0), Point3F(0, 0, 1));
   b->depth = 20;
   NamedImage *c = add("C", true, SortByPlane);
   setPlanePoly(c, Point3F(-1, 0, 0), Point3F(0, 0, 1), Point3F(2, 0, 0), Point3F(0, 2, 0));
   c->depth = 10;
   // A point image in front of A and B, nearer the camera than C's pieces.
   addPoint("point", Point3F(4, 4, 4));

   mState->renderCurrentImages();
   // Camera in front of A (x = 5) and of B (y = 5): A's back side first,
   // where C is drawn, then A, then B's back, B and B's front.
   const DrawLog expected = {"C", "A", "B", "point"};
   EXPECT_EQ(mLogger.log, expected);
   // A and B split a leaf each; C splits the three leaves it reaches.
   EXPECT_EQ(mState->getBspNodes().size(), 11u);
}

TEST_F(RenderImageTest, BspNodeNumbersPastSixteenBitsStayExact)
{
   // Sixteen planes through the z axis at different angles, like the pages
   // of a book: each crosses every earlier one, so the leaves double with
   // each plane and the tree grows to 2^17 - 1 nodes.
   const U32 pages = 16;
   for (U32 i = 0; i < pages; i++)
   {
      const F64 angle = M_PI * (i + 0.5) / pages;
      const Point3F along(F32(std::cos(angle)), F32(std::sin(angle)), 0);
      NamedImage *page = add(("page " + std::to_string(i)).c_str(), true, SortByPlane);
      setPlanePoly(page, Point3F(0, 0, 0), mathCross(along, Point3F(0, 0, 1)), along.times(10), Point3F(0, 0, 1));
      page->depth = F32(pages - i);
   }
   addPoint("point", Point3F(0.5f, 3, 0.25f));

   mState->renderCurrentImages();
   EXPECT_EQ(mState->getBspNodes().size(), (1u << (pages + 1)) - 1);
   const std::map<std::string, int> counts = drawCounts();
   EXPECT_EQ(counts.size(), pages + 1);
   for (const auto &entry : counts)
      EXPECT_EQ(entry.second, 1) << entry.first;
}
