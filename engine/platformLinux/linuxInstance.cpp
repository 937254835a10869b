// The single-instance guard: an abstract local socket named after the user,
// the display session and the guard's name. Binding it fails while another
// process (or this one) holds it, and the system releases it when the holder
// ends in any way, so nothing is left behind after a crash.
//
// Like a desktop session's named lock, the guard belongs to one display
// session: copies of the engine on the same display ($DISPLAY without its
// screen number, so ":57" and ":57.0" are one; "" when there is none)
// exclude each other, while separate sessions (another X server, such as
// each test's private one) each have their own.
#include "platform/platformProcess.h"
#include "platform/platformString.h"
#include "platformLinux/linuxPlatform.h"

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
   int instanceSocket = -1;

   /// The display's name without a screen number: "host:57.1" is "host:57".
   /// (The screen follows the last ':'; a '.' before it is the host's.)
   std::string displaySession(const char *display)
   {
      std::string session = display ? display : "";
      size_t colon = session.rfind(':');
      size_t dot = colon == std::string::npos ? std::string::npos : session.find('.', colon);
      if (dot != std::string::npos)
         session.resize(dot);
      return session;
   }
}

bool Platform::checkOtherInstances(const char *name)
{
   if (instanceSocket != -1)
      return false;

   sockaddr_un address = {};
   address.sun_family = AF_UNIX;
   // Abstract names start with a 0 byte and are not files.
   const std::string session = displaySession(getenv("DISPLAY"));
   S32 length = strFormat(address.sun_path + 1, sizeof(address.sun_path) - 1, "crelix-%u-%s-%s", unsigned(getuid()),
                          session.c_str(), name ? name : "");
   if (length < 0)
      return false;
   U32 used = U32(length) < sizeof(address.sun_path) - 1 ? U32(length) : U32(sizeof(address.sun_path) - 2);

   int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (s < 0)
      return false;
   if (bind(s, reinterpret_cast<sockaddr *>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + used)) != 0)
   {
      close(s);
      return false;
   }
   instanceSocket = s;
   return true;
}

void LinuxPlatform::releaseInstanceGuard()
{
   if (instanceSocket != -1)
   {
      close(instanceSocket);
      instanceSocket = -1;
   }
}
