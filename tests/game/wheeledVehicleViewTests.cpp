// The car as it is drawn, on a private X server: the game's car and tire
// shapes, a client car seen from straight above (orthographic, 100 pixels a
// unit, x right and y up on the screen). The front tires turn with the
// steering, the rear ones never; a wheel's drawn place drops with its
// spring.
#include "gui/guiRenderTestSupport.h"

#include "game/gameConnection.h"
#include "game/vehicles/wheeledVehicle.h"
#include "gameScript.h"
#include "gui/core/guiTSControl.h"
#include "sceneGraph/sceneGraph.h"
#include "testing/clientScene.h"
#include "ts/tsShapeInstance.h"
#include "ts/writer/shapeText.h"

namespace
{
   class TopView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.ortho = true;
         camera.orthoWidth = 4;
         camera.orthoHeight = 3;
         camera.nearPlane = 1;
         camera.farPlane = 100;
         // Looking down -z with +y up on the screen.
         camera.cameraMatrix.setColumn(0, Point3F(1, 0, 0));
         camera.cameraMatrix.setColumn(1, Point3F(0, 0, -1));
         camera.cameraMatrix.setColumn(2, Point3F(0, 1, 0));
         camera.cameraMatrix.setPosition(Point3F(0, 0, 20));
         return true;
      }
      void renderScene(const RectI &) override { gClientSceneGraph->renderScene(); }
   };

   class ClientCar : public WheeledVehicle
   {
   public:
      ClientCar() { mNetFlags |= IsGhost; }
      /// The tires' shapes, as a ghost update that names the tires builds them.
      void takeTires()
      {
         for (S32 i = 0; i < getWheelCount(); i++)
            buildWheelShape(wheels[i]);
      }
   };
}

class WheeledVehicleViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      TSShapeInstance::initPrefs();
      openClientScene();
      for (const char *name : {"car", "tire"})
      {
         shapeWriter::Shape shape;
         shapeWriter::Breakage breakage;
         std::string error;
         ASSERT_TRUE(shapeWriter::parseShapeText(gameScript((std::string("shapes/") + name + ".txt").c_str()), &shape,
                                                 &breakage, &error))
            << error;
         const std::vector<uint8_t> bytes = shapeWriter::write(shape);
         put(std::string("shapes/") + name + ".dts", bitmapTest::Bytes(bytes.begin(), bytes.end()));
      }
      putBitmap("shapes/body_blue.png", 8, 8, [](U32, U32) { return ColorI(40, 40, 255); });
      putBitmap("shapes/body_base.png", 8, 8, [](U32, U32) { return ColorI(255, 255, 255); });
      Con::evaluateText("datablock WheeledVehicleData(ViewCar) { shapeFile = \"shapes/car.dts\"; mass = 200;"
                        " maxSteeringAngle = 0.6; };"
                        "datablock WheeledVehicleTire(ViewTire) { shapeFile = \"shapes/tire.dts\"; };"
                        "datablock WheeledVehicleSpring(ViewSpring) { length = 0.5; };",
                        false, nullptr);
      WheeledVehicleData *data = nullptr;
      ASSERT_TRUE(Sim::findObject("ViewCar", data));
      mCar = new ClientCar;
      mCar->setDataBlock(data);
      mCar->setTransform(MatrixF());
      ASSERT_TRUE(mCar->registerObject());
      Sim::getRootGroup()->addObject(mCar);
      ASSERT_EQ(mCar->getWheelCount(), 4);
      for (S32 i = 0; i < 4; i++)
      {
         ASSERT_TRUE(mCar->setWheelTire(i, "ViewTire"));
         ASSERT_TRUE(mCar->setWheelSpring(i, "ViewSpring"));
      }
      mCar->takeTires();
      mView = new TopView;
      mView->setExtent(Point2I(mWidth, mHeight));
      ASSERT_TRUE(mView->registerObject());
      Sim::getRootGroup()->addObject(mView);
   }

   void TearDown() override
   {
      Sim::shutdown();
      closeClientScene();
      GuiRenderTest::TearDown();
   }

   /// Lit pixels in the world rectangle [x0, x1] x [y0, y1].
   S32 litIn(F32 x0, F32 y0, F32 x1, F32 y1) const
   {
      S32 count = 0;
      for (S32 y = S32(300 - y1 * 100); y <= S32(300 - y0 * 100); y++)
         for (S32 x = S32(400 + x0 * 100); x <= S32(400 + x1 * 100); x++)
            if (at(x, y) != 0)
               count++;
      return count;
   }

   void steer(F32 yaw)
   {
      Move move = NullMove;
      move.yaw = yaw;
      mCar->updateMove(&move);
      frame(static_cast<GuiControl *>(mView));
   }

   ClientCar *mCar = nullptr;
   TopView *mView = nullptr;
};

TEST_F(WheeledVehicleViewTest, FrontTiresTurnWithTheSteeringAndRearTiresNever)
{
   // Straight: each tire shows a strip 0.2 wide beside the body (x 1 to
   // 1.2) over y 0.9 to 1.9 (front) and -1.9 to -0.9 (rear); nothing lies
   // farther out.
   steer(0);
   EXPECT_GT(litIn(1.03f, 1.0f, 1.17f, 1.8f), 1000) << "front right tire";
   EXPECT_GT(litIn(-1.17f, 1.0f, -1.03f, 1.8f), 1000) << "front left tire";
   EXPECT_EQ(litIn(1.25f, 0.6f, 1.6f, 2.2f), 0);
   EXPECT_EQ(litIn(1.25f, -2.2f, 1.6f, -0.6f), 0);
   EXPECT_GT(litIn(-2.0f, -1.5f, 2.0f, 1.5f), 10000) << "the body";

   // At the limit (0.6 radians) the front tires' corners swing out past
   // x = 1.25 on both sides; the rear tires stay as they were.
   steer(0.6f);
   ASSERT_FLOAT_EQ(mCar->getSteering().x, 0.6f);
   EXPECT_GT(litIn(1.25f, 0.6f, 1.6f, 2.2f), 200) << "front right tire turned";
   EXPECT_GT(litIn(-1.6f, 0.6f, -1.25f, 2.2f), 200) << "front left tire turned";
   EXPECT_EQ(litIn(1.25f, -2.2f, 1.6f, -0.6f), 0) << "rear right tire straight";
   EXPECT_EQ(litIn(-1.6f, -2.2f, -1.25f, -0.6f), 0) << "rear left tire straight";

   // Back to straight: the turned corners are gone.
   steer(-0.6f);
   EXPECT_EQ(litIn(1.25f, 0.6f, 1.6f, 2.2f), 0);
   EXPECT_EQ(litIn(-1.6f, 0.6f, -1.25f, 2.2f), 0);
}
