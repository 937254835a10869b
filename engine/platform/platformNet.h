// Network sockets: one non-blocking UDP socket for the game protocol and the
// server browser, and TCP sockets for script TCP objects, the telnet console
// and the script debugger. IPv4 only.
//
// Net::process, once per main-loop pass, turns what arrived into platform
// events: each datagram becomes a PacketReceiveEvent, and the TCP sockets
// opened through openListenPort and openConnectTo (and those accepted from a
// listening one) report their data, accepts and state changes as
// ConnectedReceiveEvent, ConnectedAcceptEvent and ConnectedNotifyEvent
// records tagged with the socket. Sockets made with openSocket are the
// caller's to poll through accept and recv; nothing reports on them.
//
// Host names given to openConnectTo are looked up on a worker thread, so the
// main loop never waits for them; the result arrives as a notify event
// (resolved and connecting, or lookup failed). Closing a socket whose lookup
// is pending cancels it, and no event follows. stringToAddress resolves a
// host name while the caller waits.
//
// Results of the TCP calls are written to the journal while recording and
// read back in place of the call while playing back; during playback sendto
// sends nothing and reports success, so a journal replays a networked run
// without a network.
//
// Address texts: "[ip:]host[:port]" (any case for "ip:"; host "broadcast"
// is 255.255.255.255; port 28000 when none is named), or "ipx:broadcast",
// "ipx:broadcast:port", "ipx:NNNNNNNN:NNNNNNNNNNNN[:port]" for the IPX text
// forms, which no socket ever uses. addressToString writes "IP:a.b.c.d:port",
// "IP:Broadcast:port" or "IPX:NNNNNNNN:NNNNNNNNNNNN:port".
#pragma once
#include "platform/netAddress.h"
#include "platform/types.h"

/// A socket handle; also the tag of the TCP events. InvalidSocket is none.
typedef S32 NetSocket;
const NetSocket InvalidSocket = -1;

enum NetError
{
   NoError = 0,
   WouldBlock = 3,
   NotASocket = 4,
   UnknownError = 5,
};

namespace Net
{
   enum
   {
      DefaultPort = 28000,
      MaxDatagramBytes = 1500,
      AddressTextBytes = 256,
      /// The most Net::process hands on from one connected TCP socket in a
      /// pass (as receive events); what it holds beyond waits for the next.
      MaxReceiveBytesPerPass = 4 << 20,
   };

   bool init();
   /// Cancels pending lookups, stops the lookup thread, closes every socket.
   void shutdown();

   /// (Re)opens the UDP socket on a port: bound as bindAddress says, 32 KB
   /// buffers, broadcast on, non-blocking. True when a socket is open.
   bool openPort(S32 port);
   void closePort();
   /// Drains the UDP socket and polls the reported TCP sockets, posting
   /// their events.
   void process();

   NetError sendto(const NetAddress &address, const U8 *data, S32 length);

   NetSocket openListenPort(U16 port);
   NetSocket openConnectTo(const char *addressText);
   void closeConnectTo(NetSocket socket);
   NetError sendtoSocket(NetSocket socket, const U8 *data, S32 length);

   NetError send(NetSocket socket, const U8 *data, S32 length);
   /// bytesRead is what arrived; 0 with NoError means the peer closed.
   NetError recv(NetSocket socket, U8 *buffer, S32 bufferSize, S32 *bytesRead);
   NetSocket accept(NetSocket acceptSocket, NetAddress *remoteAddress);
   NetSocket openSocket();
   NetError closeSocket(NetSocket socket);
   NetError listen(NetSocket socket, S32 backlog);
   /// Binds to "Pref::Net::BindAddress" when it holds a dotted address, else
   /// to any address.
   NetError bindAddress(NetSocket socket, S32 port);
   NetError setBufferSize(NetSocket socket, S32 bufferSize);
   NetError setBroadcast(NetSocket socket, bool broadcast);
   NetError setBlocking(NetSocket socket, bool blocking);
   NetError getLastError();

   bool stringToAddress(const char *addressText, NetAddress *address);
   /// An IP address text ("ip:" optional) split into its host, copied into a
   /// buffer of AddressTextBytes, and the text after its colon (null when
   /// there is none). False when the host is longer than AddressTextBytes - 1.
   bool splitAddressText(const char *addressText, char *host, const char **portText);
   /// Into a buffer of AddressTextBytes.
   void addressToString(const NetAddress *address, char *addressText);
   bool compareAddresses(const NetAddress &a, const NetAddress &b);

   /// The UDP port last given to openPort (0 before).
   S32 getCurrentPort();
}
