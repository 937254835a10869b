// Billboard details: the snapshots a billboard level takes of its shape,
// which picture a view chooses, and the billboard as drawn against the
// mesh it stands for, read back from the window.
#include "shapeRenderTestSupport.h"

#include "dgl/gBitmap.h"
#include "math/mathRoutineTable.h"
#include "ts/tsLastDetail.h"

using namespace shapeRender;

namespace
{
   const F32 Pi = 3.14159265358979f;

   // A billboard level's objectDetail.
   S32 billboardBits(U32 equator, U32 polar, U32 polarAngle128, U32 level, U32 dimension, bool poles)
   {
      return S32(equator | polar << 7 | polarAngle128 << 13 | level << 19 | dimension << 23 | (poles ? 1u << 31 : 0));
   }

   // A red bar lying in the xz plane from x -0.9 to 0.3 and z -0.3 to 0.3,
   // drawn from both sides; level 0 its mesh, level 1 a billboard.
   shapeWriter::Shape barShape(S32 billboard)
   {
      ShapeBuilder b;
      shapeWriter::Mesh bar;
      bar.verts = {{-0.9f, 0, -0.3f}, {-0.9f, 0, 0.3f}, {0.3f, 0, 0.3f}, {0.3f, 0, -0.3f}};
      bar.norms = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
      bar.texCoords = {0, 0, 0, 1, 1, 1, 1, 0};
      bar.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
      bar.primitives = {shapeWriter::Primitive{0, 12, 0}};
      bar.vertsPerFrame = 4;
      b.object("bar", {bar});
      b.detail("detail64", 0, 64.0f);
      b.detail("billboard", billboard, 16.0f, -1);
      b.shape.materials = {material("red.png", 3, 0)};
      return b.shape;
   }

   // The camera turned by yaw and pitched down, 5 units back from the
   // origin; returns the modelview (world to camera).
   MatrixF cameraModelview(F32 yaw, F32 pitch)
   {
      MatrixF yawMatrix, pitchMatrix;
      mathEulerToMatrix(Point3F(0, 0, yaw), yawMatrix);
      mathEulerToMatrix(Point3F(pitch, 0, 0), pitchMatrix);
      yawMatrix.postMultiply(pitchMatrix);
      const Point3F forward = yawMatrix.getColumn(1);
      yawMatrix.setPosition(Point3F(-5 * forward.x, -5 * forward.y, -5 * forward.z));
      yawMatrix.fullInverse();
      return yawMatrix;
   }
}

class LastDetailTest : public ShapeRenderTest
{
protected:
   void SetUp() override
   {
      ShapeRenderTest::SetUp();
      colourTexture("shapes/bar/red.png", ColorI(255, 0, 0, 255));
   }

   TSLastDetail *billboardOf(TSShapeInstance *shape)
   {
      TSShape *data = shape->getShape();
      return data->billboardDetails.size() > 1 ? data->billboardDetails[1] : nullptr;
   }

   // One frame of the level seen by the camera, ortho 1 unit = 300 pixels.
   void drawLevel(TSShapeInstance *shape, S32 level, F32 yaw)
   {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      const F64 aspect = F64(mWidth) / F64(mHeight);
      dgl::SetFrustum(-aspect, aspect, -1, 1, 0.1, 20, true);
      glMatrixMode(GL_MODELVIEW);
      dgl::LoadMatrix(cameraModelview(yaw, 0));
      glDisable(GL_LIGHTING);
      shape->renderDetail(level, 1.0f);
      readBack();
   }

   // The pixel at shape-screen units (u right, v up) from the centre.
   U32 atUnits(F32 u, F32 v) const { return at(mWidth / 2 + S32(u * 300), mHeight / 2 - S32(v * 300)); }
};

TEST_F(LastDetailTest, FourEquatorStepsChooseByYawOnly)
{
   TSShapeInstance *shape = instance(writeShape("shapes/bar/bar.dts", barShape(billboardBits(4, 0, 0, 0, 32, false))));
   TSLastDetail *billboard = billboardOf(shape);
   ASSERT_NE(billboard, nullptr);
   ASSERT_EQ(billboard->getPictureCount(), 4u);
   for (S32 i = 0; i < 4; i++)
      for (F32 pitch : {0.0f, 0.6f, -1.2f})
      {
         billboard->chooseView(cameraModelview(F32(i) * Pi / 2 - Pi + 0.3f, pitch));
         EXPECT_EQ(billboard->getBitmapIndex(), i) << "yaw step " << i << " pitch " << pitch;
      }
}

TEST_F(LastDetailTest, PolesEndThePicturesAndServeViewsAlongZ)
{
   // One polar step each side with poles: three rows per equator step.
   TSShapeInstance *shape =
      instance(writeShape("shapes/bar/poles.dts", barShape(billboardBits(4, 1, 32, 0, 32, true))));
   TSLastDetail *billboard = billboardOf(shape);
   ASSERT_NE(billboard, nullptr);
   ASSERT_EQ(billboard->getPictureCount(), 14u);
   billboard->chooseView(cameraModelview(0.3f, -1.5f));   // looking up: the view runs up +z
   EXPECT_EQ(billboard->getBitmapIndex(), 12);
   billboard->chooseView(cameraModelview(0.3f, 1.5f));    // looking down: -z
   EXPECT_EQ(billboard->getBitmapIndex(), 13);
   billboard->chooseView(cameraModelview(0.3f, 0.0f));    // level: the middle row of its step
   EXPECT_EQ(billboard->getBitmapIndex(), 3 * 2 + 1);
   // The bar lies in the xz plane: from below it is edge-on.
   ASSERT_NE(billboard->getBitmap(12), nullptr);
   ColorI colour;
   ASSERT_TRUE(billboard->getBitmap(12)->getColor(16, 16, colour));
   EXPECT_EQ(colour.alpha, 0) << "seen from below the bar lies edge-on";
}

TEST_F(LastDetailTest, SnapshotsKeepOpaqueColoursAndClearTheRest)
{
   TSShapeInstance *shape = instance(writeShape("shapes/bar/bar.dts", barShape(billboardBits(4, 0, 0, 0, 64, false))));
   TSLastDetail *billboard = billboardOf(shape);
   ASSERT_NE(billboard, nullptr);
   // Picture 2 is taken looking along +y: the bar's face, x to the right.
   const GBitmap *picture = billboard->getBitmap(2);
   ASSERT_NE(picture, nullptr);
   ColorI inside, outside;
   ASSERT_TRUE(picture->getColor(16, 32, inside));     // x -0.5, z 0
   ASSERT_TRUE(picture->getColor(32, 56, outside));    // z 0.75: beyond the bar
   EXPECT_EQ(inside.red, 255);
   EXPECT_EQ(inside.green, 0);
   EXPECT_EQ(inside.blue, 0);
   EXPECT_EQ(inside.alpha, 255);
   EXPECT_EQ(outside.red, 0);
   EXPECT_EQ(outside.green, 0);
   EXPECT_EQ(outside.blue, 0);
   EXPECT_EQ(outside.alpha, 0);
}

TEST_F(LastDetailTest, TheBillboardLooksLikeTheMeshFromEveryYaw)
{
   TSShapeInstance *shape = instance(writeShape("shapes/bar/bar.dts", barShape(billboardBits(4, 0, 0, 0, 64, false))));
   ASSERT_NE(billboardOf(shape), nullptr);
   const GLSnapshot before = GLSnapshot::take();
   for (S32 i = 0; i < 4; i++)
   {
      const F32 yaw = F32(i) * Pi / 2 - Pi + 0.01f;
      const F32 samples[4][2] = {{-0.6f, 0.0f}, {0.6f, 0.0f}, {-0.6f, 0.5f}, {0.0f, 0.6f}};
      U32 mesh[4], board[4];
      drawLevel(shape, 0, yaw);
      for (S32 k = 0; k < 4; k++)
         mesh[k] = atUnits(samples[k][0], samples[k][1]);
      drawLevel(shape, 1, yaw);
      for (S32 k = 0; k < 4; k++)
         board[k] = atUnits(samples[k][0], samples[k][1]);
      for (S32 k = 0; k < 4; k++)
      {
         const S32 red = S32(mesh[k] >> 16);
         expectNear(board[k], red, S32((mesh[k] >> 8) & 0xFF), S32(mesh[k] & 0xFF), "billboard against mesh", 8);
      }
      // Face on, one side of the centre is red: the bar is off centre.
      if (i % 2 == 0)
      {
         EXPECT_NE(mesh[0] >> 16, mesh[1] >> 16) << "yaw step " << i;
      }
   }
   GLSnapshot::take().expectEqual(before, "billboard drawing");
}

TEST_F(LastDetailTest, ALevelWithoutEquatorStepsIsSkippedWithAnError)
{
   PrintCapture capture;
   TSShapeInstance *shape = instance(writeShape("shapes/bar/none.dts", barShape(billboardBits(0, 1, 32, 0, 32, true))));
   EXPECT_EQ(billboardOf(shape), nullptr);
   EXPECT_TRUE(capture.hasError("TSShape::setupBillboardDetails - billboard detail 1 has no equator steps"));
   drawLevel(shape, 1, 0.3f);
   expectNear(atUnits(-0.6f, 0.0f), 0, 0, 0, "nothing drawn");
}
