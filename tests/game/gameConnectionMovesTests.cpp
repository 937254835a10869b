#include "game/gameConnection.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameProcess.h"
#include "gameTestObjects.h"
#include "math/mathRandom.h"
#include "platform/platformTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   class GameConnectionMovesTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         for (U32 i = 0; i < MoveManager::TriggerCount; i++)
            MoveManager::mTriggerCount[i] = 0, MoveManager::mPrevTriggerCount[i] = 0;
      }
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
      }

      GameConnection *clientSide()
      {
         GameConnection *connection = makeConnection();
         connection->setIsConnectionToServer();
         return connection;
      }

      /// Writes the client's moves and reads them into the server.
      static void deliver(GameConnection *client, GameConnection *server)
      {
         U8 buffer[1500] = {};
         BitStream out(buffer, sizeof(buffer));
         client->writeMoves(out);
         ASSERT_TRUE(out.isValid());
         BitStream in(buffer, sizeof(buffer));
         server->readMoves(in);
         ASSERT_TRUE(in.isValid());
      }

      /// A packet of moves from start, one per id, yaw carrying the id.
      static void readPacket(GameConnection *server, U32 start, U32 count)
      {
         U8 buffer[1500] = {};
         BitStream out(buffer, sizeof(buffer));
         out.writeUInt(start, 32);
         out.writeUInt(count, 5);
         for (U32 i = 0; i < count; i++)
         {
            Move move = NullMove;
            move.pyaw = (start + i) & 0xFFFF;
            move.unquantize();
            move.pack(out);
         }
         BitStream in(buffer, sizeof(buffer));
         server->readMoves(in);
      }
   };
}

TEST_F(GameConnectionMovesTest, NoMoveIsMadeWithMoreThanFortyFiveQueued)
{
   GameConnection *client = clientSide();
   for (int i = 0; i < 45; i++)
      client->pushMove(NullMove);
   Move move;
   EXPECT_TRUE(client->getNextMove(move));
   client->pushMove(move);
   EXPECT_EQ(client->getMoves().size(), 46u);
   EXPECT_EQ(client->getMoves().last().id, 45u);
   EXPECT_FALSE(client->getNextMove(move));
   client->collectMove();
   EXPECT_EQ(client->getMoves().size(), 46u);
}

TEST_F(GameConnectionMovesTest, APacketCarriesAtMostThirtyAndMovesSentOftenAreSkipped)
{
   GameConnection *client = clientSide();
   for (int i = 0; i < 40; i++)
      client->pushMove(NullMove);
   U8 buffer[1500] = {};
   BitStream out(buffer, sizeof(buffer));
   client->writeMoves(out);
   BitStream in(buffer, sizeof(buffer));
   EXPECT_EQ(in.readUInt(32), 0u);
   EXPECT_EQ(in.readUInt(5), 30u);
   EXPECT_EQ(client->getMoves()[29].sendCount, 1u);
   EXPECT_EQ(client->getMoves()[30].sendCount, 0u);

   // Every move sent four times: only the newest goes, with its id.
   GameConnection *stale = clientSide();
   for (int i = 0; i < 4; i++)
      stale->pushMove(NullMove);
   for (int pass = 0; pass < 4; pass++)
   {
      BitStream again(buffer, sizeof(buffer));
      stale->writeMoves(again);
   }
   BitStream last(buffer, sizeof(buffer));
   stale->writeMoves(last);
   BitStream read(buffer, sizeof(buffer));
   EXPECT_EQ(read.readUInt(32), 3u);
   EXPECT_EQ(read.readUInt(5), 1u);

   // An empty queue writes a start and a count of 0.
   GameConnection *idle = clientSide();
   BitStream none(buffer, sizeof(buffer));
   idle->writeMoves(none);
   EXPECT_EQ(none.getBitPosition(), 37);
}

TEST_F(GameConnectionMovesTest, ServerSkipsWhatItHasAndJumpsOverGaps)
{
   GameConnection *server = makeConnection();
   readPacket(server, 0, 30);
   readPacket(server, 30, 30);
   readPacket(server, 60, 30);
   readPacket(server, 90, 10);
   EXPECT_EQ(server->getMoveAckId(), 100u);
   server->clearMoves(30);   // as if consumed
   ASSERT_TRUE(server->getMoves().empty());

   readPacket(server, 98, 5);
   EXPECT_EQ(server->getMoveAckId(), 103u);
   ASSERT_EQ(server->getMoves().size(), 3u);
   for (U32 i = 0; i < 3; i++)
   {
      EXPECT_EQ(server->getMoves()[i].id, 100 + i);
      EXPECT_EQ(server->getMoves()[i].pyaw, 100 + i);
   }

   // Everything already received: nothing is appended.
   readPacket(server, 90, 13);
   EXPECT_EQ(server->getMoveAckId(), 103u);
   EXPECT_EQ(server->getMoves().size(), 3u);

   server->clearMoves(3);
   readPacket(server, 110, 2);
   EXPECT_EQ(server->getMoveAckId(), 112u);
   ASSERT_EQ(server->getMoves().size(), 2u);
   EXPECT_EQ(server->getMoves()[0].id, 110u);
   EXPECT_EQ(server->getMoves()[1].id, 111u);
}

TEST_F(GameConnectionMovesTest, ServerQueuesAtMostThirtyButCountsEveryMove)
{
   GameConnection *server = makeConnection();
   readPacket(server, 0, 31);
   readPacket(server, 31, 31);
   EXPECT_EQ(server->getMoveAckId(), 62u);
   ASSERT_EQ(server->getMoves().size(), 30u);
   EXPECT_EQ(server->getMoves().last().id, 29u);
}

TEST_F(GameConnectionMovesTest, CreditLimitsTheMovesRunAndNeverPassesThirty)
{
   GameConnection *server = makeConnection();
   for (int i = 0; i < 10; i++)
      server->pushMove(NullMove);
   // Spend the credit down to 2.
   const Move *moves = nullptr;
   U32 count = 0;
   GameConnection *spender = makeConnection();
   for (int i = 0; i < 28; i++)
      spender->pushMove(NullMove);
   spender->getMoveList(&moves, &count);
   EXPECT_EQ(count, 28u);
   EXPECT_EQ(spender->getMoveCredit(), 2u);

   server->getMoveList(&moves, &count);
   server->clearMoves(count);
   server->incMoveCredit(0);
   EXPECT_EQ(server->getMoveCredit(), 20u);
   EXPECT_TRUE(server->getMoves().empty());   // no control object

   spender->incMoveCredit(5);
   EXPECT_EQ(spender->getMoveCredit(), 7u);
   spender->incMoveCredit(0xFFFFFFFFu);
   EXPECT_EQ(spender->getMoveCredit(), 30u);

   // Ten queued with a credit of 2: two run, eight are dropped.
   GameBaseData *db = makeDataBlock();
   RecordingObject *object = makeObject(db);
   GameConnection *limited = makeConnection();
   limited->setControlObject(object);
   for (int i = 0; i < 28; i++)
      limited->pushMove(NullMove);
   limited->getMoveList(&moves, &count);
   limited->clearMoves(count);
   for (int i = 0; i < 10; i++)
      limited->pushMove(NullMove);
   limited->getMoveList(&moves, &count);
   EXPECT_EQ(count, 2u);
   EXPECT_EQ(limited->getMoves().size(), 2u);
   limited->clearMoves(count);
   EXPECT_FALSE(limited->areMovesPending());
}

TEST_F(GameConnectionMovesTest, AcknowledgementsTrimTheQueueAndRaiseTheRunPoint)
{
   GameConnection *client = clientSide();
   for (int i = 0; i < 10; i++)
      client->pushMove(NullMove);
   const Move *moves = nullptr;
   U32 count = 0;
   client->getMoveList(&moves, &count);
   EXPECT_EQ(count, 10u);
   client->clearMoves(4);
   EXPECT_EQ(client->getRunMoveId(), 4u);
   EXPECT_TRUE(client->areMovesPending());
   client->getMoveList(&moves, &count);
   EXPECT_EQ(count, 6u);
   EXPECT_EQ(moves[0].id, 4u);

   client->applyMoveAck(6);
   EXPECT_EQ(client->getFirstMoveId(), 6u);
   EXPECT_EQ(client->getRunMoveId(), 6u);
   EXPECT_EQ(client->getMoves().size(), 4u);
   EXPECT_EQ(client->getMoves()[0].id, 6u);

   // An old acknowledgement changes nothing; one past the queue empties it.
   client->applyMoveAck(2);
   EXPECT_EQ(client->getMoveAckId(), 6u);
   EXPECT_EQ(client->getMoves().size(), 4u);
   client->applyMoveAck(50);
   EXPECT_TRUE(client->getMoves().empty());
   EXPECT_EQ(client->getFirstMoveId(), 50u);
   EXPECT_EQ(client->getRunMoveId(), 50u);
   client->pushMove(NullMove);
   EXPECT_EQ(client->getMoves()[0].id, 50u);
   EXPECT_TRUE(client->areMovesPending());
}

TEST_F(GameConnectionMovesTest, OverALossyLocalPairEveryMoveArrivesOnceInOrder)
{
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   ASSERT_EQ(client->connectLocal(), nullptr);
   GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
   ASSERT_TRUE(server);
   EXPECT_EQ(GameConnection::getServerConnection(), client);
   EXPECT_TRUE(server->isChildOfGroup(Sim::gClientGroup));

   GameBaseData *db = makeDataBlock();
   RecordingObject *controlled = makeObject(db);
   server->setControlObject(controlled);
   sharedRandom.reseed(1);
   client->setSimulatedNetParams(0.2f, 0);
   server->setSimulatedNetParams(0.2f, 0);

   // Each tick's move carries its number in the yaw steps.
   U32 made = 0;
   for (int frame = 0; frame < 6000; frame++)
   {
      Platform::advanceTime(1);
      Sim::advanceTime(1);
      if (frame < 5000 && frame % 32 == 0)
      {
         Move move = NullMove;
         move.pyaw = ++made;
         move.unquantize();
         client->pushMove(move);
      }
      serverProcessList.advanceServerTime(1);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
   }
   ASSERT_EQ(made, 157u);
   ASSERT_EQ(controlled->moves.size(), made);
   for (U32 i = 0; i < made; i++)
   {
      EXPECT_EQ(controlled->moves[i].id, i);
      EXPECT_EQ(controlled->moves[i].pyaw, i + 1);
   }
   EXPECT_TRUE(client->getMoves().empty());
   EXPECT_EQ(client->getFirstMoveId(), made);
   client->deleteObject();
}
