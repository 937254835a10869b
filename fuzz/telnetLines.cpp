// Fuzzes the line parsers of the telnet console: random bytes from a client
// in any state (waiting for a password, full access, listen only), with and
// without remote echo. Answers go to a local socket pair and are thrown away.
#include "console/telnetConsole.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
   void check(bool condition)
   {
      if (!condition)
         abort();
   }

   void fuzzTelnet(const uint8_t *data, size_t size)
   {
      TelnetConsole &console = *TelnetConsole::get();
      console.setTelnetParameters(0, "full", (data[0] & 0x40) ? "" : "listen", data[0] & 0x80);

      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
         return;
      fcntl(pair[0], F_SETFL, O_NONBLOCK);
      TelnetConsole::TelnetClient client = {};
      client.socket = pair[0];
      client.state = data[0] % 6;
      console.processClientInput(client, data + 1, S32(size - 1));
      check(client.curPos >= 0 && client.curPos < TelnetConsole::LineBytes);
      check(client.state >= 0 && client.state <= TelnetConsole::ListenOnly);
      if (client.socket != InvalidSocket)
         close(client.socket);
      close(pair[1]);
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::ConsoleOnly);
      TelnetConsole::create();
      return true;
   }();
   (void)ready;
   if (size < 1 || size > 8192)
      return 0;
   fuzzTelnet(data, size);
   return 0;
}
