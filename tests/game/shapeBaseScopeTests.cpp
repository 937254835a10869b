// What a shape-based control object scopes for its client: the query is its
// eye and the connection's field of view, and outside a scene graph every
// ghostable object of the server container is in scope, nothing else of the
// simulation.
#include "game/shapeBase.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/main/demoMover.h"
#include "localFrames.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   /// A ghostable object of the world: in the server container when placed.
   class PlacedThing : public SceneObject
   {
      DeclareConsoleClass(PlacedThing, SceneObject);

   public:
      // The flag is set in the constructor, so it already holds when the object is registered.
      PlacedThing() { mNetFlags |= Ghostable; }
      static void declareFields() { Parent::declareFields(); }
      bool onAdd() override
      {
         if (!Parent::onAdd())
            return false;
         // This runs inside registerObject, so placed must be set before that call. The scene is
         // entered only after the parent has accepted the object.
         if (placed && isServerObject())
            enterScene();
         return true;
      }
      void onRemove() override
      {
         // Called for unplaced things too, and before the parent's removal, while the object is
         // still whole.
         leaveScene();
         Parent::onRemove();
      }
      // Read once, in onAdd; a later change does not move the object in or out of the container.
      bool placed = true;
   };

   ImplementNetObjectClass(PlacedThing);

   // Works on real pairs of local connections. The datablock is built in code, without script or a
   // shape file.
   class ShapeBaseScopeTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         data = new ShapeBaseData;
         // The wide range lets the 60 degrees asked for below through unchanged.
         data->cameraMinFov = 1;
         data->cameraMaxFov = 179;
         data->assignId();
         data->registerObject();
      }
      void TearDown() override
      {
         // The server connection is static and outlives the test, so it is cleared before the
         // simulation deletes the connection it may point to.
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
      }

      DemoMover *makeMover()
      {
         DemoMover *mover = new DemoMover;
         mover->setDataBlock(data);
         EXPECT_TRUE(mover->registerObject());
         // The root group takes the object, so it goes down with the simulation and tests need not
         // delete it.
         Sim::getRootGroup()->addObject(mover);
         return mover;
      }

      static PlacedThing *makeThing(bool placed)
      {
         PlacedThing *thing = new PlacedThing;
         thing->placed = placed;
         EXPECT_TRUE(thing->registerObject());
         Sim::getRootGroup()->addObject(thing);
         return thing;
      }

      ShapeBaseData *data = nullptr;
   };
}

TEST_F(ShapeBaseScopeTest, TheQueryIsTheEyeAndTheConnectionsFieldOfView)
{
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   // A null result means success; otherwise it is an error text.
   ASSERT_EQ(client->connectLocal(), nullptr);
   // Scoping is done by the sending end, so the control object belongs to the remote half of the
   // pair.
   GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
   DemoMover *mover = makeMover();
   // Unturned, the eye looks along +y; a quarter turn brings it to +x, so the forward vector below
   // is (1, 0).
   mover->setState(Point3F(3, 4, 5), 3.14159265f / 2);   // facing +x
   server->setControlObject(mover);
   ASSERT_TRUE(server->setControlCameraFov(60));

   CameraScopeQuery query;
   mover->queryCameraScope(server, &query);
   EXPECT_EQ(query.camera, mover);
   EXPECT_FLOAT_EQ(query.pos.x, 3);
   EXPECT_FLOAT_EQ(query.pos.y, 4);
   EXPECT_FLOAT_EQ(query.pos.z, 5 + DemoMover::EyeHeight);
   EXPECT_NEAR(query.orientation.x, 1, 1e-5f);
   EXPECT_NEAR(query.orientation.y, 0, 1e-5f);
   // The query holds half the field of view: 60 degrees become 30, whose sine is 0.5 and whose
   // cosine is about 0.866.
   EXPECT_NEAR(query.fov, 30 * 3.14159265f / 180, 1e-5f);
   EXPECT_NEAR(query.sinFov, 0.5f, 1e-5f);
   EXPECT_NEAR(query.cosFov, std::sqrt(3.0f) / 2, 1e-5f);
   // With no sky to set a distance, the fallback of 1000 applies.
   EXPECT_EQ(query.visibleDistance, 1000.0f) << "no sky";
   client->deleteObject();
}

TEST_F(ShapeBaseScopeTest, OutsideASceneGraphThePlacedObjectsAreInScope)
{
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   ASSERT_EQ(client->connectLocal(), nullptr);
   GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
   PlacedThing *placed = makeThing(true);
   // Both things are ghostable and in the root group; they differ only in being in the server
   // container.
   PlacedThing *unplaced = makeThing(false);
   ASSERT_TRUE(gServerContainer.getObjectCount() >= 1);
   DemoMover *mover = makeMover();
   server->activateGhosting();
   server->setControlObject(mover);
   // Ghost indices exist only after scoping has run, so both ends need some frames first.
   runLocalFrames(100, 4);
   // The control object itself must be in scope as well; -1 stands for no ghost.
   EXPECT_NE(server->findGhostIndex(mover), -1);
   EXPECT_NE(server->findGhostIndex(placed), -1) << "in the server container";
   EXPECT_EQ(server->findGhostIndex(unplaced), -1) << "only in the simulation's groups";
   client->deleteObject();
}
