// Placed emitter nodes: the time multiplier's range, how much a client's copy
// emits, along which axis, and that a removed node's particles live out.
#include "game/fx/particleEmitterNode.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "sim/netConnection.h"
#include "math/mathQuaternion.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
   /// A node that takes itself for a client's copy, as a ghost is.
   class ClientNode : public ParticleEmitterNode
   {
   public:
      // The flag is set in the constructor because it has to stand before registerObject(): a
      // ghost gets its emitter during registration, while a server's node is left without one, as
      // SetEmitterDataBlockActsOnClientCopiesOnly checks.
      ClientNode() { mNetFlags |= IsGhost; }
   };

   class ParticleEmitterNodeTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         ParticlePool::init();
         // With thetaMax at 0 and no velocity variance, a particle leaves exactly along the node's
         // axis, so its direction can be compared with the axis itself. The 5000 ms lifetime lets
         // a particle outlive the node that emitted it.
         Con::evaluateText("datablock ParticleData(Steam) { lifetimeMS = 5000; };"
                           "datablock ParticleEmitterData(SteamJet) { particles = \"Steam\"; ejectionPeriodMS = 100;"
                           " thetaMax = 0; ejectionVelocity = 1; velocityVariance = 0; };"
                           "datablock ParticleEmitterNodeData(Twice) { timeMultiple = 2; };");
      }

      void TearDown() override
      {
         // The pool is destroyed only after the simulation's teardown, so an emitter that gives up
         // its particles during that teardown still finds it.
         SimTest::TearDown();
         ParticlePool::destroy();
      }

      template <class T>
      static T *find(const char *name)
      {
         // Starts as null because the result of findObject() is dropped here;
         // WithoutAnEmitterANodeIsRefused relies on getting null for a name that isn't registered.
         T *object = nullptr;
         Sim::findObject(name, object);
         return object;
      }
   };
}

TEST_F(ParticleEmitterNodeTest, TimeMultipleIsKeptBetweenAHundredthAndAHundred)
{
   // The capture has to exist before the script runs, since the message is printed while the data
   // block is being added.
   PrintCapture capture;
   // Values out of range are clamped and do not get the block refused: 0 becomes 0.01 and 250
   // becomes 100.
   Con::evaluateText("datablock ParticleEmitterNodeData(Still) { timeMultiple = 0; };"
                     "datablock ParticleEmitterNodeData(Fast) { timeMultiple = 250; };");
   ASSERT_NE(find<ParticleEmitterNodeData>("Still"), nullptr);
   EXPECT_FLOAT_EQ(find<ParticleEmitterNodeData>("Still")->timeMultiple, 0.01f);
   EXPECT_FLOAT_EQ(find<ParticleEmitterNodeData>("Fast")->timeMultiple, 100.0f);
   EXPECT_TRUE(capture.has("ParticleEmitterNodeData::onAdd(Still): timeMultiple must be between 0.01 and 100"));
}

TEST_F(ParticleEmitterNodeTest, AClientCopyEmitsAlongItsUpAxisScaledByTimeMultiple)
{
   MatrixF turned;
   AngAxisF(Point3F(1, 0, 0), F32(M_PI / 2)).toMatrix(turned);
   turned.setPosition(Point3F(5, 0, 0));
   // Data block, transform and emitter are set before registerObject(), because registration
   // creates the emitter from them and refuses a node that has none.
   ClientNode *node = new ClientNode;
   node->setDataBlock(find<ParticleEmitterNodeData>("Twice"));
   node->setTransform(turned);
   // The emitter field is set as a mission file sets it.
   node->setDataField(StringTable->insert("emitter"), nullptr, "SteamJet");
   ASSERT_TRUE(node->registerObject());
   ASSERT_NE(node->getEmitter(), nullptr);
   // 50 ms of frame at twice the time: one 100 ms period.
   node->advanceTime(0.05f);
   ParticleEmitter *emitter = node->getEmitter();
   ASSERT_EQ(emitter->getParticleCount(), 1u);
   const Particle *p = emitter->getParticles();
   // Up turned a quarter about X lies along the Y axis, as the node's
   // transform turns it.
   Point3F up(0, 0, 1);
   turned.transformVector(up);
   // Only the size of Y is checked, so the test holds whichever way the quarter turn goes; the
   // comparisons below use the transformed vector with its sign.
   EXPECT_NEAR(std::fabs(up.y), 1.0f, 1e-5f);
   EXPECT_NEAR(p->birthDirection.x, up.x, 1e-5f);
   EXPECT_NEAR(p->birthDirection.y, up.y, 1e-5f);
   EXPECT_NEAR(p->birthDirection.z, up.z, 1e-5f);
   // The direction has no X part, so the particle keeps the node's X of 5 however far it has
   // flown.
   EXPECT_NEAR(p->position.x, 5.0f, 1e-5f);

   // Removing the node hands the emitter over to die out on its own.
   const SimObjectId emitterId = emitter->getId();
   node->deleteObject();
   ASSERT_NE(Sim::findObjectById(emitterId), nullptr);
   EXPECT_EQ(emitter->getParticleCount(), 1u);
   // Six seconds outlast the 5000 ms lifetime, so this frame kills the last particle, and the tick
   // after it deletes the emitter. The pointer is invalid from then on, which is why the check
   // goes by the id taken earlier.
   emitter->advanceTime(6.0f);
   emitter->processTick(nullptr);
   EXPECT_EQ(Sim::findObjectById(emitterId), nullptr);
}

TEST_F(ParticleEmitterNodeTest, SetEmitterDataBlockActsOnClientCopiesOnly)
{
   Con::evaluateText("datablock ParticleEmitterData(Other) { particles = \"Steam\"; };"
                     "new ParticleEmitterNode(ServerNode) { dataBlock = Twice; emitter = SteamJet; };");
   ParticleEmitterNode *server = find<ParticleEmitterNode>("ServerNode");
   ASSERT_NE(server, nullptr);
   EXPECT_EQ(server->getEmitter(), nullptr);
   // On a server's node the call changes nothing: the emitter data stays SteamJet.
   Con::evaluateText("ServerNode.setEmitterDataBlock(Other);");
   EXPECT_EQ(server->getEmitterData(), find<ParticleEmitterData>("SteamJet"));

   ClientNode *client = new ClientNode;
   client->setDataBlock(find<ParticleEmitterNodeData>("Twice"));
   client->setDataField(StringTable->insert("emitter"), nullptr, "SteamJet");
   ASSERT_TRUE(client->registerObject());
   ParticleEmitter *before = client->getEmitter();
   // The client's node was registered without a name, so the script reaches it by its id.
   Con::evaluateFormatted("%u.setEmitterDataBlock(Other);", client->getId());
   EXPECT_NE(client->getEmitter(), before);
   EXPECT_EQ(client->getEmitter()->getEmitterData(), find<ParticleEmitterData>("Other"));
   client->deleteObject();
}

TEST_F(ParticleEmitterNodeTest, WithoutAnEmitterANodeIsRefused)
{
   PrintCapture capture;
   Con::evaluateText("new ParticleEmitterNode(Bare) { dataBlock = Twice; };");
   EXPECT_EQ(find<ParticleEmitterNode>("Bare"), nullptr);
}

TEST_F(ParticleEmitterNodeTest, AClientCopyReadsThePlacementAndEmitterAndRefusesNonFiniteOnes)
{
   Con::evaluateText("new ParticleEmitterNode(Placed) { dataBlock = Twice; emitter = SteamJet;"
                     " position = \"1 2 3\"; scale = \"2 2 2\"; };");
   ParticleEmitterNode *server = find<ParticleEmitterNode>("Placed");
   ASSERT_NE(server, nullptr);
   GameConnection *connection = new GameConnection;
   ASSERT_TRUE(connection->registerObject());
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   // A mask with all bits set makes the node write its full state, as for a first update.
   server->packUpdate(connection, 0xFFFFFFFF, &out);
   // Kept to check that unpackUpdate() consumes exactly what packUpdate() wrote; a reader that
   // stopped elsewhere would misread whatever follows in the packet.
   const S32 bits = out.getBitPosition();

   {
      BitStream in(buffer, sizeof(buffer));
      ClientNode client;
      // The error text is read back through a static getter, so it is reset before each read to
      // keep one read's outcome from showing in the next.
      connection->setPacketError("%s", "");
      client.unpackUpdate(connection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "");
      EXPECT_EQ(in.getBitPosition(), bits);
      EXPECT_EQ(client.getPosition().z, 3.0f);
      EXPECT_EQ(client.getScale().x, 2.0f);
   }
   {
      // A not-a-number in the matrix: the bits before the flag and id.
      BitStream patch(buffer, sizeof(buffer));
      // Counted back from the end of the written data: 11 bits for the flag and id, then 19 values
      // of 32 bits, 619 bits in all. Anything added to the tail of packUpdate() moves this place,
      // and the offset must follow.
      patch.setBitPosition(bits - 11 - 19 * 32);
      patch.write(std::numeric_limits<F32>::quiet_NaN());
      BitStream in(buffer, sizeof(buffer));
      ClientNode client;
      connection->setPacketError("%s", "");
      // unpackUpdate() reports a bad value through the packet error, not through a return value.
      client.unpackUpdate(connection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet ParticleEmitterNode::unpackUpdate()");
   }
   connection->deleteObject();
}
