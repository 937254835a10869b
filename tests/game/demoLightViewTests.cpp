// The demonstration's mover lit by a sun record through the light manager,
// read back from the engine's window on a private X server: looking down on
// its top, it shows the sun's colour, and a red mission lighting filter
// turns it red.
#include "gui/guiRenderTestSupport.h"

#include "game/main/demoLight.h"
#include "game/main/demoMover.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnMissionLightingFilter.h"
#include "sceneGraph/sceneGraph.h"
#include "testing/clientScene.h"

namespace
{
   class FilterCopy : public qnMissionLightingFilter
   {
   public:
      FilterCopy() { mNetFlags |= IsGhost; }
   };

   S32 red(U32 pixel) { return S32(pixel >> 16); }
   S32 green(U32 pixel) { return S32((pixel >> 8) & 0xFF); }
   S32 blue(U32 pixel) { return S32(pixel & 0xFF); }
}

class DemoLightViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      Con::evaluateText("new DemoLight(TestSun) { sun = true; color = \"0.8 0.8 0.8 1\"; ambient = \"0.2 0.2 0.2 1\";"
                        " direction = \"0 0 -1\"; };"
                        "datablock qnMissionLightingFilterData(TestRedFilter) { LightingFilter = \"1 0 0 1\"; };");
      mMover = new DemoMover;
      mMover->setObjBox(Box3F(-1, -1, -1, 1, 1, 1));
      MatrixF place;
      mMover->setTransform(place);
   }

   void TearDown() override
   {
      delete mMover;
      Sim::shutdown();
      closeClientScene();
      GuiRenderTest::TearDown();
   }

   // The frame's lights registered, then the mover drawn from above through
   // an orthographic view down -z (world and eye coordinates are one).
   U32 topOfMover()
   {
      gClientSceneGraph->getLightManager().registerLights(false);
      frame([&] {
         glMatrixMode(GL_PROJECTION);
         glPushMatrix();
         glLoadIdentity();
         glOrtho(-4, 4, -3, 3, -100, 100);
         glMatrixMode(GL_MODELVIEW);
         glPushMatrix();
         glLoadIdentity();
         glDisable(GL_TEXTURE_2D);
         mMover->renderObject(nullptr, nullptr);
         glPopMatrix();
         glMatrixMode(GL_PROJECTION);
         glPopMatrix();
         glMatrixMode(GL_MODELVIEW);
      });
      return at(mWidth / 2, mHeight / 2);
   }

   DemoMover *mMover = nullptr;
};

TEST_F(DemoLightViewTest, ARedLightingFilterTurnsTheSunlitMoverRed)
{
   const U32 plain = topOfMover();
   EXPECT_GT(green(plain), 180) << "white sunlight on the pale blue top";
   EXPECT_GT(blue(plain), 180);

   qnMissionLightingFilterData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("TestRedFilter", data));
   FilterCopy *filter = new FilterCopy;
   ASSERT_TRUE(filter->setDataBlock(data));
   ASSERT_TRUE(filter->registerObject());
   Sim::getRootGroup()->addObject(filter);

   const U32 filtered = topOfMover();
   EXPECT_GT(red(filtered), 150);
   EXPECT_GT(red(filtered), 2 * green(filtered));
   EXPECT_GT(red(filtered), 2 * blue(filtered));
   EXPECT_LT(green(filtered), green(plain) / 2);
}

TEST_F(DemoLightViewTest, WithoutLightsTheMoverKeepsItsOwnColours)
{
   Con::evaluateText("TestSun.delete();");
   const U32 top = topOfMover();
   EXPECT_NEAR(red(top), 60, 2);
   EXPECT_NEAR(green(top), 190, 2);
   EXPECT_NEAR(blue(top), 240, 2);
}
