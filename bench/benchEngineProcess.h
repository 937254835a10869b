// Shared by the window benchmarks: a scratch folder with a script, the
// engine started on it, and the processor time a process has used.
#pragma once
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace benchEngine
{
   /// A fresh folder holding the script "bench.cs"; the engine runs there.
   inline std::string writeScript(const std::string &script)
   {
      char pattern[] = "/tmp/crelix-bench-XXXXXX";
      std::string folder = mkdtemp(pattern);
      FILE *file = fopen((folder + "/bench.cs").c_str(), "w");
      fputs(script.c_str(), file);
      fclose(file);
      return folder;
   }

   /// Starts the engine in the folder on its script (and one argument); its
   /// output goes to the file (a path in the folder) or nowhere.
   inline pid_t start(const std::string &folder, const char *script = "bench.cs", const char *argument = nullptr,
                      const char *outputFile = "/dev/null")
   {
      pid_t pid = fork();
      if (pid == 0)
      {
         if (chdir(folder.c_str()) != 0)
            _exit(127);
         int output = open(outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
         dup2(output, STDOUT_FILENO);
         dup2(output, STDERR_FILENO);
         execl(CRELIX_EXECUTABLE, CRELIX_EXECUTABLE, script, argument, static_cast<char *>(nullptr));
         _exit(127);
      }
      return pid;
   }

   /// User plus system time of a running process, in seconds.
   inline double processorSeconds(pid_t pid)
   {
      std::string path = "/proc/" + std::to_string(pid) + "/stat";
      FILE *file = fopen(path.c_str(), "r");
      if (!file)
         return 0;
      char buffer[1024];
      size_t got = fread(buffer, 1, sizeof(buffer) - 1, file);
      fclose(file);
      buffer[got] = 0;
      // Fields after the command name's closing parenthesis: state is 3,
      // utime 14 and stime 15.
      const char *p = strrchr(buffer, ')');
      if (!p)
         return 0;
      unsigned long utime = 0, stime = 0;
      sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
      return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
   }

   inline void finish(pid_t pid, const std::string &folder)
   {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      std::system(("rm -rf '" + folder + "'").c_str());
   }

   const char *const VideoPreferences = "$pref::Video::displayDevice = \"OpenGL\";\n"
                                        "$pref::Video::allowOpenGL = 1;\n"
                                        "$pref::Video::resolution = \"800 600 32\";\n"
                                        "function resetCanvas() {}\n";
}
