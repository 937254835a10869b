#include "game/gameConnection.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameProcess.h"
#include "gameTestObjects.h"
#include "math/mathRandom.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "testing/frameLockstep.h"
#include "testing/netTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
   /// Move number n (from 0) carries n + 1 in its yaw steps.
   Move numberedMove(U32 n)
   {
      Move move = NullMove;
      move.pyaw = (n + 1) & 0xFFFF;
      move.unquantize();
      return move;
   }

   /// How many of the made moves numbered by numberedMove are missing from
   /// what an object ran; ~0 when one ran twice, out of order or with the
   /// wrong content for its id.
   U32 missingMoves(const std::vector<Move> &ran, U32 made)
   {
      for (size_t i = 0; i < ran.size(); i++)
      {
         if (ran[i].pyaw != ran[i].id + 1 || (i > 0 && ran[i].id <= ran[i - 1].id) || ran[i].id >= made)
            return ~0u;
      }
      return made - U32(ran.size());
   }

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

TEST_F(GameConnectionMovesTest, OverALossyLocalPairMovesArriveOnceInOrder)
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
   // With this seed no move has all four of its packets dropped.
   sharedRandom.reseed(1);
   client->setSimulatedNetParams(0.2f, 0);
   server->setSimulatedNetParams(0.2f, 0);

   U32 made = 0;
   for (int frame = 0; frame < 6000; frame++)
   {
      Platform::advanceTime(1);
      Sim::advanceTime(1);
      if (frame < 5000 && frame % 32 == 0)
         client->pushMove(numberedMove(made++));
      serverProcessList.advanceServerTime(1);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
   }
   ASSERT_EQ(made, 157u);
   EXPECT_EQ(missingMoves(controlled->moves, made), 0u);
   EXPECT_TRUE(client->getMoves().empty());
   EXPECT_EQ(client->getFirstMoveId(), made);
   client->deleteObject();
}

//------------------------------------------------------------------------------
// Two processes over UDP on 127.0.0.1

namespace
{
   enum
   {
      ClientSide,
      ServerSide,
   };

   /// One frame of either process: time, ticks, sends, datagrams, time-outs,
   /// then a wait while the other process is behind.
   void frame(InterfaceRoutingGame &game, FrameLockstep &lockstep, int side, U32 ms = 2)
   {
      Platform::advanceTime(ms);
      Sim::advanceTime(ms);
      serverProcessList.advanceServerTime(ms);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      Net::process();
      game.processEvents();
      GNet->serviceTimeouts();
      usleep(300);
      lockstep.step(side);
   }

   /// The server process: gives each client that joins a control object and
   /// 20% loss, runs until the client leaves, then reports what its object
   /// ran: "<moves> <missing>".
   void serveMoves(U16 port, int reportPipe, FrameLockstep &lockstep)
   {
      Net::init();
      Net::openPort(port);
      InterfaceRoutingGame game;
      GameBaseData *db = makeDataBlock();
      RecordingObject *controlled = makeObject(db);
      bool joined = false, left = false;
      for (int i = 0; i < 30000 && !left; i++)
      {
         frame(game, lockstep, ServerSide);
         GameConnection *client = Sim::gClientGroup->size() ? dynamic_cast<GameConnection *>(Sim::gClientGroup->at(0)) : nullptr;
         if (client && !joined)
         {
            joined = true;
            client->setControlObject(controlled);
            client->setSimulatedNetParams(0.2f, 0);
         }
         left = joined && !client;
      }
      lockstep.finish(ServerSide);
      // The last move's number tells how many the client made.
      U32 made = controlled->moves.empty() ? 0 : controlled->moves.back().pyaw;
      char text[64];
      int length = snprintf(text, sizeof(text), "%zu %u %u", controlled->moves.size(), made,
                            missingMoves(controlled->moves, made));
      ssize_t written = write(reportPipe, text, size_t(length));
      _exit(written == length ? 0 : 1);
   }
}

TEST_F(GameConnectionMovesTest, TwoProcessesOverUdpWithAFifthLostRunEachMoveAtMostOnceInOrder)
{
   // Forked before the network starts its lookup thread: a thread inside
   // the allocator at the fork would leave the child's allocator locked.
   Net::shutdown();
   U16 serverPort = freeLoopbackPort(SOCK_DGRAM);
   U16 clientPort = freeLoopbackPort(SOCK_DGRAM);
   int report[2];
   ASSERT_EQ(pipe(report), 0);
   FrameLockstep lockstep;
   pid_t child = fork();
   if (child == 0)
   {
      close(report[0]);
      serveMoves(serverPort, report[1], lockstep);
   }
   close(report[1]);
   ASSERT_TRUE(Net::init());
   ASSERT_TRUE(Net::openPort(clientPort));
   InterfaceRoutingGame game;

   NetAddress serverAddress;
   Net::stringToAddress(("127.0.0.1:" + std::to_string(serverPort)).c_str(), &serverAddress);
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   client->connect(serverAddress);
   // The server process may still be opening its port: resends cover that.
   for (int i = 0; i < 4000 && GameConnection::getServerConnection() != client; i++)
      frame(game, lockstep, ClientSide);
   ASSERT_EQ(GameConnection::getServerConnection(), client);
   client->setSimulatedNetParams(0.2f, 0);

   // One numbered move a tick, then until all are acknowledged.
   const U32 Moves = 300;
   U32 made = 0;
   for (int i = 0; i < 20000 && (made < Moves || !client->getMoves().empty()); i++)
   {
      if (made < Moves && i % 16 == 0)
         client->pushMove(numberedMove(made++));
      frame(game, lockstep, ClientSide);
   }
   EXPECT_EQ(made, Moves);
   EXPECT_TRUE(client->getMoves().empty());
   EXPECT_EQ(client->getFirstMoveId(), Moves);
   client->deleteObject();   // sends the disconnect packet
   lockstep.finish(ClientSide);

   int status = 0;
   waitpid(child, &status, 0);
   char text[64] = {};
   ssize_t got = read(report[0], text, sizeof(text) - 1);
   close(report[0]);
   ASSERT_GT(got, 0);
   unsigned ran = 0, numbered = 0, missing = 0;
   ASSERT_EQ(sscanf(text, "%u %u %u", &ran, &numbered, &missing), 3) << text;
   // A move whose four packets are all dropped is given up (1 in 625 at
   // this loss): a few may be missing, none runs twice or out of order.
   EXPECT_EQ(numbered, Moves) << text;
   EXPECT_LE(missing, 4u) << text;
   EXPECT_EQ(ran + missing, Moves) << text;
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
   Net::shutdown();
}
