/*
 * Runs one end of a connection: its place in the shared lists, its rate, its packets and its
 * timeouts. A send pass calls trySendPacket, which writes rates, events and ghosts and queues a
 * note of what the packet carried. onPacketNotify takes the notes off in the same order and passes
 * them to the delivered or lost handlers, so lost contents can be queued again. A local pair skips
 * the network and hands its packets straight to the other half's receiveDatagram.
 */
#include "sim/netConnection.h"
#include "math/mathBits.h"
#include "sim/netInterface.h"
#include "sim/netObject.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "math/mathRandom.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "sim/pathManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

ImplementConsoleClass(NetConnection);

NetConnection *NetConnection::smConnectionList = nullptr;
NetConnection *NetConnection::smAddressTable[NetConnection::AddressTableSize] = {};
NetConnection *NetConnection::smLocalClientConnection = nullptr;
// One text serves all connections. onDataPacket empties it before reading, any reader may fill it
// through setPacketError, and text found there afterwards means the packet was bad.
char NetConnection::smPacketError[NetConnection::PacketErrorBytes] = "";
U32 NetConnection::smBitsSent = 0;

namespace
{
   // The rate preferences and the to-server period that follows from them.
   S32 packetRateToServer = 32;
   S32 packetRateToClient = 10;
   S32 packetSize = 200;
   // Follows packetRateToServer and is worked out again by checkMaxRate: 1024 / 32 gives 32 ms.
   U32 toServerPeriod = 32;
   S32 bitsSentVariable = 0;
   S32 bitsReceivedVariable = 0;

   S32 clampInt(S32 value, S32 low, S32 high)
   {
      return value < low ? low : (value > high ? high : value);
   }

   U32 addressKey(const NetAddress &address)
   {
      // Connections with the same four address bytes share a bucket, and findByAddress tells them
      // apart with a full comparison.
      U32 key = U32(address.netNum[0]) | (U32(address.netNum[1]) << 8) | (U32(address.netNum[2]) << 16) |
                (U32(address.netNum[3]) << 24);
      return key % NetConnection::AddressTableSize;
   }

   // The 10-bit rate fields carry 0 to 1023.
   void writeRate(BitStream &stream, const NetConnection::NetRate &rate)
   {
      // Larger values are capped rather than cut to their low bits, where 1024 would arrive as 0.
      stream.writeUInt(rate.updateDelay > 1023 ? 1023 : rate.updateDelay, 10);
      stream.writeUInt(rate.packetSize > 1023 ? 1023 : rate.packetSize, 10);
   }
}

// A packet held back by simulated latency: a copy of its bytes, sent when
// the simulation reaches its time.
class NetDelayEvent : public SimEvent
{
public:
   NetDelayEvent(const BitStream &stream)
      : mSize(stream.getPosition())
   {
      // The bytes must be copied, because the shared packet stream is used again for the next
      // packet before this event runs.
      memcpy(mBuffer, stream.getBuffer(), mSize);
   }

   void process(SimObject *object) override
   {
      NetConnection *connection = dynamic_cast<NetConnection *>(object);
      if (!connection)
         return;
      BitStream stream(mBuffer, S32(mSize));
      // transmitPacket takes the number of bytes to send from the position, so it is moved to the
      // end of the copy.
      stream.setPosition(mSize);
      connection->transmitPacket(stream);
   }

private:
   U8 mBuffer[BitStream::MaxPacketBytes];
   U32 mSize;
};

//------------------------------------------------------------------------------
// Life

NetConnection::NetConnection()
   : mTypeFlags(0), mNetClassGroup(0),
     // Reckoned from its making, so a connection made late in a run does not
     // start with a second of credit to burst away.
     mLastSendTime(Platform::getVirtualMilliseconds()), mRoundTripTime(0), mPacketLoss(0), mSimulatedLatency(0),
     mSimulatedPacketLoss(0), mSendDelayCredit(0), mMissionPathsSent(false), mCurrentRate{102, 200, false},
     mMaxRate{102, 200, false}, mNetAddress(), mPingSendCount(0), mPingRetryCount(DefaultPingRetryCount),
     mLastPingSendTime(Platform::getVirtualMilliseconds()), mNotesHead(nullptr), mNotesTail(nullptr),
     mNextConnection(nullptr), mPrevConnection(nullptr), mNextInAddressTable(nullptr), mLinked(false),
     mInAddressTable(false)
{
   mConnectSendCount = 0;
   mConnectLastSendTime = 0;
   mConnectionState = NotConnecting;
   memset(mAddressDigest, 0, sizeof(mAddressDigest));
   // The starting limits of 102 ms and 200 bytes equal the default preferences (1024 / 10 is 102),
   // so only changed preferences mark the limits for sending.
   checkMaxRate();
}

// Repeats much of onRemove for connections destroyed without being registered. Leaving the list
// and the address table a second time does nothing, since both check their flags first.
NetConnection::~NetConnection()
{
   if (GNet)
      GNet->removePendingConnection(this);
   removeFromAddressTable();
   unlinkConnection();
   releaseDownload();
   closeDemoStreams();
   releaseGhostArrays();
   // onRemove empties this list, so notes found here belong to a connection that did not go
   // through it.
   while (mNotesHead)
   {
      PacketNote *note = mNotesHead;
      mNotesHead = note->nextPacket;
      eventsLost(note);
      ghostsLost(note);
      delete note;
   }
   clearEvents();
   deleteLocalGhosts();
   setTranslatesStrings(false);
   if (smLocalClientConnection == this)
      smLocalClientConnection = nullptr;
}

void NetConnection::initVariables()
{
   Con::bindVariable("pref::Net::PacketRateToServer", TypeS32, &packetRateToServer);
   Con::bindVariable("pref::Net::PacketRateToClient", TypeS32, &packetRateToClient);
   Con::bindVariable("pref::Net::PacketSize", TypeS32, &packetSize);
   Con::bindVariable("Stats::netBitsSent", TypeS32, &bitsSentVariable);
   Con::bindVariable("Stats::netBitsReceived", TypeS32, &bitsReceivedVariable);
   Con::bindVariable("Stats::netGhostUpdates", TypeS32, &smGhostUpdates);
}

bool NetConnection::onAdd()
{
   return Parent::onAdd();
}

void NetConnection::onRemove()
{
   if (GNet)
      GNet->removePendingConnection(this);
   unlinkConnection();
   removeFromAddressTable();
   // Whatever is still in flight counts as lost, so that what it carried
   // goes back to its queues.
   mRemoving = true;
   // Each call takes the head off the list, so the loop ends once all notes are settled.
   while (mNotesHead)
      onPacketNotify(false);
   clearEvents();
   clearGhostRecords();
   deleteLocalGhosts();
   if (smLocalClientConnection == this)
      smLocalClientConnection = nullptr;
   Parent::onRemove();
}

//------------------------------------------------------------------------------
// Lists

void NetConnection::linkConnection()
{
   // Calling this again is harmless: the flag guards the list, and the address table has a flag of
   // its own.
   if (!mLinked)
   {
      mPrevConnection = nullptr;
      mNextConnection = smConnectionList;
      if (smConnectionList)
         smConnectionList->mPrevConnection = this;
      smConnectionList = this;
      mLinked = true;
   }
   if (isNetworkConnection())
      addToAddressTable();
}

void NetConnection::unlinkConnection()
{
   if (!mLinked)
      return;
   // No previous connection means this one is the head, so the list itself must move on.
   if (mPrevConnection)
      mPrevConnection->mNextConnection = mNextConnection;
   else
      smConnectionList = mNextConnection;
   if (mNextConnection)
      mNextConnection->mPrevConnection = mPrevConnection;
   mNextConnection = mPrevConnection = nullptr;
   mLinked = false;
}

void NetConnection::addToAddressTable()
{
   if (mInAddressTable)
      return;
   // The address must not change while the connection is in the table: removal works out the
   // bucket from it again and would search the wrong chain, leaving a stale pointer behind.
   U32 bucket = addressKey(mNetAddress);
   mNextInAddressTable = smAddressTable[bucket];
   smAddressTable[bucket] = this;
   mInAddressTable = true;
}

void NetConnection::removeFromAddressTable()
{
   if (!mInAddressTable)
      return;
   // The walk holds the address of each link rather than the connection, so the head of a bucket
   // and a later entry are unlinked the same way.
   for (NetConnection **walk = &smAddressTable[addressKey(mNetAddress)]; *walk; walk = &(*walk)->mNextInAddressTable)
      if (*walk == this)
      {
         *walk = mNextInAddressTable;
         break;
      }
   mNextInAddressTable = nullptr;
   mInAddressTable = false;
}

NetConnection *NetConnection::findByAddress(const NetAddress &address)
{
   for (NetConnection *walk = smAddressTable[addressKey(address)]; walk; walk = walk->mNextInAddressTable)
      if (Net::compareAddresses(walk->mNetAddress, address))
         return walk;
   return nullptr;
}

void NetConnection::setLocalClientConnection(NetConnection *connection)
{
   smLocalClientConnection = connection;
}

void NetConnection::setEstablished()
{
   mTypeFlags |= NetworkConnection;
}

//------------------------------------------------------------------------------
// Rates

U32 NetConnection::clampPeriod(U32 period)
{
   return period < U32(MinPeriod) ? U32(MinPeriod) : (period > U32(MaxPeriod) ? U32(MaxPeriod) : period);
}

U32 NetConnection::clampPacketSize(U32 size)
{
   return size < U32(MinPacketSize) ? U32(MinPacketSize) : (size > U32(MaxPacketSize) ? U32(MaxPacketSize) : size);
}

void NetConnection::checkMaxRate()
{
   // The preferences are corrected in place, so script sees the values really used. The lower
   // bounds also keep the divisions below from dividing by zero. To the server, rates of 8 to 32
   // give periods of 128 to 32 ms.
   packetRateToServer = clampInt(packetRateToServer, 8, 32);
   packetRateToClient = clampInt(packetRateToClient, 1, 32);
   packetSize = clampInt(packetSize, MinPacketSize, MaxPacketSize);
   toServerPeriod = 1024 / U32(packetRateToServer);

   // 1024 ms would not fit the 10-bit field: the slowest rate is 1023 ms.
   U32 period = clampPeriod(1024 / U32(packetRateToClient));
   U32 size = U32(packetSize);
   // Only a real difference is marked, so calling this again does not send the same limits once
   // more.
   if (period != mMaxRate.updateDelay || size != mMaxRate.packetSize)
   {
      mMaxRate.updateDelay = period;
      mMaxRate.packetSize = size;
      mMaxRate.changed = true;
   }
}

void NetConnection::setSimulatedNetParams(F32 packetLoss, U32 latency)
{
   mSimulatedPacketLoss = packetLoss;
   mSimulatedLatency = latency;
}

void NetConnection::setPacketError(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   // Text too long for the buffer is cut but still ends in a zero.
   vsnprintf(smPacketError, sizeof(smPacketError), format, args);
   va_end(args);
}

//------------------------------------------------------------------------------
// Sending

void NetConnection::trySendPacket(bool force)
{
   U32 now = Platform::getVirtualMilliseconds();
   // Towards a server the period comes from the local preference; in the other direction it is the
   // one agreed with the remote side.
   U32 period = isConnectionToServer() ? toServerPeriod : mCurrentRate.updateDelay;
   if (!force)
   {
      // When the next packet is due, reckoned in 64 bits so that a credit
      // larger than the period never wraps into "never".
      S64 due = S64(mLastSendTime) + S64(period) - S64(mSendDelayCredit);
      if (S64(now) < due)
         return;
      // Lateness is carried over so that the average rate holds. With a period of 32, a last send
      // at 1000 and no credit, a call at 1040 is 8 late, so the next packet is due at 1064 instead
      // of 1072. The cap keeps a long stall from ending in a burst.
      S64 late = S64(now) - due;
      mSendDelayCredit = late > MaxSendDelayCredit ? U32(MaxSendDelayCredit) : U32(late);
      // This comes before the window test, so a recording also holds the tries that a full window
      // stops.
      recordBlock(DemoSendBlock, 0, nullptr);
   }
   // The time of the last send stays as it is, so a later pass tries again without waiting a full
   // new period.
   if (windowFull())
      return;

   BitStream *stream = BitStream::getSharedPacketStream(mCurrentRate.packetSize);
   writePacketHeader(*stream, DataPacket);
   mLastSendTime = now;

   PacketNote *note = newPacketNote();
   note->nextPacket = nullptr;
   note->sendTime = now;
   // The flags are copied before they are cleared below, so that the loss of this packet can raise
   // them again.
   note->rateChanged = mCurrentRate.changed;
   note->maxRateChanged = mMaxRate.changed;
   // Notes are appended at the tail, as onPacketNotify settles them from the head in the order of
   // sending.
   if (mNotesTail)
      mNotesTail->nextPacket = note;
   else
      mNotesHead = note;
   mNotesTail = note;

   // The current rate goes before the limits, each behind one bit, and onDataPacket reads them in
   // that order.
   if (stream->writeBit(mCurrentRate.changed))
   {
      writeRate(*stream, mCurrentRate);
      mCurrentRate.changed = false;
   }
   if (stream->writeBit(mMaxRate.changed))
   {
      writeRate(*stream, mMaxRate);
      mMaxRate.changed = false;
   }
   writePacketBody(*stream, note);

   // The simulated loss comes after the note is queued and the packet is written, so to the rest
   // of the connection it looks like a packet lost on the way.
   if (mSimulatedPacketLoss != 0 && sharedRandom.nextFloat() < mSimulatedPacketLoss)
      return;
   if (mSimulatedLatency != 0)
   {
      // The event goes to this connection by way of the simulation's queue and carries its own
      // copy of the bytes.
      Sim::postEvent(this, new NetDelayEvent(*stream), Sim::getCurrentTime() + mSimulatedLatency);
      return;
   }
   transmitPacket(*stream);
}

void NetConnection::transmitPacket(BitStream &stream)
{
   // Replies made while a recording plays back go nowhere.
   if (mDemoReadStream)
      return;
   // The stream's size: the current packet size for data packets (their
   // write limit is the whole shared buffer), the bytes built for the rest.
   smBitsSent = U32(stream.getReadLimit()) >> 3;
   bitsSentVariable = S32(smBitsSent);
   if (NetConnection *remote = mRemoteConnection)
   {
      // The new stream covers only the bytes written, so the other half does not read into the
      // rest of the shared buffer.
      BitStream delivered(stream.getBuffer(), S32(stream.getPosition()));
      remote->receiveDatagram(delivered);
      return;
   }
   Net::sendto(mNetAddress, stream.getBuffer(), S32(stream.getPosition()));
}

void NetConnection::sendPass(bool clientSide)
{
   // Done once before the first send, so that every connection in the pass works from the same
   // marked changes.
   NetObject::flushDirtyMasks();
   // By id, so that a connection deleted by another's send (the other half
   // of a local pair) is stepped over.
   std::vector<SimObjectId> ids;
   for (NetConnection *walk = smConnectionList; walk; walk = walk->mNextConnection)
      if (walk->isConnectionToServer() == clientSide && (walk->isLocalConnection() || walk->isNetworkConnection()))
         ids.push_back(walk->getId());
   // The lookup finds nothing for a connection deleted earlier in the pass, and the cast turns
   // that into a skip.
   for (SimObjectId id : ids)
      if (NetConnection *connection = dynamic_cast<NetConnection *>(Sim::findObjectById(id)))
         connection->trySendPacket();
}

void NetConnection::processServerSide()
{
   sendPass(false);
}

void NetConnection::processClientSide()
{
   sendPass(true);
}

//------------------------------------------------------------------------------
// Receiving

void NetConnection::receiveDatagram(BitStream &stream)
{
   // A connection that script or a body reader deletes now goes once the
   // receive is over.
   holdDeletion();
   // The packet is recorded before it is read, while the stream is untouched. Bits are rounded up
   // to whole bytes: 13 bits take 2.
   recordBlock(DemoPacketBlock, U32(stream.getReadLimit() + 7) / 8, stream.getBuffer());
   ConnectionProtocol::receiveDatagram(stream);
   bitsReceivedVariable = S32(smBitsReceived);
   // The connection may be gone after this call, so nothing that uses it may follow.
   releaseDeletion();
}

void NetConnection::onDataPacket(BitStream &stream)
{
   smPacketError[0] = 0;
   if (stream.readBit())
   {
      // This pair is the rate the other side has settled on, so it is adopted as it comes, apart
      // from clamping. Without the clamp a period of 0 would allow a packet on each pass.
      U32 period = stream.readUInt(10);
      U32 size = stream.readUInt(10);
      mCurrentRate.updateDelay = clampPeriod(period);
      mCurrentRate.packetSize = clampPacketSize(size);
   }
   if (stream.readBit())
   {
      // This pair is the other side's limits. The slower period and the smaller size win: a remote
      // 50 ms against a local 102 ms gives 102. A changed result is marked, so the next packet
      // tells the other side, which adopts it through the pair above.
      U32 period = clampPeriod(stream.readUInt(10));
      U32 size = clampPacketSize(stream.readUInt(10));
      if (period < mMaxRate.updateDelay)
         period = mMaxRate.updateDelay;
      if (size > mMaxRate.packetSize)
         size = mMaxRate.packetSize;
      if (period != mCurrentRate.updateDelay || size != mCurrentRate.packetSize)
      {
         mCurrentRate.updateDelay = period;
         mCurrentRate.packetSize = size;
         mCurrentRate.changed = true;
      }
   }
   if (!stream.isValid())
      setPacketError("Invalid packet.");
   else
      readPacketBody(stream);
   // The error is reported only after reading has ended, so the readers do not go on in a
   // connection that its handler has closed.
   if (smPacketError[0])
      onConnectionError(smPacketError);
}

void NetConnection::readPacketBody(BitStream &stream)
{
   // The order must match writePacketBody. After a failed event the position in the stream means
   // nothing, so the ghosts are left unread.
   readEvents(stream);
   if (!smPacketError[0])
      readGhosts(stream);
}

void NetConnection::writePacketBody(BitStream &stream, PacketNote *note)
{
   writeEvents(stream, note);
   writeGhosts(stream, note);
}

void NetConnection::onPacketDelivered(PacketNote *note)
{
   eventsDelivered(note);
   ghostsDelivered(note);
}

void NetConnection::onPacketLost(PacketNote *note)
{
   eventsLost(note);
   ghostsLost(note);
}

void NetConnection::onPacketNotify(bool delivered)
{
   PacketNote *note = mNotesHead;
   // A notification without a note (a state restored from a recording, say)
   // changes nothing.
   if (!note)
      return;
   mNotesHead = note->nextPacket;
   // The tail would otherwise point at the note deleted below, and the next send would link to it.
   if (!mNotesHead)
      mNotesTail = nullptr;

   if (!delivered)
   {
      // The next packet repeats the rate, with the values of that moment rather than those that
      // were lost.
      if (note->rateChanged)
         mCurrentRate.changed = true;
      if (note->maxRateChanged)
         mMaxRate.changed = true;
   }
   // The loss rate is a running average over settled packets.
   mPacketLoss = mPacketLoss * 0.9f + (delivered ? 0.0f : 0.1f);
   if (delivered)
   {
      // Unsigned subtraction stays right when the clock wraps. Each new sample counts for half: an
      // average of 100 and a trip of 60 give 80, and a first trip of 60 gives 30.
      U32 elapsed = Platform::getVirtualMilliseconds() - note->sendTime;
      mRoundTripTime = (mRoundTripTime + F32(elapsed)) * 0.5f;
      onPacketDelivered(note);
   }
   else
      onPacketLost(note);
   delete note;
}

//------------------------------------------------------------------------------
// Keep-alive

void NetConnection::resetTimeout()
{
   mPingSendCount = 0;
   mLastPingSendTime = Platform::getVirtualMilliseconds();
}

bool NetConnection::pingOrTimeOut(U32 now)
{
   if (!isNetworkConnection())
      return false;
   // The signed difference holds across a clock wrap, and a ping time slightly later than now
   // reads as negative rather than as a huge wait.
   if (S32(now - mLastPingSendTime) <= PingTimeout)
      return false;
   // With a retry count of 2, the first two silent intervals each send a ping and the third gives
   // up. resetTimeout starts the count again.
   if (mPingSendCount >= mPingRetryCount)
      return true;
   mPingSendCount++;
   mLastPingSendTime = now;
   sendPing();
   return false;
}

void NetConnection::checkTimeouts(U32 now)
{
   // The ids are gathered first because a timeout handler or a deletion may take other connections
   // out of the list during the walk.
   std::vector<SimObjectId> ids;
   for (NetConnection *walk = smConnectionList; walk; walk = walk->mNextConnection)
      ids.push_back(walk->getId());
   for (SimObjectId id : ids)
   {
      NetConnection *connection = dynamic_cast<NetConnection *>(Sim::findObjectById(id));
      if (connection && connection->pingOrTimeOut(now))
      {
         // The handler runs before the deletion, while the connection can still be used.
         connection->onConnectionTimedOut();
         connection->deleteObject();
      }
   }
}

//------------------------------------------------------------------------------
// Connecting

void NetConnection::writeConnectRequest(BitStream &stream)
{
   stream.write(mNetClassGroup);
   // Class ids travel as bare numbers, so both sides need the same set of network classes; this
   // check lets the other side refuse one that differs.
   stream.write(AbstractClassRep::getClassCheck(mNetClassGroup));
}

bool NetConnection::readConnectRequest(BitStream &stream, const char **errorString)
{
   U32 group = 0, check = 0;
   stream.read(&group);
   stream.read(&check);
   if (!stream.isValid() || group != mNetClassGroup || check != AbstractClassRep::getClassCheck(mNetClassGroup))
   {
      *errorString = "CHR_INVALID";
      return false;
   }
   return true;
}

void NetConnection::connect(const NetAddress &address)
{
   // The address must be in place before the handshake starts, since packets are sent to it.
   mNetAddress = address;
   if (GNet)
      GNet->startConnection(this);
}

// Returns null on success. On failure both halves are deleted, this one included, so the caller
// must not touch the connection again; the text lies in a static buffer that the next failure
// overwrites.
const char *NetConnection::connectLocal()
{
   static char error[PacketErrorBytes];
   // The other half is made from this connection's own class name, so both ends speak the same
   // derived protocol.
   ConsoleObject *object = ConsoleObject::createByClassName(getClassName());
   NetConnection *server = dynamic_cast<NetConnection *>(object);
   BitStream *stream = BitStream::getSharedPacketStream(0);
   const char *failure = nullptr;

   if (!server || !server->canRemoteCreate())
   {
      // The object is deleted through its base pointer because the cast may have failed; with
      // server cleared, the failure path below does not delete it again.
      delete object;
      server = nullptr;
      failure = "Unknown Error";
   }
   else if (!server->registerObject())
   {
      server = nullptr;   // a refused registration frees nothing here: the object is ours
      delete object;
      failure = "Unknown Error";
   }
   else
   {
      server->mTypeFlags |= LocalConnection;
      mTypeFlags |= ConnectionToServer;
      // There is no handshake over the network to agree on a sequence, so both halves start from
      // the same one.
      setConnectSequence(0);
      server->setConnectSequence(0);
      mRemoteConnection = server;
      server->mRemoteConnection = this;

      const char *readError = nullptr;
      // Request and reply use the same buffer in turn. The position goes back to the start before
      // each write and each read, and the reply may overwrite the request because it has been read
      // by then.
      stream->setPosition(0);
      writeConnectRequest(*stream);
      stream->setPosition(0);
      if (!server->readConnectRequest(*stream, &readError))
         failure = readError ? readError : "Unknown Error";
      else
      {
         stream->setPosition(0);
         server->writeConnectAccept(*stream);
         stream->setPosition(0);
         if (!readConnectAccept(*stream, &readError))
            failure = readError ? readError : "Unknown Error";
      }
   }

   if (failure)
   {
      // The text is copied before the deletions, so what is returned does not depend on either
      // object.
      strFormat(error, sizeof(error), "%s", failure);
      if (server)
         server->deleteObject();
      deleteObject();
      return error;
   }

   // Both halves are told they are established before either is linked, so a send pass cannot find
   // a pair that is only half ready.
   onConnectionEstablished(true);
   server->onConnectionEstablished(false);
   linkConnection();
   server->linkConnection();
   setLocalClientConnection(server);
   server->assignName("LocalClientConnection");
   return nullptr;
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(NetConnection, transmitPaths, void, 2, 2, "conn.transmitPaths();")
{
   // The flag below is set even when there is no path manager and nothing was sent.
   if (gServerPathManager)
      gServerPathManager->transmitPaths(object);
   object->setMissionPathsSent(true);
}

ConsoleMethod(NetConnection, clearPaths, void, 2, 2, "conn.clearPaths();")
{
   object->setMissionPathsSent(false);
}

ConsoleMethod(NetConnection, getAddress, const char *, 2, 2, "Returns the address we're connected to.")
{
   if (object->isLocalConnection() || (object->getTypeFlags() & NetConnection::LocalConnection))
      return "local";
   char *buffer = Con::allocReturnBuffer(Net::AddressTextBytes);
   Net::addressToString(&object->getNetAddress(), buffer);
   return buffer;
}

ConsoleMethod(NetConnection, setSimulatedNetParams, void, 4, 4, "(float packetLoss, int delay)")
{
   // The loss is a fraction compared with a random number for each packet: 0.1 drops about one in
   // ten. The delay is in milliseconds of simulation time.
   object->setSimulatedNetParams(F32(atof(argv[2])), U32(atoi(argv[3])));
}

ConsoleMethod(NetConnection, getPing, S32, 2, 2, "conn.getPing()")
{
   return truncateToS32(object->getRoundTripTime());
}

ConsoleMethod(NetConnection, getPacketLoss, S32, 2, 2, "conn.getPacketLoss()")
{
   // The fraction becomes a percentage cut to a whole number: 0.256 gives 25.
   return truncateToS32(object->getPacketLoss() * 100.0f);
}

ConsoleMethod(NetConnection, checkMaxRate, void, 2, 2, "conn.checkMaxRate()")
{
   object->checkMaxRate();
}

ConsoleMethod(NetConnection, connect, void, 3, 3, "(string remoteAddress) Connects this NC object to the remote address.")
{
   NetAddress address;
   // An address that cannot be read leaves the connection as it was.
   if (!Net::stringToAddress(argv[2], &address))
   {
      Con::printError("NetConnection::connect: invalid address - %s", argv[2]);
      return;
   }
   object->connect(address);
}

ConsoleMethod(NetConnection, connectLocal, const char *, 2, 2,
              "Connects a connection to the server running in the same process.")
{
   const char *error = object->connectLocal();
   if (!error)
      return "";
   // The copy keeps the script's text from changing when a later failure rewrites the static
   // buffer.
   char *buffer = Con::allocReturnBuffer(NetConnection::PacketErrorBytes);
   strFormat(buffer, NetConnection::PacketErrorBytes, "%s", error);
   return buffer;
}
