// Runs the Debian lua5.4 program for the script benchmarks that compare the
// engine with Lua: no shell is involved, the arguments go to Lua as they are,
// the given text is its standard input and its standard output comes back.
//
// Every Lua program used here prints "<best seconds> <checksum>";
// readLuaTiming splits that line.
#pragma once
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

/// False when lua5.4 cannot be started or does not exit with 0.
inline bool runLuaProcess(const std::vector<std::string> &arguments, const std::string &input,
                          std::string &output)
{
   std::vector<char *> argv;
   argv.push_back(const_cast<char *>("lua5.4"));
   for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
   argv.push_back(nullptr);

   int toLua[2], fromLua[2];
   if (pipe(toLua) != 0)
      return false;
   if (pipe(fromLua) != 0)
   {
      close(toLua[0]);
      close(toLua[1]);
      return false;
   }
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_adddup2(&actions, toLua[0], 0);
   posix_spawn_file_actions_adddup2(&actions, fromLua[1], 1);
   posix_spawn_file_actions_addclose(&actions, toLua[1]);
   posix_spawn_file_actions_addclose(&actions, fromLua[0]);
   pid_t child;
   const int spawned = posix_spawnp(&child, "lua5.4", &actions, nullptr, argv.data(), environ);
   posix_spawn_file_actions_destroy(&actions);
   close(toLua[0]);
   close(fromLua[1]);
   if (spawned != 0)
   {
      close(toLua[1]);
      close(fromLua[0]);
      return false;
   }
   // The programs are far smaller than a pipe's buffer, so writing all of the
   // input before reading cannot block against Lua's output.
   const ssize_t written = input.empty() ? 0 : write(toLua[1], input.data(), input.size());
   close(toLua[1]);

   output.clear();
   char buffer[256];
   for (ssize_t got; (got = read(fromLua[0], buffer, sizeof(buffer))) > 0;)
      output.append(buffer, size_t(got));
   close(fromLua[0]);
   int status = 0;
   if (waitpid(child, &status, 0) != child)
      return false;
   return written == ssize_t(input.size()) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Splits "<seconds> <checksum>"; false when the line has no space.
inline bool readLuaTiming(const std::string &output, double &seconds, std::string &checksum)
{
   const size_t space = output.find(' ');
   if (space == std::string::npos)
      return false;
   seconds = std::atof(output.substr(0, space).c_str());
   checksum = output.substr(space + 1);
   return true;
}
