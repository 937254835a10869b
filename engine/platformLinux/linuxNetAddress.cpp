// Address texts and address comparison (platformNet.h).
#include "platform/platformNet.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
   // A dotted IPv4 address (four decimal parts, nothing else) into netNum.
   bool parseDotted(const char *host, U8 *netNum)
   {
      in_addr address;
      if (inet_pton(AF_INET, host, &address) != 1)
         return false;
      memcpy(netNum, &address.s_addr, 4);
      return true;
   }

   // The port after "host:"; the default when there is none. A port that is
   // not a number from 0 to 65535 is refused.
   bool parsePort(const char *text, U16 *port)
   {
      if (!text)
      {
         *port = Net::DefaultPort;
         return true;
      }
      char *end = nullptr;
      long value = strtol(text, &end, 10);
      // An end equal to text means there was no number at all, as in "host:". A character left
      // over, as in "80x", is refused as well.
      if (end == text || *end != 0 || value < 0 || value > 65535)
         return false;
      *port = U16(value);
      return true;
   }

   // Takes the text after "ipx:": broadcast with or without a port, or eight hex digits of
   // network, a colon and twelve of node, optionally followed by a decimal port.
   bool parseIpx(const char *text, NetAddress *address)
   {
      address->type = NetAddress::IPXAddress;
      memset(address->netNum, 0, sizeof(address->netNum));
      // A node of all FF bytes is the broadcast address, so the two broadcast forms need to change
      // nothing but the port.
      memset(address->nodeNum, 0xFF, sizeof(address->nodeNum));
      address->port = Net::DefaultPort;
      if (!strcasecmp(text, "broadcast"))
         return true;
      int port = 0;
      char tail = 0;
      // The extra %c catches trailing characters: "broadcast:80" converts one value,
      // "broadcast:80x" two, and the second is not accepted here.
      if (sscanf(text, "broadcast:%d%c", &port, &tail) == 1 && !strncasecmp(text, "broadcast:", 10))
      {
         if (port < 0 || port > 65535)
            return false;
         address->port = U16(port);
         return true;
      }
      unsigned values[10];
      int count = sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x:%d", &values[0], &values[1], &values[2], &values[3],
                         &values[4], &values[5], &values[6], &values[7], &values[8], &values[9], &port);
      // Ten values are an address without a port, which keeps the default; eleven include the
      // port.
      if (count != 10 && count != 11)
         return false;
      for (int i = 0; i < 4; i++)
         address->netNum[i] = U8(values[i]);
      for (int i = 0; i < 6; i++)
         address->nodeNum[i] = U8(values[4 + i]);
      if (count == 11)
      {
         if (port < 0 || port > 65535)
            return false;
         address->port = U16(port);
      }
      return true;
   }
}

// An IP address is built in a local record and copied out only at the end, so a failure leaves the
// caller's address unchanged. A host name can hold up the caller for as long as the system's
// lookup takes.
bool Net::stringToAddress(const char *addressText, NetAddress *address)
{
   if (!addressText)
      return false;
   if (!strncasecmp(addressText, "ipx:", 4))
      return parseIpx(addressText + 4, address);

   char host[AddressTextBytes];
   const char *portText = nullptr;
   if (!splitAddressText(addressText, host, &portText))
      return false;

   NetAddress result;
   memset(&result, 0, sizeof(result));
   result.type = NetAddress::IPAddress;
   // Done before the host, so a bad port is refused without waiting for a lookup.
   if (!parsePort(portText, &result.port))
      return false;

   if (!strcasecmp(host, "broadcast"))
      memset(result.netNum, 0xFF, 4);
   else if (!parseDotted(host, result.netNum))
   {
      // A host name: looked up while the caller waits, IPv4 only.
      addrinfo hints;
      memset(&hints, 0, sizeof(hints));
      hints.ai_family = AF_INET;
      addrinfo *found = nullptr;
      // An empty host, as in ":80", is refused without asking the resolver.
      if (host[0] == 0 || getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
         return false;
      // The hints allow only AF_INET, so the cast is valid. The first address found is used.
      const sockaddr_in *first = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
      memcpy(result.netNum, &first->sin_addr.s_addr, 4);
      freeaddrinfo(found);
   }
   *address = result;
   return true;
}

bool Net::splitAddressText(const char *addressText, char *host, const char **portText)
{
   if (!strncasecmp(addressText, "ip:", 3))
      addressText += 3;
   // A text of exactly AddressTextBytes characters is refused too, as its terminator would not
   // fit.
   if (strlen(addressText) >= size_t(AddressTextBytes))
      return false;
   strcpy(host, addressText);
   char *colon = strchr(host, ':');
   *portText = nullptr;
   if (colon)
   {
      *colon = 0;
      *portText = colon + 1;
   }
   return true;
}

// addressText must have room for AddressTextBytes. The prefixes and the broadcast form are ones
// stringToAddress reads back, since it ignores their case.
void Net::addressToString(const NetAddress *address, char *addressText)
{
   const U8 *n = address->netNum;
   if (address->type == NetAddress::IPXAddress)
   {
      const U8 *node = address->nodeNum;
      snprintf(addressText, AddressTextBytes, "IPX:%.2X%.2X%.2X%.2X:%.2X%.2X%.2X%.2X%.2X%.2X:%d", n[0], n[1], n[2], n[3],
               node[0], node[1], node[2], node[3], node[4], node[5], address->port);
   }
   else if (n[0] == 255 && n[1] == 255 && n[2] == 255 && n[3] == 255)
      snprintf(addressText, AddressTextBytes, "IP:Broadcast:%d", address->port);
   else
      snprintf(addressText, AddressTextBytes, "IP:%d.%d.%d.%d:%d", n[0], n[1], n[2], n[3], address->port);
}

bool Net::compareAddresses(const NetAddress &a, const NetAddress &b)
{
   if (a.type != b.type || memcmp(a.netNum, b.netNum, 4) != 0 || a.port != b.port)
      return false;
   // The node number counts only for IPX; two IP addresses are equal whatever theirs hold.
   return a.type != NetAddress::IPXAddress || memcmp(a.nodeNum, b.nodeNum, 6) == 0;
}
