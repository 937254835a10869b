// Test helper: the engine itself as a second program, started in the working
// directory with its arguments and its output in a file there, and waited for.
//
// CRELIX_EXECUTABLE must name the engine (a compile definition of the test
// program). The engine inherits DISPLAY, so it opens its window on the
// test's own Xvfb.
//
//    EngineProcess game({"main.cs", "-window"}, "game.txt");
//    EXPECT_EQ(game.waitForExit(30), 0) << game.output();
#pragma once
#include "testing/tempDirectory.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace engineProcess
{
   /// Starts the engine with the arguments (the first is usually a script);
   /// its output goes to the file.
   inline pid_t start(std::vector<std::string> arguments, const std::string &outputFile)
   {
      pid_t pid = fork();
      if (pid == 0)
      {
         int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         dup2(out, STDOUT_FILENO);
         dup2(out, STDERR_FILENO);
         std::vector<char *> argv;
         argv.push_back(const_cast<char *>(CRELIX_EXECUTABLE));
         for (std::string &argument : arguments)
            argv.push_back(&argument[0]);
         argv.push_back(nullptr);
         execv(CRELIX_EXECUTABLE, argv.data());
         _exit(127);
      }
      return pid;
   }

   inline pid_t start(const std::string &script, const std::string &outputFile)
   {
      return start(std::vector<std::string>{script}, outputFile);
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

/// An engine run that ends with the object: one still running is killed
/// (SIGKILL); stop asks it to end first.
class EngineProcess
{
public:
   EngineProcess(std::initializer_list<std::string> arguments, const std::string &outputFile)
      : mPid(engineProcess::start(std::vector<std::string>(arguments), outputFile)), mOutputFile(outputFile)
   {
   }

   ~EngineProcess()
   {
      if (mPid > 0)
      {
         kill(mPid, SIGKILL);
         waitpid(mPid, nullptr, 0);
      }
   }

   EngineProcess(const EngineProcess &) = delete;
   EngineProcess &operator=(const EngineProcess &) = delete;

   /// The exit code, or -1 when the engine did not end within the time.
   int waitForExit(int seconds)
   {
      if (mPid <= 0)
         return -1;
      const int code = engineProcess::waitForExit(mPid, seconds);
      mPid = -1;
      return code;
   }

   /// Asks the engine to end (SIGTERM) and waits for it, killing it after
   /// the time.
   void stop(int seconds = 20)
   {
      if (mPid <= 0)
         return;
      kill(mPid, SIGTERM);
      waitForExit(seconds);
   }

   std::string output() const { return TempDirectory::readFile(mOutputFile); }

private:
   pid_t mPid;
   std::string mOutputFile;
};
