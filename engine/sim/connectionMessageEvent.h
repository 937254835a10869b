// ConnectionMessageEvent: a small guaranteed, in-order note between the two
// sides of a connection (the steps of the ghost-always exchange, the file
// download's requests); the receiver hands it to its connection's
// handleConnectionMessage.
//
// Layout:
//   32 bits   sequence (4 bytes, little-endian)
//   3 bits    message (0..7)
//   13 bits   ghost count (0..8191)
#pragma once
#include "sim/netEvent.h"

class ConnectionMessageEvent : public NetEvent
{
   DeclareConsoleClass(ConnectionMessageEvent, NetEvent);

public:
   ConnectionMessageEvent(U32 message = 0, U32 sequence = 0, U32 ghostCount = 0);
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   U32 getMessage() const { return mMessage; }
   U32 getSequence() const { return mSequence; }
   U32 getGhostCount() const { return mGhostCount; }

private:
   U32 mMessage;
   U32 mSequence;
   U32 mGhostCount;
};
