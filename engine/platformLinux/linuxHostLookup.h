// Host-name lookups for Net::openConnectTo, run on one worker thread so the
// main loop never waits for a name server.
//
// The main thread starts a lookup for a socket and later collects finished
// lookups; a lookup cancelled before it is collected (its socket closed) is
// never reported. Only the main thread calls begin, cancel and takeFinished.
// The worker starts with the first lookup, so a program that never looks up
// a name runs no second thread; a process forked from one that does gets a
// worker of its own for the lookups it inherited and begins.
#pragma once
#include "platform/platformNet.h"

namespace HostLookup
{
   struct Result
   {
      NetSocket socket;
      U16 port;         ///< host order
      bool found;
      U8 address[4];    ///< the first IPv4 address found, network order
   };

   void start();
   /// Cancels everything and waits for the worker to finish its lookup.
   void stop();
   /// False when no lookup can start (host text too long, no worker).
   bool begin(const char *host, NetSocket socket, U16 port);
   /// True when the socket had a lookup pending or uncollected.
   bool cancel(NetSocket socket);
   bool takeFinished(Result *result);
}
