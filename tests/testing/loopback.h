// Test helper: plain BSD sockets on 127.0.0.1 for tests that play a network
// client against the engine. Ports come from the system, never a fixed number,
// so suites run side by side; a port from freeLoopbackPort is only free at the
// moment it is asked for.
#pragma once
#include "platform/types.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

/// The address of a port on 127.0.0.1 (port 0 lets bind pick one).
inline sockaddr_in loopbackAddress(U16 port)
{
   sockaddr_in a;
   memset(&a, 0, sizeof(a));
   a.sin_family = AF_INET;
   a.sin_port = htons(port);
   a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   return a;
}

/// A socket of the given type bound to a port the system picks on
/// 127.0.0.1; the port goes to *port.
inline int boundLoopbackSocket(int type, U16 *port)
{
   int s = socket(AF_INET, type, 0);
   sockaddr_in a = loopbackAddress(0);
   bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a));
   socklen_t length = sizeof(a);
   getsockname(s, reinterpret_cast<sockaddr *>(&a), &length);
   *port = ntohs(a.sin_port);
   return s;
}

/// A port of the given socket type that nobody uses right now on 127.0.0.1.
inline U16 freeLoopbackPort(int type = SOCK_STREAM)
{
   U16 port = 0;
   close(boundLoopbackSocket(type, &port));
   return port;
}

/// A TCP socket connected to the port on 127.0.0.1, or -1 when nothing
/// accepted it (the socket is closed then).
inline int connectLoopback(U16 port)
{
   int s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in a = loopbackAddress(port);
   if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0)
   {
      close(s);
      return -1;
   }
   return s;
}

/// Runs pump and collects what socket s receives until count bytes came or
/// 100 ms passed without anything; sets *closed when the peer hung up.
inline std::string receiveLoopback(int s, const std::function<void()> &pump, bool *closed,
                                   size_t count = size_t(-1))
{
   std::string got;
   auto quietUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
   while (got.size() < count && std::chrono::steady_clock::now() < quietUntil)
   {
      pump();
      pollfd p = {s, POLLIN, 0};
      if (poll(&p, 1, 5) > 0)
      {
         char buffer[4096];
         ssize_t n = recv(s, buffer, sizeof(buffer), 0);
         if (n <= 0)
         {
            *closed = true;
            break;
         }
         got.append(buffer, size_t(n));
         quietUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      }
   }
   return got;
}

/// The TCP clients a test connected to an engine port on 127.0.0.1; each is
/// kept (even a failed -1) until closeAll hangs them all up.
struct LoopbackClients
{
   std::vector<int> sockets;

   int connect(U16 port)
   {
      int s = connectLoopback(port);
      sockets.push_back(s);
      return s;
   }

   void closeAll()
   {
      for (int s : sockets)
         close(s);
      sockets.clear();
   }
};
