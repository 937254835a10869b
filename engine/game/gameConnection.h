// GameConnection: the connection class of the game, a client's connection
// to its server and each server's connection to a client.
//
// The client builds one move per tick (moveManager.h), runs it at once on
// its control object and sends every unacknowledged move in each packet;
// the server queues what it receives and lets its control object run at
// most one tick's worth of moves per server tick. Each packet opens with
// the control-state section (below). The server sends its datablocks,
// sounds and the mission CRC as events (gameConnectionEvents.h,
// gameConnectionDataBlocks.cpp); a client connection records and plays back
// demos (gameConnectionDemo.cpp).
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
// Connect request (after NetConnection's class group and check):
//   text     game string "Crelix Game Engine Demo" (at most 255 characters)
//   U32      the client's protocol version (12)
//   U32      the lowest version it accepts (12)
//   text     join password (empty when none)
//   U32      argument count (at most 16), then each argument as a text
// Connect accept: U32 protocol version (12).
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

class AudioProfile;
class SimDataBlock;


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
   void onConnectTimedOut() override;
   void onConnectionRejected(const char *reason) override;
   void onConnectAcceptFailed(const char *error) override;
   void writeConnectRequest(BitStream &stream) override;
   bool readConnectRequest(BitStream &stream, const char **errorString) override;
   void writeConnectAccept(BitStream &stream) override;
   bool readConnectAccept(BitStream &stream, const char **errorString) override;
   void readPacketBody(BitStream &stream) override;
   void writePacketBody(BitStream &stream, PacketNote *note) override;
   PacketNote *newPacketNote() override;
   void onPacketDelivered(PacketNote *note) override;
   void onPacketLost(PacketNote *note) override;

   /// The game's registered variables ("Pref::Net::LagThreshold", "specialFog").
   static void consoleInit();

   /// The client's connection to its server, when it is a game connection.
   static GameConnection *getServerConnection();

   // The control object.
   void setControlObject(GameBase *object);
   GameBase *getControlObject() const { return mControlObject; }
   /// Client: how many full control states the server has sent (the first
   /// one, then each correction of a prediction).
   U32 getControlStateCount() const { return mControlStateCount; }
   void setCameraObject(GameBase *object);
   /// The camera object when there is no control object, or when one is set
   /// and the view is not first person; otherwise the control object.
   GameBase *getCameraObject() const;

   // The client's view.
   /// The view for a frame of dt seconds (0: look without moving the
   /// blend or the chase ring); false without a camera object.
   bool getControlCameraTransform(F32 dt, MatrixF *transform);
   bool getControlCameraVelocity(Point3F *velocity);
   bool getControlCameraFov(F32 *fov);
   bool setControlCameraFov(F32 fov);
   bool isValidControlCameraFov(F32 fov);
   bool isFirstPerson() const { return mCameraPos == 0; }
   void setFirstPerson(bool firstPerson);
   /// The chase camera's delay in frames; false when unchanged or 0.
   static bool setChaseQueueSize(S32 size);
   F32 getDamageFlash() const { return mDamageFlash; }
   F32 getWhiteOut() const { return mWhiteOut; }

   /// The level of the fade to (fadeToBlack) or from black, 0..1.
   F32 getBlackOut();
   void setBlackOut(bool fadeToBlack, S32 ms);
   /// Client, once a frame: "setLagIcon" as lag crosses the threshold.
   void updateLagIcon();
   bool isLagIconShown() const { return mLagIconShown; }
   /// The sent form of a field of view: its integer part within 1..179.
   static U32 fovToSend(F32 fov);
   bool isCameraFovDirty() const { return mCameraFovDirty; }

   /// Server: tells the client the mission's CRC (nothing on a connection
   /// to a server).
   void setMissionCRC(S32 crc);
   /// Client: the CRC the server sent (-1 before any).
   void receiveMissionCRC(S32 crc) { mMissionCRC = crc; }
   S32 getMissionCRC() const { return mMissionCRC; }

   // Sounds (gameConnectionEvents.h).
   void play2D(const AudioProfile *profile);
   /// Sent only within the description's maximum distance of the control
   /// object (always without one); without a transform it is play2D.
   void play3D(const AudioProfile *profile, const MatrixF *transform);

   // The datablock transfer (gameConnectionDataBlocks.cpp).
   enum DataBlockMessage
   {
      DataBlocksDone = 6,     ///< server to client: every datablock is sent
      DataBlocksLoaded = 7,   ///< client to server: every datablock preloaded
   };
   /// At most this many datablock events are outstanding.
   enum
   {
      DataBlocksInFlight = 16,
   };
   /// Server: sends every datablock this client does not hold yet.
   void transmitDataBlocks(U32 sequence);
   U32 getDataBlockSequence() const { return mDataBlockSequence; }
   U32 getDataBlockModifyKey() const { return mDataBlockModifyKey; }
   /// Server: a datablock with key went out in the current transfer.
   void noteDataBlockKeySent(U32 key);
   /// Server: the last position of the transfer was delivered.
   void dataBlocksSent();
   /// Client: a received datablock waits for its preload.
   void queueDataBlockForPreload(SimDataBlock *dataBlock);
   /// Client: a datablock about to be replaced leaves the queue.
   void unqueueDataBlock(SimDataBlock *dataBlock);
   /// Client: preloads the queue's datablocks in order (see the .cpp).
   void preloadNextDataBlock(bool mayDownload);
   U32 getPreloadQueueSize() const { return mPreloadQueue.size(); }
   void handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount) override;
   void fileDownloadSegmentComplete() override;

   // Demo recording (gameConnectionDemo.cpp).
   enum
   {
      DemoMoveBlock = 2,
      /// The full control state is asked for this often while recording.
      DemoControlStateMs = 5000,
   };
   using NetConnection::readDemoState;
   using NetConnection::writeDemoState;
   void writeDemoState(BitStream &stream) override;
   bool readDemoState(BitStream &stream) override;
   void handleRecordedBlock(U32 type, U32 size, const void *data) override;
   void onDemoPlaybackComplete() override;
   /// Makes this an established connection to a server and plays the file;
   /// false (and the connection deleted) when it does not open or read.
   bool playDemo(const char *fileName);
   /// While recording: whether the checksum sent now should be 0, so that
   /// the server sends the full control state for the recording.
   bool demoWantsControlState();
   bool isAIControlled() const { return mAIControlled; }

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

   // The connect request.
   /// Keeps at most MaxConnectArgs of the argc texts.
   void setConnectArgs(U32 argc, const char **argv);
   U32 getConnectArgc() const { return mConnectArgc; }
   const char *getConnectArg(U32 index) const { return index < mConnectArgc ? mConnectArgv[index] : ""; }
   /// Sent with the next connect request, then forgotten.
   void setJoinPassword(const char *password);
   bool hasJoinPassword() const { return mJoinPassword != nullptr; }

   void setDisconnectReason(const char *reason);
   const char *getDisconnectReason() const { return mDisconnectReason; }

   enum
   {
      CurrentProtocolVersion = 12,
      MinRequiredProtocolVersion = 12,
      MaxConnectArgs = 16,
      MaxConnectText = 255,
   };
   static const char *const GameString;

   /// Packet notes keep the field of view sent in the packet (-1: none).
   struct GamePacketNote : PacketNote
   {
      S32 sentFov = 0;
   };

   /// The index of object's ghost when the client surely holds it, else -1.
   S32 clientGhostIndex(NetObject *object);

protected:
   bool mAIControlled;

private:
   void removeFrontMoves(U32 count);
   void writeControlState(BitStream &stream, GamePacketNote *note);
   /// False (and the packet error set) when the section is bad.
   bool readControlState(BitStream &stream);
   /// The first-person and field of view bits that close the control state in
   /// both directions; *fov gets the field of view taken, if any. False when bad.
   bool readViewState(BitStream &stream, F32 *fov);
   /// The client's checksum of its control object at the last tick.
   U32 computeControlChecksum();
   /// The last object of the camera object's control chain.
   GameBase *getFovObject() const;

   SimObjectRef<GameBase> mCameraObject;
   bool mFirstPerson;
   bool mFirstPersonDirty;
   F32 mCameraFov;
   bool mCameraFovDirty;
   F32 mCameraPos;
   F32 mCameraSpeed;
   F32 mDamageFlash;
   F32 mWhiteOut;
   U32 mClientControlChecksum;
   U32 mControlStateCount = 0;
   S32 mMissionCRC;
   U32 mLastDeliveredTime;
   bool mLagIconShown;
   bool mFadeToBlack;
   U32 mBlackOutStart;
   S32 mBlackOutDuration;
   F32 mBlackOutAmount;
   void clearConnectArgs();
   /// The connect arguments as script call arguments after (name, object).
   const char *callWithConnectArgs(const char *method, const char *first);

   U32 mConnectArgc;
   char *mConnectArgv[MaxConnectArgs];
   char *mJoinPassword;
   char mConnectError[256];

   U32 mDataBlockSequence;
   U32 mDataBlockModifyKey;
   U32 mMaxDataBlockModifyKey;
   /// Client: datablocks waiting for preload; an entry without a datablock
   /// (and not deleted since) marks the end of a transfer.
   struct PreloadEntry
   {
      SimObjectRef<SimDataBlock> dataBlock;
      bool endOfTransfer;
   };
   Vector<PreloadEntry *> mPreloadQueue;
   char mSavedDownloadError[PacketErrorBytes];
   U32 mLastControlStateWrite;
   /// While a demo's snapshot is read its datablocks wait, to preload
   /// afterwards without downloads.
   bool mReadingDemoSnapshot = false;
   void clearPreloadQueue();

   Vector<Move> mMoveList;
   U32 mFirstMoveId;
   U32 mMoveAckId;
   U32 mRunMoveId;
   U32 mMoveCredit;
   SimObjectRef<GameBase> mControlObject;
   char mDisconnectReason[256];
};
