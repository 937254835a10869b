// Fuzzes the line parsers of the telnet console and the script debugger:
// random bytes from a client in any state (waiting for a password, full
// access, listen only; the debugger's password and command states), with and
// without remote echo. Answers go to a local socket pair and are thrown away.
// The debugger's EVAL lines would run script, which is their job, so the
// fuzzer turns them into another word.
#include "console/telnetConsole.h"
#include "fuzzCheck.h"
#include "console/telnetDebugger.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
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

   void fuzzDebugger(const uint8_t *data, size_t size)
   {
      std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
      for (size_t at = input.find("EVAL"); at != std::string::npos; at = input.find("EVAL", at))
         input[at + 3] = 'X';

      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
         return;
      fcntl(pair[0], F_SETFL, O_NONBLOCK);
      if (write(pair[1], input.data(), input.size()) < 0)
      {
         close(pair[0]);
         close(pair[1]);
         return;
      }
      TelnetDebugger &debugger = *TelnetDebugger::get();
      debugger.adoptClient(pair[0], (data[0] & 1) ? TelnetDebugger::PasswordTry : TelnetDebugger::Connected);
      debugger.process();
      if (debugger.getState() != TelnetDebugger::NotConnected)
         debugger.disconnect();
      close(pair[1]);
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::ConsoleOnly);
      TelnetConsole::create();
      TelnetDebugger::create();
      TelnetDebugger::get()->setDebugParameters(0, "pw", false);
      // Every input is judged at once, whatever the one before it typed.
      TelnetDebugger::get()->loginThrottle().setDelays(0, 0);
      return true;
   }();
   (void)ready;
   if (size < 1 || size > 8192)
      return 0;
   if (data[0] & 0x20)
      fuzzDebugger(data, size);
   else
      fuzzTelnet(data, size);
   return 0;
}
