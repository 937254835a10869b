// GhostAlwaysObjectEvent: carries one scope-always object to a client when
// ghosting starts, guaranteed and in order, ahead of the ghost stream. The
// client builds the object from its class id and hands it to its
// connection, which registers the objects one by one.
//
// Layout:
//   12 bits    ghost index
//   1 bit      the object still exists on the sending side
//   class id   (when it does) a network object class of the group
//   ...        (when it does) its packUpdate with every bit
// A clear flag makes the receiver stand a plain NetObject in its place.
#pragma once
#include "sim/netEvent.h"

class NetObject;

class GhostAlwaysObjectEvent : public NetEvent
{
   DeclareConsoleClass(GhostAlwaysObjectEvent, NetEvent);

public:
   GhostAlwaysObjectEvent(NetObject *object = nullptr, S32 ghostIndex = 0);
   /// Deletes an object it still holds.
   ~GhostAlwaysObjectEvent() override;
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void writeForDemo(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

private:
   void packObject(NetConnection *connection, BitStream *stream, NetObject *object);

   U32 mObjectId;   ///< sending side
   S32 mGhostIndex;
   NetObject *mObject;      ///< receiving side, until handed on
   bool mValid;
};
