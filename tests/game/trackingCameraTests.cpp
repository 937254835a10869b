// The tracking camera: its aim and field of view toward the tracked shape,
// what it keeps when the shape goes, its script methods, and what a client
// viewing through it receives (by hand, and from a server in this process).
#include "game/trackingCamera.h"

#include "game/main/demoMover.h"
#include "localFrames.h"
#include "shapeBaseTestSupport.h"

#include <cmath>
#include <string>

namespace
{
   // Carries the ghost flag from construction, so a test can run the client's side of the packet
   // code on it without a connection having created it.
   class GhostTrackingCamera : public TrackingCamera
   {
   public:
      GhostTrackingCamera() { mNetFlags |= IsGhost; }
   };

   // Sets up one camera datablock, whose aim point is 2 above the tracked shape, and one plain
   // shape datablock. Tests add "Pole" with makeCamera and shapes with runnerAt.
   class TrackingCameraTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         eval("datablock TrackingCameraData(Broadcast) { trackAdjPos = \"0 0 2\"; };"
              "datablock ShapeBaseData(Runner) { category = \"Shapes\"; };");
         Sim::findObject("Runner", runnerData);
      }
      // The server connection is static and would outlast the test, so it is cleared before the
      // base class takes the rest down.
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         ShapeBaseTestBase::TearDown();
      }

      // Created through script so that the object has a name the script calls in the tests can
      // use, such as Pole.getPosition().
      TrackingCamera *makeCamera(const char *name = "Pole")
      {
         eval(std::string("new TrackingCamera(") + name + ") { dataBlock = Broadcast; };");
         TrackingCamera *camera = nullptr;
         Sim::findObject(name, camera);
         EXPECT_TRUE(camera);
         return camera;
      }

      // The place is the shape's own position. The camera aims 2 higher, so tests pass z = -2 to
      // get an aim point at height 0.
      ShapeBase *runnerAt(const Point3F &place)
      {
         ShapeBase *runner = serverObject(runnerData);
         MatrixF transform;
         transform.setPosition(place);
         runner->setTransform(transform);
         return runner;
      }

      ShapeBaseData *runnerData = nullptr;
   };
}

TEST_F(TrackingCameraTest, TheFieldOfViewNarrowsWithTheDistanceToTheTrackPoint)
{
   TrackingCamera *camera = makeCamera();
   struct Case
   {
      F32 distance;
      F32 fov;
   };
   // The expected angle is 120 less a quarter of the distance, and not below 15: 100 gives 120 -
   // 25 = 95, 420 gives exactly 15, and 421 would give 14.75 but stays at 15.
   const Case cases[] = {{100, 95}, {420, 15}, {421, 15}, {4, 119}, {0, 120}};
   for (const Case &c : cases)
   {
      // The datablock lifts the aim point 2 above the shape.
      ShapeBase *runner = runnerAt(Point3F(c.distance, 0, -2));
      // Aim and field of view are read right after these two calls, with no tick in between, so
      // setting the position must bring both up to date.
      camera->setTrackObject(runner);
      camera->setPosition(Point3F(0, 0, 0));
      EXPECT_FLOAT_EQ(camera->getCameraFov(), c.fov) << c.distance;
      const Point3F forward = camera->getTransform().getColumn(1);
      // At distance 0 there is no direction to the aim point, and the camera must still end up
      // with a usable one.
      if (c.distance > 0)
         EXPECT_NEAR(forward.x, 1, 1e-5f) << c.distance;
      else
         EXPECT_NEAR(forward.z, 1, 1e-5f) << "straight up";
      runner->deleteObject();
   }
}

TEST_F(TrackingCameraTest, ItLooksAtTheShapeAndKeepsItsAimWhenTheShapeGoes)
{
   TrackingCamera *camera = makeCamera();
   ShapeBase *runner = runnerAt(Point3F(10, 0, 8));   // aim point (10, 0, 10)
   EXPECT_STREQ(Con::evaluateFormatted("return Pole.setTrackObject(%u);", runner->getId()), "1");
   EXPECT_EQ(camera->getProcessAfter(), runner) << "it ticks after what it follows";
   Con::evaluateText("Pole.setPosition(\"0 0 0\");");
   // The position is followed by the rotation in radians. The aim point is as far up as it is
   // along x, so the pitch is a quarter of pi, negative for looking up, and the turn from +y to +x
   // is half of pi.
   EXPECT_STREQ(Con::evaluateText("return Pole.getPosition();"), "0.000000 0.000000 0.000000, -0.785398 0 1.570796");
   const Point3F forward = camera->getTransform().getColumn(1);
   EXPECT_NEAR(forward.x, std::sqrt(0.5f), 1e-5f);
   EXPECT_NEAR(forward.z, std::sqrt(0.5f), 1e-5f);

   // It follows as the shape moves, on its tick.
   MatrixF moved;
   // With the lift of 2 the aim point is (0, 10, 0), straight along y from the camera at the
   // origin.
   moved.setPosition(Point3F(0, 10, -2));
   runner->setTransform(moved);
   camera->processTick(nullptr);
   EXPECT_NEAR(camera->getTransform().getColumn(1).y, 1, 1e-5f);

   // Nobody tells the camera to let go: deleting the shape must by itself empty the reference, and
   // the tick that follows must neither use the old shape nor turn the view.
   runner->deleteObject();
   EXPECT_EQ(camera->getTrackObject(), nullptr);
   const MatrixF before = camera->getTransform();
   camera->processTick(nullptr);
   const Point3F kept = camera->getTransform().getColumn(1);
   EXPECT_NEAR(kept.y, before.getColumn(1).y, 1e-5f);
   EXPECT_NEAR(kept.x, before.getColumn(1).x, 1e-5f);
   EXPECT_NEAR(kept.z, before.getColumn(1).z, 1e-5f);
}

TEST_F(TrackingCameraTest, ScriptTracksOnlyShapesAndClearingNothingIsTrue)
{
   TrackingCamera *camera = makeCamera();
   ShapeBase *runner = runnerAt(Point3F(5, 5, 0));
   runner->assignName("Target");
   eval("new ScriptObject(NotAShape);");
   EXPECT_STREQ(Con::evaluateText("return Pole.clearTrackObject();"), "1");
   EXPECT_STREQ(Con::evaluateText("return Pole.setTrackObject(Target);"), "1");
   // An object of another class, a name that belongs to nothing, and a datablock.
   for (const char *wrong : {"NotAShape", "NoSuchThing", "Broadcast"})
   {
      EXPECT_STREQ(Con::evaluateFormatted("return Pole.setTrackObject(%s);", wrong), "0") << wrong;
      EXPECT_EQ(camera->getTrackObject(), runner) << "the old one stays";
   }
   EXPECT_STREQ(Con::evaluateText("return Pole.clearTrackObject();"), "1");
   EXPECT_EQ(camera->getTrackObject(), nullptr);
   // Clearing must also undo the tick order that tracking set up.
   EXPECT_EQ(camera->getProcessAfter(), nullptr);
   EXPECT_FALSE(camera->isGhostable());

   PrintCapture capture;
   eval("$Wrong = new TrackingCamera() { dataBlock = Runner; };");
   EXPECT_EQ(Sim::findObject(Con::getVariableString("Wrong")), nullptr) << "it needs its own datablock";
}

TEST_F(TrackingCameraTest, TheControlStateNamesTheTrackGhostAndRefusesANonFinitePlace)
{
   TrackingCamera *camera = makeCamera();
   ShapeBase *runner = runnerAt(Point3F(0, 30, 0));
   camera->setTrackObject(runner);
   camera->setPosition(Point3F(1, 2, 3));

   // Without the ghost on the client: a place and no track object.
   U8 buffer[256] = {};
   // Both streams work on the same buffer: what out writes, in reads from the start.
   BitStream out(buffer, sizeof(buffer));
   camera->writePacketData(connection(), &out);
   GhostTrackingCamera ghost;
   BitStream in(buffer, sizeof(buffer));
   // The packet error is static, so one left by an earlier read would spoil the check below.
   NetConnection::clearPacketError();
   ghost.readPacketData(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_TRUE(ghost.getPosition().equals(Point3F(1, 2, 3)));
   EXPECT_EQ(ghost.getTrackObject(), nullptr);

   for (F32 bad : {std::nanf(""), F32(INFINITY)})
   {
      U8 badBuffer[256] = {};
      BitStream badOut(badBuffer, sizeof(badBuffer));
      // The base class writes its own part, and the camera's part follows by hand: three
      // coordinates, then a bit for "no track object". This must match the order in which
      // TrackingCamera::readPacketData reads. One bad coordinate is enough for a refusal, and the
      // ghost keeps its earlier place.
      camera->ShapeBase::writePacketData(connection(), &badOut);
      for (F32 value : {bad, 0.0f, 0.0f})
         badOut.write(value);
      badOut.writeBit(false);
      BitStream badIn(badBuffer, sizeof(badBuffer));
      NetConnection::clearPacketError();
      ghost.readPacketData(connection(), &badIn);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
      EXPECT_TRUE(ghost.getPosition().equals(Point3F(1, 2, 3)));
   }
}

TEST_F(TrackingCameraTest, AClientViewingThroughItReceivesTheTrackedShapeAndAimsAtIt)
{
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   // Both ends live in this process. connectLocal returns null on success, and the remote
   // connection is the server's end.
   ASSERT_EQ(client->connectLocal(), nullptr);
   GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
   ASSERT_TRUE(server);
   TrackingCamera *camera = makeCamera();
   camera->setPosition(Point3F(0, 0, 20));
   // A mover that no other rule sends: the camera's scope does.
   DemoMover *runner = new DemoMover;
   runner->setDataBlock(runnerData);
   ASSERT_TRUE(runner->registerObject());
   Sim::getRootGroup()->addObject(runner);
   // Without this the mover could reach the client by itself, and the test would pass even if the
   // camera brought nothing into scope.
   runner->clearScopeAlways();
   runner->setState(Point3F(40, 0, -2), 0);
   camera->setTrackObject(runner);
   server->activateGhosting();
   server->setControlObject(camera);
   // The reference becomes null if the connection is deleted while the frames run, so the check
   // after them guards the raw client pointer.
   SimObjectRef<GameConnection> alive = client;
   PrintCapture capture;
   runLocalFrames(64, 8);
   ASSERT_TRUE(alive);
   TrackingCamera *ghost = dynamic_cast<TrackingCamera *>(client->getControlObject());
   ASSERT_TRUE(ghost);
   ASSERT_TRUE(ghost->getTrackObject());
   EXPECT_TRUE(ghost->getTrackObject()->isGhost());
   // Equal ghost indexes show that the client's object stands for this very runner.
   EXPECT_EQ(client->findGhostIndex(ghost->getTrackObject()), server->findGhostIndex(runner));

   // The client aims at where it draws the shape, as the server aims.
   runner->setState(Point3F(0, 40, -2), 0);
   runLocalFrames(64, 8);
   EXPECT_FALSE(capture.hasError("Invalid packet"));
   EXPECT_NEAR(ghost->getTrackObject()->getRenderedPosition().y, 40, 1e-3f);
   MatrixF view;
   F32 eyePos = 0;
   ghost->getCameraTransform(&eyePos, &view);
   const Point3F forward = view.getColumn(1);
   // From the camera at (0, 0, 20) to the aim point (0, 40, 0) is (0, 40, -20), which scales to
   // about (0, 0.894, -0.447).
   const Point3F expect = Point3F(0, 40, -20).dividedBy(Point3F(0, 40, -20).length());
   EXPECT_NEAR(forward.x, expect.x, 1e-4f);
   EXPECT_NEAR(forward.y, expect.y, 1e-4f);
   EXPECT_NEAR(forward.z, expect.z, 1e-4f);
   EXPECT_TRUE(view.getPosition().equals(Point3F(0, 0, 20)));
   client->deleteObject();
}
