// The engine as a process: the time from starting crelix to its exit on an
// entry script that only calls quit(), and the processor time the main loop
// uses while the game idles for five seconds.
//
// Runs the crelix next to this program's folder (build/crelix for
// build/bench/bench_engineStartup) or the one named by the first argument.
// Goals: start to exit under 30 ms, idle use under 2% of a core.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{
   double now()
   {
      timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      return t.tv_sec + t.tv_nsec * 1e-9;
   }

   void writeScript(const std::string &path, const char *text)
   {
      FILE *f = std::fopen(path.c_str(), "w");
      std::fputs(text, f);
      std::fclose(f);
   }

   /// Runs crelix in folder; returns the wall seconds and fills the child's
   /// processor seconds (user + system).
   double run(const std::string &crelix, const std::string &folder, double &cpuSeconds)
   {
      char *argv[] = {const_cast<char *>(crelix.c_str()), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      std::string oldDir(PATH_MAX, '\0');
      if (!getcwd(&oldDir[0], oldDir.size()) || chdir(folder.c_str()) != 0)
         return -1;
      double start = now();
      pid_t child;
      int error = posix_spawn(&child, crelix.c_str(), &actions, nullptr, argv, environ);
      posix_spawn_file_actions_destroy(&actions);
      if (chdir(oldDir.c_str()) != 0 || error != 0)
         return -1;
      int status = 0;
      rusage usage;
      wait4(child, &status, 0, &usage);
      double wall = now() - start;
      cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec * 1e-6;
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? wall : -1;
   }
}

int main(int argc, char **argv)
{
   std::string crelix;
   if (argc > 1)
      crelix = argv[1];
   else
   {
      char self[PATH_MAX];
      ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
      if (n <= 0)
         return 1;
      self[n] = 0;
      std::string dir(self);
      dir = dir.substr(0, dir.rfind('/'));
      crelix = dir + "/../crelix";
   }
   char folderTemplate[] = "/tmp/crelix-startup-XXXXXX";
   if (!mkdtemp(folderTemplate))
      return 1;
   std::string folder = folderTemplate;
   std::string script = folder + "/main.cs";

   writeScript(script, "quit();\n");
   const int runs = 20;
   double best = 1e9, total = 0, cpu = 0;
   for (int i = 0; i < runs; i++)
   {
      double wall = run(crelix, folder, cpu);
      if (wall < 0)
      {
         std::fprintf(stderr, "crelix did not run (%s)\n", crelix.c_str());
         return 1;
      }
      total += wall;
      if (wall < best)
         best = wall;
   }
   std::printf("start to exit (entry script quit()): mean %.2f ms, best %.2f ms over %d runs (goal < 30 ms)\n",
               total / runs * 1000, best * 1000, runs);

   writeScript(script, "schedule(5000, 0, \"quit\");\n");
   double wall = run(crelix, folder, cpu);
   if (wall < 0)
      return 1;
   std::printf("idle main loop: %.2f%% of a core over %.2f s (goal < 2%%)\n", cpu / wall * 100, wall);

   unlink(script.c_str());
   rmdir(folder.c_str());
   return 0;
}
