// Precipitation as it is seen, on a private X server, in fixed 32 ms ticks:
// white drops fall over open ground and splash on it, and under a roof over
// the right half of the view no drop or splash shows once the first second
// has passed.
#include "gui/guiRenderTestSupport.h"

#include "collision/collision.h"
#include "game/fx/precipitation.h"
#include "game/fx/precipitationData.h"
#include "game/gameConnection.h"
#include "gameTestObjects.h"
#include "math/mathRandom.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"

namespace
{
   /// A client box of the given kind that stops container rays; it draws
   /// nothing.
   class Block : public SceneObject
   {
   public:
      Block(U32 type, const Box3F &box)
      {
         mNetFlags |= IsGhost;
         mTypeMask = type;
         mObjBox = box;
      }
      bool onAdd() override { return SceneObject::onAdd() && (enterScene() || true); }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }
   };

   class GhostRain : public Precipitation
   {
   public:
      GhostRain() { mNetFlags |= IsGhost; }
   };

   bool isWhite(U32 pixel)
   {
      return (pixel >> 16) > 200 && ((pixel >> 8) & 0xFF) > 200 && (pixel & 0xFF) > 200;
   }
}

class PrecipitationViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      gClientSceneGraph->setVisibleDistance(500.0f);
      putBitmap("drop.png", 16, 16, [](U32, U32) { return ColorI(255, 255, 255, 255); });
      putBitmap("splash.png", 16, 16, [](U32, U32) { return ColorI(255, 255, 255, 255); });
      GameConnection *connection = makeConnection();
      NetConnection::setServerConnection(connection);
      // The viewer at the origin looking along +y.
      RecordingObject *viewer = new RecordingObject;
      viewer->makeGhost();
      Sim::getRootGroup()->addObject(viewer);
      connection->setCameraObject(viewer);
      sharedRandom.reseed(11);
   }

   void TearDown() override
   {
      NetConnection::setServerConnection(nullptr);
      Sim::shutdown();
      closeClientScene();
      GuiRenderTest::TearDown();
   }

   static void block(U32 type, const Box3F &box)
   {
      Block *made = new Block(type, box);
      ASSERT_TRUE(made->registerObject());
      Sim::getRootGroup()->addObject(made);
   }

   void scene()
   {
      frame([&] {
         glClear(GL_DEPTH_BUFFER_BIT);
         dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
         glMatrixMode(GL_PROJECTION);
         glLoadIdentity();
         dgl::SetFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 500.0);
         glMatrixMode(GL_MODELVIEW);
         glLoadIdentity();
         gClientSceneGraph->renderScene();
      });
   }

   /// White pixels in the columns from x0 up to x1.
   U32 whiteIn(S32 x0, S32 x1) const
   {
      U32 count = 0;
      for (S32 y = 0; y < mHeight; y++)
         for (S32 x = x0; x < x1; x++)
            count += isWhite(at(x, y));
      return count;
   }
};

TEST_F(PrecipitationViewTest, DropsFallAndSplashOverTheGroundAndNoneShowUnderTheRoof)
{
   // Ground under everything, a roof over the right half, and a box of drops
   // from just above the ground to under the roof.
   block(0x4, Box3F(-100, -100, -3, 100, 100, -1.5f));
   block(0x8, Box3F(0, -100, 3, 100, 100, 4));
   Con::evaluateText("datablock PrecipitationData(ViewRain) { dropTexture = \"drop\"; splashTexture = \"splash\";"
                     " dropSize = 0.05; splashSize = 0.1; splashMS = 300; };");
   PrecipitationData *db = nullptr;
   ASSERT_TRUE(Sim::findObject("ViewRain", db));
   GhostRain *rain = new GhostRain;
   rain->numDrops = 3000;
   rain->boxWidth = 24;
   rain->boxHeight = 4;
   rain->minSpeed = 0.1f;
   rain->maxSpeed = 0.2f;
   ASSERT_TRUE(rain->setDataBlock(db));
   ASSERT_TRUE(rain->registerObject());
   Sim::getRootGroup()->addObject(rain);
   ASSERT_TRUE(rain->makesSplashes());

   std::vector<U8> previous;
   U32 changed = 0;
   for (U32 tick = 0; tick < 40; tick++)
   {
      Platform::advanceTime(32);
      rain->processTick(nullptr);
      rain->interpolateTick(0.0f);
      if (tick < 32)
         continue;
      scene();
      // Away from the middle, where a quad just left of the roof's edge
      // reaches over.
      const U32 open = whiteIn(0, mWidth / 2 - 8);
      const U32 roofed = whiteIn(mWidth / 2 + 8, mWidth);
      EXPECT_GT(open, 200u) << "tick " << tick;
      EXPECT_EQ(roofed, 0u) << "tick " << tick;
      if (!previous.empty() && previous != mPixels)
         changed++;
      previous = mPixels;
   }
   EXPECT_GE(changed, 6u) << "the drops move from frame to frame";
   EXPECT_GT(rain->getSplashCount(), 0u);
   for (const PrecipDrop *splash = rain->getSplashes(); splash; splash = splash->splashNext)
      EXPECT_LT(splash->splashPoint.z, -1.4f) << "splashes only on the open ground";
}
