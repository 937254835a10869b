// NetConnection: one end of a conversation between two copies of the
// engine (a client's connection to its server, a server's to one client, or
// one half of a local pair in one process).
//
// On top of the packet header (connectionProtocol.h) it decides when a data
// packet may go and how large it may be, negotiates the send rate with the
// peer, keeps one note per packet in flight so that each delivery or loss
// reaches what that packet carried, pings a silent peer and declares it timed
// out, measures the round trip and the loss rate, and can hold packets back
// or drop them to simulate a bad network.
//
// Data packet body after the header:
//   1 bit      current rate follows; then period (10 bits, ms) and packet size (10 bits)
//   1 bit      maximum rate follows; then period (10 bits) and packet size (10 bits)
//   ...        writePacketBody (the game connection's data, events, ghosts);
//              the base writes the event stream (netEvent.cpp), then the
//              ghost stream (netGhost.cpp)
// Periods travel as 32..1023 ms and sizes as 100..450 bytes: a received rate
// is clamped into those limits before it is used, so no peer can make this
// side send full packets every tick.
//
// Deleting a connection from inside its own receive (a body reader's error,
// script run by an event) unregisters it at once and frees it when the
// receive returns; the send passes and the time-out walk step over
// connections deleted while they run.
#pragma once
#include "console/simSet.h"
#include "platform/netAddress.h"
#include "core/tVector.h"
#include "sim/connectionProtocol.h"
#include "sim/taggedStringHandle.h"

#include <vector>

class BitStream;
class ConnectionStringTable;
class FileStream;
class ResizeBitStream;
class Stream;
class NetEvent;
class NetObject;
struct EventNote;
struct GhostRecord;
struct GhostUpdateRef;

class NetConnection : public SimGroup, public ConnectionProtocol
{
   DeclareConsoleClass(NetConnection, SimGroup);

public:
   enum TypeFlags
   {
      ConnectionToServer = 1,
      LocalConnection = 4,
      NetworkConnection = 8,
   };

   enum
   {
      MinPeriod = 32,
      MaxPeriod = 1023,
      MinPacketSize = 100,
      MaxPacketSize = 450,
      MaxSendDelayCredit = 1000,
      PingTimeout = 4500,
      DefaultPingRetryCount = 15,
      PacketErrorBytes = 256,
      AddressTableSize = 127,
   };

   struct PacketNote
   {
      bool rateChanged;
      bool maxRateChanged;
      U32 sendTime;
      PacketNote *nextPacket;
      EventNote *eventList = nullptr;   ///< the events the packet carried
      GhostUpdateRef *ghostList = nullptr;   ///< the ghost updates it carried
      virtual ~PacketNote() {}
   };

   struct NetRate
   {
      U32 updateDelay;   ///< period, ms
      U32 packetSize;    ///< bytes
      bool changed;
   };

   NetConnection();
   ~NetConnection() override;

   static void declareFields() { Parent::declareFields(); }
   /// Binds the rate preferences and the statistics variables.
   static void initVariables();

   bool onAdd() override;
   void onRemove() override;

   // ConnectionProtocol
   void receiveDatagram(BitStream &stream) override;
   void transmitPacket(BitStream &stream) override;
   void resetTimeout() override;
   void onEstablished() override {}
   void onPacketNotify(bool delivered) override;
   void onDataPacket(BitStream &stream) override;

   // What subclasses fill in.
   virtual bool canRemoteCreate() { return false; }
   virtual void onConnectionTimedOut() {}
   virtual void onConnectionEstablished(bool) {}
   virtual void onConnectionError(const char *) {}
   // The connect handshake's outcomes (NetInterface).
   virtual void onConnectTimedOut() {}
   virtual void onDisconnect(const char *) {}
   virtual void onConnectionRejected(const char *) {}
   virtual void onConnectAcceptFailed(const char *) {}
   virtual void writeConnectRequest(BitStream &stream);
   virtual bool readConnectRequest(BitStream &stream, const char **errorString);
   virtual void writeConnectAccept(BitStream &) {}
   virtual bool readConnectAccept(BitStream &, const char **) { return true; }
   virtual void linkConnection();
   virtual PacketNote *newPacketNote() { return new PacketNote(); }
   /// The base bodies carry the event stream; a subclass that writes data
   /// of its own calls these after it.
   virtual void readPacketBody(BitStream &stream);
   virtual void writePacketBody(BitStream &stream, PacketNote *note);
   virtual void onPacketDelivered(PacketNote *note);
   virtual void onPacketLost(PacketNote *note);

   // Events (netEvent.cpp).
   /// Queues an event; false (and the event released) while sending is off.
   /// An event too large for any packet is dropped when it comes to be sent,
   /// with a console error.
   bool queueEvent(NetEvent *event);
   void setSendingEvents(bool sending) { mSendingEvents = sending; }
   bool isSendingEvents() const { return mSendingEvents; }
   void writeEvents(BitStream &stream, PacketNote *note);
   void readEvents(BitStream &stream);
   void eventsDelivered(PacketNote *note);
   void eventsLost(PacketNote *note);
   /// Settles every queued event as delivered and drops the waiting received
   /// ones; run at removal, after the packets in flight were reported lost.
   void clearEvents();
   void writeEventDemoState(BitStream &stream);
   /// False (nothing restored) for a state that does not read back whole.
   bool readEventDemoState(BitStream &stream);
   S32 getNextSendEventSequence() const { return mNextSendEventSequence; }
   S32 getNextReceiveEventSequence() const { return mNextReceiveEventSequence; }
   S32 getLastAckedEventSequence() const { return mLastAckedEventSequence; }
   // Tagged strings (connectionStringTable.cpp).
   /// Turns the connection's string table on (made once) or off.
   void setTranslatesStrings(bool translates);
   ConnectionStringTable *getStringTable() const { return mStringTable; }
   bool isRemoving() const { return mRemoving; }
   /// Maps a tagged text's string into the table (queuing its mapping).
   void validateSendString(const char *text);
   /// A remote command argument: kind (2 bits), then nothing, the text, a
   /// 5-bit string index or an integer (see the table beside them).
   void packString(BitStream &stream, const char *text);
   void unpackString(BitStream &stream, char buffer[256]);
   void packTaggedStringHandle(BitStream &stream, const TaggedStringHandle &string);
   /// The string read (none when the stream said so or was bad).
   TaggedStringHandle unpackTaggedStringHandle(BitStream &stream);
   /// The client's connection to its server, for "commandToServer".
   static NetConnection *getServerConnection() { return smServerConnection; }
   static void setServerConnection(NetConnection *connection) { smServerConnection = connection; }

   // Ghosting (netGhost.cpp). The side that ghosts from here (the server)
   // keeps 4096 ghost records, made when ghosting first starts (a connection
   // that never gets that far costs a few KB); the side that receives ghosts
   // keeps 4096 ghost slots. Ghost indices run 0 to 4095.
   enum
   {
      MaxGhostCount = 4096,
      GhostIndexBitSize = 12,
      GhostLookupTableSize = 4096,
   };
   /// The ghosting messages of ConnectionMessageEvent.
   enum GhostConnectionMessage
   {
      GhostAlwaysListEnd = 0,
      GhostAlwaysListLoaded = 1,
      GhostingEnded = 2,
      GhostAlwaysListStart = 3,
      DownloadNextFile = 4,
      DownloadFileSize = 5,
   };
   /// True makes this a side that ghosts from here; its records are made
   /// when ghosting first starts.
   void setGhostFrom(bool ghostFrom);
   /// True makes (once) the ghost slots of a side that receives ghosts.
   void setGhostTo(bool ghostTo);
   bool doesGhostFrom() const { return mGhostFrom; }
   /// Whether the ghost records are made (ghosting has started once).
   bool hasGhostRecords() const { return mGhostArray != nullptr; }
   bool doesGhostTo() const { return mLocalGhosts != nullptr; }
   bool isScoping() const { return mScoping && mGhostArray; }
   bool isGhosting() const { return mGhosting; }
   void setScopeObject(NetObject *object);
   NetObject *getScopeObject() const;
   /// While the scene is scoped for this connection (or ghosting starts):
   /// the object is in scope, and gets a record if it had none.
   virtual void markInScope(NetObject *object);
   /// scopeToClient: in scope on this connection until cleared.
   void forceInScope(NetObject *object);
   void clearForcedScope(NetObject *object);
   /// The record leaves its object; the client is told to delete the ghost.
   void detachObject(GhostRecord *record);
   void freeGhostRecord(GhostRecord *record);
   /// The object's ghost index on this connection, -1 when it has none yet
   /// (on a receiving side: the object's own index).
   S32 findGhostIndex(NetObject *object);
   /// The object's record here, or null.
   GhostRecord *findGhostRecord(NetObject *object) const;
   /// The ghost in a slot (receiving side) / the object of a record
   /// (ghosting side); null outside 0..4095 or without the arrays.
   NetObject *ghostForIndex(S32 index) const;
   NetObject *serverObjectForIndex(S32 index) const;
   S32 getGhostsActive() const { return mGhostsActive; }
   U32 getGhostingSequence() const { return mGhostingSequence; }
   U32 getPendingGhostCount() const { return mGhostZeroUpdateIndex; }
   U32 getGhostsInUse() const { return mGhostFreeIndex; }
   /// Starts the ghost-always exchange (refused while records are in use).
   void activateGhosting();
   /// Ends ghosting: the client deletes every ghost.
   void resetGhosting();
   void clearGhostRecords();
   void writeGhosts(BitStream &stream, PacketNote *note);
   void readGhosts(BitStream &stream);
   void ghostsDelivered(PacketNote *note);
   void ghostsLost(PacketNote *note);
   /// A recording's ghost state: the sequence and every ghost with its
   /// class and whole state (layout beside the writer).
   void writeGhostDemoState(BitStream &stream);
   /// False (and "Invalid packet.") for a state that does not read back
   /// whole; ghosts registered before the fault stay.
   bool readGhostDemoState(BitStream &stream);
   void sendConnectionMessage(U32 message, U32 sequence = 0, U32 ghostCount = 0);
   virtual void handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount);
   /// A ghost-always object arrived (the receiving side takes it over).
   void ghostAlwaysObjectReceived(NetObject *object, S32 index);
   void loadNextGhostAlwaysObject(bool filesDownloaded);
   /// A download list finished: loading ghost-always objects resumes.
   virtual void fileDownloadSegmentComplete();
   /// While a ghost-always object or a datablock registers or preloads:
   /// whether its missing files may still be downloaded.
   static bool filesWereDownloaded() { return smFilesWereDownloaded; }
   static void setFilesWereDownloaded(bool downloaded) { smFilesWereDownloaded = downloaded; }

   // File download (netDownload.cpp; the events and the rules on names in
   // fileDownloadEvents.h).
   enum
   {
      MaxRequestNames = 31,
      ChunkBytes = 63,
      ChunksInFlight = 32,
      /// A larger announced size is a packet error.
      MaxDownloadBytes = 64 << 20,
   };
   /// Client: takes the resource manager's logged missing files as the list
   /// to fetch (names the client may not write are dropped with an error).
   void takeMissingFiles();
   /// Client: asks for the names still missing, or (none left) resumes the
   /// loading through fileDownloadSegmentComplete.
   void sendNextFileDownloadRequest();
   /// Server: a request's names, tried in order until one is sent.
   void fileDownloadRequested(U32 count, const char *const *names);
   bool sendFile(const char *name);
   void sendFileChunk();
   /// Client: one chunk of the file being received (length 0: the server has
   /// no such file).
   void chunkReceived(const U8 *data, U32 length);
   /// Messages 4 and 5 on the client; false when they are a packet error.
   bool handleDownloadMessage(U32 message, U32 sequence);
   U32 getDownloadedFileCount() const { return mDownloadedFileCount; }
   void resetDownloadedFileCount() { mDownloadedFileCount = 0; }
   const Vector<char *> &getMissingFiles() const { return mMissingFiles; }
   bool isDownloadRequestOpen() const { return mDownloadRequestOpen; }
   bool isSendingFile() const { return mDownloadStream != nullptr; }
   /// Ghost records read from received packets ("Stats::netGhostUpdates").
   static S32 smGhostUpdates;
   // What the records' objects call (NetObject).
   void ghostPushNonZero(GhostRecord *record);
   void ghostPushToIdle(GhostRecord *record);
   void ghostRemoved(NetObject *ghost);

   /// Writes and sends a data packet when the rate allows (always when
   /// forced) and the window has room.
   void trySendPacket(bool force = false);
   /// Pings a silent peer; true when it has timed out.
   bool pingOrTimeOut(U32 now);
   void checkMaxRate();
   void setPacketError(const char *format, ...) CRELIX_PRINTF_FORMAT(2, 3);
   static void clearPacketError() { smPacketError[0] = 0; }
   static const char *getPacketError() { return smPacketError; }

   void setNetAddress(const NetAddress &address) { mNetAddress = address; }
   const NetAddress &getNetAddress() const { return mNetAddress; }
   /// Sets the address and starts the connect handshake.
   void connect(const NetAddress &address);
   /// Joins this (client) connection with a new server-side object of the
   /// same class; null on success, else the error text (and both objects
   /// are deleted).
   const char *connectLocal();
   void setEstablished();

   U32 getTypeFlags() const { return mTypeFlags; }
   U32 getNetClassGroup() const { return mNetClassGroup; }
   void setIsConnectionToServer() { mTypeFlags |= ConnectionToServer; }
   bool isConnectionToServer() const { return (mTypeFlags & ConnectionToServer) != 0; }
   bool isLocalConnection() const { return mRemoteConnection != nullptr; }
   bool isNetworkConnection() const { return (mTypeFlags & NetworkConnection) != 0; }
   NetConnection *getRemoteConnection() const { return mRemoteConnection; }

   void setSimulatedNetParams(F32 packetLoss, U32 latency);
   F32 getRoundTripTime() const { return mRoundTripTime; }
   F32 getPacketLoss() const { return mPacketLoss; }
   const NetRate &getCurrentRate() const { return mCurrentRate; }
   const NetRate &getMaxRate() const { return mMaxRate; }
   U32 getSendDelayCredit() const { return mSendDelayCredit; }
   U32 getPingSendCount() const { return mPingSendCount; }
   bool getMissionPathsSent() const { return mMissionPathsSent; }
   void setMissionPathsSent(bool sent) { mMissionPathsSent = sent; }

   static NetConnection *getConnectionList() { return smConnectionList; }
   NetConnection *getNext() const { return mNextConnection; }
   static NetConnection *findByAddress(const NetAddress &address);
   static NetConnection *getLocalClientConnection() { return smLocalClientConnection; }
   static void setLocalClientConnection(NetConnection *connection);

   /// The send passes of the main loop.
   static void processServerSide();
   static void processClientSide();
   /// Pings silent peers and deletes the timed-out ones.
   static void checkTimeouts(U32 now);

   static U32 smBitsSent;

   // Demo recording and playback (netDemo.cpp; the file layout beside it).
   enum
   {
      DemoBlockTypes = 16,
      DemoBlockBytes = 4096,
      /// Blocks of the connection itself: a received datagram, a send.
      DemoPacketBlock = 0,
      DemoSendBlock = 1,
   };
   bool startDemoRecord(const char *fileName);
   void stopDemoRecord();
   void recordBlock(U32 type, U32 size, const void *data);
   /// False when the file does not open or its snapshot does not read.
   bool replayDemoRecord(const char *fileName);
   /// Plays the next block; false (and the connection deleted) at the end.
   bool processNextBlock();
   virtual void handleRecordedBlock(U32 type, U32 size, const void *data);
   virtual void onDemoPlaybackComplete() {}
   /// The snapshot at the head of a recording: protocol state, then the
   /// connection's own.
   using ConnectionProtocol::readDemoState;
   using ConnectionProtocol::writeDemoState;
   virtual void writeDemoState(BitStream &stream);
   virtual bool readDemoState(BitStream &stream);
   bool isDemoRecording() const { return mDemoWriteStream != nullptr; }
   bool isDemoPlaying() const { return mDemoReadStream != nullptr; }
   U32 getNextBlockType() const { return mNextBlockType; }
   U32 getLastBlockType() const { return mLastBlockType; }
   U32 getProtocolVersion() const { return mProtocolVersion; }
   /// The notes in flight (a snapshot stores their number).
   U32 getPacketNoteCount() const;

protected:
   U32 mProtocolVersion = 0;
   /// Delivery of a packet held back by simulated latency.
   friend class NetDelayEvent;
   /// The connect handshake keeps its state in the connection.
   friend class NetInterface;

   enum ConnectionState
   {
      NotConnecting = 0,
      AwaitingChallengeResponse = 1,
      AwaitingConnectResponse = 3,
   };
   U32 mConnectSendCount;
   U32 mConnectLastSendTime;
   U32 mConnectionState;
   U32 mAddressDigest[4];

   U32 mTypeFlags;
   U32 mNetClassGroup;
   U32 mLastSendTime;
   F32 mRoundTripTime;
   F32 mPacketLoss;
   U32 mSimulatedLatency;
   F32 mSimulatedPacketLoss;
   U32 mSendDelayCredit;
   bool mMissionPathsSent;
   NetRate mCurrentRate;
   NetRate mMaxRate;
   SimObjectRef<NetConnection> mRemoteConnection;
   NetAddress mNetAddress;
   U32 mPingSendCount;
   U32 mPingRetryCount;
   U32 mLastPingSendTime;
   PacketNote *mNotesHead;
   PacketNote *mNotesTail;

   EventNote *mOrderedSendHead = nullptr;
   EventNote *mOrderedSendTail = nullptr;
   EventNote *mUnorderedSendHead = nullptr;
   EventNote *mUnorderedSendTail = nullptr;
   EventNote *mOrderedReceiveQueue = nullptr;
   EventNote *mAckedOrderedQueue = nullptr;
   S32 mNextSendEventSequence = 0;
   S32 mNextReceiveEventSequence = 0;
   S32 mLastAckedEventSequence = -1;
   bool mSendingEvents = true;
   ConnectionStringTable *mStringTable = nullptr;
   bool mRemoving = false;

   bool mGhostFrom = false;
   GhostRecord **mGhostArray = nullptr;
   GhostRecord *mGhostRefs = nullptr;
   GhostRecord **mGhostLookupTable = nullptr;
   NetObject **mLocalGhosts = nullptr;
   U32 mGhostZeroUpdateIndex = 0;   ///< end of the pending range
   U32 mGhostFreeIndex = 0;         ///< start of the free range
   S32 mGhostsActive = 0;
   U32 mGhostingSequence = 0;
   bool mGhosting = false;
   bool mScoping = false;
   SimObjectRef<NetObject> mScopeObject;
   struct GhostSave
   {
      NetObject *object;   ///< null: the end of the list
      S32 index;
   };
   std::vector<GhostSave> mGhostAlwaysSaveList;
   char mSavedGhostError[PacketErrorBytes] = "";

   // Download state.
   Stream *mDownloadStream = nullptr;   ///< server: the file being sent
   U8 *mDownloadBuffer = nullptr;       ///< client: the bytes received
   U32 mDownloadBufferSize = 0;
   U32 mDownloadSize = 0;
   U32 mDownloadOffset = 0;
   bool mDownloadReceiving = false;     ///< client: a size arrived, bytes follow
   bool mDownloadRequestOpen = false;   ///< client: a request waits for its answer
   U32 mDownloadedFileCount = 0;
   Vector<char *> mMissingFiles;
   void clearMissingFiles();
   void releaseDownload();
   void saveDownloadedFile();

   // Demo state.
   FileStream *mDemoWriteStream = nullptr;
   Stream *mDemoReadStream = nullptr;
   U32 mNextBlockType = 0;
   U32 mNextBlockSize = 0;
   U32 mLastBlockType = 0;
   bool readNextBlockHeader();
   void closeDemoStreams();

private:
   static void sendPass(bool clientSide);
   void unlinkConnection();
   void addToAddressTable();
   void removeFromAddressTable();
   static U32 clampPeriod(U32 period);
   static U32 clampPacketSize(U32 size);

   NetConnection *mNextConnection;
   NetConnection *mPrevConnection;
   NetConnection *mNextInAddressTable;
   bool mLinked;
   bool mInAddressTable;

   static NetConnection *smConnectionList;
   static NetConnection *smAddressTable[AddressTableSize];
   static NetConnection *smLocalClientConnection;
   static inline SimObjectRef<NetConnection> smServerConnection;
   static char smPacketError[PacketErrorBytes];
   static bool smFilesWereDownloaded;

   void ghostSwap(U32 a, U32 b);
   void ghostPushFreeToIdle(GhostRecord *record);
   void ghostPushIdleToFree(GhostRecord *record);
   void releaseGhostRefs(GhostRecord *record);
   void deleteLocalGhosts();
   void releaseGhostArrays();
   /// Makes the ghost records of a side that ghosts from here (once).
   void makeGhostRecords();
   /// Reads one new ghost's class id and builds it; null (and the packet
   /// error) unless it names a network object class.
   NetObject *createGhostFromStream(BitStream &stream);
};
