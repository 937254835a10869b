// The 3D view control drawn for real in the engine's window: the frustum
// that covers the part being redrawn, the forced field of view and the turn
// about the camera's z axis, project and unproject, the view without a
// camera or without area, and children drawn over the scene or not at all.
#include "guiRenderTestSupport.h"

#include "gui/core/guiTSControl.h"
#include "lightingSystem/sceneLighting.h"

#include <cmath>

namespace
{
   // A view whose camera the test sets; its scene is a green rectangle over
   // the whole update area.
   class FixedView : public GuiTSCtrl
   {
   public:
      bool give = true;
      CameraView camera;
      U32 scenes = 0;

      bool queryCamera(CameraView &out) override
      {
         if (give)
            out = camera;
         return give;
      }
      void renderScene(const RectI &updateRect) override
      {
         scenes++;
         dgl::SetClipRect(updateRect);
         dgl::FillRect(updateRect, ColorI(0, 255, 0));
      }
      void setField(const char *name, const char *value) { setDataField(StringTable->insert(name), nullptr, value); }
   };

   // A camera at the origin looking along +y: near 0.1, fov pi/2.
   CameraView forwardCamera()
   {
      CameraView camera;
      camera.nearPlane = 0.1f;
      camera.farPlane = 1000.0f;
      camera.fov = F32(M_PI / 2);
      return camera;
   }
}

class GuiTSControlTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
           "new GuiControlProfile(RedFill) { opaque = true; fillColor = \"255 0 0 255\"; };");
      mView = new FixedView;
      mView->setExtent(Point2I(mWidth, mHeight));
      ASSERT_TRUE(mView->registerObject());
      mView->camera = forwardCamera();
   }

   void render(const RectI &update) { frame([&] { mView->render(Point2I(0, 0), update); }); }
   void renderAll() { render(RectI(0, 0, mWidth, mHeight)); }

   // A red child in the view's top-left corner.
   GuiControl *addChild()
   {
      eval("new GuiControl(ViewChild) { Profile = \"RedFill\"; Position = \"10 10\"; Extent = \"50 40\"; };");
      GuiControl *child = find<GuiControl>("ViewChild");
      mView->addObject(child);
      return child;
   }

   FixedView *mView = nullptr;
};

TEST_F(GuiTSControlTest, TheFrustumCoversThePartBeingRedrawn)
{
   ASSERT_EQ(mWidth, 800);
   ASSERT_EQ(mHeight, 600);
   renderAll();
   const F64 *frustum = mView->getLastFrustum();
   EXPECT_NEAR(frustum[0], -0.1, 1e-6);
   EXPECT_NEAR(frustum[1], 0.1, 1e-6);
   EXPECT_NEAR(frustum[2], -0.075, 1e-6);
   EXPECT_NEAR(frustum[3], 0.075, 1e-6);

   render(RectI(400, 0, 400, 600));
   EXPECT_NEAR(frustum[0], 0.0, 1e-6);
   EXPECT_NEAR(frustum[1], 0.1, 1e-6);
   EXPECT_NEAR(frustum[2], -0.075, 1e-6);
   EXPECT_NEAR(frustum[3], 0.075, 1e-6);

   // A forced field of view of 90 degrees replaces the camera's.
   mView->camera.fov = 0.3f;
   mView->setField("forceFOV", "90");
   renderAll();
   EXPECT_NEAR(frustum[0], -0.1, 1e-6);
   EXPECT_NEAR(frustum[3], 0.075, 1e-6);
   EXPECT_FLOAT_EQ(mView->getLastCamera().fov, 0.3f);   // the camera itself is kept
}

TEST_F(GuiTSControlTest, ProjectionFollowsTheCameraAndItsTurn)
{
   MatrixF placed;
   placed.setPosition(Point3F(1, 2, 3));
   mView->camera.cameraMatrix = placed;
   renderAll();
   // "cameraZRot" 0 leaves the queried transform exactly: the saved
   // modelview is its inverse.
   MatrixF inverse = placed;
   inverse.fullInverse();
   const F64 *saved = mView->getSavedModelview();
   for (U32 row = 0; row < 4; row++)
      for (U32 column = 0; column < 4; column++)
         EXPECT_NEAR(saved[column * 4 + row], inverse(S32(row), S32(column)), 1e-6) << row << " " << column;

   Point3F screen;
   ASSERT_TRUE(mView->project(Point3F(1, 12, 3), screen));
   EXPECT_NEAR(screen.x, 400.0f, 0.01f);
   EXPECT_NEAR(screen.y, 300.0f, 0.01f);
   EXPECT_GT(screen.z, 0.0f);
   EXPECT_LT(screen.z, 1.0f);
   // Up in the world is up on the screen (y grows downward).
   ASSERT_TRUE(mView->project(Point3F(1, 12, 5), screen));
   EXPECT_LT(screen.y, 300.0f);
   // Behind the camera the depth leaves 0..1.
   EXPECT_FALSE(mView->project(Point3F(1, -8, 3), screen));

   Point3F world;
   ASSERT_TRUE(mView->project(Point3F(2, 12, 4), screen));
   ASSERT_TRUE(mView->unproject(screen, world));
   EXPECT_NEAR(world.x, 2.0f, 1e-3f);
   EXPECT_NEAR(world.y, 12.0f, 1e-3f);
   EXPECT_NEAR(world.z, 4.0f, 1e-3f);

   // Turned a quarter about its z axis the camera looks along +x.
   mView->setField("cameraZRot", "90");
   renderAll();
   ASSERT_TRUE(mView->project(Point3F(11, 2, 3), screen));
   EXPECT_NEAR(screen.x, 400.0f, 0.01f);
   EXPECT_NEAR(screen.y, 300.0f, 0.01f);
   EXPECT_FALSE(mView->project(Point3F(1, 12, 3), screen) && std::fabs(screen.x - 400.0f) < 1.0f);
}

TEST_F(GuiTSControlTest, WithoutACameraOnlyTheChildrenDraw)
{
   addChild();
   mView->give = false;
   const S32 frames = Con::getVariableInt("$TSControl::frameCount");
   renderAll();
   EXPECT_EQ(mView->scenes, 0u);
   EXPECT_EQ(at(20, 20), 0xFF0000u);
   EXPECT_EQ(at(400, 300), 0u);
   EXPECT_EQ(Con::getVariableInt("$TSControl::frameCount"), frames + 1);

   // Once given, a camera stays in use when later queries fail.
   mView->give = true;
   renderAll();
   mView->give = false;
   renderAll();
   EXPECT_EQ(mView->scenes, 2u);
   EXPECT_EQ(at(400, 300), 0x00FF00u);
   EXPECT_EQ(at(20, 20), 0xFF0000u);
}

TEST_F(GuiTSControlTest, ChildrenAreNotDrawnWhenTheFilterIsOff)
{
   addChild();
   mView->setField("applyFilterToChildren", "0");
   renderAll();
   EXPECT_EQ(at(20, 20), 0x00FF00u);
   EXPECT_EQ(at(400, 300), 0x00FF00u);
}

TEST_F(GuiTSControlTest, AViewWithoutAreaDrawsNothing)
{
   addChild();
   const S32 frames = Con::getVariableInt("$TSControl::frameCount");
   mView->setField("MinExtent", "0 0");
   mView->setExtent(Point2I(0, mHeight));
   ASSERT_EQ(mView->getExtent().x, 0);
   renderAll();
   EXPECT_EQ(mView->scenes, 0u);
   EXPECT_EQ(at(20, 20), 0u);
   EXPECT_EQ(Con::getVariableInt("$TSControl::frameCount"), frames);
}

TEST_F(GuiTSControlTest, NothingDrawsWhileSceneLightingRuns)
{
   addChild();
   const S32 frames = Con::getVariableInt("$TSControl::frameCount");
   SceneLighting::smLighting = true;
   renderAll();
   SceneLighting::smLighting = false;
   EXPECT_EQ(mView->scenes, 0u);
   EXPECT_EQ(at(20, 20), 0u);
   EXPECT_EQ(Con::getVariableInt("$TSControl::frameCount"), frames);
   renderAll();
   EXPECT_EQ(mView->scenes, 1u);
}
