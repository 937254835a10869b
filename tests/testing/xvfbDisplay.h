// Test helper: a private X server (Xvfb) for tests that open windows.
//
// Xvfb picks a free display number itself (-displayfd), so tests running in
// parallel, and other people's desktops, never meet. The server is started
// on first use, DISPLAY names it for the rest of the process (and for the
// engine processes a test starts), and it is ended by its pid when the
// object goes. A test that cannot start Xvfb fails; it never falls back to
// the user's display.
//
//    XvfbDisplay xvfb;                 // a 1024 x 768 x 24 screen
//    ASSERT_TRUE(xvfb.start());
//    xvfb.run("xdotool key a");        // a command against this display
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class XvfbDisplay
{
public:
   explicit XvfbDisplay(const char *screen = "1024x768x24")
      : mScreen(screen)
   {
   }

   ~XvfbDisplay() { stop(); }

   XvfbDisplay(const XvfbDisplay &) = delete;
   XvfbDisplay &operator=(const XvfbDisplay &) = delete;

   /// Starts the server (once) and points DISPLAY at it; false when Xvfb
   /// did not come up within ten seconds.
   bool start()
   {
      if (mPid > 0)
         return true;
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0)
         return false;
      pid_t pid = fork();
      if (pid < 0)
      {
         close(fds[0]);
         close(fds[1]);
         return false;
      }
      if (pid == 0)
      {
         // The write end must survive exec: Xvfb writes the number there.
         int writeFd = dup(fds[1]);
         int devNull = open("/dev/null", O_RDWR);
         if (devNull >= 0)
         {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
         }
         std::string fdText = std::to_string(writeFd);
         execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", mScreen.c_str(), "-nolisten",
                "tcp", "-noreset", "+extension", "GLX", "+extension", "RANDR", static_cast<char *>(nullptr));
         _exit(127);
      }
      close(fds[1]);
      mPid = pid;

      std::string number;
      bool complete = false;
      while (!complete)
      {
         pollfd p = {fds[0], POLLIN, 0};
         int ready = poll(&p, 1, 10000);
         if (ready < 0 && errno == EINTR)
            continue;
         if (ready <= 0)
            break;
         char c;
         ssize_t got = read(fds[0], &c, 1);
         if (got < 0 && errno == EINTR)
            continue;
         if (got <= 0)
            break;
         if (c == '\n')
            complete = true;
         else
            number += c;
      }
      close(fds[0]);
      if (!complete || number.empty())
      {
         stop();
         return false;
      }
      mName = ":" + number;
      const char *previous = getenv("DISPLAY");
      mPreviousDisplay = previous ? previous : "";
      setenv("DISPLAY", mName.c_str(), 1);
      return true;
   }

   /// Ends the server and waits for it: a server still running five
   /// seconds after SIGTERM is killed, so a test never waits on it for ever.
   void stop()
   {
      if (mPid <= 0)
         return;
      // DISPLAY no longer names the ended server: its number may next serve
      // someone else's (another test program's), which a later connection
      // of this process must never reach.
      const char *current = getenv("DISPLAY");
      if (!mName.empty() && current && mName == current)
      {
         if (mPreviousDisplay.empty())
            unsetenv("DISPLAY");
         else
            setenv("DISPLAY", mPreviousDisplay.c_str(), 1);
      }
      kill(mPid, SIGTERM);
      int status = 0;
      for (int tries = 0; tries < 500; tries++)
      {
         const pid_t ended = waitpid(mPid, &status, WNOHANG);
         if (ended == mPid || (ended < 0 && errno != EINTR))
         {
            mPid = -1;
            return;
         }
         usleep(10000);
      }
      kill(mPid, SIGKILL);
      while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
      {
      }
      mPid = -1;
   }

   /// The server's process id, or -1 when it is not running.
   pid_t pid() const { return mPid; }

   /// The display name (":N"), empty before start.
   const std::string &name() const { return mName; }

   /// Runs a shell command with DISPLAY set to this server; its exit status.
   int run(const std::string &command) const
   {
      std::string line = "DISPLAY=" + mName + " " + command;
      int status = std::system(line.c_str());
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   }

   /// Runs a command and returns its standard output.
   std::string output(const std::string &command) const
   {
      std::string line = "DISPLAY=" + mName + " " + command;
      std::string result;
      FILE *pipe = popen(line.c_str(), "r");
      if (!pipe)
         return result;
      char buffer[256];
      size_t got;
      while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
         result.append(buffer, got);
      pclose(pipe);
      return result;
   }

private:
   std::string mScreen;
   std::string mName;
   std::string mPreviousDisplay;   ///< DISPLAY before start, given back by stop
   pid_t mPid = -1;
};
