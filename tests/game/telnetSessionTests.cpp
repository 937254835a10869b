// The telnet console as a person meets it: the engine runs a script that opens
// the console, and the system's telnet client logs in over 127.0.0.1.
#include "platform/types.h"
#include "testing/tempDirectory.h"
#include "testing/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
   /// A program with its standard input and output on pipes.
   class Child
   {
   public:
      Child(const std::vector<std::string> &arguments, const std::string &outputFile = "")
      {
         int in[2], out[2];
         EXPECT_EQ(pipe(in), 0);
         EXPECT_EQ(pipe(out), 0);
         pid = fork();
         if (pid == 0)
         {
            dup2(in[0], STDIN_FILENO);
            int target = outputFile.empty() ? out[1] : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(target, STDOUT_FILENO);
            dup2(target, STDERR_FILENO);
            close(in[1]);
            close(out[0]);
            std::vector<char *> argv;
            for (const std::string &a : arguments)
               argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
         }
         close(in[0]);
         close(out[1]);
         input = in[1];
         output = out[0];
      }

      ~Child()
      {
         close(input);
         close(output);
         if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0)
         {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
         }
      }

      void type(const std::string &text) { EXPECT_EQ(write(input, text.data(), text.size()), ssize_t(text.size())); }

      /// Reads until the text has been seen (carriage returns and the 0
      /// bytes that end console lines left out) or the time is up. The
      /// deadline only ends a test that went wrong: a loaded machine may take
      /// seconds to start a sanitizer build.
      bool waitFor(const std::string &text, int milliseconds = 30000)
      {
         auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
         while (seen.find(text, consumed) == std::string::npos)
         {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                              .count());
            if (left <= 0)
               return false;
            pollfd p = {output, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
               return false;
            char buffer[4096];
            ssize_t count = read(output, buffer, sizeof(buffer));
            if (count <= 0)
               return seen.find(text, consumed) != std::string::npos;
            for (ssize_t i = 0; i < count; i++)
               if (buffer[i] != '\r' && buffer[i] != 0)
                  seen += buffer[i];
         }
         consumed = seen.find(text, consumed) + text.size();
         return true;
      }

      /// The exit code, or -1 when it did not end in time.
      int waitForExit(int seconds)
      {
         for (int i = 0; i < seconds * 100; i++)
         {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
               pid = -1;
               return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
         return -1;
      }

      std::string seen;
      size_t consumed = 0;

   private:
      pid_t pid = -1;
      int input = -1;
      int output = -1;
   };

   std::string fileText(const std::string &path)
   {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
   }

   bool waitForFileText(const std::string &path, const std::string &text)
   {
      for (int i = 0; i < 3000; i++)
      {
         if (fileText(path).find(text) != std::string::npos)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return false;
   }

   std::vector<std::string> telnetTo(U16 port)
   {
      return {"telnet", "127.0.0.1", std::to_string(port)};
   }
}

TEST(TelnetSession, RealTelnetClientLogsInListensAndRunsScript)
{
   TempDirectory directory;
   TempDirectory::writeFile("main.cs", "telnetSetParameters($Game::argv2, \"fullSecret\", \"listenSecret\");\n"
                                       "echo(\"telnet ready\");\n");
   U16 port = freeLoopbackPort();
   std::string output = directory.path + "/engine.txt";
   Child engine({CRELIX_EXECUTABLE, "main.cs", std::to_string(port)}, output);
   ASSERT_TRUE(waitForFileText(output, "telnet ready"));

   // Three wrong passwords: two answers, then the connection closes.
   {
      Child wrong(telnetTo(port));
      ASSERT_TRUE(wrong.waitFor("Crelix Telnet Remote Console\n\nEnter Password:"));
      wrong.type("guess1\n");
      EXPECT_TRUE(wrong.waitFor("Nope... try agian.\nEnter Password:"));
      wrong.type("guess2\n");
      EXPECT_TRUE(wrong.waitFor("Nope... try agian.\nEnter Password:"));
      wrong.type("guess3\n");
      EXPECT_TRUE(wrong.waitFor("Too many tries... cya."));
      EXPECT_TRUE(wrong.waitFor("Connection closed by foreign host."));
      EXPECT_EQ(wrong.seen.find("guess"), std::string::npos) << "a password was echoed";
   }

   // The third failure makes this address wait 4 s before its next greeting.
   Child listener(telnetTo(port));
   ASSERT_TRUE(listener.waitFor("Enter Password:", 40000));
   listener.type("listenSecret\n");
   ASSERT_TRUE(listener.waitFor("Connected.\n"));
   listener.type("echo(\"from the listener\");\n");

   Child full(telnetTo(port));
   ASSERT_TRUE(full.waitFor("Enter Password:"));
   full.type("fullSecret\n");
   full.type("echo(\"hello from \" @ \"telnet\");\n");
   EXPECT_TRUE(full.waitFor("hello from telnet"));
   EXPECT_TRUE(listener.waitFor("hello from telnet"));

   // A line keeps its first 511 characters: the closing of this echo is the
   // 511th, and what follows is dropped.
   std::string line = "echo(\"" + std::string(502, 'x') + "\");" + "echo(\"beyond\");";
   full.type(line + "\n");
   EXPECT_TRUE(full.waitFor(std::string(502, 'x') + "\n")) << full.seen;

   full.type("quit();\n");
   EXPECT_EQ(engine.waitForExit(30), 0);

   std::string printed = fileText(output);
   EXPECT_NE(printed.find("Telnet connection from 127.0.0.1"), std::string::npos);
   EXPECT_NE(printed.find("hello from telnet"), std::string::npos);
   EXPECT_NE(printed.find(std::string(502, 'x')), std::string::npos);
   EXPECT_EQ(printed.find("from the listener"), std::string::npos);
   EXPECT_EQ(printed.find("beyond"), std::string::npos);
   EXPECT_EQ(printed.find("Secret"), std::string::npos) << "a password reached the console";
}
