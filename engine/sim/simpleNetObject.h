// The network test objects: the least an event class and a replicated
// object class must implement, usable from script.
//
// SimpleMessageEvent carries one text (at most 255 characters) to the other
// side of a connection, guaranteed and in order, either way; the receiver
// prints "RMSG <connection id>  <text>". Script sends one with "msg".
//
// SimpleNetObject is ghostable and scope-always, so every client with
// ghosting active gets a ghost; its one state is a text, sent whole in every
// update (dirty bit 1) and printed by the ghost as "Got message: <text>".
//
// Layouts: the event is the text (BitStream::writeText, 255 at most); the
// object's update is the text likewise, whatever the dirty bits.
#pragma once
#include "sim/netEvent.h"
#include "sim/netObject.h"

class SimpleMessageEvent : public NetEvent
{
   DeclareConsoleClass(SimpleMessageEvent, NetEvent);

public:
   explicit SimpleMessageEvent(const char *message = nullptr);
   ~SimpleMessageEvent() override;
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   const char *getMessage() const { return mMessage ? mMessage : ""; }

private:
   char *mMessage;
};

class SimpleNetObject : public NetObject
{
   DeclareConsoleClass(SimpleNetObject, NetObject);

public:
   enum
   {
      MessageMask = 1,
   };

   SimpleNetObject();
   static void declareFields() {}

   /// Stores the text (cut to 255 characters) and marks it for sending.
   void setMessage(const char *message);
   const char *getMessage() const { return mMessage; }

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

private:
   char mMessage[256];
};
