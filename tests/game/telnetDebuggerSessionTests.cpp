// The script debugger as a debugging client meets it: the engine runs a
// script that opens the debugger and waits, and this test speaks the line
// protocol to it over 127.0.0.1, setting breakpoints, stepping and
// evaluating while the engine's script runs.
#include "platform/types.h"
#include "testing/tempDirectory.h"
#include "testing/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
   // The child inherits the current directory, so the relative "main.cs" is the file the test
   // wrote, and the port reaches that script as $Game::argv2. Standard output and error share one
   // file.
   pid_t startEngine(U16 port, const std::string &outputFile)
   {
      pid_t pid = fork();
      if (pid == 0)
      {
         int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         dup2(out, STDOUT_FILENO);
         dup2(out, STDERR_FILENO);
         std::string portText = std::to_string(port);
         execl(CRELIX_EXECUTABLE, CRELIX_EXECUTABLE, "main.cs", portText.c_str(), static_cast<char *>(nullptr));
         // Reached when execl fails. _exit skips the exit handlers and stdio flushing copied from
         // the test process, and waitForExit then reports 127.
         _exit(127);
      }
      return pid;
   }

   // Polls 100 times per second of allowance, so 10 seconds means 1000 polls. Gives the exit code,
   // or -1 when the process died by a signal or ran out of time.
   int waitForExit(pid_t pid, int seconds)
   {
      for (int i = 0; i < seconds * 100; i++)
      {
         int status = 0;
         if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // The blocking waitpid after the kill reaps the process, so a hung engine neither outlives
      // the test nor stays a zombie.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
   }

   /// One debugging client: lines out, CR LF lines in.
   class DebugClient
   {
   public:
      // The engine needs time to start and reach the call that opens the port, so a refused
      // connection is tried again, up to 500 times with 10 ms between tries. Callers check
      // connected() before they send anything.
      explicit DebugClient(U16 port)
      {
         for (int i = 0; i < 500 && s < 0; i++)
         {
            s = connectLoopback(port);
            if (s < 0)
               std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
      }
      ~DebugClient()
      {
         if (s >= 0)
            close(s);
      }

      bool connected() const { return s >= 0; }
      // Commands end in a bare LF, unlike the CR LF that rawLine looks for in the replies.
      void line(const std::string &text)
      {
         std::string l = text + "\n";
         EXPECT_EQ(write(s, l.data(), l.size()), ssize_t(l.size()));
      }

      /// The next line that is not console output ("COUT ..."), without its
      /// CR LF; "<closed>" or "<timeout>" when none comes.
      std::string next()
      {
         // Console output can arrive between any two replies, so it is put aside here and the
         // tests compare protocol lines alone. Each rawLine call starts a new 10 second deadline,
         // so console lines extend the total wait.
         for (;;)
         {
            std::string got = rawLine();
            if (got.compare(0, 5, "COUT ") == 0)
            {
               output.push_back(got.substr(5));
               continue;
            }
            return got;
         }
      }

      std::vector<std::string> output;

   private:
      // One recv may bring half a line or several lines. What follows the first CR LF stays in
      // pending for later calls, and pending is searched before the socket, so lines already
      // received are still delivered after the engine has closed the connection.
      std::string rawLine()
      {
         auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         for (;;)
         {
            size_t at = pending.find("\r\n");
            if (at != std::string::npos)
            {
               std::string got = pending.substr(0, at);
               pending.erase(0, at + 2);
               return got;
            }
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                              .count());
            pollfd p = {s, POLLIN, 0};
            // The check on left comes first because poll takes a negative timeout as "wait
            // forever".
            if (left <= 0 || poll(&p, 1, left) <= 0)
               return "<timeout>";
            char buffer[4096];
            ssize_t n = recv(s, buffer, sizeof(buffer), 0);
            // Zero is an orderly close and a negative count an error; both end the conversation.
            // An unfinished line stays in pending and is not returned.
            if (n <= 0)
               return "<closed>";
            pending.append(buffer, size_t(n));
         }
      }

      int s = -1;
      std::string pending;
   };

   // compare clips the range to the text's length, so a text shorter than the prefix is simply
   // unequal.
   bool startsWith(const std::string &text, const std::string &prefix)
   {
      return text.compare(0, prefix.size(), prefix) == 0;
   }

   // The numbers on the right are the script's line numbers, which the breakpoints and BREAK
   // replies in the test rely on; an added or removed line shifts them. inner(1) gives 10, outer()
   // gives 11, and caller() stores that 11 in $done.
   const char *LibraryScript = "// the library being debugged\n" // 1
                               "function counted(%n)\n"          // 2
                               "{\n"                             // 3
                               "   $counted = %n;\n"             // 4
                               "}\n"                             // 5
                               "\n"                              // 6
                               "function inner(%x)\n"            // 7
                               "{\n"                             // 8
                               "   %y = %x * 10;\n"              // 9
                               "   return %y;\n"                 // 10
                               "}\n"                             // 11
                               "\n"                              // 12
                               "function outer()\n"              // 13
                               "{\n"                             // 14
                               "   %a = inner(1);\n"             // 15
                               "   %b = %a + 1;\n"               // 16
                               "   return %b;\n"                 // 17
                               "}\n"                             // 18
                               "\n"                              // 19
                               "function caller()\n"             // 20
                               "{\n"                             // 21
                               "   %r = outer();\n"              // 22
                               "   $done = %r;\n"                // 23
                               "}\n";                            // 24

   // The order matters: lib.cs is loaded before the debugger opens, so the client finds it in the
   // file list, while late.cs loads after the breakpoints are set. The seven calls of counted() go
   // past the second stop of a breakpoint with pass count 3.
   const char *MainScript = "exec(\"mod/lib.cs\");\n"
                            "%mainLocal = 42;\n"
                            "dbgSetParameters($Game::argv2, \"debugPass\", true);\n"
                            "for (%i = 1; %i <= 7; %i++)\n"
                            "   counted(%i);\n"
                            "caller();\n"
                            "exec(\"mod/late.cs\");\n"
                            "echo(\"debugged to the end \" @ $done);\n"
                            "quit();\n";

   const char *LateScript = "\n"                      // 1
                            "$late = 1;\n"            // 2
                            "echo(\"late ran\");\n";  // 3
}

TEST(TelnetDebuggerSession, ClientBreaksStepsAndEvaluatesInARunningEngine)
{
   TempDirectory directory;
   ASSERT_EQ(mkdir("mod", 0755), 0);
   TempDirectory::writeFile("mod/lib.cs", LibraryScript);
   TempDirectory::writeFile("mod/late.cs", LateScript);
   TempDirectory::writeFile("main.cs", MainScript);
   U16 port = freeLoopbackPort();
   pid_t engine = startEngine(port, directory.path + "/engine.txt");

   {
      // The inner scope closes this client before the real one connects. The refusal ends this
      // connection, yet the engine must go on accepting others.
      DebugClient wrong(port);
      ASSERT_TRUE(wrong.connected());
      wrong.line("notThePassword");
      EXPECT_EQ(wrong.next(), "PASS WrongPassword.");
      EXPECT_EQ(wrong.next(), "<closed>");
   }

   DebugClient client(port);
   ASSERT_TRUE(client.connected());
   client.line("debugPass");
   ASSERT_EQ(client.next(), "PASS Connected.");

   client.line("FILELIST");
   std::string files = client.next();
   ASSERT_TRUE(startsWith(files, "FILELISTOUT "));
   std::string lib, late;
   // 12 is the length of "FILELISTOUT ". The file is found by its ending, and the engine's own
   // spelling of the path is then used in the later commands and expected replies.
   std::istringstream names(files.substr(12));
   for (std::string name; names >> name;)
      if (name.size() >= 6 && name.compare(name.size() - 6, 6, "lib.cs") == 0)
         lib = name;
   ASSERT_FALSE(lib.empty()) << files;
   // late.cs has not run yet, so its name is built from its neighbour's: "mod/lib.cs" would give
   // "mod/late.cs".
   late = lib.substr(0, lib.size() - 6) + "late.cs";

   client.line("HELLO");
   EXPECT_EQ(client.next(), "DBGERR Invalid command!");
   client.line("BRKSET " + lib + " 4 0 3");   // no condition
   EXPECT_EQ(client.next(), "DBGERR Invalid command!");
   client.line("BREAKLIST nofile.cs");
   EXPECT_EQ(client.next(), "DBGERR No such file!");
   client.line("BREAKLIST " + lib);
   EXPECT_TRUE(startsWith(client.next(), "BREAKLISTOUT " + lib + " "));

   // A line without code moves to the next that has some; one after the
   // last statement is refused.
   client.line("BRKSET " + lib + " 6 0 0 true");
   std::string moved = client.next();
   ASSERT_TRUE(startsWith(moved, "BRKMOV " + lib + " 6 ")) << moved;
   // The last field is the new line number. The test asks only that it lies after 6, then clears
   // that breakpoint so it cannot cause a stop the steps below don't expect.
   EXPECT_GT(std::stoi(moved.substr(moved.rfind(' ') + 1)), 6);
   client.line("BRKCLR " + lib + " " + moved.substr(moved.rfind(' ') + 1));
   client.line("BRKSET " + lib + " 40 0 0 true");
   EXPECT_EQ(client.next(), "BRKCLR " + lib + " 40");

   client.line("BRKSET " + lib + " 4 0 3 true");
   client.line("BRKSET " + lib + " 15 0 0 true");
   client.line("BRKSET " + late + " 1 0 0 true");   // not loaded yet
   client.line("CONTINUE");                         // the engine was waiting: no RUNNING

   // Pass count 3: stops at the third and the sixth call.
   for (int hit : {3, 6})
   {
      // Breakpoints that were accepted as given are not answered, so the next protocol line is
      // already the first stop.
      std::string stop = client.next();
      EXPECT_TRUE(startsWith(stop, "BREAK " + lib + " 4 counted ")) << stop;
      // The word after EVAL is a tag that comes back with the value, and 0 is the innermost frame.
      // At the third call "EVAL n3 0 %n" answers "EVALOUT n3 3".
      client.line("EVAL n" + std::to_string(hit) + " 0 %n");
      EXPECT_EQ(client.next(), "EVALOUT n" + std::to_string(hit) + " " + std::to_string(hit));
      if (hit == 6)
         client.line("BRKCLR " + lib + " 4");
      client.line("CONTINUE");
      EXPECT_EQ(client.next(), "RUNNING");
   }

   std::string stop = client.next();
   EXPECT_TRUE(startsWith(stop, "BREAK " + lib + " 15 outer " + lib + " 22 caller")) << stop;
   client.line("STEPOVER");
   EXPECT_EQ(client.next(), "RUNNING");
   stop = client.next();
   EXPECT_TRUE(startsWith(stop, "BREAK " + lib + " 16 outer ")) << stop;
   client.line("EVAL a 0 %a");
   EXPECT_EQ(client.next(), "EVALOUT a 10");
   // Frame 99 is deeper than the stack, and the answer comes from the outermost frame, where
   // main.cs set %mainLocal.
   client.line("EVAL main 99 %mainLocal");
   EXPECT_EQ(client.next(), "EVALOUT main 42");
   // An unset variable is answered with a pair of quotes, so the reply still has a value field.
   client.line("EVAL empty 0 %nothing");
   EXPECT_EQ(client.next(), "EVALOUT empty \"\"");
   client.line("STEPOUT");
   EXPECT_EQ(client.next(), "RUNNING");
   stop = client.next();
   EXPECT_TRUE(startsWith(stop, "BREAK " + lib + " 23 caller ")) << stop;
   client.line("CONTINUE");
   EXPECT_EQ(client.next(), "RUNNING");

   // The breakpoint set before its file was loaded moves when it loads.
   EXPECT_EQ(client.next(), "LOAD " + late);
   EXPECT_EQ(client.next(), "BRKMOV " + late + " 1 2");
   stop = client.next();
   EXPECT_TRUE(startsWith(stop, "BREAK " + late + " 2 ")) << stop;
   client.line("STEPIN");
   EXPECT_EQ(client.next(), "RUNNING");
   stop = client.next();
   EXPECT_TRUE(startsWith(stop, "BREAK " + late + " 3 ")) << stop;
   client.line("CONTINUE");
   EXPECT_EQ(client.next(), "RUNNING");

   EXPECT_EQ(waitForExit(engine, 10), 0);
   client.next();   // the rest of the console output
   bool sawEnd = false;
   // The final echo came after the last reply that was read, so the call above had to collect it
   // first. The 11 is outer's result, 10 + 1, which shows that the stops and evaluations left the
   // script's values alone.
   for (const std::string &line : client.output)
      sawEnd = sawEnd || line == "debugged to the end 11";
   EXPECT_TRUE(sawEnd);
}
