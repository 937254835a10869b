/*
 * Writes a message, sequence and ghost count to the wire, reads them back in the same order and
 * widths, and passes them to the receiving connection.
 */
#include "sim/connectionMessageEvent.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"

ImplementNetEventClass(ConnectionMessageEvent, AbstractClassRep::EventEitherWay);

// Values are fitted to their wire widths: message 9 becomes 1, while a ghost count of 9000 becomes
// 8191.
ConnectionMessageEvent::ConnectionMessageEvent(U32 message, U32 sequence, U32 ghostCount)
   : mMessage(message & 7), mSequence(sequence), mGhostCount(ghostCount > 8191 ? 8191 : ghostCount)
{
   guarantee = GuaranteedInOrder;
}

void ConnectionMessageEvent::pack(NetConnection *, BitStream *stream)
{
   stream->write(mSequence);
   stream->writeUInt(mMessage, 3);
   stream->writeUInt(mGhostCount, 13);
}

void ConnectionMessageEvent::unpack(NetConnection *, BitStream *stream)
{
   stream->read(&mSequence);
   mMessage = stream->readUInt(3);
   mGhostCount = stream->readUInt(13);
}

void ConnectionMessageEvent::process(NetConnection *connection)
{
   connection->handleConnectionMessage(mMessage, mSequence, mGhostCount);
}
