/*
 * Sorts incoming datagrams between live connections, info packets and the connect handshake, and
 * runs both ends of that handshake. A client's connection waits in mPendingConnections while the
 * handlers move it from one awaiting state to the next and serviceTimeouts resends whatever has
 * gone unanswered. The server end stores no handshake state: it recomputes the cookie from the
 * sender's address, the sequence and mRandomData, and builds a connection only when the returned
 * cookie matches. Handshake handlers find their connection by address and sequence together, so
 * packets left over from an earlier attempt match nothing. Repeated challenge requests are summed
 * by a small log that serviceTimeouts also flushes.
 */
#include "sim/netInterface.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/md5Block.h"
#include "platform/journal.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"

#include <algorithm>
#include <cstring>
#include <sys/random.h>

NetInterface *GNet = nullptr;

NetInterface::NetInterface()
   : mChallengeOthersStart(0), mChallengeOthers(0), mLastTimeoutCheckTime(0), mRandomData(), mRandomDataReady(false),
     mAllowConnections(true)
{
   // The interface constructed last becomes the global one, replacing any earlier pointer.
   GNet = this;
}

NetInterface::~NetInterface()
{
   // The pointer is cleared only if it still refers to this object, so destroying an older
   // interface leaves a newer one in place.
   if (GNet == this)
      GNet = nullptr;
}

// Empties the pending list without deleting the connections in it. Once the random words are
// redrawn, cookies handed out earlier no longer match. mChallengeOthersStart needs no reset
// because it is set again when mChallengeOthers next leaves zero.
void NetInterface::reset()
{
   mPendingConnections.clear();
   mChallengeLog.clear();
   mChallengeOthers = 0;
   mLastTimeoutCheckTime = 0;
   mRandomDataReady = false;
   mAllowConnections = true;
}

//------------------------------------------------------------------------------
// Routing

void NetInterface::routeDatagram(const PacketReceiveEvent *event)
{
   U32 size = event->dataSize();
   // An empty datagram has no type byte to look at, and one above MaxData would overrun the local
   // buffer.
   if (size == 0 || size > PacketReceiveEvent::MaxData)
      return;
   U8 data[PacketReceiveEvent::MaxData];
   memcpy(data, event->data, size);
   BitStream stream(data, S32(size));
   const NetAddress &source = event->sourceAddress;

   // The low bit is tested on the raw buffer, so the connection receives a stream whose first byte
   // is still unread. Data from an address without a connection is dropped.
   if (data[0] & 1)
   {
      if (NetConnection *connection = NetConnection::findByAddress(source))
         connection->receiveDatagram(stream);
      return;
   }

   U8 type = 0;
   stream.read(&type);
   // For example, type 22 still goes to the info handler, while 24 lies past the limit, matches no
   // case below and is ignored.
   if (type <= MaxInfoPacketType)
   {
      handleInfoPacket(source, type, &stream);
      return;
   }
   switch (type)
   {
   case ConnectChallengeRequest: handleConnectChallengeRequest(source, &stream); break;
   case ConnectChallengeResponse: handleConnectChallengeResponse(source, &stream); break;
   case ConnectRequest: handleConnectRequest(source, &stream); break;
   case ConnectReject: handleConnectReject(source, &stream); break;
   case ConnectAccept: handleConnectAccept(source, &stream); break;
   case Disconnect: handleDisconnect(source, &stream); break;
   default: break;
   }
}

void NetInterface::handleInfoPacket(const NetAddress &, U8, BitStream *)
{
}

//------------------------------------------------------------------------------
// Pending connections

void NetInterface::addPendingConnection(NetConnection *connection)
{
   Con::printNormal("Adding a pending connection");
   // The list holds plain pointers and does not check for duplicates; removePendingConnection
   // erases every occurrence of the pointer.
   mPendingConnections.push_back(connection);
}

void NetInterface::removePendingConnection(NetConnection *connection)
{
   mPendingConnections.erase(std::remove(mPendingConnections.begin(), mPendingConnections.end(), connection),
                             mPendingConnections.end());
}

// Both address and sequence must match, so two attempts to the same server stay distinct. Returns
// null when nothing matches, which the handlers treat as a packet to drop.
NetConnection *NetInterface::findPendingConnection(const NetAddress &address, U32 connectSequence) const
{
   for (NetConnection *connection : mPendingConnections)
      if (Net::compareAddresses(connection->getNetAddress(), address) &&
          connection->getConnectSequence() == connectSequence)
         return connection;
   return nullptr;
}

//------------------------------------------------------------------------------
// Cookies

void NetInterface::fillRandomData()
{
   // Words nobody outside can guess, through the journal so that a replay
   // answers with the cookies the recording did.
   bool read = false;
   if (Journal::getMode() == Journal::Playing)
      read = Journal::readBytes(sizeof(mRandomData), mRandomData);
   // Reached when not playing back, and also when the journal read fails, so the words are filled
   // either way.
   if (!read)
   {
      size_t filled = 0;
      // getrandom may deliver fewer bytes than asked for, so each pass continues at the offset
      // already filled.
      while (filled < sizeof(mRandomData))
      {
         ssize_t got = getrandom(reinterpret_cast<U8 *>(mRandomData) + filled, sizeof(mRandomData) - filled, 0);
         if (got > 0)
            filled += size_t(got);
      }
   }
   if (Journal::getMode() == Journal::Recording)
      Journal::writeBytes(sizeof(mRandomData), mRandomData);
   mRandomDataReady = true;
}

// The handshake uses this twice: to issue a cookie and later to check the one sent back. The two
// results agree only if address, port, sequence and random words are all unchanged, so a client
// must send both packets from the same port.
void NetInterface::computeNetMD5(const NetAddress &address, U32 connectSequence, U32 digest[4])
{
   if (!mRandomDataReady)
      fillRandomData();
   U32 block[16];
   block[0] = address.type;
   // Packs the four address bytes with the first one highest: 10, 0, 0, 1 becomes 0x0A000001.
   block[1] = (U32(address.netNum[0]) << 24) | (U32(address.netNum[1]) << 16) | (U32(address.netNum[2]) << 8) |
              U32(address.netNum[3]);
   block[2] = address.port;
   block[3] = connectSequence;
   // Four words of input plus the twelve random ones fill the 16-word block exactly, so a single
   // transform covers everything. Changing RandomWords would break that fit.
   for (U32 i = 0; i < RandomWords; i++)
      block[4 + i] = mRandomData[i];
   MD5::initState(digest);
   MD5::transform(digest, block);
}

//------------------------------------------------------------------------------
// Sending

void NetInterface::sendConnectChallengeRequest(NetConnection *connection)
{
   Con::printNormal("Sending Connect challenge Request");
   BitStream *out = BitStream::getSharedPacketStream();
   out->write(U8(ConnectChallengeRequest));
   out->write(connection->getConnectSequence());
   BitStream::sendSharedPacketStream(connection->getNetAddress());
   // serviceTimeouts reads the count and the time to decide when to resend and when to give up, so
   // both are updated on every send.
   connection->mConnectSendCount++;
   connection->mConnectLastSendTime = Platform::getVirtualMilliseconds();
}

// Also used for resends, which is why the cookie is taken from mAddressDigest, where the challenge
// response handler stored it. The write order here must stay the order in which
// handleConnectRequest reads.
void NetInterface::sendConnectRequest(NetConnection *connection)
{
   Con::printNormal("Sending Connect Request");
   BitStream *out = BitStream::getSharedPacketStream();
   out->write(U8(ConnectRequest));
   out->write(connection->getConnectSequence());
   for (U32 word : connection->mAddressDigest)
      out->write(word);
   out->writeText(connection->getClassName());
   connection->writeConnectRequest(*out);
   BitStream::sendSharedPacketStream(connection->getNetAddress());
   connection->mConnectSendCount++;
   connection->mConnectLastSendTime = Platform::getVirtualMilliseconds();
}

// Keeps no send count and no timer. If the packet is lost, the client's repeated connect request
// makes handleConnectRequest send it again.
void NetInterface::sendConnectAccept(NetConnection *connection)
{
   BitStream *out = BitStream::getSharedPacketStream();
   out->write(U8(ConnectAccept));
   out->write(connection->getConnectSequence());
   connection->writeConnectAccept(*out);
   BitStream::sendSharedPacketStream(connection->getNetAddress());
}

void NetInterface::sendConnectReject(NetConnection *connection, const char *reason)
{
   BitStream *out = BitStream::getSharedPacketStream();
   out->write(U8(ConnectReject));
   out->write(connection->getConnectSequence());
   out->writeText(reason);
   BitStream::sendSharedPacketStream(connection->getNetAddress());
}

// Only sends the notice; the connection itself is neither unlinked nor deleted here.
void NetInterface::sendDisconnectPacket(NetConnection *connection, const char *reason)
{
   Con::printNormal("Issuing Disconnect packet.");
   BitStream *out = BitStream::getSharedPacketStream();
   out->write(U8(Disconnect));
   out->write(connection->getConnectSequence());
   out->writeText(reason);
   BitStream::sendSharedPacketStream(connection->getNetAddress());
}

//------------------------------------------------------------------------------
// The client's side

void NetInterface::startConnection(NetConnection *connection)
{
   addPendingConnection(connection);
   connection->mConnectSendCount = 0;
   // The clock serves as the sequence, so a later attempt normally carries a larger number.
   // handleConnectRequest relies on this to tell a reconnect from a stale request. It must be set
   // before the send below, which writes it into the packet.
   connection->setConnectSequence(Platform::getVirtualMilliseconds());
   connection->mConnectionState = NetConnection::AwaitingChallengeResponse;
   connection->mTypeFlags |= NetConnection::ConnectionToServer;
   sendConnectChallengeRequest(connection);
}

void NetInterface::handleConnectChallengeResponse(const NetAddress &address, BitStream *stream)
{
   Con::printNormal("Got Connect challenge Response");
   U32 sequence = 0;
   stream->read(&sequence);
   U32 cookie[4];
   for (U32 &word : cookie)
      stream->read(&word);
   if (!stream->isValid())
      return;
   NetConnection *connection = findPendingConnection(address, sequence);
   // The state test makes a duplicate response harmless: the first one has already moved the
   // connection on to AwaitingConnectResponse.
   if (!connection || connection->mConnectionState != NetConnection::AwaitingChallengeResponse)
      return;
   memcpy(connection->mAddressDigest, cookie, sizeof(cookie));
   connection->mConnectionState = NetConnection::AwaitingConnectResponse;
   // Starting again from zero gives the connect request its own full set of resends, however many
   // the challenge used up.
   connection->mConnectSendCount = 0;
   sendConnectRequest(connection);
}

void NetInterface::handleConnectReject(const NetAddress &address, BitStream *stream)
{
   U32 sequence = 0;
   stream->read(&sequence);
   char reason[256];
   stream->readText(reason);
   if (!stream->isValid())
      return;
   NetConnection *connection = findPendingConnection(address, sequence);
   if (!connection || (connection->mConnectionState != NetConnection::AwaitingChallengeResponse &&
                       connection->mConnectionState != NetConnection::AwaitingConnectResponse))
      return;
   // Taken off the list before the callback runs, so the rejected attempt can no longer be found
   // as pending from inside it.
   removePendingConnection(connection);
   connection->onConnectionRejected(reason);
   connection->deleteObject();
}

void NetInterface::handleConnectAccept(const NetAddress &address, BitStream *stream)
{
   U32 sequence = 0;
   stream->read(&sequence);
   if (!stream->isValid())
      return;
   NetConnection *connection = findPendingConnection(address, sequence);
   if (!connection || connection->mConnectionState != NetConnection::AwaitingConnectResponse)
      return;
   const char *error = nullptr;
   // The stream is checked again because readConnectAccept may have run past the end of a
   // truncated packet without reporting failure itself.
   if (!connection->readConnectAccept(*stream, &error) || !stream->isValid())
   {
      connection->onConnectAcceptFailed(error ? error : "");
      removePendingConnection(connection);
      connection->deleteObject();
      return;
   }
   removePendingConnection(connection);
   connection->mConnectionState = NetConnection::NotConnecting;
   connection->mTypeFlags |= NetConnection::NetworkConnection;
   connection->setConnectSequence(sequence);
   // True marks the client's end; handleConnectRequest passes false for the server's.
   connection->onConnectionEstablished(true);
   connection->linkConnection();
}

//------------------------------------------------------------------------------
// The server's side

void NetInterface::logChallengeRequest(const NetAddress &address)
{
   const U32 now = Platform::getVirtualMilliseconds();
   // Expired entries go first, so a host whose second has ended starts a new entry and is named
   // again.
   flushChallengeLog(now);
   NetAddress host = address;
   // Without the port, requests from several ports of one host share an entry. Five requests
   // within a second print one line at once and later "and 4 more".
   host.port = 0;
   for (ChallengeLogEntry &entry : mChallengeLog)
      if (Net::compareAddresses(entry.host, host))
      {
         entry.more++;
         return;
      }
   if (mChallengeLog.size() >= ChallengeLogHosts)
   {
      // The first host that does not fit opens a shared window; later ones only raise the count.
      if (mChallengeOthers++ == 0)
         mChallengeOthersStart = now;
      return;
   }
   mChallengeLog.push_back({host, now, 0});
   char text[Net::AddressTextBytes];
   Net::addressToString(&address, text);
   Con::printNormal("Got Connect challenge Request from %s", text);
}

void NetInterface::flushChallengeLog(U32 now)
{
   size_t kept = 0;
   for (ChallengeLogEntry &entry : mChallengeLog)
   {
      // Unsigned subtraction gives the right age even when the clock wraps: now 100 and start
      // 4294967000 make 396, so the entry stays.
      if (now - entry.windowStart < ChallengeLogWindow)
      {
         // Entries still running are moved down over expired ones in the same pass; kept never
         // passes the entry being read, so nothing unread is overwritten.
         mChallengeLog[kept++] = entry;
         continue;
      }
      if (entry.more)
      {
         char text[Net::AddressTextBytes];
         Net::addressToString(&entry.host, text);
         // The host without the port it was stored with.
         if (char *port = strrchr(text, ':'))
            *port = 0;
         Con::printNormal("Got Connect challenge Request from %s ... and %u more", text, entry.more);
      }
   }
   mChallengeLog.resize(kept);
   if (mChallengeOthers && now - mChallengeOthersStart >= ChallengeLogWindow)
   {
      Con::printNormal("Got Connect challenge Request from other hosts ... and %u more", mChallengeOthers);
      mChallengeOthers = 0;
   }
}

void NetInterface::handleConnectChallengeRequest(const NetAddress &address, BitStream *stream)
{
   // Logged before the permission test, so requests show up even while connections are refused.
   logChallengeRequest(address);
   if (!mAllowConnections)
      return;
   U32 sequence = 0;
   stream->read(&sequence);
   if (!stream->isValid())
      return;
   U32 cookie[4];
   computeNetMD5(address, sequence, cookie);
   BitStream *out = BitStream::getSharedPacketStream();
   out->write(U8(ConnectChallengeResponse));
   // The client's sequence is echoed so that it can find the pending connection this answer
   // belongs to.
   out->write(sequence);
   for (U32 word : cookie)
      out->write(word);
   BitStream::sendSharedPacketStream(address);
}

void NetInterface::handleConnectRequest(const NetAddress &address, BitStream *stream)
{
   if (!mAllowConnections)
      return;
   Con::printNormal("Got Connect Request");
   U32 sequence = 0;
   stream->read(&sequence);
   if (!stream->isValid())
      return;

   NetConnection *existing = NetConnection::findByAddress(address);
   if (existing && existing->getConnectSequence() == sequence)
   {
      // Our accept was lost: say it again.
      sendConnectAccept(existing);
      return;
   }

   U32 cookie[4], expected[4];
   for (U32 &word : cookie)
      stream->read(&word);
   if (!stream->isValid())
      return;
   // Nothing from the packet is acted on before this comparison. A match shows that the sender
   // received the challenge response at this address, and only then may an existing connection be
   // replaced.
   computeNetMD5(address, sequence, expected);
   if (memcmp(cookie, expected, sizeof(cookie)) != 0)
      return;

   if (existing)
   {
      // Equal sequences were answered above, so only older or newer remain. With an existing
      // sequence of 5000, a request with 3000 is dropped and one with 9000 replaces the
      // connection.
      if (existing->getConnectSequence() > sequence)
         return;   // a stale request
      existing->deleteObject();   // the client has connected again
   }

   // The class is checked before anything is built from a stranger's text.
   char className[256];
   stream->readText(className);
   if (!stream->isValid())
      return;
   AbstractClassRep *rep = AbstractClassRep::findClassRep(className);
   if (!rep || !rep->isClass(NetConnection::getStaticClassRep()))
      return;
   ConsoleObject *object = rep->create();
   NetConnection *connection = dynamic_cast<NetConnection *>(object);
   if (!connection || !connection->canRemoteCreate())
   {
      // Until registerObject succeeds the object is released with plain delete; after that it must
      // go through deleteObject, as in the failure path below.
      delete object;
      return;
   }
   if (!connection->registerObject())
   {
      delete object;
      return;
   }
   // Address and sequence are set before the class reads its data, because sendConnectReject takes
   // both from the connection.
   connection->setNetAddress(address);
   connection->mTypeFlags |= NetConnection::NetworkConnection;
   connection->setConnectSequence(sequence);

   const char *error = nullptr;
   if (!connection->readConnectRequest(*stream, &error))
   {
      // A refusal without an error text sends nothing, and the client keeps resending until it
      // times out.
      if (error)
         sendConnectReject(connection, error);
      connection->deleteObject();
      return;
   }
   connection->onConnectionEstablished(false);
   connection->linkConnection();
   sendConnectAccept(connection);
}

//------------------------------------------------------------------------------
// Either side

void NetInterface::handleDisconnect(const NetAddress &address, BitStream *stream)
{
   NetConnection *connection = NetConnection::findByAddress(address);
   if (!connection)
      return;
   U32 sequence = 0;
   stream->read(&sequence);
   char reason[256];
   stream->readText(reason);
   // The sequence must be that of the current connection, so a late disconnect from an earlier one
   // cannot end its successor.
   if (!stream->isValid() || sequence != connection->getConnectSequence())
      return;
   connection->onDisconnect(reason);
   connection->deleteObject();
}

void NetInterface::serviceTimeouts()
{
   U32 now = Platform::getVirtualMilliseconds();
   // Done ahead of the interval test so that log sums are printed soon after their second ends,
   // not only at each time-out service.
   flushChallengeLog(now);
   if (now <= mLastTimeoutCheckTime + TimeoutCheckInterval)
      return;

   // By id: a callback may delete other connections.
   std::vector<SimObjectId> ids;
   for (NetConnection *connection : mPendingConnections)
      ids.push_back(connection->getId());
   for (SimObjectId id : ids)
   {
      NetConnection *connection = dynamic_cast<NetConnection *>(Sim::findObjectById(id));
      // A callback earlier in this loop may have deleted the connection or ended its wait, so both
      // are checked again before use.
      if (!connection || std::find(mPendingConnections.begin(), mPendingConnections.end(), connection) ==
                            mPendingConnections.end())
         continue;
      U32 state = connection->mConnectionState;
      if (state != NetConnection::AwaitingChallengeResponse && state != NetConnection::AwaitingConnectResponse)
         continue;
      // Resends happen only at a service, so the real gap is longer than ConnectRetryTime. With
      // services at 1501 and 3002 ms, a packet sent at 0 is repeated at 3002.
      if (now <= connection->mConnectLastSendTime + ConnectRetryTime)
         continue;
      // The count includes the first send. It goes from 1 to 5 over four resends, and the next
      // overdue check finds 5 > 4 and gives up.
      if (connection->mConnectSendCount > ConnectRetryCount)
      {
         removePendingConnection(connection);
         connection->onConnectTimedOut();
         connection->deleteObject();
      }
      else if (state == NetConnection::AwaitingChallengeResponse)
         sendConnectChallengeRequest(connection);
      else
         sendConnectRequest(connection);
   }
   mLastTimeoutCheckTime = now;
   // The loop above covers only handshakes still pending; this call checks the connections' own
   // time-outs at the same interval.
   NetConnection::checkTimeouts(now);
}

//------------------------------------------------------------------------------
// Script functions

ConsoleFunctionGroupBegin(NetInterface, "Global control functions for the netInterfaces.");

// argv[0] is the function name, so the flag is argv[1]. Turning it off makes the server handlers
// ignore challenge and connect requests; this side's own outgoing attempts go on.
ConsoleFunction(allowConnections, void, 2, 2, "allowConnections(bool);")
{
   if (GNet)
      GNet->setAllowConnections(strToBool(argv[1]));
}

ConsoleFunctionGroupEnd(NetInterface);
