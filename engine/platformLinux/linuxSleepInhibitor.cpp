/*
 * Asks the login manager for an inhibitor lock and holds it as the file descriptor in lockFd.
 * acquire loads the library and opens a bus connection for a single call; it keeps only a copy of
 * the descriptor from the reply, so the connection is already closed when it returns. A failed
 * attempt is remembered in tried, and later calls return false without asking again until release
 * clears it.
 */
#include "platformLinux/linuxSleepInhibitor.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
   // The parts of libsystemd's bus interface used here.
   struct BusError
   {
      // The fields follow the order and types of libsystemd's sd_bus_error, because the library
      // writes through a pointer to this record.
      const char *name;
      const char *message;
      int needFree;
   };
   typedef struct BusRecord Bus;
   typedef struct BusMessageRecord BusMessage;

   struct BusLibrary
   {
      void *handle = nullptr;
      int (*openSystem)(Bus **) = nullptr;
      int (*callMethod)(Bus *, const char *, const char *, const char *, const char *, BusError *, BusMessage **,
                        const char *, ...) = nullptr;
      int (*readMessage)(BusMessage *, const char *, ...) = nullptr;
      BusMessage *(*unrefMessage)(BusMessage *) = nullptr;
      void (*freeError)(BusError *) = nullptr;
      Bus *(*flushCloseUnref)(Bus *) = nullptr;
      // Optional: without it a call waits as long as the library lets it.
      int (*setCallTimeout)(Bus *, unsigned long long) = nullptr;

      bool load()
      {
         // A set handle means an earlier load found every required function: a failed one closes
         // the library and puts the handle back to null.
         if (handle)
            return true;
         handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
         if (!handle)
            return false;
         openSystem = reinterpret_cast<decltype(openSystem)>(dlsym(handle, "sd_bus_open_system"));
         callMethod = reinterpret_cast<decltype(callMethod)>(dlsym(handle, "sd_bus_call_method"));
         readMessage = reinterpret_cast<decltype(readMessage)>(dlsym(handle, "sd_bus_message_read"));
         unrefMessage = reinterpret_cast<decltype(unrefMessage)>(dlsym(handle, "sd_bus_message_unref"));
         freeError = reinterpret_cast<decltype(freeError)>(dlsym(handle, "sd_bus_error_free"));
         flushCloseUnref = reinterpret_cast<decltype(flushCloseUnref)>(dlsym(handle, "sd_bus_flush_close_unref"));
         setCallTimeout = reinterpret_cast<decltype(setCallTimeout)>(dlsym(handle, "sd_bus_set_method_call_timeout"));
         if (openSystem && callMethod && readMessage && unrefMessage && freeError && flushCloseUnref)
            return true;
         dlclose(handle);
         handle = nullptr;
         return false;
      }
   };

   // How long the login manager may take to answer, in microseconds.
   const unsigned long long CallTimeout = 2000000;

   BusLibrary library;
   int lockFd = -1;
   bool tried = false;

   int requestLock()
   {
      Bus *bus = nullptr;
      if (library.openSystem(&bus) < 0 || !bus)
         return -1;
      if (library.setCallTimeout)
         library.setCallTimeout(bus, CallTimeout);
      BusError error = {nullptr, nullptr, 0};
      BusMessage *reply = nullptr;
      int fd = -1;
      // The signature "ssss" announces four strings to the variadic call: what to inhibit, who
      // asks, why, and the mode. Their number and types must match it, since the compiler can't
      // check them.
      if (library.callMethod(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                             "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep:idle",
                             "Crelix", "The game is running", "block") >= 0 &&
          reply)
      {
         int received = -1;
         // The descriptor belongs to the reply: keep a copy of our own.
         if (library.readMessage(reply, "h", &received) >= 0 && received >= 0)
            fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
      }
      if (reply)
         library.unrefMessage(reply);
      library.freeError(&error);
      library.flushCloseUnref(bus);
      return fd;
   }
}

bool LinuxSleepInhibitor::acquire()
{
   if (lockFd >= 0)
      return true;
   if (tried)
      return false;
   tried = true;
   if (library.load())
      lockFd = requestLock();
   return lockFd >= 0;
}

void LinuxSleepInhibitor::release()
{
   if (lockFd >= 0)
      close(lockFd);
   lockFd = -1;
   tried = false;
}

bool LinuxSleepInhibitor::isHeld()
{
   return lockFd >= 0;
}
