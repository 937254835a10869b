/*
 * Carries short texts across a connection in two ways. The event owns a heap copy of its text: msg
 * queues it, pack writes it, and at the receiver unpack replaces the text that process then
 * prints. The object keeps its text in a fixed buffer, where setMessage marks it dirty, packUpdate
 * sends it and unpackUpdate overwrites and prints the ghost's copy.
 */
#include "sim/simpleNetObject.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "sim/netConnection.h"

#include <cstring>

ImplementNetEventClass(SimpleMessageEvent, AbstractClassRep::EventEitherWay);
ImplementNetObjectClass(SimpleNetObject);

//------------------------------------------------------------------------------
// SimpleMessageEvent

SimpleMessageEvent::SimpleMessageEvent(const char *message)
   : mMessage(message ? strDuplicate(message) : nullptr)
{
   guarantee = GuaranteedInOrder;
}

SimpleMessageEvent::~SimpleMessageEvent()
{
   memoryFree(mMessage);
}

void SimpleMessageEvent::pack(NetConnection *, BitStream *stream)
{
   stream->writeText(getMessage(), 255);
}

void SimpleMessageEvent::unpack(NetConnection *, BitStream *stream)
{
   // One byte more than the 255 characters that pack allows, for the terminating zero.
   char buffer[256];
   stream->readText(buffer);
   memoryFree(mMessage);
   mMessage = strDuplicate(buffer);
}

void SimpleMessageEvent::process(NetConnection *connection)
{
   Con::printNormal("RMSG %d  %s", S32(connection->getId()), getMessage());
}

ConsoleFunction(msg, void, 3, 3,
                "(NetConnection id, string message)Send a SimpleNetObject message to the specified connection.")
{
   NetConnection *connection = nullptr;
   // An id that finds no connection sends nothing.
   if (Sim::findObject(argv[1], connection))
      connection->queueEvent(new SimpleMessageEvent(argv[2]));
}

//------------------------------------------------------------------------------
// SimpleNetObject

SimpleNetObject::SimpleNetObject()
{
   mNetFlags |= Ghostable | ScopeAlways;
   strCopy(mMessage, "Hello World!");
}

void SimpleNetObject::setMessage(const char *message)
{
   markDirty(MessageMask);
   strCopyN(mMessage, message, sizeof(mMessage) - 1);
   // The last byte lies past the copy's limit, so this zero ends the text however long the message
   // was.
   mMessage[sizeof(mMessage) - 1] = 0;
}

U32 SimpleNetObject::packUpdate(NetConnection *, U32, BitStream *stream)
{
   stream->writeText(mMessage, 255);
   return 0;
}

void SimpleNetObject::unpackUpdate(NetConnection *, BitStream *stream)
{
   stream->readText(mMessage);
   Con::printNormal("Got message: %s", mMessage);
}

ConsoleMethod(SimpleNetObject, setMessage, void, 3, 3, "(string msg)")
{
   object->setMessage(argv[2]);
}
