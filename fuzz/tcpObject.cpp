// Fuzzes the TCP line splitter and the HTTP response reader: the input, cut
// into receive events, goes to a plain TCPObject or an HTTPObject (first
// byte), whose script "onLine" appends each line to a variable, then the
// object hears the disconnect.
#include "console/console.h"
#include "console/simManager.h"
#include "fuzzConsole.h"
#include "game/net/httpObject.h"
#include "game/net/tcpObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   static bool defined = false;
   if (!defined)
   {
      Con::evaluateText("function TCPObject::onLine(%this, %line) { $n++; }"
                        "function TCPObject::onDisconnect(%this) { $n++; }");
      defined = true;
   }
   if (size == 0)
      return 0;
   TCPObject *object = (data[0] & 1) ? new HTTPObject : new TCPObject;
   object->registerObject();
   object->setConnectionTag(4242);
   size_t at = 1;
   while (at < size)
   {
      // A length byte, then that many bytes of stream.
      size_t length = size_t(data[at++]) * 6;
      if (length > size - at)
         length = size - at;
      if (length > ConnectedReceiveEvent::MaxData)
         length = ConnectedReceiveEvent::MaxData;
      ConnectedReceiveEvent event;
      event.tag = 4242;
      memcpy(event.data, data + at, length);
      at += length;
      event.size = U16(ConnectedReceiveEvent::HeaderBytes + length);
      TCPObject::processReceiveEvent(&event);
   }
   object->onDisconnect();
   object->deleteObject();
   return 0;
}
