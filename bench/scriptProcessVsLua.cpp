// The script language as a user meets it: the crelix executable run on a
// script file (its telnet debugger object made, as in the game) against the
// lua5.4 program on the same work, each timed from its start to its exit,
// in paired rounds on one processor. Prints each side's median time, the
// median of the rounds' ratios (engine / Lua) and the growth of a text built by appends at two lengths (double the
// appends: about double the time when the appends are linear, four times
// when each step copies the whole text). No peak memory: the kernel carries
// the starting program's peak over into a spawned program's figure.
//
// Runs the crelix next to this program's folder (build/crelix for
// build/bench/bench_scriptProcessVsLua). Goal: every ratio at most 1.0.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{
   struct Workload
   {
      const char *name;
      const char *engine;   // a whole script file; echoes the checksum and quits
      const char *lua;      // a chunk for lua5.4 -e; writes the checksum
   };

   const Workload Workloads[] = {
      {"empty script (start to exit)", "quit();\n", "io.write('0')"},
      {"recursive fib(27)",
       "function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }\n"
       "echo(fib(27)); quit();\n",
       "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end io.write(fib(27))"},
      {"loop on locals (3M)",
       "function loopLocals(%n) { %sum = 0; for (%i = 0; %i < %n; %i++) %sum = (%sum + %i * 3) % 1000003; return %sum; }\n"
       "echo(loopLocals(3000000)); quit();\n",
       "local function loopLocals(n) local sum = 0 for i = 0, n - 1 do sum = (sum + i * 3) % 1000003 end return sum end "
       "io.write(loopLocals(3000000))"},
      {"string building with @ (40k)",
       "function build(%n) { %s = \"\"; for (%i = 0; %i < %n; %i++) %s = %s @ (%i % 10); return strlen(%s); }\n"
       "echo(build(40000)); quit();\n",
       "local function build(n) local s = '' for i = 0, n - 1 do s = s .. (i % 10) end return #s end io.write(build(40000))"},
      {"string chain %s @ \"x\" @ %i (5k)",
       "function chain(%n) { %s = \"\"; for (%i = 0; %i < %n; %i++) %s = %s @ \"x\" @ %i; return strlen(%s); }\n"
       "echo(chain(5000)); quit();\n",
       "local function chain(n) local s = '' for i = 0, n - 1 do s = s .. 'x' .. i end return #s end io.write(chain(5000))"},
      {"method calls (300k)",
       "function BenchCounter::add(%this, %value) { %this.total = %this.total + %value; }\n"
       "function methodLoop(%n) { %o = new ScriptObject() { class = BenchCounter; total = 0; };"
       "  for (%i = 0; %i < %n; %i++) %o.add(1); return %o.total; }\n"
       "echo(methodLoop(300000)); quit();\n",
       "local Counter = {} Counter.__index = Counter "
       "function Counter:add(value) self.total = self.total + value end "
       "local function methodLoop(n) local o = setmetatable({ total = 0 }, Counter) for i = 0, n - 1 do o:add(1) end "
       "return o.total end io.write(methodLoop(300000))"},
   };

   const int Rounds = 15;

   double now()
   {
      timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      return t.tv_sec + t.tv_nsec * 1e-9;
   }

   void writeFile(const std::string &path, const std::string &text)
   {
      FILE *f = std::fopen(path.c_str(), "w");
      if (!f)
         return;
      std::fputs(text.c_str(), f);
      std::fclose(f);
   }

   std::string lastLine(const std::string &path)
   {
      FILE *f = std::fopen(path.c_str(), "r");
      if (!f)
         return "";
      std::string last;
      char line[4096];
      while (std::fgets(line, sizeof(line), f))
      {
         std::string text(line);
         while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
         if (!text.empty())
            last = text;
      }
      std::fclose(f);
      return last;
   }

   struct Run
   {
      double seconds = -1;   // wall time from start to exit; -1 when it failed
      std::string output;    // the last line it printed
   };

   /// Starts `argv` in `folder` with its output to `folder`/out.txt.
   Run run(const std::vector<std::string> &arguments, const std::string &folder)
   {
      Run result;
      std::vector<char *> argv;
      for (const std::string &argument : arguments)
         argv.push_back(const_cast<char *>(argument.c_str()));
      argv.push_back(nullptr);
      const std::string out = folder + "/out.txt";
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
      std::string oldDir(PATH_MAX, '\0');
      if (!getcwd(&oldDir[0], oldDir.size()) || chdir(folder.c_str()) != 0)
         return result;
      const double start = now();
      pid_t child;
      const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      if (chdir(oldDir.c_str()) != 0 || error != 0)
         return result;
      int status = 0;
      waitpid(child, &status, 0);
      const double wall = now() - start;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
         return result;
      result.seconds = wall;
      result.output = lastLine(out);
      return result;
   }

   double median(std::vector<double> values)
   {
      std::sort(values.begin(), values.end());
      return values.empty() ? 0 : values[values.size() / 2];
   }

   std::string besideSelf(const char *name)
   {
      char self[PATH_MAX];
      const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
      if (n <= 0)
         return name;
      self[n] = 0;
      std::string dir(self);
      return dir.substr(0, dir.rfind('/')) + "/../" + name;
   }

   /// Median seconds of the engine building a text by `appends` appends of
   /// ten bytes.
   double appendSeconds(const std::string &crelix, const std::string &folder, int appends)
   {
      char script[512];
      std::snprintf(script, sizeof(script),
                    "function grow(%%n) { %%s = \"\"; for (%%i = 0; %%i < %%n; %%i++) %%s = %%s @ \"0123456789\";"
                    " return strlen(%%s); }\necho(grow(%d)); quit();\n",
                    appends);
      writeFile(folder + "/main.cs", script);
      std::vector<double> times;
      for (int round = 0; round < 5; round++)
      {
         const Run r = run({crelix}, folder);
         if (r.seconds < 0)
            return -1;
         times.push_back(r.seconds);
      }
      return median(times);
   }
}

int main(int argc, char **argv)
{
   const std::string crelix = argc > 1 ? argv[1] : besideSelf("crelix");
   // Both programs on one processor, so that the rounds compare like with
   // like on a loaded machine.
   cpu_set_t one;
   CPU_ZERO(&one);
   CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
   sched_setaffinity(0, sizeof(one), &one);

   char folderTemplate[] = "/tmp/crelix-process-bench-XXXXXX";
   if (!mkdtemp(folderTemplate))
      return 1;
   const std::string folder = folderTemplate;

   std::printf("%d paired rounds of %s and lua5.4\n", Rounds, crelix.c_str());
   std::printf("%-34s %11s %11s %8s  checksum\n", "workload", "engine (ms)", "Lua (ms)", "ratio");
   for (const Workload &work : Workloads)
   {
      writeFile(folder + "/main.cs", work.engine);
      std::vector<double> engineTimes, luaTimes, ratios;
      std::string engineSum, luaSum;
      for (int round = 0; round < Rounds; round++)
      {
         const Run engine = run({crelix}, folder);
         const Run lua = run({"lua5.4", "-e", work.lua}, folder);
         if (engine.seconds < 0 || lua.seconds < 0)
         {
            std::fprintf(stderr, "%s: %s did not run\n", work.name, engine.seconds < 0 ? "crelix" : "lua5.4");
            return 1;
         }
         engineTimes.push_back(engine.seconds);
         luaTimes.push_back(lua.seconds);
         ratios.push_back(engine.seconds / lua.seconds);
         engineSum = engine.output;
         luaSum = lua.output;
      }
      std::printf("%-34s %11.2f %11.2f %8.2f  %s%s\n", work.name, median(engineTimes) * 1000,
                  median(luaTimes) * 1000, median(ratios), luaSum.c_str(),
                  !std::strstr(work.engine, "echo") || engineSum == luaSum ? "" : "  (the engine's differs)");
   }

   const double shorter = appendSeconds(crelix, folder, 50000);
   const double longer = appendSeconds(crelix, folder, 100000);
   if (shorter > 0 && longer > 0)
      std::printf("appends of 10 bytes: 50,000 in %.1f ms, 100,000 (1 MB) in %.1f ms: %.2f times "
                  "(2 when linear, 4 when quadratic; start-up included)\n",
                  shorter * 1000, longer * 1000, longer / shorter);

   unlink((folder + "/main.cs").c_str());
   unlink((folder + "/out.txt").c_str());
   rmdir(folder.c_str());
   return 0;
}
