// The path camera: running along its knots at their speeds, stopping on a
// target, the sliding window of knots, the script's words, and the window
// and place it sends its ghosts (by hand, and to a client in this process).
#include "game/pathCamera.h"

#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "localFrames.h"
#include "shapeBaseTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   // Setting the ghost flag at construction lets a test feed unpackUpdate and processTick to a
   // client-side camera that no connection created.
   class GhostPathCamera : public PathCamera
   {
   public:
      GhostPathCamera() { mNetFlags |= IsGhost; }
   };

   class PathCameraTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         // The datablock has to exist before straightPath looks it up by name. onNode appends a
         // space and the knot number, so a run over knots 1 and 2 leaves " 1 2" with its leading
         // space.
         Con::evaluateText("datablock PathCameraData(FlyBy) { category = \"Paths\"; };"
                           "function FlyBy::onNode(%this, %camera, %node) { $Nodes = $Nodes SPC %node; }");
         Con::setVariableString("Nodes", "");
      }
      void TearDown() override
      {
         // Goes before the base teardown, so a server connection set during one test is not still
         // there for the next.
         NetConnection::setServerConnection(nullptr);
         ShapeBaseTestBase::TearDown();
      }

      /// A registered camera named Fly with knots every 10 metres along +y
      /// (a straight, linear path) at the speed, at its first knot.
      PathCamera *straightPath(int knots, F32 speed)
      {
         // The knots go in before the camera is registered, because a camera created without any
         // ends up with one of its own (see the Still camera below) and the count would be off.
         // With 10 metres between knots, path position p lies at y = 10 * p, which is how the
         // tests turn places into metres.
         PathCamera *camera = new PathCamera;
         PathCameraData *data = nullptr;
         Sim::findObject("FlyBy", data);
         camera->setDataBlock(data);
         camera->assignName("Fly");
         for (int i = 0; i < knots; i++)
            camera->pushBack(new CameraSpline::Knot(Point3F(0, F32(i * 10), 0), QuaternionF(), speed,
                                                    CameraSpline::Knot::Normal, CameraSpline::Knot::Linear));
         EXPECT_TRUE(camera->registerObject());
         Sim::getRootGroup()->addObject(camera);
         camera->setPosition(0);
         return camera;
      }
   };
}

TEST_F(PathCameraTest, RunsAlongTheKnotsAtTheirSpeedAndHoldsAtTheWindowsEnd)
{
   PathCamera *camera = straightPath(3, 10);
   ASSERT_EQ(camera->getNodeCount(), 3);
   // A tick is 32 ms: 10 metres a second gives 0.32 metres, which is 0.032 of a 10 metre segment.
   camera->processTick(nullptr);
   EXPECT_NEAR(camera->getPathPosition(), 0.032f, 1e-5f);
   EXPECT_NEAR(camera->getPosition().y, 0.32f, 1e-4f);
   // With the first tick this makes 101 ticks, or 32.3 metres at full speed on a path of 20. The
   // end is reached in the 63rd tick, and the rest check that the camera stays there.
   for (int i = 0; i < 100; i++)
      camera->processTick(nullptr);
   EXPECT_FLOAT_EQ(camera->getPathPosition(), 2) << "held on the last knot";
   EXPECT_EQ(camera->getState(), PathCamera::Forward) << "holding does not stop it";
   // Knot 0 is not reported, since the camera started on it, and knot 2 is reported once however
   // many ticks it is held there.
   EXPECT_EQ(std::string(Con::getVariableString("Nodes")), " 1 2");
   EXPECT_NEAR(camera->getPosition().y, 20, 1e-4f);
}

TEST_F(PathCameraTest, ATargetBehindRunsTheCameraBackwardAndStopsItOnTheTarget)
{
   PathCamera *camera = straightPath(4, 10);
   Con::evaluateText("Fly.setPosition(2.5);");
   EXPECT_NEAR(camera->getPosition().y, 25, 1e-4f) << "placed at once";
   // 0.7 is less than the present 2.5, so the camera turns backward without being told a
   // direction.
   Con::evaluateText("Fly.setTarget(0.7);");
   EXPECT_EQ(camera->getState(), PathCamera::Backward);
   EXPECT_TRUE(camera->isTargetSet());
   // The way back is 18 metres, 57 ticks at 0.32 metres each. The limit of 200 makes a camera that
   // never stops fail the checks below and not hang the test.
   for (int i = 0; i < 200 && camera->getState() != PathCamera::Stop; i++)
      camera->processTick(nullptr);
   EXPECT_EQ(camera->getState(), PathCamera::Stop);
   EXPECT_FALSE(camera->isTargetSet());
   // Compared exactly: the last step must land on the target itself, not on the nearest whole tick
   // past it.
   EXPECT_EQ(camera->getPathPosition(), 0.7f);
   EXPECT_NEAR(camera->getPosition().y, 7, 1e-4f);
   // Truncated parts: from 2 through 1 to 0.
   EXPECT_EQ(std::string(Con::getVariableString("Nodes")), " 1 0");

   // A target where the camera stands stops it at once.
   Con::evaluateText("Fly.setState(forward); Fly.setTarget(0.7);");
   EXPECT_EQ(camera->getState(), PathCamera::Stop);
   EXPECT_FALSE(camera->isTargetSet());
   // setPosition holds within the window.
   Con::evaluateText("Fly.setPosition(9);");
   EXPECT_EQ(camera->getPathPosition(), 3.0f);
   Con::evaluateText("Fly.setPosition(-4);");
   EXPECT_EQ(camera->getPathPosition(), 0.0f);
}

TEST_F(PathCameraTest, OnlyForwardAndBackwardInAnyCaseMoveTheCamera)
{
   PathCamera *camera = straightPath(3, 10);
   struct Case
   {
      const char *word;
      S32 state;
   };
   // The camera starts out running forward and each expected state differs from the one before it,
   // so a word that was ignored would leave the old state and fail. An unknown word such as
   // "sideways" stops the camera; it does not leave it running.
   const Case cases[] = {
      {"BACKWARD", PathCamera::Backward}, {"Forward", PathCamera::Forward}, {"stop", PathCamera::Stop},
      {"forward", PathCamera::Forward},   {"STOP", PathCamera::Stop},       {"forward", PathCamera::Forward},
      {"sideways", PathCamera::Stop},     {"forward", PathCamera::Forward}, {"", PathCamera::Stop},
   };
   for (const Case &c : cases)
   {
      Con::evaluateFormatted("Fly.setState(\"%s\");", c.word);
      EXPECT_EQ(camera->getState(), c.state) << c.word;
   }
   Con::evaluateText("Fly.setPosition(1);");
   // The loop left the camera stopped and setPosition does not start it again, so this tick must
   // add nothing.
   camera->processTick(nullptr);
   EXPECT_EQ(camera->getPathPosition(), 1.0f) << "stopped";
}

TEST_F(PathCameraTest, TheWindowSlidesOverTwentyKnotsKeepingTheirNumbers)
{
   PathCamera *camera = straightPath(20, 10);
   // Halfway between knots 0 and 1, so that losing knot 0 leaves the camera outside the window.
   Con::evaluateText("Fly.setPosition(0.5);");
   ASSERT_EQ(camera->getNodeCount(), 20);
   // The first three numbers are the knot's place; y = 200 continues the row as knot 20. Twenty
   // knots already fill the window, so this push drops knot 0 and the window becomes 1 to 20, with
   // the count unchanged and the base one higher.
   Con::evaluateText("Fly.pushBack(\"0 200 0 0 0 1 0\", 10, \"\", \"Linear\");");
   EXPECT_EQ(camera->getNodeCount(), 20);
   EXPECT_EQ(camera->getNodeBase(), 1);
   EXPECT_EQ(camera->getPathPosition(), 1.0f) << "lifted onto the window";
   EXPECT_NEAR(camera->getSpline().front()->position.y, 10, 1e-5f) << "knot 0 was dropped";

   // popFront drops knot 1: knot 2 is still knot 2, where it was.
   Con::evaluateText("Fly.setPosition(2.5);");
   // Path position 2.5 is y = 25. It is measured before popFront so that the same number can be
   // shown to mean the same place afterwards, when knot 2 has become the front of the list.
   const F32 placeBefore = camera->getPosition().y;
   // Cleared so that the WindowMask bit seen below can only come from popFront.
   camera->clearDirtyMask();
   Con::evaluateText("Fly.popFront();");
   EXPECT_EQ(camera->getNodeBase(), 2);
   EXPECT_EQ(camera->getNodeCount(), 19);
   EXPECT_EQ(camera->getDirtyMask() & PathCamera::WindowMask, U32(PathCamera::WindowMask)) << "clients are told";
   // 2.5 is still inside the window, which now starts at 2, so the limit does not move it.
   Con::evaluateText("Fly.setPosition(2.5);");
   EXPECT_NEAR(camera->getPosition().y, placeBefore, 1e-4f);

   // Knots pushed at the front take lower numbers; a full window drops its back.
   Con::evaluateText("Fly.pushFront(\"0 10 0 0 0 1 0\", 10, \"\", \"Linear\");");
   EXPECT_EQ(camera->getNodeBase(), 1);
   EXPECT_EQ(camera->getNodeCount(), 20);
   // The window is 1 to 20 here and full, so 20 is its last knot. The next push at the front adds
   // knot 0 and drops knot 20 from under the camera, leaving 0 to 19 and the camera on 19.
   Con::evaluateText("Fly.setPosition(20);");
   Con::evaluateText("Fly.pushFront(\"0 0 0 0 0 1 0\", 10, \"\", \"Linear\");");
   EXPECT_EQ(camera->getNodeBase(), 0);
   EXPECT_EQ(camera->getNodeCount(), 20);
   EXPECT_EQ(camera->getPathPosition(), 19.0f) << "pulled down onto the window";
   EXPECT_NEAR(camera->getSpline().getBack()->position.y, 190, 1e-4f);
}

TEST_F(PathCameraTest, ResetKeepsOneKnotWhereTheCameraIs)
{
   PathCamera *camera = straightPath(3, 10);
   Con::evaluateText("Fly.setPosition(1.5); Fly.setState(stop);");
   // All knots give way to a single one at the camera's present place (1.5 is y = 15). It is
   // numbered 0 and takes the given speed, and the camera goes from stopped to forward.
   Con::evaluateText("Fly.reset(4);");
   EXPECT_EQ(camera->getNodeCount(), 1);
   EXPECT_EQ(camera->getNodeBase(), 0);
   EXPECT_EQ(camera->getPathPosition(), 0.0f);
   EXPECT_EQ(camera->getState(), PathCamera::Forward);
   ASSERT_EQ(camera->getSpline().size(), 1u);
   EXPECT_NEAR(camera->getSpline().front()->position.y, 15, 1e-4f);
   EXPECT_EQ(camera->getSpline().front()->speed, 4.0f);
   // An explicit 0 and a missing argument differ: 0 carries over the speed of 4, while no argument
   // sets the speed to 1.
   Con::evaluateText("Fly.reset(0);");
   EXPECT_EQ(camera->getSpline().front()->speed, 4.0f) << "0 keeps the speed there";
   Con::evaluateText("Fly.reset();");
   EXPECT_EQ(camera->getSpline().front()->speed, 1.0f);
}

TEST_F(PathCameraTest, ACameraWithoutKnotsHoldsWhereItWasPlacedAndNeedsItsDatablock)
{
   // No knot is pushed by the script, yet the camera reports one, and it stays at the position
   // given in the object's body.
   Con::evaluateText("new PathCamera(Still) { dataBlock = FlyBy; position = \"3 4 5\"; };");
   PathCamera *camera = dynamic_cast<PathCamera *>(Sim::findObject("Still"));
   ASSERT_TRUE(camera);
   EXPECT_EQ(camera->getNodeCount(), 1);
   // Not ghostable by its own flags; the client in the last test gets its camera as the
   // connection's control object.
   EXPECT_FALSE(camera->isGhostable());
   camera->processTick(nullptr);
   EXPECT_TRUE(camera->getPosition().equals(Point3F(3, 4, 5)));

   // A ShapeBaseData is a valid datablock but not a PathCameraData, so creating the camera has to
   // fail and $Wrong names no object.
   Con::evaluateText("datablock ShapeBaseData(NotAPath) { category = \"Shapes\"; };");
   PrintCapture capture;
   Con::evaluateText("$Wrong = new PathCamera() { dataBlock = NotAPath; };");
   EXPECT_EQ(Sim::findObject(Con::getVariableString("Wrong")), nullptr);
}

TEST_F(PathCameraTest, AGhostTakesTheWindowAndPlaceAndRunsAsTheServerDoes)
{
   PathCamera *camera = straightPath(5, 7);
   // The sixth knot differs from the others in speed, type and path, so the checks on the ghost's
   // last knot show that these travel and are not filled with defaults.
   Con::evaluateText("Fly.pushBack(\"5 50 0 0 0 1 1\", 3, \"Kink\", \"Spline\");");
   Con::evaluateText("Fly.setPosition(1.25); Fly.setTarget(3.5);");
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   // WindowMask is not named here, yet the ghost ends up with all six knots: a first update brings
   // the window along with the state, place and target.
   camera->packUpdate(nullptr, PathCamera::StateMask | GameBase::InitialUpdateMask, &out);
   ASSERT_TRUE(out.isValid());

   GhostPathCamera ghost;
   GameConnection client;
   BitStream in(buffer, sizeof(buffer));
   // The packet error outlives a single update, so an old message has to go before this one is
   // judged.
   NetConnection::clearPacketError();
   ghost.unpackUpdate(&client, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(ghost.getNodeCount(), 6);
   EXPECT_EQ(ghost.getNodeBase(), camera->getNodeBase());
   EXPECT_EQ(ghost.getPathPosition(), 1.25f);
   EXPECT_TRUE(ghost.isTargetSet());
   EXPECT_EQ(ghost.getTarget(), 3.5f);
   EXPECT_EQ(ghost.getSpline().getBack()->type, CameraSpline::Knot::Kink);
   EXPECT_EQ(ghost.getSpline().getBack()->path, CameraSpline::Knot::Spline);
   // From 1.25 to 3.5 is 22.5 metres at 0.224 a tick, so both arrive in the 101st tick and the
   // remaining ones check that they rest. The positions are compared exactly on every tick: a
   // place or speed rounded in the packet would show as drift.
   for (int i = 0; i < 120; i++)
   {
      camera->processTick(nullptr);
      ghost.processTick(nullptr);
      ASSERT_EQ(ghost.getPathPosition(), camera->getPathPosition()) << i;
   }
   EXPECT_EQ(ghost.getState(), PathCamera::Stop);
   EXPECT_TRUE(ghost.getTransform().getPosition().equals(camera->getPosition()));
   // Both cameras passed knots 2 and 3 and share one console, so a ghost that called onNode would
   // have doubled the entries.
   EXPECT_EQ(std::string(Con::getVariableString("Nodes")), " 2 3") << "only the server calls script";
}

TEST_F(PathCameraTest, AWindowOfTooManyOrTooFewKnotsOrANonFinitePlaceIsRefused)
{
   struct Case
   {
      const char *name;
      S32 count;
      F32 position;
      F32 knotY;
   };
   // Each case has one bad value and is otherwise well formed, so the refusal can only be due to
   // that value. NaN needs its own case because every ordered comparison with it is false: a test
   // such as p < low || p > high lets it through.
   const Case cases[] = {
      {"21 knots", 21, 0, 0},
      {"-1 knots", -1, 0, 0},
      {"a NaN place", 1, std::nanf(""), 0},
      {"an infinite knot", 1, 0, INFINITY},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      PathCamera writer;
      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      // The base class part is packed with an empty mask so that the bits written by hand after it
      // start where the camera's own reading starts.
      writer.ShapeBase::packUpdate(nullptr, 0, &out);
      out.writeBit(false);   // no state
      out.writeBit(true);
      out.write(c.position);
      out.writeBit(false);   // no target
      // Announces the window: the number of its first knot, then the knot count, then the knots
      // themselves.
      out.writeBit(true);
      out.write(S32(0));
      out.write(c.count);
      // The count of 21 is followed by the data of just one knot and the count of -1 by none,
      // since it is the count itself that must be refused.
      for (S32 i = 0; i < (c.count > 0 ? 1 : 0); i++)
      {
         // Three floats of place, four of rotation (0 0 0 1 turns nothing) and the speed.
         for (F32 value : {0.0f, c.knotY, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f})
            out.write(value);
         out.writeUInt(0, 2);
         out.writeUInt(1, 1);
      }
      out.writeBit(false);

      GhostPathCamera ghost;
      GameConnection client;
      BitStream in(buffer, sizeof(buffer));
      NetConnection::clearPacketError();
      ghost.unpackUpdate(&client, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
      // A refused window leaves no knots behind, not even those read before the bad value.
      EXPECT_EQ(ghost.getNodeCount(), 0);
   }
}

TEST_F(PathCameraTest, AClientViewingThroughTheCameraSeesItOnTheServersPath)
{
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   // connectLocal returns an error text, so null means that it connected. The client's remote
   // connection is then the server's end in this same process.
   ASSERT_EQ(client->connectLocal(), nullptr);
   GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
   ASSERT_TRUE(server);
   PathCamera *camera = straightPath(6, 20);
   // Stopped before ghosting starts, so the client has its copy of the camera before the run
   // begins and both start from knot 0.
   Con::evaluateText("Fly.setState(stop);");
   server->activateGhosting();
   server->setControlObject(camera);
   // The reference turns null if the connection is deleted while the frames run, so a dropped
   // client fails the assertion below before the raw pointer is used.
   SimObjectRef<GameConnection> alive = client;
   PrintCapture capture;
   runLocalFrames(64, 8);
   ASSERT_TRUE(alive);
   PathCamera *ghost = dynamic_cast<PathCamera *>(client->getControlObject());
   ASSERT_TRUE(ghost);
   EXPECT_EQ(ghost->getNodeCount(), 6);

   // The fly-through, then a knot fed while it runs.
   Con::evaluateText("Fly.setState(forward);");
   // 40 frames of 8 ms are 0.32 s, or 6.4 metres at 20 metres a second: the camera is still short
   // of knot 1 when the new knot arrives.
   runLocalFrames(40, 8);
   Con::evaluateText("Fly.pushBack(\"0 60 0 0 0 1 0\", 20, \"Normal\", \"Linear\");");
   // Another 3.2 s. The whole way of 60 metres takes 3 s, so both cameras have reached knot 6 and
   // are holding there.
   runLocalFrames(400, 8);
   EXPECT_FALSE(capture.hasError("Invalid packet"));
   EXPECT_EQ(camera->getPathPosition(), 6.0f);
   EXPECT_EQ(ghost->getPathPosition(), 6.0f);
   EXPECT_EQ(ghost->getNodeCount(), 7);
   EXPECT_NEAR(ghost->getPosition().y, 60, 1e-4f);
   MatrixF view;
   F32 eyePos = 0;
   ghost->getCameraTransform(&eyePos, &view);
   EXPECT_NEAR(view.getPosition().y, 60, 1e-3f);
   // Server and client cameras run in one process with one console, so each number appearing once
   // shows that the client's copy calls no script.
   EXPECT_EQ(std::string(Con::getVariableString("Nodes")), " 1 2 3 4 5 6");
   client->deleteObject();
}
