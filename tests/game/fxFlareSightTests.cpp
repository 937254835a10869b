// A flare's line of sight from the client's control object: only cameras,
// players and vehicles see flares, and out of first person only flares that
// show in third person (FlareTP) are seen.
#include "game/fx/fxFlare.h"

#include "game/gameConnection.h"
#include "gameTestObjects.h"
#include "shapeBaseTestSupport.h"
#include "testing/clientScene.h"

#include <gtest/gtest.h>

namespace
{
   class FxFlareSightTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         openClientScene();
         mConnection = makeConnection();
         NetConnection::setServerConnection(mConnection);
      }

      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         ShapeBaseTestBase::TearDown();
         closeClientScene();
      }

      /// A client's shape of the given kind, controlled by the connection.
      TestGhost *viewer(U32 kind)
      {
         const std::string path = putShape("viewer");
         ShapeBaseData *data = dataBlock("ViewerData", "shapeFile = \"" + path + "\"; cameraMaxDist = 4;");
         EXPECT_TRUE(data);
         TestGhost *made = new TestGhost;
         EXPECT_TRUE(made->setDataBlock(data));
         made->setTypeMask(made->getTypeMask() | kind);
         Sim::getRootGroup()->addObject(made);
         mConnection->setControlObject(made);
         return made;
      }

      GameConnection *mConnection = nullptr;
      /// Stands in for the flare's own object.
      SceneObject mFlare;
   };
}

TEST_F(FxFlareSightTest, OnlyCamerasPlayersAndVehiclesSeeFlares)
{
   const struct
   {
      U32 kind;
      bool sees;
   } cases[] = {{0x1000, true}, {0x4000, true}, {0x10000, true}, {0x0, false}, {0x8000, false}};
   for (const auto &c : cases)
   {
      TestGhost *shape = viewer(c.kind);
      EXPECT_EQ(fxFlareLineOfSight(Point3F(10, 30, 2), true, 0x0100480D, &mFlare, nullptr), c.sees)
         << std::hex << c.kind;
      mConnection->setControlObject(nullptr);
      shape->deleteObject();
      Con::evaluateText("ViewerData.delete();");
   }
}

TEST_F(FxFlareSightTest, OutOfFirstPersonOnlyThirdPersonFlaresAreSeen)
{
   viewer(0x4000);
   mConnection->setFirstPerson(false);
   MatrixF view;
   ASSERT_TRUE(mConnection->getControlCameraTransform(1.0f, &view));
   ASSERT_FALSE(mConnection->isFirstPerson());
   EXPECT_TRUE(fxFlareLineOfSight(Point3F(10, 30, 2), true, 0x0100480D, &mFlare, nullptr));
   EXPECT_FALSE(fxFlareLineOfSight(Point3F(10, 30, 2), false, 0x0100480D, &mFlare, nullptr));
   // The flare's own box comes back after the test.
   EXPECT_EQ(mFlare.getObjBox().min.x, SceneObject().getObjBox().min.x);

   mConnection->setFirstPerson(true);
   ASSERT_TRUE(mConnection->getControlCameraTransform(1.0f, &view));
   ASSERT_TRUE(mConnection->isFirstPerson());
   EXPECT_TRUE(fxFlareLineOfSight(Point3F(10, 30, 2), false, 0x0100480D, &mFlare, nullptr));
}
