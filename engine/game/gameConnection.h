// GameConnection: the connection class of the game, a client's connection
// to its server and each server's connection to a client.
//
// What stands so far is the move queue and the control object: the client
// builds one move per tick (moveManager.h), runs it at once on its control
// object and sends every unacknowledged move in each packet; the server
// queues what it receives and lets its control object run at most one
// tick's worth of moves per server tick. The view settings, the control
// object's state and the rest of the control-state section come with the
// game connection proper.
//
// Invariants a caller must know:
// - Client: firstMoveId is the id of moveList[0]; runMoveId lies within
//   firstMoveId .. firstMoveId + size; acknowledgements only raise them.
// - Server: moveAckId is one more than the newest move id received; at most
//   MaxMoveCredit (30) moves are queued, and the credit never passes 30.
// - No move is made while more than 45 are queued; the client process list
//   stops ticking (isBacklogged) while 30 or more moves wait unacknowledged
//   and all of them have run locally.
//
// Control-state section of a packet (before the event stream):
//   from the client:  moves (writeMoves, below)
//   from the server:  32 bits  moveAckId - size of moveList (oldest move not
//                              yet consumed)
// Moves (writeMoves/readMoves):
//   32 bits  id of the first move sent
//   5 bits   count (0..30)
//   count x  Move::pack (moveManager.h)
#pragma once
#include "core/tVector.h"
#include "game/gameBase.h"
#include "game/moveManager.h"
#include "sim/netConnection.h"



class GameConnection : public NetConnection
{
   DeclareConsoleClass(GameConnection, NetConnection);

public:
   enum
   {
      /// No move is made while more than this many are queued.
      MaxQueuedMoves = 45,
      /// The most moves in one packet, and the server's credit ceiling.
      MaxMovesSent = 30,
      MaxMoveCredit = 30,
      /// Moves sent more often than this are taken as received.
      MaxMoveSendCount = 3,
      MoveCountBits = 5,
   };

   GameConnection();
   ~GameConnection() override;

   static void declareFields() { Parent::declareFields(); }

   bool onAdd() override;
   void onRemove() override;

   bool canRemoteCreate() override { return true; }
   void onConnectionEstablished(bool isInitiator) override;
   void onConnectionTimedOut() override;
   void onDisconnect(const char *reason) override;
   void onConnectionError(const char *error) override;
   void readPacketBody(BitStream &stream) override;
   void writePacketBody(BitStream &stream, PacketNote *note) override;

   /// The client's connection to its server, when it is a game connection.
   static GameConnection *getServerConnection();

   // The control object.
   void setControlObject(GameBase *object);
   GameBase *getControlObject() const { return mControlObject; }

   // The move queue.
   /// Client: builds the next move from the move manager; false while more
   /// than 45 are queued.
   bool getNextMove(Move &move);
   /// Appends a copy with the next id and a send count of 0.
   void pushMove(const Move &move);
   /// Client, once a tick: builds and queues the next move.
   void collectMove();
   void writeMoves(BitStream &stream);
   void readMoves(BitStream &stream);
   /// Client: the server has consumed every move below ackId.
   void applyMoveAck(U32 ackId);
   /// The moves to run: on the client those not yet run locally; on the
   /// server at most the credit (the rest are dropped).
   virtual void getMoveList(const Move **moves, U32 *count);
   /// The first count of the moves getMoveList gave have run.
   virtual void clearMoves(U32 count);
   virtual bool areMovesPending();
   bool isBacklogged();
   /// Server, once a time step: ticks more moves may run (at most 30 in
   /// all); without a control object the queue is emptied.
   void incMoveCredit(U32 ticks);

   const Vector<Move> &getMoves() const { return mMoveList; }
   U32 getFirstMoveId() const { return mFirstMoveId; }
   U32 getMoveAckId() const { return mMoveAckId; }
   U32 getRunMoveId() const { return mRunMoveId; }
   U32 getMoveCredit() const { return mMoveCredit; }

   void setDisconnectReason(const char *reason);
   const char *getDisconnectReason() const { return mDisconnectReason; }

private:
   void removeFrontMoves(U32 count);

   Vector<Move> mMoveList;
   U32 mFirstMoveId;
   U32 mMoveAckId;
   U32 mRunMoveId;
   U32 mMoveCredit;
   SimObjectRef<GameBase> mControlObject;
   char mDisconnectReason[256];
};
