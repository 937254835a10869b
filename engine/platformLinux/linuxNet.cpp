// BSD sockets behind platformNet.h. The reported TCP sockets are polled
// (never waited on) from Net::process on the main thread; each pass hands on
// what a connected socket holds, up to a bound.
#include "console/console.h"
#include "core/tVector.h"
#include "platform/gameInterface.h"
#include "platform/journal.h"
#include "platform/platformNet.h"
#include "platformLinux/linuxHostLookup.h"
#include "platformLinux/linuxPlatform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
   // Asked for in both directions of the UDP socket when openPort sets it up.
   const S32 UdpBufferBytes = 32768;
   // acceptAll empties the queue whenever a poll reports the listening socket, so the queue only
   // has to hold what arrives between two passes.
   const S32 ListenBacklog = 4;
   // Read from a socket at a time, then handed on in receive events.
   const U32 ReceiveBufferBytes = 64 * 1024;
   // The receive window asked for on connected sockets (the system may cap it).
   const U32 ReceiveWindowBytes = 4 << 20;

   // InvalidSocket while no port is open. Reading, sending and the poll list check for that value
   // first.
   NetSocket udpSocket = InvalidSocket;
   // The port last passed to openPort. closePort leaves it as it is, and drainDatagrams compares
   // it with a sender's port to recognise the program's own broadcasts.
   S32 currentPort = 0;

   // A TCP socket whose progress becomes events.
   enum WatchKind
   {
      Listening,    // accepts become accept events
      Connecting,   // waiting for the connect to finish
      Connected,    // data and the close become receive and notify events
      LookingUp,    // its host lookup runs; nothing to poll yet
   };
   struct Watch
   {
      NetSocket socket;
      WatchKind kind;
   };
   // Holds a socket at most once, because watch changes an existing entry instead of adding
   // another. Adding or erasing can move the entries, so a pointer from findWatch must be used
   // before the list changes.
   Vector<Watch> watches;

   // During playback the calls below skip the network and take their results from the journal
   // instead.
   bool playing()
   {
      return Journal::getMode() == Journal::Playing;
   }

   bool recording()
   {
      return Journal::getMode() == Journal::Recording;
   }

   // A result of an outside call, read back from the journal; -1 when the
   // journal does not hold it.
   S32 journalledResult()
   {
      // Preset so that a read which stores nothing comes out as -1 after the cast, the failure
      // value the callers expect.
      U32 value = U32(-1);
      Journal::read(&value);
      return S32(value);
   }

   void post(const GameEvent &event)
   {
      if (Game)
         Game->postEvent(event);
   }

   // The socket number doubles as the tag, so whoever handles the event can match it to the number
   // openConnectTo returned.
   void postNotify(NetSocket socket, ConnectedNotifyState state)
   {
      ConnectedNotifyEvent event;
      event.state = state;
      event.tag = U32(socket);
      post(event);
   }

   Watch *findWatch(NetSocket socket)
   {
      for (Watch &watch : watches)
         if (watch.socket == socket)
            return &watch;
      return nullptr;
   }

   // Changing the kind in place lets a socket go from LookingUp to Connecting, when its lookup
   // ends, without a second entry.
   void watch(NetSocket socket, WatchKind kind)
   {
      if (Watch *existing = findWatch(socket))
         existing->kind = kind;
      else
         watches.pushBack(Watch{socket, kind});
   }

   // Does nothing for a socket that is not watched, so closeSocket can call it for sockets of
   // either sort.
   void unwatch(NetSocket socket)
   {
      for (U32 i = 0; i < watches.size(); i++)
         if (watches[i].socket == socket)
         {
            watches.erase(i);
            return;
         }
   }

   // netNum already holds the address in network byte order and is copied as it stands; the port
   // is kept in host order and has to be converted.
   void toSockaddr(const NetAddress &address, sockaddr_in *out)
   {
      memset(out, 0, sizeof(*out));
      out->sin_family = AF_INET;
      out->sin_port = htons(address.port);
      memcpy(&out->sin_addr.s_addr, address.netNum, 4);
   }

   // The reverse of toSockaddr. Clearing the whole record first leaves zeros in the fields that an
   // IP address does not use.
   void fromSockaddr(const sockaddr_in &in, NetAddress *out)
   {
      memset(out, 0, sizeof(*out));
      out->type = NetAddress::IPAddress;
      memcpy(out->netNum, &in.sin_addr.s_addr, 4);
      out->port = ntohs(in.sin_port);
   }

   // Starts a non-blocking connect; true when it succeeded or is under way.
   bool startConnect(NetSocket socket, const U8 *address, U16 port)
   {
      sockaddr_in target;
      memset(&target, 0, sizeof(target));
      target.sin_family = AF_INET;
      target.sin_port = htons(port);
      memcpy(&target.sin_addr.s_addr, address, 4);
      // A non-blocking connect normally answers EINPROGRESS. One that succeeds at once is watched
      // as Connecting too, so the connected notify always comes from pollWatches.
      if (::connect(socket, reinterpret_cast<sockaddr *>(&target), sizeof(target)) == 0 || errno == EINPROGRESS)
      {
         watch(socket, Connecting);
         return true;
      }
      Con::printNormal("Connect error: %d", errno);
      return false;
   }

   // Lets a connected socket take in what arrives between two passes of the
   // main loop (which sleeps a little each pass), rather than a window the
   // system sizes after the engine's slow-looking reads.
   void holdAPassOfData(NetSocket socket)
   {
      int bytes = int(ReceiveWindowBytes);
      setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
   }

   // Receives what a connected socket holds, as receive events, up to
   // Net::MaxReceiveBytesPerPass (the rest waits for the next pass, so the
   // main loop goes on); false when it closed or failed.
   bool receiveAvailable(NetSocket socket)
   {
      // One buffer and one event serve all sockets and passes, which holds only as long as a
      // single thread receives.
      static U8 buffer[ReceiveBufferBytes];
      static ConnectedReceiveEvent event;
      // The bound is tested between reads, so a pass may go past it by almost one full buffer.
      for (U32 received = 0; received < U32(Net::MaxReceiveBytesPerPass);)
      {
         ssize_t count = ::recv(socket, buffer, sizeof(buffer), 0);
         // A count of 0 is the peer's orderly close and gives false. A negative count gives true
         // if the socket is merely empty or the call was interrupted, and false for a real error.
         if (count <= 0)
            return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
         event.tag = U32(socket);
         for (U32 at = 0; at < U32(count);)
         {
            // Cuts what was read into pieces an event can hold: with a MaxData of 1000, a read of
            // 2500 bytes would go out as 1000, 1000 and 500.
            const U32 piece = U32(count) - at < ConnectedReceiveEvent::MaxData ? U32(count) - at
                                                                             : ConnectedReceiveEvent::MaxData;
            memcpy(event.data, buffer + at, piece);
            // The size covers the header and the bytes in use, not the whole data array.
            event.size = U16(ConnectedReceiveEvent::HeaderBytes + piece);
            post(event);
            at += piece;
         }
         received += U32(count);
      }
      // The bound was reached with data perhaps still waiting. The socket then stays readable, so
      // the next poll reports it again.
      return true;
   }

   // Accepts until none is waiting. This relies on openListenPort having made the socket
   // non-blocking; otherwise the last accept would hang the main loop.
   void acceptAll(NetSocket listening)
   {
      for (;;)
      {
         NetAddress peer;
         NetSocket accepted = Net::accept(listening, &peer);
         if (accepted == InvalidSocket)
            return;
         // On Linux an accepted socket does not inherit the non-blocking mode of the listening
         // one, and receiveAvailable needs it to notice an empty socket.
         Net::setBlocking(accepted, false);
         holdAPassOfData(accepted);
         watch(accepted, Connected);
         static ConnectedAcceptEvent event;
         event.portTag = U32(listening);
         event.connectionTag = U32(accepted);
         event.address = peer;
         post(event);
      }
   }

   // Takes each finished lookup on to its connect. A name not found reports DNSFailed, a connect
   // under way DNSResolved, and a found name whose connect fails at once ConnectFailed.
   void finishLookups()
   {
      HostLookup::Result result;
      while (HostLookup::takeFinished(&result))
      {
         ConnectedNotifyState state = ConnectedNotifyDNSFailed;
         if (result.found && startConnect(result.socket, result.address, result.port))
            state = ConnectedNotifyDNSResolved;
         else
         {
            if (result.found)
               state = ConnectedNotifyConnectFailed;
            // In both failure cases the socket ends here, and its number goes out in the notify
            // only as a tag.
            unwatch(result.socket);
            ::close(result.socket);
         }
         postNotify(result.socket, state);
      }
   }

   // Works from a snapshot of the watches, because handling one socket can add or remove others. A
   // timeout of 0 makes the poll return at once.
   void pollWatches()
   {
      if (watches.empty())
         return;
      Vector<pollfd> polls;
      // A finished connect shows as writable, while waiting connections, data and closes show as
      // readable.
      for (const Watch &w : watches)
         if (w.kind != LookingUp)
            polls.pushBack(pollfd{w.socket, short(w.kind == Connecting ? POLLOUT : POLLIN), 0});
      if (polls.empty() || ::poll(polls.address(), nfds_t(polls.size()), 0) <= 0)
         return;

      for (const pollfd &p : polls)
      {
         if (!p.revents)
            continue;
         // Searched for again by number, since handling an earlier socket may have moved this
         // entry or removed it.
         Watch *w = findWatch(p.fd);
         if (!w)
            continue;
         switch (w->kind)
         {
         case Listening:
            acceptAll(p.fd);
            break;
         case Connecting:
         {
            // The socket turns writable whether the connect worked or failed. SO_ERROR tells
            // which: 0 means connected.
            int error = 0;
            socklen_t length = sizeof(error);
            getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error)
               unwatch(p.fd);
            else
               w->kind = Connected;
            // Posted after the watch was updated, so a handler sees the new state. The entry is
            // not touched afterwards, as the handler may change the list.
            postNotify(p.fd, error ? ConnectedNotifyConnectFailed : ConnectedNotifyConnected);
            break;
         }
         case Connected:
            if (!receiveAvailable(p.fd))
            {
               // The peer closed, after everything it sent was received.
               unwatch(p.fd);
               postNotify(p.fd, ConnectedNotifyDisconnected);
            }
            break;
         case LookingUp:
            break;
         }
      }
   }

   // Reads until recvfrom fails, which on this non-blocking socket normally means that it is
   // empty. The socket is tested again in each round in case handling an event closed the port.
   void drainDatagrams()
   {
      static PacketReceiveEvent event;
      while (udpSocket != InvalidSocket)
      {
         sockaddr_in source;
         socklen_t sourceLength = sizeof(source);
         // MSG_TRUNC makes the call return the datagram's full length even when the buffer is
         // shorter; without it an oversized datagram would look like one that just fits.
         ssize_t count = ::recvfrom(udpSocket, event.data, PacketReceiveEvent::MaxData, MSG_TRUNC,
                                    reinterpret_cast<sockaddr *>(&source), &sourceLength);
         if (count < 0)
            return;
         if (source.sin_family != AF_INET)
            continue;
         NetAddress from;
         fromSockaddr(source, &from);
         // With a MaxData of 1000, a datagram of 1400 bytes returns 1400 although only 1000 were
         // stored. It is dropped rather than handed on cut short.
         if (count > S32(PacketReceiveEvent::MaxData))
         {
            char text[Net::AddressTextBytes];
            Net::addressToString(&from, text);
            Con::printWarning("Net::process - dropped a datagram of %d bytes from %s: more than %d", S32(count), text,
                       S32(PacketReceiveEvent::MaxData));
            continue;
         }
         // The program's own broadcasts come back from 127.0.0.1 and its port.
         bool own = from.netNum[0] == 127 && from.netNum[1] == 0 && from.netNum[2] == 0 && from.netNum[3] == 1 &&
                    from.port == currentPort;
         if (own || count == 0)
            continue;
         event.sourceAddress = from;
         event.size = U16(PacketReceiveEvent::HeaderBytes + U32(count));
         post(event);
      }
   }
}

//------------------------------------------------------------------------------
// Start-up and the UDP port

bool Net::init()
{
   // Only the host lookups start here; the UDP port waits for openPort.
   HostLookup::start();
   return true;
}

void Net::shutdown()
{
   // The lookups stop before the sockets they were begun for are closed.
   HostLookup::stop();
   while (!watches.empty())
   {
      NetSocket socket = watches.last().socket;
      watches.popBack();
      ::close(socket);
   }
   closePort();
}

S32 Net::getCurrentPort()
{
   return currentPort;
}

// Closes the previous port first, so the same number can be bound again. Each later step runs only
// if those before it worked, so error keeps the first failure, and a half-prepared socket is
// closed again.
bool Net::openPort(S32 port)
{
   closePort();
   udpSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
   if (udpSocket != InvalidSocket)
   {
      NetError error = bindAddress(udpSocket, port);
      if (error == NoError)
         error = setBufferSize(udpSocket, UdpBufferBytes);
      if (error == NoError)
         error = setBroadcast(udpSocket, true);
      if (error == NoError)
         error = setBlocking(udpSocket, false);
      if (error == NoError)
         Con::printNormal("UDP initialized on port %d", port);
      else
      {
         ::close(udpSocket);
         udpSocket = InvalidSocket;
         Con::printNormal("Unable to initialize UDP - error %d", S32(error));
      }
   }
   currentPort = port;
   return udpSocket != InvalidSocket;
}

// May be called with no port open. Resetting the socket also ends a drainDatagrams loop that is
// under way.
void Net::closePort()
{
   if (udpSocket != InvalidSocket)
      ::close(udpSocket);
   udpSocket = InvalidSocket;
}

// Gives a caller the descriptors to wait on until process has work. A lookup has no descriptor, so
// it is reported through lookupRunning, and sockets beyond capacity are left out of the list.
U32 LinuxPlatform::netPollDescriptors(pollfd *descriptors, U32 capacity, bool *lookupRunning)
{
   U32 count = 0;
   *lookupRunning = false;
   if (udpSocket != InvalidSocket && count < capacity)
      descriptors[count++] = pollfd{udpSocket, POLLIN, 0};
   for (const Watch &w : watches)
   {
      // Tested before the capacity, so a running lookup is reported even when the array is full.
      if (w.kind == LookingUp)
         *lookupRunning = true;
      else if (count < capacity)
         descriptors[count++] = pollfd{w.socket, short(w.kind == Connecting ? POLLOUT : POLLIN), 0};
   }
   return count;
}

// Lookups are finished before the poll, so a connect begun by one can already be checked in the
// same pass.
void Net::process()
{
   drainDatagrams();
   finishLookups();
   pollWatches();
}

NetError Net::sendto(const NetAddress &address, const U8 *data, S32 length)
{
   // Playback reports success without sending; unlike in sendtoSocket, the result is not
   // journalled.
   if (playing())
      return NoError;
   if (address.type != NetAddress::IPAddress || udpSocket == InvalidSocket)
      return NotASocket;
   sockaddr_in target;
   toSockaddr(address, &target);
   if (::sendto(udpSocket, data, size_t(length), 0, reinterpret_cast<sockaddr *>(&target), sizeof(target)) < 0)
      return getLastError();
   return NoError;
}

//------------------------------------------------------------------------------
// Reported TCP sockets

NetSocket Net::openListenPort(U16 port)
{
   if (playing())
      return journalledResult();
   NetSocket socket = openSocket();
   if (socket != InvalidSocket)
   {
      bindAddress(socket, port);
      listen(socket, ListenBacklog);
      setBlocking(socket, false);
      watch(socket, Listening);
   }
   // A failure is written as well, so playback reads exactly one result per call and stays in step
   // with the recording.
   if (recording())
      Journal::write(U32(socket));
   return socket;
}

// A dotted address starts connecting at once. A host name goes to HostLookup, and finishLookups
// starts the connect later. Either way the caller gets the socket now and learns the outcome from
// notify events.
NetSocket Net::openConnectTo(const char *addressText)
{
   if (!strncasecmp(addressText, "ipx:", 4))
      return InvalidSocket;
   char host[AddressTextBytes];
   const char *portText = nullptr;
   if (!splitAddressText(addressText, host, &portText))
      return InvalidSocket;
   U16 port = portText ? U16(atoi(portText)) : U16(DefaultPort);
   if (!strcasecmp(host, "broadcast"))
      return InvalidSocket;

   // Comes after the checks of the text, which give the same answer in playback, so a refused text
   // neither writes to the journal nor reads from it.
   if (playing())
      return journalledResult();

   NetSocket socket = openSocket();
   if (socket != InvalidSocket)
   {
      setBlocking(socket, false);
      // Set before the connect, because TCP agrees on its window scaling during the handshake.
      holdAPassOfData(socket);
      in_addr dotted;
      if (inet_pton(AF_INET, host, &dotted) == 1)
      {
         if (!startConnect(socket, reinterpret_cast<const U8 *>(&dotted.s_addr), port))
         {
            ::close(socket);
            socket = InvalidSocket;
         }
      }
      else if (HostLookup::begin(host, socket, port))
         watch(socket, LookingUp);
      else
      {
         ::close(socket);
         socket = InvalidSocket;
      }
   }
   if (recording())
      Journal::write(U32(socket));
   return socket;
}

// During playback the number comes from the journal, and closing it could hit an unrelated
// descriptor of this run.
void Net::closeConnectTo(NetSocket socket)
{
   if (playing())
      return;
   // Cancelled before the close, or finishLookups could start a connect on a number that is closed
   // or already reused.
   HostLookup::cancel(socket);
   closeSocket(socket);
}

NetError Net::sendtoSocket(NetSocket socket, const U8 *data, S32 length)
{
   if (playing())
   {
      S32 result = journalledResult();
      // A journal without the result gives -1, which is no NetError and is reported as
      // UnknownError.
      return result < 0 ? UnknownError : NetError(result);
   }
   NetError error = send(socket, data, length);
   if (recording())
      Journal::write(U32(error));
   return error;
}

//------------------------------------------------------------------------------
// Plain socket calls

NetError Net::send(NetSocket socket, const U8 *data, S32 length)
{
   if (length <= 0)
      return NoError;
   // MSG_NOSIGNAL turns a send to a closed connection into an error; the default SIGPIPE would end
   // the program.
   if (::send(socket, data, size_t(length), MSG_NOSIGNAL) < 0)
      return getLastError();
   return NoError;
}

// Zero bytes with NoError means that the peer closed the connection, provided the buffer size was
// not zero.
NetError Net::recv(NetSocket socket, U8 *buffer, S32 bufferSize, S32 *bytesRead)
{
   ssize_t count = ::recv(socket, buffer, size_t(bufferSize), 0);
   *bytesRead = count < 0 ? 0 : S32(count);
   return count < 0 ? getLastError() : NoError;
}

// remoteAddress is written only when a connection was accepted.
NetSocket Net::accept(NetSocket acceptSocket, NetAddress *remoteAddress)
{
   sockaddr_in peer;
   socklen_t length = sizeof(peer);
   NetSocket socket = ::accept(acceptSocket, reinterpret_cast<sockaddr *>(&peer), &length);
   if (socket < 0)
      return InvalidSocket;
   fromSockaddr(peer, remoteAddress);
   return socket;
}

NetSocket Net::openSocket()
{
   NetSocket socket = ::socket(AF_INET, SOCK_STREAM, 0);
   if (socket < 0)
      return InvalidSocket;
   // A listening port can be opened again at once after it was closed.
   int reuse = 1;
   setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
   // Keeps programs started by this one from inheriting the socket and holding the connection or
   // port open.
   fcntl(socket, F_SETFD, FD_CLOEXEC);
   return socket;
}

NetError Net::closeSocket(NetSocket socket)
{
   if (socket == InvalidSocket)
      return NotASocket;
   // Removed before the close, since the system soon gives the number to another descriptor, which
   // a leftover watch would then poll.
   unwatch(socket);
   if (::close(socket) != 0)
      return getLastError();
   return NoError;
}

NetError Net::listen(NetSocket socket, S32 backlog)
{
   ::listen(socket, backlog);
   return NoError;
}

NetError Net::bindAddress(NetSocket socket, S32 port)
{
   sockaddr_in local;
   memset(&local, 0, sizeof(local));
   local.sin_family = AF_INET;
   local.sin_port = htons(U16(port));
   local.sin_addr.s_addr = INADDR_ANY;

   // A dotted address in this variable limits the socket to one local interface. Text that does
   // not parse only gives a warning, and INADDR_ANY stays in force.
   const char *bind = Con::getVariableString("Pref::Net::BindAddress");
   if (bind && bind[0])
   {
      in_addr address;
      if (inet_pton(AF_INET, bind, &address) == 1)
      {
         local.sin_addr = address;
         Con::printNormal("Binding server port to %s", bind);
      }
      else
         Con::printWarning("inet_addr() failed for %s while binding!", bind);
   }
   else
      Con::printNormal("Binding server port to default IP");

   if (::bind(socket, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0)
      return getLastError();
   return NoError;
}

NetError Net::setBufferSize(NetSocket socket, S32 bufferSize)
{
   if (setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize)) != 0 ||
       setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize)) != 0)
      return getLastError();
   return NoError;
}

// Without this option the system refuses to send to a broadcast address.
NetError Net::setBroadcast(NetSocket socket, bool broadcast)
{
   int on = broadcast ? 1 : 0;
   if (setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
      return getLastError();
   return NoError;
}

NetError Net::setBlocking(NetSocket socket, bool blocking)
{
   // The current flags are read first so that only O_NONBLOCK changes and the others survive.
   int flags = fcntl(socket, F_GETFL, 0);
   if (flags < 0)
      return getLastError();
   flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
   if (fcntl(socket, F_SETFL, flags) != 0)
      return getLastError();
   return NoError;
}

// Reads errno, so it has to be called straight after the failed call, before another one can
// change it.
NetError Net::getLastError()
{
   return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS) ? WouldBlock : UnknownError;
}
