// The world drawn through a 3D view in the engine's window: quads of the
// demonstration game placed in the client scene graph, seen by a view with
// a fixed camera at the origin looking along +y, read back from the window.
// Opaque images draw first, translucent ones far to near; what lies beyond
// the visible distance or outside the view is never asked to draw.
#include "gui/guiRenderTestSupport.h"

#include "game/main/demoQuad.h"
#include "game/main/demoShape.h"
#include "game/main/demoView.h"
#include "gui/core/guiTSControl.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "math/mathRoutineTable.h"
#include "sim/container.h"
#include "testing/clientScene.h"
#include "ts/tsShapeInstance.h"
#include "ts/shapeRenderTestSupport.h"

#include <cmath>

namespace
{
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.nearPlane = 0.1f;
         camera.fov = F32(M_PI / 2);
         return true;
      }
      void renderScene(const RectI &) override
      {
         glClear(GL_DEPTH_BUFFER_BIT);
         gClientSceneGraph->renderScene();
      }
   };
}

class SceneViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };");
      mView = new ForwardView;
      mView->setExtent(Point2I(mWidth, mHeight));
      ASSERT_TRUE(mView->registerObject());
   }

   void TearDown() override
   {
      Sim::shutdown();   // the quads leave the scene
      closeClientScene();
      // The shapes' fog texture goes before the texture manager does.
      TSShapeInstance::releaseFogTexture();
      GuiRenderTest::TearDown();
   }

   // A quad of size w x h centred at the point, facing the camera.
   static DemoQuad *quad(const Point3F &centre, const ColorI &colour, F32 size = 10.0f)
   {
      DemoQuad *object = new DemoQuad;
      MatrixF transform;
      transform.setPosition(centre);
      object->setTransform(transform);
      object->setQuad(Point2F(size, size), colour);
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }

   void render(const RectI &update) { frame([&] { mView->render(Point2I(0, 0), update); }); }
   void renderAll() { render(RectI(0, 0, mWidth, mHeight)); }

   static void expectNear(U32 pixel, U32 red, U32 green, U32 blue, const char *what)
   {
      const S32 r = S32(pixel >> 16), g = S32((pixel >> 8) & 0xFF), b = S32(pixel & 0xFF);
      EXPECT_LE(std::abs(r - S32(red)), 2) << what << ": red " << r;
      EXPECT_LE(std::abs(g - S32(green)), 2) << what << ": green " << g;
      EXPECT_LE(std::abs(b - S32(blue)), 2) << what << ": blue " << b;
   }

   ForwardView *mView = nullptr;
};

TEST_F(SceneViewTest, TranslucentGreenOverOpaqueRedBlends)
{
   // The translucent quad is handed in first and lies nearer: opaque images
   // still draw before it.
   quad(Point3F(0, 10, 0), ColorI(0, 255, 0, 128));
   quad(Point3F(0, 20, 0), ColorI(255, 0, 0, 255));
   renderAll();
   expectNear(at(400, 300), 127, 127, 0, "centre");
   EXPECT_EQ(at(5, 5), 0u);
}

TEST_F(SceneViewTest, TranslucentQuadsDrawFarToNear)
{
   struct Case
   {
      bool nearFirst;
   } cases[] = {{true}, {false}};
   for (const Case &c : cases)
   {
      DemoQuad *nearBlue = nullptr, *farGreen = nullptr;
      if (c.nearFirst)
         nearBlue = quad(Point3F(0, 10, 0), ColorI(0, 0, 255, 128));
      farGreen = quad(Point3F(0, 20, 0), ColorI(0, 255, 0, 128));
      if (!c.nearFirst)
         nearBlue = quad(Point3F(0, 10, 0), ColorI(0, 0, 255, 128));
      renderAll();
      // Green first, then blue over it; the other order gives (0, 128, 64).
      expectNear(at(400, 300), 0, 64, 128, c.nearFirst ? "near handed in first" : "far handed in first");
      nearBlue->deleteObject();
      farGreen->deleteObject();
   }
}

TEST_F(SceneViewTest, WhatLiesOutOfSightIsNeverAskedToDraw)
{
   quad(Point3F(0, 600, 0), ColorI(255, 0, 0, 255), 400.0f);    // beyond the visible distance
   quad(Point3F(0, -20, 0), ColorI(0, 255, 0, 255), 400.0f);    // behind the camera
   quad(Point3F(200, 20, 0), ColorI(0, 0, 255, 255), 10.0f);    // off to the side
   const U32 drawn = DemoQuad::smRenderCount;
   renderAll();
   EXPECT_EQ(DemoQuad::smRenderCount, drawn);
   for (const Point2I &p : {Point2I(400, 300), Point2I(5, 5), Point2I(795, 595), Point2I(700, 300)})
      EXPECT_EQ(at(p.x, p.y), 0u) << p.x << " " << p.y;

   quad(Point3F(0, 20, 0), ColorI(255, 255, 255, 255));
   renderAll();
   EXPECT_EQ(DemoQuad::smRenderCount, drawn + 1);
   EXPECT_EQ(at(400, 300), 0xFFFFFFu);
}

TEST_F(SceneViewTest, RedrawingTheRightHalfGivesTheSamePixelsThere)
{
   quad(Point3F(3, 20, 2), ColorI(255, 0, 0, 255), 16.0f);
   quad(Point3F(-2, 10, -1), ColorI(0, 255, 0, 128), 8.0f);
   quad(Point3F(6, 15, 0), ColorI(0, 0, 255, 160), 6.0f);
   renderAll();
   std::vector<U32> whole;
   for (S32 y = 0; y < mHeight; y += 7)
      for (S32 x = 400; x < mWidth; x += 7)
         whole.push_back(at(x, y));
   render(RectI(400, 0, 400, 600));
   size_t i = 0, differing = 0;
   for (S32 y = 0; y < mHeight; y += 7)
      for (S32 x = 400; x < mWidth; x += 7)
         differing += at(x, y) != whole[i++];
   EXPECT_EQ(differing, 0u);
   EXPECT_NE(at(460, 200), 0u);   // the red quad reaches the right half
   EXPECT_EQ(at(399, 300), 0u);   // the left half stayed clear this time
}

TEST_F(SceneViewTest, TheDemonstrationViewCirclesItsCentre)
{
   eval("new DemoView(OrbitView) { Extent = \"800 600\"; orbitCenter = \"0 0 0\"; orbitRadius = 20;"
        " orbitHeight = 0; orbitSpeed = 0; orbitAngle = 90; };");
   DemoView *view = find<DemoView>("OrbitView");
   ASSERT_NE(view, nullptr);
   // At 90 degrees the camera stands at +x and looks along -x.
   const CameraView camera = view->cameraAt(90.0f);
   EXPECT_NEAR(camera.cameraMatrix.getPosition().x, 20.0f, 1e-4f);
   EXPECT_NEAR(camera.cameraMatrix.getColumn(1).x, -1.0f, 1e-4f);
   quad(Point3F(0, 0, 0), ColorI(255, 255, 0, 255), 6.0f)->setTransform([] {
      MatrixF turned;   // a quarter turn so it faces +x
      mathEulerToMatrix(Point3F(0, 0, F32(M_PI / 2)), turned);
      return turned;
   }());
   frame([&] { view->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); });
   EXPECT_EQ(at(400, 300), 0xFFFF00u);
}

namespace
{
   // A square of side 2 facing -y (the camera), wound clockwise as the
   // camera sees it, in the given material.
   shapeWriter::Mesh facingQuad(uint32_t material)
   {
      shapeWriter::Mesh mesh = shapeRender::quad(1.0f, 0.0f, material);
      mesh.verts = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
      mesh.norms = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
      mesh.indices = {0, 3, 2, 0, 2, 1};
      return mesh;
   }
}

TEST_F(SceneViewTest, ADemonstrationShapeDrawsItsLevelAndSkin)
{
   putBitmap("shapes/face/face_base.png", 8, 8, [](U32, U32) { return ColorI(220, 40, 30, 255); });
   putBitmap("shapes/face/face_blue.png", 8, 8, [](U32, U32) { return ColorI(30, 60, 220, 255); });
   putBitmap("shapes/face/far.png", 8, 8, [](U32, U32) { return ColorI(40, 200, 40, 255); });
   shapeRender::ShapeBuilder b;
   b.object("face", {facingQuad(0), facingQuad(1)});
   b.detail("near", 0, 60.0f);
   b.detail("far", 1, 20.0f);
   b.shape.smallestVisibleSize = 4;
   b.shape.materials = {shapeRender::material("face_base.png", 3, 0), shapeRender::material("far.png", 3, 1)};
   const std::vector<uint8_t> bytes = shapeWriter::write(b.shape);
   put("shapes/face/face.dts", bitmapTest::Bytes(bytes.begin(), bytes.end()));

   eval("new DemoShape(Face) { shapeFile = \"shapes/face/face.dts\"; position = \"0 5 0\"; };");
   DemoShape *shape = find<DemoShape>("Face");
   ASSERT_NE(shape, nullptr);
   Sim::getRootGroup()->addObject(shape);
   renderAll();
   // Radius 1 at distance 5 under a 90 degree view over 800 pixels covers
   // 80 pixels: the near level (above 60).
   EXPECT_EQ(shape->getLastDetail(), 0);
   expectNear(at(400, 300), 220, 40, 30, "near level, base skin");

   eval("Face.setSkin(\"blue\");");
   renderAll();
   expectNear(at(400, 300), 30, 60, 220, "blue skin");

   // At distance 60, 6.7 pixels: the plainer level (its material has no
   // skin).
   MatrixF far;
   far.setPosition(Point3F(0, 60, 0));
   shape->setTransform(far);
   renderAll();
   EXPECT_EQ(shape->getLastDetail(), 1);
   expectNear(at(400, 300), 40, 200, 40, "far level");
}
