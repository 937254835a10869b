// The observer camera: flying and its limits, the orbit eye against walls,
// the modes' changes, and its state over the network (a packet of its own
// making, and a client and server in this process).
#include "game/camera.h"

#include "collision/collision.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"
#include "gameTestObjects.h"
#include "localFrames.h"
#include "math/mathQuaternion.h"
#include "sim/container.h"
#include "sim/pathMarker.h"
#include "sim/sceneObject.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
   /// A wall of the interior type whose face is the plane y = faceY, solid
   /// below it, as wide and high as the world.
   class TestWall : public SceneObject
   {
   public:
      explicit TestWall(F32 faceY) : mFaceY(faceY)
      {
         setTypeMask(0x8);
         setObjBox(Box3F(-1000, faceY - 1, -1000, 1000, faceY, 1000));
         setTransform(MatrixF());
         gServerContainer.addObject(this);
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         // Only a ray that starts in front of the face and ends on or behind it hits, so the
         // divisor below is above 0. From y = 0 to y = -10 with the face at -4, t is 0.4.
         if (!(start.y > mFaceY && end.y <= mFaceY))
            return false;
         hit->t = (start.y - mFaceY) / (start.y - end.y);
         hit->point = start.plus(end.minus(start).times(hit->t));
         hit->normal.set(0, 1, 0);
         return true;
      }

   private:
      F32 mFaceY;
   };

   /// A ghost camera, fed packets by hand.
   class GhostCamera : public Camera
   {
   public:
      // No connection makes this object a ghost, so the flag is set by hand for the camera to
      // behave as one.
      GhostCamera() { mNetFlags |= IsGhost; }
   };

   /// A client connection whose ghost slots the test fills.
   class GhostSlots : public GameConnection
   {
   public:
      GhostSlots()
      {
         setGhostTo(true);
         setIsConnectionToServer();
      }
      void place(S32 index, NetObject *ghost) { mLocalGhosts[index] = ghost; }
      ~GhostSlots() override
      {
         // The ghosts placed here are objects on the test's own stack. The slots are emptied
         // before the base destructor runs, so that it finds none of them.
         for (S32 i = 0; i < MaxGhostCount; i++)
            mLocalGhosts[i] = nullptr;
      }
   };

   // The stick values run from 0 to 32 with 16 as the middle: (16, 32) is full forward and (0, 16)
   // full left. unquantize has to follow each change of them, since it works out the values the
   // camera moves by.
   Move flyMove(S32 px, S32 py, bool trigger0 = false)
   {
      Move move = NullMove;
      move.px = px;
      move.py = py;
      move.unquantize();
      move.trigger[0] = trigger0;
      return move;
   }

   class CameraTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         ShapeBase::consoleInit();
         Camera::consoleInit();
         // At 40 units a second a tick of 32 ms covers 1.28 units, and 2.56 with trigger 0 held.
         // The flying tests expect these steps.
         Con::setVariableString("Camera::movementSpeed", "40");
         data = new CameraData;
         data->assignId();
         data->registerObject();
      }
      void TearDown() override
      {
         // The server connection is static. Clearing it keeps a pointer to one test's connection
         // from reaching the next test.
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
      }

      Camera *makeCamera()
      {
         Camera *camera = new Camera;
         camera->setDataBlock(data);
         // This has to be EXPECT and not ASSERT, because a gtest ASSERT returns without a value
         // and cannot stand in a function that returns a pointer.
         EXPECT_TRUE(camera->registerObject());
         Sim::getRootGroup()->addObject(camera);
         return camera;
      }

      /// A registered game object whose world box has its centre at centre.
      static RecordingObject *boxAt(const Point3F &centre)
      {
         RecordingObject *object = makeObject(makeDataBlock());
         // The box is symmetric about the object's origin, so the centre of the world box is the
         // position itself. Its three unequal sizes would show an axis taken for another.
         object->setObjBox(Box3F(-1, -2, -3, 1, 2, 3));
         MatrixF place;
         place.setPosition(centre);
         object->setTransform(place);
         return object;
      }

      CameraData *data = nullptr;
   };

   // Stricter than ==, which takes 0 and -0 as equal. It is meant for values that must have come
   // through a packet, or through the same arithmetic on both sides, without any rounding between.
   bool sameBits(F32 a, F32 b)
   {
      return std::memcmp(&a, &b, sizeof(a)) == 0;
   }
}

TEST_F(CameraTest, PitchIsClampedAndYawAccumulatesWithoutWrapping)
{
   struct Case
   {
      F32 pitch, yaw;
      int ticks;
      F32 expectPitch, expectYaw;
   };
   // Two ticks of pitch 1.0 add up to 2.0 and are held at 1.3962, just under 80 degrees; five of
   // -0.5 reach the lower limit. Four ticks of yaw 2.0 give 8.0, which is more than a full turn
   // and stays so.
   const Case cases[] = {
      {1.0f, 0, 2, 1.3962f, 0},
      {-0.5f, 0, 5, -1.3962f, 0},
      {0.25f, 0, 2, 0.5f, 0},
      {0, 2.0f, 4, 0, 8.0f},
      {0, -3.0f, 3, 0, -9.0f},
   };
   for (const Case &c : cases)
   {
      Camera *camera = makeCamera();
      Move move = NullMove;
      move.pitch = c.pitch;
      move.yaw = c.yaw;
      for (int i = 0; i < c.ticks; i++)
         camera->processTick(&move);
      EXPECT_FLOAT_EQ(camera->getRotation().x, c.expectPitch) << c.pitch << " x " << c.ticks;
      EXPECT_FLOAT_EQ(camera->getRotation().z, c.expectYaw) << c.yaw << " x " << c.ticks;
      EXPECT_EQ(camera->getRotation().y, 0.0f);
      camera->deleteObject();
   }
}

TEST_F(CameraTest, OneTickOfFullStickFliesAlongTheCamerasAxesTriggerZeroDoubling)
{
   struct Case
   {
      F32 yaw;
      S32 px, py;
      bool trigger;
      Point3F step;
   };
   const F32 quarter = F32(M_PI / 2);
   const Case cases[] = {
      {0, 16, 32, true, Point3F(0, 2.56f, 0)},
      {0, 16, 32, false, Point3F(0, 1.28f, 0)},
      {0, 0, 16, true, Point3F(-2.56f, 0, 0)},
      // Facing +x, forward is +x.
      {quarter, 16, 32, true, Point3F(2.56f, 0, 0)},
   };
   for (const Case &c : cases)
   {
      Camera *camera = makeCamera();
      camera->setPosition(Point3F(1, 2, 3), Point3F(0, 0, c.yaw));
      const Move move = flyMove(c.px, c.py, c.trigger);
      camera->processTick(&move);
      const Point3F moved = camera->getPosition().minus(Point3F(1, 2, 3));
      EXPECT_NEAR(moved.x, c.step.x, 1e-5f) << c.yaw << " " << c.px << " " << c.py << " " << c.trigger;
      EXPECT_NEAR(moved.y, c.step.y, 1e-5f) << c.yaw << " " << c.px << " " << c.py << " " << c.trigger;
      EXPECT_NEAR(moved.z, c.step.z, 1e-5f);
      camera->deleteObject();
   }
}

TEST_F(CameraTest, SetTransformTakesPitchAndYawOfTheForwardDirection)
{
   Camera *camera = makeCamera();
   Point3F rot(0.3f, 0, -2.0f);
   // A yaw of -2 points the camera backwards, with a negative y in its forward direction. The
   // angle can only be regained from the signs of both x and y; their quotient alone would give
   // another quadrant.
   camera->setPosition(Point3F(4, 5, 6), rot);
   MatrixF transform = camera->getTransform();
   Camera *other = makeCamera();
   other->setTransform(transform);
   EXPECT_NEAR(other->getRotation().x, 0.3f, 1e-5f);
   EXPECT_NEAR(other->getRotation().z, -2.0f, 1e-5f);
   EXPECT_TRUE(other->getPosition().equals(Point3F(4, 5, 6)));
   // A positive pitch looks down.
   EXPECT_LT(transform.getColumn(1).z, 0.0f);
}

TEST_F(CameraTest, TheOrbitEyeStopsShortOfAFacingWallAndIgnoresAGrazingOne)
{
   struct Case
   {
      const char *name;
      F32 faceY;   ///< 0: no wall
      F32 cosine;  ///< of the view against the wall's normal
      enum
      {
         Free,
         Margin,
         AtPoint
      } expect;
   };
   // Without a wall in the way the eye lies 10 behind the point, the 12 less the 2 passed below.
   // The grazing face is met only 0.15 / 0.009, about 16.7, along the view. For the face at -0.02
   // a margin of 0.05 would put the eye in front of the orbit point, so it is held on the point
   // instead.
   const Case cases[] = {
      {"no wall", 0, 1, Case::Free},
      {"facing", -4, 1, Case::Margin},
      {"facing at 60 degrees", -4, 0.5f, Case::Margin},
      {"grazing", -0.15f, 0.009f, Case::Free},
      {"closer than the margin", -0.02f, 1, Case::AtPoint},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      TestWall *wall = c.faceY != 0 ? new TestWall(c.faceY) : nullptr;
      Camera *camera = makeCamera();
      // Looking along (sin a, cos a, 0) from the orbit point at the origin.
      const F32 angle = std::acos(c.cosine);
      camera->setOrbitMode(nullptr, Point3F(0, 0, 0), AngAxisF(Point3F(0, 0, 1), angle), 2, 12, 6, false);
      camera->processTick(&NullMove);
      const Point3F dir = camera->getTransform().getColumn(1);
      ASSERT_NEAR(dir.y, c.cosine, 1e-4f);
      const Point3F eye = camera->getTransform().getPosition();
      if (c.expect == Case::Free)
      {
         EXPECT_NEAR(eye.x, -dir.x * 10, 1e-3f);
         EXPECT_NEAR(eye.y, -dir.y * 10, 1e-3f);
      }
      else if (c.expect == Case::Margin)
      {
         // 0.05 / cos along the view is 0.05 off the wall.
         EXPECT_NEAR(eye.y, c.faceY + 0.05f, 1e-4f);
         // The eye may only be drawn in along the view, so x must still fit the direction: at 60
         // degrees the wall is 8 away and the eye stops 0.1 before it.
         EXPECT_NEAR(eye.x, eye.y / dir.y * dir.x, 1e-3f);
      }
      else
         EXPECT_TRUE(eye.equals(Point3F(0, 0, 0))) << eye.x << " " << eye.y << " " << eye.z;
      EXPECT_EQ(camera->getMode(), Camera::OrbitPointMode);
      camera->deleteObject();
      delete wall;
   }
}

TEST_F(CameraTest, ScriptOrbitsAGameObjectOrWarnsAndFlies)
{
   Camera *camera = makeCamera();
   camera->assignName("Observer");
   RecordingObject *target = boxAt(Point3F(5, 6, 7));
   target->assignName("Target");
   Con::evaluateText("new ScriptObject(NotAGameObject);");

   PrintCapture capture;
   Con::evaluateText("Observer.setOrbitMode(Target, \"0 0 0 0 0 1 0\", 1, 5, 3);");
   EXPECT_EQ(camera->getMode(), Camera::OrbitObjectMode);
   EXPECT_EQ(camera->getOrbitObject(), target);
   // The orbit point is the centre of the object's box, although the transform passed by the
   // script has its position at 0 0 0.
   EXPECT_TRUE(camera->getOrbitPoint().equals(Point3F(5, 6, 7)));
   EXPECT_FALSE(camera->isObservingClientObject()) << "seven arguments";
   EXPECT_EQ(camera->getMinOrbitDist(), 1.0f);
   EXPECT_EQ(camera->getMaxOrbitDist(), 5.0f);
   EXPECT_EQ(camera->getCurOrbitDist(), 3.0f);
   EXPECT_EQ(target->getProcessAfter(), nullptr);
   EXPECT_EQ(camera->getProcessAfter(), target) << "the camera ticks after what it orbits";
   Con::evaluateText("Observer.setOrbitMode(Target, \"0 0 0 0 0 1 0\", 1, 5, 3, true);");
   EXPECT_TRUE(camera->isObservingClientObject());
   EXPECT_FALSE(capture.has("Cannot orbit"));

   for (const char *missing : {"NoSuchThing", "NotAGameObject", "999999"})
   {
      SCOPED_TRACE(missing);
      // Orbiting the real target first gives the refused call something to undo: the mode, the
      // object and the tick order all have to be let go. The second capture starts after this
      // call, so it holds only what the refused one prints.
      Con::evaluateText("Observer.setOrbitMode(Target, \"0 0 0 0 0 1 0\", 1, 5, 3);");
      PrintCapture refused;
      Con::evaluateText((std::string("Observer.setOrbitMode(") + missing + ", \"0 0 0 0 0 1 0\", 1, 5, 3);").c_str());
      EXPECT_TRUE(refused.has("Cannot orbit non-existing object."));
      EXPECT_EQ(camera->getMode(), Camera::FlyMode);
      EXPECT_EQ(camera->getOrbitObject(), nullptr);
      EXPECT_EQ(camera->getProcessAfter(), nullptr);
   }
   // Falling back to flying keeps the place the camera had, here the centre of the last target.
   EXPECT_STREQ(Con::evaluateText("return Observer.getPosition();"), "5 6 7");
}

TEST_F(CameraTest, DeletingTheOrbitedObjectLeavesOrbitPointMode)
{
   Camera *camera = makeCamera();
   RecordingObject *target = boxAt(Point3F(-3, 2, 9));
   camera->setOrbitMode(target, Point3F(0, 0, 0), AngAxisF(), 0, 4, 2, false);
   ASSERT_EQ(camera->getMode(), Camera::OrbitObjectMode);
   // The camera hears of the deletion and drops its pointer, keeping the last centre as a fixed
   // point to orbit.
   target->deleteObject();
   EXPECT_EQ(camera->getMode(), Camera::OrbitPointMode);
   EXPECT_EQ(camera->getOrbitObject(), nullptr);
   EXPECT_TRUE(camera->getOrbitPoint().equals(Point3F(-3, 2, 9)));
   camera->processTick(&NullMove);   // orbits the kept point
   // With distances 0 to 4 and no turn the eye lies 4 behind the point along y, at -2.
   EXPECT_NEAR(camera->getTransform().getPosition().y, 2 - 4, 1e-5f);

   // Fly mode lets go of the object.
   RecordingObject *other = boxAt(Point3F(1, 1, 1));
   camera->setOrbitMode(other, Point3F(0, 0, 0), AngAxisF(), 0, 4, 2, false);
   camera->setFlyMode();
   // The camera no longer follows this object, so its deletion must not switch the mode to
   // OrbitPointMode as it did above.
   other->deleteObject();
   EXPECT_EQ(camera->getMode(), Camera::FlyMode);
}

TEST_F(CameraTest, AnOrbitObjectTheClientLacksArrivesAsOrbitPointModeAtItsBoxCentre)
{
   Camera *camera = makeCamera();
   RecordingObject *target = boxAt(Point3F(20.5f, -7.25f, 3));
   camera->setOrbitMode(target, Point3F(0, 0, 0), AngAxisF(Point3F(0, 0, 1), 0.5f), 1, 8, 4, true);
   camera->processTick(&NullMove);
   // The object has no ghost index on this connection, so the packet cannot name it and carries
   // the centre of its box instead.
   GameConnection *server = makeConnection();   // ghosts nothing
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   camera->writePacketData(server, &out);
   ASSERT_TRUE(out.isValid());

   GhostSlots client;
   GhostCamera ghost;
   BitStream in(buffer, sizeof(buffer));
   ghost.readPacketData(&client, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(ghost.getMode(), Camera::OrbitPointMode);
   EXPECT_EQ(ghost.getOrbitObject(), nullptr);
   // The orbit point is packed with a step of 0.01 and may be off by that much. The camera's own
   // position and angles travel as whole floats and are compared exactly below.
   EXPECT_NEAR(ghost.getOrbitPoint().x, 20.5f, 0.01f);
   EXPECT_NEAR(ghost.getOrbitPoint().y, -7.25f, 0.01f);
   EXPECT_NEAR(ghost.getOrbitPoint().z, 3, 0.01f);
   EXPECT_FALSE(ghost.isObservingClientObject()) << "only read with the orbit object";
   EXPECT_EQ(ghost.getMaxOrbitDist(), 8.0f);
   EXPECT_TRUE(ghost.getPosition().equals(camera->getPosition()));
   EXPECT_TRUE(sameBits(ghost.getRotation().z, camera->getRotation().z));
}

TEST_F(CameraTest, AnOrbitGhostThatIsNoGameObjectLeavesNoOrbitObject)
{
   // The control state names ghost 7 (a plain scene object), then ghost 8
   // (a game object): only the game object is taken.
   SceneObject notGame;
   // Both objects are declared before the client, so they are destroyed after it and its slots
   // never point at a dead object.
   RecordingObject gameGhost;
   GhostSlots client;
   client.place(7, &notGame);
   client.place(8, &gameGhost);
   for (S32 index : {7, 8, 9})
   {
      SCOPED_TRACE(index);
      Camera *writer = makeCamera();
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      // The packet is laid out by hand in the order readPacketData takes it: the base class's
      // part, the position, pitch and yaw, the mode in 3 bits, three distances, the observing bit
      // and the ghost index. The fields carry no names, so any change of that order or of a width
      // has to be made here too.
      writer->ShapeBase::writePacketData(nullptr, &out);
      for (F32 value : {1.0f, 2.0f, 3.0f, 0.1f, 0.2f})
         out.write(value);
      out.writeUInt(Camera::OrbitObjectMode, 3);
      for (F32 value : {1.0f, 6.0f, 3.0f})
         out.write(value);
      out.writeBit(true);
      out.writeUInt(U32(index), NetConnection::GhostIndexBitSize);
      writer->deleteObject();

      GhostCamera ghost;
      BitStream in(buffer, sizeof(buffer));
      // The packet error is static, so one left by an earlier packet would otherwise be taken for
      // this packet's.
      client.setPacketError("%s", "");
      ghost.readPacketData(&client, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "");
      EXPECT_EQ(ghost.getMode(), Camera::OrbitObjectMode);
      // Index 7 holds an object of the wrong type and 9 is an empty slot. Both leave a null object
      // without refusing the packet, and the mode stays OrbitObjectMode, so code using that mode
      // must allow for a missing object.
      EXPECT_EQ(ghost.getOrbitObject(), index == 8 ? &gameGhost : nullptr);
      EXPECT_TRUE(ghost.isObservingClientObject());
      EXPECT_TRUE(ghost.getPosition().equals(Point3F(1, 2, 3)));
   }
}

TEST_F(CameraTest, APacketWithANonFiniteValueIsRefused)
{
   const F32 nan = std::nanf("");
   const F32 inf = INFINITY;
   struct Case
   {
      F32 position, pitch, distance;
   };
   // Each case spoils one field and leaves the rest valid, so no check can hide the lack of
   // another.
   for (const Case &c : {Case{nan, 0, 1}, Case{0, inf, 1}, Case{0, 0, nan}})
   {
      Camera *writer = makeCamera();
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      writer->ShapeBase::writePacketData(nullptr, &out);
      for (F32 value : {c.position, 2.0f, 3.0f, c.pitch, 0.0f})
         out.write(value);
      out.writeUInt(Camera::OrbitPointMode, 3);
      for (F32 value : {1.0f, c.distance, 3.0f})
         out.write(value);
      out.writePackedPoint(Point3F(0, 0, 0), 0.01f);
      writer->deleteObject();

      GhostSlots client;
      GhostCamera ghost;
      BitStream in(buffer, sizeof(buffer));
      client.setPacketError("%s", "");
      ghost.readPacketData(&client, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
      EXPECT_EQ(ghost.getMode(), Camera::FlyMode);
      // This is where a new camera stands. In the last case the bad distance comes after a good
      // position, so the values have to be checked before the first of them is stored.
      EXPECT_TRUE(ghost.getPosition().equals(Point3F(0, 0, 100)));
   }
}

TEST_F(CameraTest, AClientFliesItsCameraAndOrbitsAGhostItHoldsAsTheServerDoes)
{
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   // connectLocal returns null when it succeeds. Only then does the client have a remote
   // connection to take as the server's side.
   ASSERT_EQ(client->connectLocal(), nullptr);
   GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
   ASSERT_TRUE(server);
   // Whole ticks of frames, so that later tests find both process lists
   // on a tick's boundary.
   Camera *camera = makeCamera();
   camera->setPosition(Point3F(0, 0, 10), Point3F(0, 0, 0));
   server->activateGhosting();
   server->setControlObject(camera);
   // The reference becomes null if the connection is deleted while the frames run, so the test
   // stops at the assertion and does not use a dead pointer.
   SimObjectRef<GameConnection> alive = client;
   PrintCapture capture;
   runLocalFrames(96, 4);
   ASSERT_TRUE(alive);
   Camera *predicted = dynamic_cast<Camera *>(client->getControlObject());
   ASSERT_TRUE(predicted);
   EXPECT_TRUE(predicted->isGhost());

   // Forward at double speed, turning and looking down a little.
   Move move = flyMove(16, 32, true);
   move.pyaw = 1200;
   move.ppitch = 600;
   // flyMove did this before the two angles were set, so it is repeated to bring them into the
   // move.
   move.unquantize();
   move.trigger[0] = true;
   for (int i = 0; i < 30; i++)
   {
      client->pushMove(move);
      // Eight frames of 4 ms make one tick of 32 ms, so each pushed move gets a tick of its own.
      runLocalFrames(8, 4);
   }
   runLocalFrames(96, 4);
   EXPECT_FALSE(capture.hasError("Invalid packet"));
   // Thirty moves of 2.56 make a path of 76.8. The turning bends it, so the straight distance
   // asked for is well below that.
   EXPECT_GT(camera->getPosition().minus(Point3F(0, 0, 10)).length(), 30.0f);
   // The client runs the same moves through the same code as the server, so the two cameras must
   // agree to the last bit; even a small difference would mean that the prediction drifts.
   EXPECT_TRUE(sameBits(predicted->getPosition().x, camera->getPosition().x));
   EXPECT_TRUE(sameBits(predicted->getPosition().y, camera->getPosition().y));
   EXPECT_TRUE(sameBits(predicted->getPosition().z, camera->getPosition().z));
   EXPECT_TRUE(sameBits(predicted->getRotation().x, camera->getRotation().x));
   EXPECT_TRUE(sameBits(predicted->getRotation().z, camera->getRotation().z));

   // An orbit object the client has as a ghost arrives as that ghost.
   RecordingObject *target = boxAt(Point3F(3, 3, 3));
   // The client needs its ghost of the target before the camera's state names it, so six ticks run
   // between the two. Otherwise the state would arrive as OrbitPointMode, as in the test of a
   // connection without the ghost.
   target->setScopeAlways();
   runLocalFrames(48, 4);
   camera->setOrbitMode(target, Point3F(0, 0, 0), AngAxisF(), 0, 5, 2, true);
   runLocalFrames(48, 4);
   EXPECT_EQ(predicted->getMode(), Camera::OrbitObjectMode);
   ASSERT_TRUE(predicted->getOrbitObject());
   EXPECT_TRUE(predicted->getOrbitObject()->isGhost());
   EXPECT_EQ(server->findGhostIndex(target), client->findGhostIndex(predicted->getOrbitObject()));
   EXPECT_TRUE(predicted->isObservingClientObject());
   client->deleteObject();
}

TEST_F(CameraTest, TheEditorMakesACameraGhostableAndSendsItFlying)
{
   Camera *camera = makeCamera();
   EXPECT_FALSE(camera->isGhostable());
   EXPECT_NE(camera->getTypeMask() & Camera::CameraObjectType, 0u);
   camera->onEditorEnable();
   EXPECT_TRUE(camera->isGhostable());
   camera->onEditorDisable();
   EXPECT_FALSE(camera->isGhostable());

   camera->setOrbitMode(nullptr, Point3F(1, 1, 1), AngAxisF(), 0, 3, 1, false);
   camera->processTick(nullptr);
   EXPECT_EQ(camera->getMode(), Camera::OrbitPointMode) << "a tick without a move keeps the mode";
   // The flag is global, so it is put back right after the tick and before the check, leaving
   // later tests with the editor off.
   editorActive = true;
   camera->processTick(&NullMove);
   editorActive = false;
   EXPECT_EQ(camera->getMode(), Camera::FlyMode);
}

TEST_F(CameraTest, OrbitingAShapeObservedThroughItGivesItsViewFovAndFlash)
{
   ShapeBaseData *observed = new ShapeBaseData;
   observed->observeThroughObject = true;
   observed->cameraMinFov = 10;
   observed->cameraMaxFov = 60;
   observed->cameraDefaultFov = 50;
   observed->assignId();
   observed->registerObject();
   ShapeBase *shape = new ShapeBase;
   shape->setDataBlock(observed);
   ASSERT_TRUE(shape->registerObject());
   Sim::getRootGroup()->addObject(shape);
   MatrixF place;
   place.setPosition(Point3F(30, 0, 0));
   shape->setTransform(place);
   shape->setDamageFlash(0.4f);

   Camera *camera = makeCamera();
   camera->setOrbitMode(shape, Point3F(0, 0, 0), AngAxisF(), 0, 5, 2, false);
   MatrixF view;
   F32 eyePos = 0;   // the eye, not third person
   camera->getCameraTransform(&eyePos, &view);
   EXPECT_TRUE(view.getPosition().equals(Point3F(30, 0, 0))) << "the shape's own camera";
   EXPECT_EQ(camera->getDefaultCameraFov(), 50.0f);
   camera->setCameraFov(80);
   // The field of view is passed on to the shape and held there to its limits of 10 to 60, so 80
   // becomes 60 and the camera reads back the shape's value.
   EXPECT_EQ(shape->getCameraFov(), 60.0f);
   EXPECT_EQ(camera->getCameraFov(), 60.0f);
   EXPECT_FALSE(camera->isValidCameraFov(70));
   EXPECT_FLOAT_EQ(camera->getDamageFlash(), 0.4f);

   // Without observeThroughObject: the camera's own eye and limits, the
   // orbited shape's flash still.
   observed->observeThroughObject = false;
   // The tick works out the orbit eye, which then lies 5 behind the shape along y.
   camera->processTick(&NullMove);
   camera->getCameraTransform(&eyePos, &view);
   EXPECT_NEAR(view.getPosition().y, -5, 1e-4f);
   EXPECT_TRUE(camera->isValidCameraFov(70));
   EXPECT_FLOAT_EQ(camera->getDamageFlash(), 0.4f);
   camera->setFlyMode();
   EXPECT_EQ(camera->getDamageFlash(), 0.0f);
}

TEST_F(CameraTest, AGhostUpdateCarriesThePlaceUnlessTheConnectionControlsTheCamera)
{
   Camera *camera = makeCamera();
   camera->setPosition(Point3F(7, -8, 9), Point3F(0.5f, 0, 4));
   GameConnection *viewer = makeConnection();
   GameConnection *controller = makeConnection();
   camera->setControllingClient(controller);
   struct Case
   {
      GameConnection *connection;
      U32 mask;
      bool placed;
   };
   // The controlling connection's camera is left out of ordinary updates, which would otherwise
   // overwrite the place its client has predicted. The initial update has to carry it all the
   // same, since a new ghost has no place yet.
   const Case cases[] = {
      {viewer, Camera::MoveMask, true},
      {viewer, 0, false},
      {controller, Camera::MoveMask, false},
      {controller, Camera::MoveMask | GameBase::InitialUpdateMask, true},
   };
   for (const Case &c : cases)
   {
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      // 0 means that no mask bits are left over to be sent again.
      EXPECT_EQ(camera->packUpdate(c.connection, c.mask, &out), 0u);
      GhostCamera ghost;
      BitStream in(buffer, sizeof(buffer));
      ghost.unpackUpdate(nullptr, &in);
      EXPECT_EQ(ghost.getPosition().equals(Point3F(7, -8, 9)), c.placed) << c.mask;
      if (c.placed)
      {
         EXPECT_EQ(ghost.getRotation().x, 0.5f);
         EXPECT_EQ(ghost.getRotation().z, 4.0f);
      }
   }
}

TEST_F(CameraTest, AFlyingGhostIsDrawnBetweenItsTicks)
{
   GhostCamera ghost;
   ghost.setPosition(Point3F(0, 0, 0), Point3F(0, 0, 0));
   const Move move = flyMove(16, 32);
   ghost.processTick(&move);   // 1.28 forward
   // The argument is the part of the tick still to go: 0.25 draws the camera a quarter of the way
   // back from 1.28, at 0.96, and 0 draws it at the ticked place.
   ghost.interpolateTick(0.25f);
   EXPECT_NEAR(ghost.getRenderedPosition().y, 1.28f * 0.75f, 1e-5f);
   EXPECT_NEAR(ghost.getPosition().y, 1.28f, 1e-5f) << "the ticked place stays";
   MatrixF view;
   F32 eyePos = 0;
   ghost.getCameraTransform(&eyePos, &view);
   EXPECT_NEAR(view.getPosition().y, 1.28f * 0.75f, 1e-5f) << "the view follows what is drawn";
   ghost.interpolateTick(0);
   EXPECT_NEAR(ghost.getRenderedPosition().y, 1.28f, 1e-5f);
}
