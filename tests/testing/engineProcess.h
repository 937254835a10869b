// Test helper: the engine itself as a second program, started on a script
// of the working directory with its output in a file, and waited for.
//
// CRELIX_EXECUTABLE must name the engine (a compile definition of the test
// program). The engine inherits DISPLAY, so it opens its window on the
// test's own Xvfb.
#pragma once
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace engineProcess
{
   /// Starts the engine on a script; its output goes to the file.
   inline pid_t start(const std::string &script, const std::string &outputFile)
   {
      pid_t pid = fork();
      if (pid == 0)
      {
         int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         dup2(out, STDOUT_FILENO);
         dup2(out, STDERR_FILENO);
         execl(CRELIX_EXECUTABLE, CRELIX_EXECUTABLE, script.c_str(), static_cast<char *>(nullptr));
         _exit(127);
      }
      return pid;
   }

   /// The exit code, or -1 when the engine did not end within the time (it
   /// is then killed).
   inline int waitForExit(pid_t pid, int seconds, void (*whileWaiting)() = nullptr)
   {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (std::chrono::steady_clock::now() < end)
      {
         int status = 0;
         if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
         if (whileWaiting)
            whileWaiting();
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
   }
}
