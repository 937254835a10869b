// The sleep inhibitor where no login manager answers: without a system bus,
// and on a private message bus of the test's own that has no login manager
// on it, nothing is taken, nothing hangs and the platform starts as usual.
#include "platformLinux/linuxSleepInhibitor.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
   // Points the system bus at an address for the life of the object.
   class SystemBusAddress
   {
   public:
      explicit SystemBusAddress(const std::string &address)
      {
         const char *old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
         // Remembers whether the variable was set at all: mOld is empty both for an unset variable
         // and for one set to the empty string, and the destructor has to unset the first but
         // restore the second.
         mHad = old != nullptr;
         mOld = old ? old : "";
         setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
      }
      ~SystemBusAddress()
      {
         if (mHad)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", mOld.c_str(), 1);
         else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
      }

   private:
      bool mHad;
      std::string mOld;
   };
}

TEST(SleepInhibitor, WithoutASystemBusNothingIsTaken)
{
   TempDirectory folder;
   // The fresh folder holds no such socket, so connecting to the system bus fails for as long as
   // this object lives.
   SystemBusAddress bus("unix:path=" + folder.path + "/no-such-socket");
   // Starts from a released state: acquire asks once per start, so an attempt made earlier in the
   // process could otherwise decide the answer.
   LinuxSleepInhibitor::release();
   EXPECT_FALSE(LinuxSleepInhibitor::acquire());
   EXPECT_FALSE(LinuxSleepInhibitor::isHeld());
   EXPECT_FALSE(LinuxSleepInhibitor::acquire()) << "asked once per start";
   LinuxSleepInhibitor::release();
   LinuxSleepInhibitor::release();
   EXPECT_FALSE(LinuxSleepInhibitor::isHeld());
}

TEST(SleepInhibitor, ABusWithoutALoginManagerGivesNothing)
{
   TempDirectory folder;
   const std::string socket = folder.path + "/bus";
   const std::string config = folder.path + "/bus.conf";
   std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>custom</type><listen>unix:path="
                         << socket
                         << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                            "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
   const pid_t daemon = fork();
   ASSERT_GE(daemon, 0);
   if (daemon == 0)
   {
      execlp("dbus-daemon", "dbus-daemon", "--nofork", ("--config-file=" + config).c_str(),
             static_cast<char *>(nullptr));
      // Reached only if dbus-daemon could not be run; the socket then never appears and the
      // assertion after the wait reports it.
      _exit(127);
   }
   struct stat info;
   // Waits for the daemon to make its socket, up to 500 tries of 10 ms or about 5 seconds, since
   // an acquire before that would only repeat the missing-bus case.
   for (int tries = 0; tries < 500 && stat(socket.c_str(), &info) != 0; tries++)
      usleep(10000);
   ASSERT_EQ(stat(socket.c_str(), &info), 0) << "the test's bus did not start";

   {
      // The inner block puts the old bus address back before the daemon is stopped.
      SystemBusAddress bus("unix:path=" + socket);
      LinuxSleepInhibitor::release();
      EXPECT_FALSE(LinuxSleepInhibitor::acquire());
      EXPECT_FALSE(LinuxSleepInhibitor::isHeld());
      LinuxSleepInhibitor::release();
   }
   kill(daemon, SIGTERM);
   waitpid(daemon, nullptr, 0);
}
