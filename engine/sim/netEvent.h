// NetEvent: a small self-describing message that one side of a connection
// queues (NetConnection::queueEvent) and the other side rebuilds from its
// class id and acts on.
//
// Each class picks how hard the connection tries: GuaranteedInOrder events
// are processed once each, in the order they were queued; GuaranteedAnyOrder
// events are processed once each, in any order; NotGuaranteed events are sent
// once and never again. The class representative (ImplementNetEventClass)
// gives the direction the class may travel in; the receiver checks it before
// the event is built.
//
// Events are reference counted: a new event holds no reference, each queue,
// packet and caller that keeps one adds one, and the release that brings
// the count to 0 deletes the event. A refused or finished event is released,
// so code that queues an event and keeps no reference never deletes it.
//
// The event stream, the part of each data packet that carries events (after
// the game data, before the ghosts), is written and read by the connection;
// its layout is beside its writer in netEvent.cpp.
#pragma once
#include "console/consoleObject.h"

class BitStream;
class NetConnection;

class NetEvent : public ConsoleObject
{
   DeclareConsoleClass(NetEvent, ConsoleObject);

public:
   enum Guarantee
   {
      GuaranteedInOrder = 0,
      GuaranteedAnyOrder = 1,
      NotGuaranteed = 2,
   };

   NetEvent() {}
   ~NetEvent() override {}
   static void declareFields() {}

   void incRef() { refCount++; }
   /// Deletes the event when this was the last reference.
   void decRef()
   {
      if (--refCount <= 0)
         delete this;
   }
   S32 getRefCount() const { return refCount; }
   S32 getGuarantee() const { return guarantee; }

   /// What a recording stores to rebuild a waiting event; the event's pack.
   virtual void writeForDemo(NetConnection *connection, BitStream *stream) { pack(connection, stream); }
   virtual void pack(NetConnection *, BitStream *) {}
   virtual void unpack(NetConnection *, BitStream *) {}
   virtual void process(NetConnection *) {}
   /// After the event was written into a packet.
   virtual void onSent(NetConnection *) {}
   /// Delivery settled: true when the peer got it (or the connection went
   /// away with it still queued), false when a NotGuaranteed event was lost.
   virtual void onDelivered(NetConnection *, bool) {}

   S32 refCount = 0;
   S32 guarantee = GuaranteedInOrder;
   /// On the receiving side, the id of the connection that delivered it.
   S32 sourceConnectionId = 0;
};

/// One queued or in-flight event with its in-order sequence (-1 for events
/// that are not ordered). Notes come from one process-wide pool shared by
/// all connections; the pool's blocks go back in one step when no note is in
/// use.
struct EventNote
{
   NetEvent *event;
   S32 sequence;
   EventNote *nextEvent;

   static EventNote *allocate();
   static void free(EventNote *note);
   static U32 getInUseCount();
};
