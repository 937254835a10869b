/*
 * Routes platform socket events to script objects and turns received bytes into lines. The process
 * functions look their object up with find and call its virtual handlers, which end in script
 * callbacks. Received bytes go through onReceive to splitLine, which passes complete lines
 * straight on and keeps an unfinished one in mLineBuffer until later data or a reported disconnect
 * releases it. The table and mTag move together: an object is in a chain exactly while its tag is
 * not InvalidSocket, so a tag is changed through setConnectionTag.
 */
#include "game/net/tcpObject.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "console/simSet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ImplementConsoleClass(TCPObject);

TCPObject *TCPObject::smTable[TagTableSize];

TCPObject::TCPObject() : mTag(InvalidSocket), mLineBuffer(nullptr), mLineBufferLength(0), mNextInTable(nullptr)
{
}

TCPObject::~TCPObject()
{
   // Closes the socket and, through setConnectionTag, takes the object out of the table, so no
   // event can find it once it is freed.
   disconnect();
   unlinkTag();
   free(mLineBuffer);
}

bool TCPObject::processArguments(S32 argc, const char **argv)
{
   if (argc == 0)
      return true;
   if (argc == 1)
   {
      // The tag comes as text, the form onConnectRequest hands to script, so a listener's script
      // can pass it straight on to a new object.
      setConnectionTag(S32(atoi(argv[0])));
      return true;
   }
   return false;
}

bool TCPObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (getName())
      setNamespace(mLinks.link(getClassRep(), getClassName(), nullptr, nullptr, getName()));
   if (Sim::gTCPGroup)
      Sim::gTCPGroup->addObject(this);
   return true;
}

void TCPObject::onRemove()
{
   mLinks.unlink();
   Parent::onRemove();
}

//------------------------------------------------------------------------------
// Tags

void TCPObject::unlinkTag()
{
   if (mTag == InvalidSocket)
      return;
   // Walks by the address of each link, so the chain head and a middle link are unhooked by the
   // same assignment. The mask must stay in step with TagTableSize; a tag of 300 lands in chain
   // 44.
   for (TCPObject **walk = &smTable[U32(mTag) & 0xFF]; *walk; walk = &(*walk)->mNextInTable)
      if (*walk == this)
      {
         *walk = mNextInTable;
         break;
      }
   mNextInTable = nullptr;
}

// The old entry has to go first, because unlinkTag finds its chain from the old mTag. The socket
// behind the old tag is not closed here; connect, listen and disconnect do that beforehand.
void TCPObject::setConnectionTag(S32 tag)
{
   unlinkTag();
   mTag = tag;
   if (tag == InvalidSocket)
      return;
   TCPObject *&head = smTable[U32(tag) & 0xFF];
   mNextInTable = head;
   head = this;
}

// An object without a socket is in no chain, so looking up InvalidSocket gives null.
TCPObject *TCPObject::find(S32 tag)
{
   for (TCPObject *walk = smTable[U32(tag) & 0xFF]; walk; walk = walk->mNextInTable)
      if (walk->mTag == tag)
         return walk;
   return nullptr;
}

//------------------------------------------------------------------------------
// Sockets

void TCPObject::connect(const char *address)
{
   disconnect();
   setConnectionTag(Net::openConnectTo(address));
}

void TCPObject::listen(U16 port)
{
   disconnect();
   setConnectionTag(Net::openListenPort(port));
}

void TCPObject::disconnect()
{
   if (mTag == InvalidSocket)
      return;
   // The close needs the tag, so it comes before the tag is reset.
   Net::closeConnectTo(mTag);
   setConnectionTag(InvalidSocket);
}

void TCPObject::send(const U8 *data, U32 length)
{
   if (mTag != InvalidSocket && length)
      Net::sendtoSocket(mTag, data, S32(length));
}

//------------------------------------------------------------------------------
// Lines

void TCPObject::deliverBufferedLine()
{
   // Taken out first: the callback may delete this object.
   U8 *line = mLineBuffer;
   U32 length = mLineBufferLength;
   // Clearing the members keeps the destructor from freeing the line while onLine still reads it.
   mLineBuffer = nullptr;
   mLineBufferLength = 0;
   if (length && line[length - 1] == '\r')
      length--;
   // splitLine allocates one byte more than it stores, so the terminator fits even when no '\r' is
   // dropped.
   line[length] = 0;
   onLine(reinterpret_cast<const char *>(line));
   free(line);
}

// With "GET\r\n" and nothing buffered, end is 4, onLine gets "GET" and 5 bytes count as used. If
// the packet stops after "GET\r", those 4 bytes are buffered; the next packet's "\n" gives end 0,
// and deliverBufferedLine drops the '\r'.
U32 TCPObject::splitLine(U8 *data, U32 length)
{
   // The line ends at the first LF or 0 byte.
   const U8 *feed = static_cast<const U8 *>(memchr(data, '\n', length));
   U32 end = feed ? U32(feed - data) : length;
   if (const U8 *zero = static_cast<const U8 *>(memchr(data, 0, end)))
      end = U32(zero - data);
   bool found = end < length;

   if (!found || mLineBuffer)
   {
      // Room for the bytes, a possible end and the terminator; a line that
      // grows past its limit goes out in pieces.
      U32 take = end;
      // The buffered length never exceeds MaxLineBytes, so the subtraction cannot wrap. With 65530
      // bytes held and 10 more before the line end, take is 6: a piece of 65536 goes out and the
      // other 4 bytes wait for the next call. With a full buffer take is 0, but delivery empties
      // the buffer, so the next call advances.
      if (mLineBufferLength + take > MaxLineBytes)
      {
         take = MaxLineBytes - mLineBufferLength;
         found = true;
      }
      mLineBuffer = static_cast<U8 *>(realloc(mLineBuffer, mLineBufferLength + take + 1));
      memcpy(mLineBuffer + mLineBufferLength, data, take);
      mLineBufferLength += take;
      if (take < end)
      {
         deliverBufferedLine();
         return take;
      }
      if (!found)
         return length;
      deliverBufferedLine();
      return end + 1;
   }

   // A line end was found, so end lies inside the data and the terminator replaces that byte.
   data[end] = 0;
   if (end && data[end - 1] == '\r')
      data[end - 1] = 0;
   onLine(reinterpret_cast<const char *>(data));
   return end + 1;
}

U32 TCPObject::onReceive(U8 *data, U32 length)
{
   return splitLine(data, length);
}

//------------------------------------------------------------------------------
// Callbacks

void TCPObject::onLine(const char *line)
{
   // The count covers the method name as well as the arguments after it.
   Con::callMethod(this, 2, "onLine", line);
}

void TCPObject::onDNSResolved()
{
   Con::callMethod(this, 1, "onDNSResolved");
}

void TCPObject::onDNSFailed()
{
   Con::callMethod(this, 1, "onDNSFailed");
}

void TCPObject::onConnected()
{
   Con::callMethod(this, 1, "onConnected");
}

void TCPObject::onConnectFailed()
{
   Con::callMethod(this, 1, "onConnectFailed");
}

void TCPObject::onConnectRequest(const NetAddress *address, S32 connectionTag)
{
   char text[Net::AddressTextBytes];
   Net::addressToString(address, text);
   char tag[16];
   snprintf(tag, sizeof(tag), "%d", connectionTag);
   Con::callMethod(this, 3, "onConnectRequest", text, tag);
}

void TCPObject::onDisconnect()
{
   // Delivering the unfinished line runs script that may delete this object, so the id is taken
   // first and looked up again before onDisconnect is called.
   SimObjectId id = getId();
   if (mLineBuffer)
      deliverBufferedLine();
   if (Sim::findObject(id) == this)
      Con::callMethod(this, 1, "onDisconnect");
}

//------------------------------------------------------------------------------
// Platform events

void TCPObject::processReceiveEvent(const ConnectedReceiveEvent *event)
{
   TCPObject *object = find(S32(event->tag));
   if (!object)
   {
      Con::printNormal("Got bad connected receive event.");
      return;
   }
   U32 size = event->dataSize();
   if (size > ConnectedReceiveEvent::MaxData)
      return;
   // The splitter writes terminators into its input, so it works on a copy of the const event.
   U8 data[ConnectedReceiveEvent::MaxData];
   memcpy(data, event->data, size);
   // The hold keeps the object's memory valid for the isDeleted test after a callback has deleted
   // it; the release must follow the last use.
   object->holdDeletion();
   U32 at = 0;
   while (at < size && !object->isDeleted())
      at += object->onReceive(data + at, size - at);
   object->releaseDeletion();
}

void TCPObject::processAcceptEvent(const ConnectedAcceptEvent *event)
{
   if (TCPObject *object = find(S32(event->portTag)))
      object->onConnectRequest(&event->address, S32(event->connectionTag));
}

void TCPObject::processNotifyEvent(const ConnectedNotifyEvent *event)
{
   TCPObject *object = find(S32(event->tag));
   if (!object)
      return;
   switch (event->state)
   {
   case 0: object->onDNSResolved(); break;
   case 1: object->onDNSFailed(); break;
   case 2: object->onConnected(); break;
   case 3: object->onConnectFailed(); break;
   case 4: object->onDisconnect(); break;
   default: break;
   }
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(TCPObject, send, void, 3, 0, "(...)Parameters are transmitted as strings, one at a time.")
{
   // strlen leaves out the terminator and nothing is put between the texts, so script must send
   // its own line ends.
   for (S32 i = 2; i < argc; i++)
      object->send(reinterpret_cast<const U8 *>(argv[i]), U32(strlen(argv[i])));
}

ConsoleMethod(TCPObject, listen, void, 3, 3, "(int port)Start listening on the specified ports for connections.")
{
   object->listen(U16(atoi(argv[2])));
}

ConsoleMethod(TCPObject, connect, void, 3, 3, "(string addr)Connect to the given address.")
{
   object->connect(argv[2]);
}

ConsoleMethod(TCPObject, disconnect, void, 2, 2, "Disconnect from whatever we're connected to, if anything.")
{
   object->disconnect();
}
