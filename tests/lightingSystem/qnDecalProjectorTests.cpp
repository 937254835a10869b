// The decal projector and the two decal functions without a window: the
// server's ray along the projector's local +z axis, the one decal each
// client ghost keeps where it hit (tangent the projector's local x axis),
// and the defaults and the dropping of the script functions.
#include "lightingSystem/qnDecalProjector.h"

#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/placementGround.h"
#include "sim/decalData.h"
#include "sim/decalManager.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   const char *const NoDropObject = "Error in _qnDropDecal: no drop object found.";

   class GhostProjector : public qnDecalProjector
   {
   public:
      GhostProjector() { mNetFlags |= IsGhost; }
   };

   /// A rotation of the given angle about x, then about z, at a position.
   MatrixF placed(const Point3F &position, F32 aboutX, F32 aboutZ = 0.0f)
   {
      MatrixF x, z;
      x.m[5] = std::cos(aboutX);
      x.m[6] = -std::sin(aboutX);
      x.m[9] = std::sin(aboutX);
      x.m[10] = std::cos(aboutX);
      z.m[0] = std::cos(aboutZ);
      z.m[1] = -std::sin(aboutZ);
      z.m[4] = std::sin(aboutZ);
      z.m[5] = std::cos(aboutZ);
      z.postMultiply(x);
      z.setPosition(position);
      return z;
   }

   /// The unit direction of a decal's first edge (corner 0 to corner 1).
   Point3F firstEdge(const DecalRecord *decal)
   {
      Point3F edge = decal->corners[1].minus(decal->corners[0]);
      edge.normalizeIfNonZero();
      return edge;
   }

   Point3F decalNormal(const DecalRecord *decal)
   {
      Point3F n = mathCross(decal->corners[1].minus(decal->corners[0]), decal->corners[2].minus(decal->corners[1]));
      n.normalizeIfNonZero();
      return n.z < 0 ? n.times(-1.0f) : n;
   }

   class DecalProjectorTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         openClientScene();
         gDecalManager = new DecalManager;
         mark = new DecalData;
         mark->assignId();
         mark->assignName("Logo");
         ASSERT_TRUE(mark->registerObject());
      }

      void TearDown() override
      {
         delete gDecalManager;
         gDecalManager = nullptr;
         SimTest::TearDown();
         closeClientScene();
      }

      /// A server projector at the transform.
      qnDecalProjector *serverProjector(const MatrixF &transform)
      {
         qnDecalProjector *made = new qnDecalProjector;
         made->setDataBlock(mark);
         made->setTransform(transform);
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      GhostProjector *ghost()
      {
         GhostProjector *made = new GhostProjector;
         made->setDataBlock(mark);
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      /// The server's update, read by the ghost.
      void send(qnDecalProjector *from, qnDecalProjector *to)
      {
         U8 buffer[512];
         BitStream out(buffer, sizeof(buffer));
         from->packUpdate(&connection, 0xFFFFFFFF, &out);
         BitStream in(buffer, sizeof(buffer));
         NetConnection::clearPacketError();
         to->unpackUpdate(&connection, &in);
         ASSERT_STREQ(NetConnection::getPacketError(), "");
      }

      DecalData *mark = nullptr;
      NetConnection connection;
   };
}

TEST_F(DecalProjectorTest, TheRayRunsAlongLocalZAndFindsOnlyWhatLiesThere)
{
   PlacementGround ground(false, 0x4, 0.0f);
   PrintCapture capture;
   // Unrotated, from above the ground: upward, nothing.
   qnDecalProjector *up = serverProjector(placed(Point3F(1, 2, 10), 0.0f));
   EXPECT_FALSE(up->hasProjection());
   EXPECT_TRUE(capture.hasError(NoDropObject));
   // Turned over: down, the ground at (1, 2, 0).
   qnDecalProjector *down = serverProjector(placed(Point3F(1, 2, 10), F32(M_PI)));
   ASSERT_TRUE(down->hasProjection());
   EXPECT_NEAR(down->getProjectionPoint().x, 1.0f, 1e-4f);
   EXPECT_NEAR(down->getProjectionPoint().y, 2.0f, 1e-4f);
   EXPECT_NEAR(down->getProjectionPoint().z, 0.0f, 1e-4f);
   EXPECT_NEAR(down->getProjectionNormal().z, 1.0f, 1e-6f);
   // Out of reach: 100 units.
   qnDecalProjector *far = serverProjector(placed(Point3F(1, 2, 101), F32(M_PI)));
   EXPECT_FALSE(far->hasProjection());
   // Water is not a drop object: the ray goes through to the ground.
   PlacementGround water(false, 0x10, 20.0f);
   qnDecalProjector *overWater = serverProjector(placed(Point3F(1, 2, 30), F32(M_PI)));
   ASSERT_TRUE(overWater->hasProjection());
   EXPECT_NEAR(overWater->getProjectionPoint().z, 0.0f, 1e-4f);
}

TEST_F(DecalProjectorTest, AGhostKeepsOneDecalWhereverItsProjectorMoves)
{
   PlacementGround ground(false, 0x4, 0.0f);
   qnDecalProjector *server = serverProjector(placed(Point3F(0, 0, 5), F32(M_PI)));
   GhostProjector *client = ghost();
   send(server, client);
   ASSERT_EQ(gDecalManager->getDecalCount(), 1u);
   for (const Point3F &at : {Point3F(3, 0, 5), Point3F(3, 4, 5), Point3F(-2, 1, 8)})
   {
      server->setTransform(placed(at, F32(M_PI)));
      send(server, client);
      ASSERT_EQ(gDecalManager->getDecalCount(), 1u);
      const DecalRecord *decal = gDecalManager->getDecal(0);
      const Point3F centre = decal->corners[0].plus(decal->corners[2]).times(0.5f);
      EXPECT_NEAR(centre.x, at.x, 1e-4f);
      EXPECT_NEAR(centre.y, at.y, 1e-4f);
   }
   // A projector that finds nothing leaves none.
   server->setTransform(placed(Point3F(0, 0, 5), 0.0f));
   send(server, client);
   EXPECT_EQ(gDecalManager->getDecalCount(), 0u);
   // A removed ghost takes its decal along.
   server->setTransform(placed(Point3F(0, 0, 5), F32(M_PI)));
   send(server, client);
   ASSERT_EQ(gDecalManager->getDecalCount(), 1u);
   client->deleteObject();
   EXPECT_EQ(gDecalManager->getDecalCount(), 0u);
}

TEST_F(DecalProjectorTest, TurningTheProjectorAboutItsRayTurnsTheDecal)
{
   PlacementGround ground(false, 0x4, 0.0f);
   qnDecalProjector *server = serverProjector(placed(Point3F(0, 0, 5), F32(M_PI), 0.0f));
   GhostProjector *client = ghost();
   send(server, client);
   ASSERT_EQ(gDecalManager->getDecalCount(), 1u);
   const Point3F before = firstEdge(gDecalManager->getDecal(0));
   server->setTransform(placed(Point3F(0, 0, 5), F32(M_PI), F32(M_PI / 2)));
   send(server, client);
   ASSERT_EQ(gDecalManager->getDecalCount(), 1u);
   const Point3F after = firstEdge(gDecalManager->getDecal(0));
   // A quarter turn: the edge turns a quarter within the ground.
   EXPECT_NEAR(mathDot(before, after), 0.0f, 1e-4f);
   EXPECT_NEAR(after.z, 0.0f, 1e-4f);
}

TEST_F(DecalProjectorTest, AnUpdateWithANonFiniteHitIsRefused)
{
   U8 buffer[512];
   BitStream out(buffer, sizeof(buffer));
   MatrixF transform;
   out.writeTransform(transform);
   out.writeBit(true);
   const F32 values[6] = {1, 2, std::nanf(""), 0, 0, 1};
   for (F32 value : values)
      out.write(value);
   GhostProjector *client = ghost();
   // GameBase's part first: nothing of it.
   U8 packet[512];
   BitStream whole(packet, sizeof(packet));
   qnDecalProjector server;
   server.setDataBlock(mark);
   server.GameBase::packUpdate(&connection, 0, &whole);
   whole.writeBits(out.getBitPosition(), buffer);
   BitStream in(packet, sizeof(packet));
   NetConnection::clearPacketError();
   client->unpackUpdate(&connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet qnDecalProjector::unpackUpdate()");
   EXPECT_EQ(gDecalManager->getDecalCount(), 0u);
   NetConnection::clearPacketError();
}

TEST_F(DecalProjectorTest, CreateDecalDefaultsToFacingUpAlongXAtUnitScale)
{
   Con::evaluateText("_qnCreateDecal(\"4 5 6\", \"\", \"\", \"\", Logo);");
   ASSERT_EQ(gDecalManager->getDecalCount(), 1u);
   const DecalRecord *decal = gDecalManager->getDecal(0);
   // Flat, lifted a little along +z (the manager's offset along the normal).
   for (const Point3F &corner : decal->corners)
      EXPECT_NEAR(corner.z, 6.008f, 1e-4f);
   // One pair of sides along the tangent +x, at the unscaled size.
   EXPECT_NEAR(std::fabs(firstEdge(decal).x), 1.0f, 1e-5f);
   const Point3F side = decal->corners[1].minus(decal->corners[0]);
   EXPECT_NEAR(side.length(), 2.0f * mark->sizeY, 1e-3f);
   // Not a decal datablock: nothing.
   Con::evaluateText("_qnCreateDecal(\"4 5 6\", \"\", \"\", \"\", NoSuchBlock);");
   EXPECT_EQ(gDecalManager->getDecalCount(), 1u);
}

TEST_F(DecalProjectorTest, DropDecalLaysTheDecalOnTheSurfaceBelowWithTheSurfacesNormal)
{
   PlacementGround slope(true, 0x8, 2.0f, 30.0f);
   PrintCapture capture;
   Con::evaluateText("_qnDropDecal(\"1 1 50\", \"1 0 0\", \"0 0 1\", \"1 1 1\", Logo);");
   ASSERT_EQ(gDecalManager->getDecalCount(), 1u);
   const Point3F normal = decalNormal(gDecalManager->getDecal(0));
   EXPECT_NEAR(normal.x, std::sin(F32(M_PI) / 6.0f), 1e-4f);
   EXPECT_NEAR(normal.z, std::cos(F32(M_PI) / 6.0f), 1e-4f);
   EXPECT_FALSE(capture.hasError(NoDropObject));
   // Nothing within 100 units below.
   Con::evaluateText("_qnDropDecal(\"1 1 103\", \"1 0 0\", \"0 0 1\", \"1 1 1\", Logo);");
   EXPECT_TRUE(capture.hasError(NoDropObject));
   EXPECT_EQ(gDecalManager->getDecalCount(), 1u);
}

TEST_F(DecalProjectorTest, WithoutADecalManagerNothingIsPlaced)
{
   PlacementGround ground(true, 0x4, 0.0f);
   PlacementGround serverGround(false, 0x4, 0.0f);
   DecalManager *manager = gDecalManager;
   gDecalManager = nullptr;
   Con::evaluateText("_qnCreateDecal(\"0 0 1\", \"\", \"\", \"\", Logo);"
                     "_qnDropDecal(\"0 0 1\", \"\", \"\", \"\", Logo);");
   qnDecalProjector *server = serverProjector(placed(Point3F(0, 0, 5), F32(M_PI)));
   GhostProjector *client = ghost();
   send(server, client);
   client->deleteObject();
   gDecalManager = manager;
   EXPECT_EQ(gDecalManager->getDecalCount(), 0u);
}

TEST_F(DecalProjectorTest, AGhostsFirstUpdateBeforeItIsAddedStillLeavesOneDecalAfterMoves)
{
   // A connection reads a new ghost's first update before adding it.
   PlacementGround ground(false, 0x4, 0.0f);
   qnDecalProjector *server = serverProjector(placed(Point3F(0, 0, 5), F32(M_PI)));
   GhostProjector *client = new GhostProjector;
   client->setDataBlock(mark);
   send(server, client);
   EXPECT_EQ(gDecalManager->getDecalCount(), 0u);
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   EXPECT_EQ(gDecalManager->getDecalCount(), 1u);
   server->setTransform(placed(Point3F(2, 0, 5), F32(M_PI)));
   send(server, client);
   EXPECT_EQ(gDecalManager->getDecalCount(), 1u);
   client->deleteObject();
   EXPECT_EQ(gDecalManager->getDecalCount(), 0u);
}
