// The collision test gathers what the client container's objects hand out
// into its four queries around the camera, only for the switches that are
// on, and draws the results in the game's world view (read back from a GL
// window on a private Xvfb).
#include "console/simTestFixture.h"
#include "core/dataChunker.h"
#include "game/collisionTest.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
   // Two walls across the camera's view, facing it: one at y = 1, inside
   // the query box, and one at y = 3.5, beyond it but in reach of the
   // extruded test's sweep. Its collision BSP halves whatever box it is
   // asked for at x = 0.
   class WallsObject : public SceneObject
   {
   public:
      WallsObject()
      {
         setTypeMask(1);
         mObjBox = Box3F(-4, 0, -4, 4, 4, 4);
         setTransform(MatrixF());
      }

      bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
      {
         collects++;
         list->setTransform(&getTransform(), getScale());
         list->currentObject = this;
         for (F32 y : {1.0f, 3.5f})
         {
            const U32 a = list->addPoint(Point3F(-4, y, -4));
            const U32 b = list->addPoint(Point3F(-4, y, 4));
            const U32 c = list->addPoint(Point3F(4, y, 4));
            const U32 d = list->addPoint(Point3F(4, y, -4));
            list->beginPoly(0, 0);
            for (U32 i : {a, b, c, d})
               list->addPolyVertex(i);
            list->setPolyPlane(Plane3F(0, -1, 0, y));
            list->endPoly();
         }
         return true;
      }

      CollisionBspNode *buildCollisionBsp(DataChunker *chunker, const Box3F &box, const SphereF &) override
      {
         bspBox = box;
         auto node = [chunker] {
            CollisionBspNode *n = static_cast<CollisionBspNode *>(chunker->alloc(sizeof(CollisionBspNode)));
            *n = CollisionBspNode();
            return n;
         };
         CollisionBspNode *root = node();
         root->plane = Plane3F(1, 0, 0, 0);
         root->front = node();
         root->back = node();
         return root;
      }

      int collects = 0;
      Box3F bspBox;
   };

   void setSwitches(bool polytope, bool clipped, bool extruded, bool depth)
   {
      gCollisionTest.testPolytope = polytope;
      gCollisionTest.testClippedPolyList = clipped;
      gCollisionTest.testExtrudedPolyList = extruded;
      gCollisionTest.testDepthSortList = depth;
   }
}

class CollisionTestTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      gClientContainer.addObject(&walls);
   }

   void TearDown() override
   {
      gClientContainer.removeObject(&walls);
      setSwitches(false, false, false, false);
      gCollisionTest.depthSort = false;
      gCollisionTest.renderAlways = false;
      gCollisionTest.boxSize = 2;
      SimTest::TearDown();
   }

   // The camera at the origin looking along +y.
   MatrixF camera;
   WallsObject walls;
};

TEST_F(CollisionTestTest, WithEverySwitchOffNoObjectIsVisited)
{
   gCollisionTest.collide(camera);
   EXPECT_EQ(walls.collects, 0);
   gCollisionTest.renderAlways = true;
   gCollisionTest.collide(camera);
   EXPECT_EQ(walls.collects, 0) << "drawing every result gathers nothing new";
}

TEST_F(CollisionTestTest, EachQueryHoldsWhatItsSwitchAskedFor)
{
   setSwitches(true, true, true, true);
   gCollisionTest.collide(camera);
   EXPECT_EQ(walls.collects, 3) << "the clipped, extruded and depth-sort lists";

   // The near wall cut to the box of half size 2 round the camera.
   const ClippedPolyList &clipped = gCollisionTest.getClippedPolyList();
   ASSERT_EQ(clipped.polygons.size(), 1u);
   ASSERT_EQ(clipped.polygons[0].vertexCount, 4u);
   for (U32 i = 0; i < 4; i++)
   {
      const Point3F &p = clipped.vertices[clipped.indices[clipped.polygons[0].vertexStart + i]].point;
      EXPECT_FLOAT_EQ(std::fabs(p.x), 2.0f);
      EXPECT_FLOAT_EQ(p.y, 1.0f);
      EXPECT_FLOAT_EQ(std::fabs(p.z), 2.0f);
   }

   // The box swept 3 ahead meets the far wall: 1.5 of the 3, less the skin.
   const CollisionContactList &contacts = gCollisionTest.getContacts();
   ASSERT_EQ(contacts.count, 1u);
   EXPECT_NEAR(contacts.t, 1.49f / 3.0f, 1e-4f);
   EXPECT_FLOAT_EQ(contacts.contacts[0].normal.y, -1.0f);
   EXPECT_EQ(contacts.contacts[0].object, &walls);

   // Both walls lie in the view volume 20 deep.
   const DepthSortList &depth = gCollisionTest.getDepthSortList();
   EXPECT_EQ(depth.sortOrder.size(), 2u);

   // The polytope is the query box, grown to hold the sweep, halved.
   EXPECT_EQ(gCollisionTest.getPolytope().volumes.size(), 3u);
   EXPECT_FLOAT_EQ(walls.bspBox.min.y, -4.0f);
   EXPECT_FLOAT_EQ(walls.bspBox.max.y, 7.0f);
}

TEST_F(CollisionTestTest, OneSwitchGathersOneList)
{
   setSwitches(false, true, false, false);
   gCollisionTest.collide(camera);
   EXPECT_EQ(walls.collects, 1);
   EXPECT_EQ(gCollisionTest.getClippedPolyList().polygons.size(), 1u);

   // A disabled object takes no part.
   walls.suspendCollision();
   gCollisionTest.collide(camera);
   walls.resumeCollision();
   EXPECT_EQ(walls.collects, 1);
   EXPECT_TRUE(gCollisionTest.getClippedPolyList().polygons.empty());
}

class CollisionTestViewTest : public CollisionTestTest
{
protected:
   void SetUp() override
   {
      CollisionTestTest::SetUp();
      ASSERT_TRUE(mXvfb.start());
      Platform::init();
      openGLTestWindow("Collision Test View");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      // Orthographic from the camera: world x across, z up, y into the
      // screen; 100 pixels to the unit round pixel (400, 300).
      glViewport(0, 0, 800, 600);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(-4.005, 3.995, -3.005, 2.995, -50, 50);
      glMatrixMode(GL_MODELVIEW);
      const F32 toEye[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
      glLoadMatrixf(toEye);
      glDisable(GL_DEPTH_TEST);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   }

   void TearDown() override
   {
      Platform::shutdown();
      CollisionTestTest::TearDown();
   }

   int redAt(F32 x, F32 z)
   {
      U8 rgb[3] = {};
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(GLint(400 + x * 100), GLint(300 + z * 100), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
      return rgb[0] | rgb[1] << 8 | rgb[2] << 16;
   }

   XvfbDisplay mXvfb;
};

TEST_F(CollisionTestViewTest, TheClippedTestFillsTheGroundItCaughtInsideTheBox)
{
   setSwitches(false, true, false, false);
   gCollisionTest.collide(camera);
   gCollisionTest.render();
   // The near wall, cut to x and z in -2..2, a quarter red.
   EXPECT_NEAR(redAt(1, 1) & 0xFF, 64, 2);
   EXPECT_EQ(redAt(1, 1) >> 8, 0);
   EXPECT_NEAR(redAt(-1.5f, -0.5f) & 0xFF, 64, 2);
   EXPECT_EQ(redAt(3, 0), 0) << "outside the box";
   EXPECT_EQ(redAt(0, 2.5f), 0);

   // Switched off, nothing is drawn.
   glClear(GL_COLOR_BUFFER_BIT);
   setSwitches(false, false, false, false);
   gCollisionTest.render();
   EXPECT_EQ(redAt(1, 1), 0);
}
