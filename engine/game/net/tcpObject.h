// Script TCP objects: a TCPObject owns one platform socket (connected or
// listening), sends script texts on it and hands the received byte stream to
// script a line at a time ("onLine"), with its connection progress as
// callbacks ("onConnected", "onDisconnect", ...).
//
// The platform's TCP events reach the object whose socket they name (by the
// event's tag, through a table of 256 chains); receive events for sockets no
// object holds print "Got bad connected receive event.". Lines end with
// "\n", "\r\n" or a 0 byte and arrive without their ends; a line longer than
// MaxLineBytes is delivered in pieces of that size. An object deleted by one
// of its callbacks gets no further calls for the rest of the event.
#pragma once
#include "console/simObject.h"
#include "console/scriptObject.h"
#include "platform/event.h"
#include "platform/platformNet.h"

class TCPObject : public SimObject
{
   DeclareConsoleClass(TCPObject, SimObject);

public:
   enum
   {
      TagTableSize = 256,
      MaxLineBytes = 64 * 1024,
   };

   TCPObject();
   ~TCPObject() override;

   /// None, or one: an existing connection's tag to adopt.
   bool processArguments(S32 argc, const char **argv) override;
   bool onAdd() override;
   void onRemove() override;

   /// Splits one line off the data; the bytes consumed.
   virtual U32 onReceive(U8 *data, U32 length);
   virtual void onLine(const char *line);
   virtual void onDNSResolved();
   virtual void onDNSFailed();
   virtual void onConnected();
   virtual void onConnectFailed();
   virtual void onConnectRequest(const NetAddress *address, S32 connectionTag);
   virtual void onDisconnect();

   void connect(const char *address);
   void listen(U16 port);
   void disconnect();
   void send(const U8 *data, U32 length);

   S32 getConnectionTag() const { return mTag; }
   void setConnectionTag(S32 tag);
   static TCPObject *find(S32 tag);

   static void processAcceptEvent(const ConnectedAcceptEvent *event);
   static void processReceiveEvent(const ConnectedReceiveEvent *event);
   static void processNotifyEvent(const ConnectedNotifyEvent *event);

protected:
   /// The line splitter itself.
   U32 splitLine(U8 *data, U32 length);
   /// Hands the buffered part of a line to onLine and empties the buffer.
   void deliverBufferedLine();

   S32 mTag;
   U8 *mLineBuffer;
   U32 mLineBufferLength;

private:
   void unlinkTag();

   TCPObject *mNextInTable;
   ScriptClassLinks mLinks;
   static TCPObject *smTable[TagTableSize];
};
