// An HTTP download through the engine against curl: a server thread here
// answers every GET on 127.0.0.1 with a 100 MB body of 1 KB lines; curl
// fetches it to /dev/null, then the engine itself (crelix on a script)
// fetches it with an HTTPObject whose "onLine" counts the lines, while a
// 50 ms script timer notes how late it fires. Prints both times, their ratio
// beside the goal (at most 1.5 times curl's), the engine's rate and the
// timer's worst lateness. Arguments: the body's size in MB (default 100).
#include "benchEngineProcess.h"
#include "testing/loopback.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
   using Clock = std::chrono::steady_clock;

   const size_t LineBytes = 1024;

   /// Answers each connection's request with the body, then closes it.
   void serve(int listening, size_t bodyBytes, const std::atomic<bool> *stop)
   {
      std::string line(LineBytes - 1, 'x');
      line += '\n';
      std::string block;
      while (block.size() < (1 << 20))
         block += line;
      while (!*stop)
      {
         int client = accept(listening, nullptr, nullptr);
         if (client < 0)
            continue;
         // The request ends with an empty line.
         std::string request;
         char buffer[4096];
         while (request.find("\r\n\r\n") == std::string::npos)
         {
            ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
               break;
            request.append(buffer, size_t(got));
         }
         std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(bodyBytes) + "\r\nConnection: close\r\n\r\n";
         bool good = send(client, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
         for (size_t sent = 0; good && sent < bodyBytes;)
         {
            const size_t piece = std::min(block.size(), bodyBytes - sent);
            for (size_t at = 0; good && at < piece;)
            {
               ssize_t put = send(client, block.data() + at, piece - at, MSG_NOSIGNAL);
               good = put > 0;
               at += good ? size_t(put) : 0;
            }
            sent += piece;
         }
         shutdown(client, SHUT_WR);
         while (recv(client, buffer, sizeof(buffer), 0) > 0)
         {
         }
         close(client);
      }
   }

   double secondsSince(Clock::time_point start)
   {
      return std::chrono::duration<double>(Clock::now() - start).count();
   }

   std::string readAll(const std::string &path)
   {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
   }

   /// The number after the marker in the text, or -1.
   long numberAfter(const std::string &text, const std::string &marker)
   {
      const size_t at = text.find(marker);
      return at == std::string::npos ? -1 : std::atol(text.c_str() + at + marker.size());
   }
}

int main(int argc, char **argv)
{
   const size_t megabytes = argc > 1 ? size_t(std::atol(argv[1])) : 100;
   const size_t bodyBytes = megabytes << 20;
   U16 port = 0;
   int listening = boundLoopbackSocket(SOCK_STREAM, &port);
   listen(listening, 4);
   std::atomic<bool> stop(false);
   std::thread server(serve, listening, bodyBytes, &stop);
   const std::string url = "127.0.0.1:" + std::to_string(port) + "/big.txt";

   // curl, best of three.
   double curlSeconds = 1e9;
   for (int i = 0; i < 3; i++)
   {
      const Clock::time_point start = Clock::now();
      if (std::system(("curl -s -o /dev/null http://" + url).c_str()) != 0)
      {
         std::printf("curl failed\n");
         return 1;
      }
      curlSeconds = std::min(curlSeconds, secondsSince(start));
   }

   const std::string folder = benchEngine::writeScript(
      "new HTTPObject(Fetch);\n"
      "function Fetch::onLine(%this, %line) { $lines++; }\n"
      "function Fetch::onDisconnect(%this)\n"
      "{\n"
      "   echo(\"lines \" @ $lines @ \" ms \" @ getRealTime() - $start @ \" late \" @ $worstLate @ \" ticks \" @ $ticks);\n"
      "   quit();\n"
      "}\n"
      "function tick()\n"
      "{\n"
      "   %late = getRealTime() - $due;\n"
      "   if (%late > $worstLate)\n"
      "      $worstLate = %late;\n"
      "   $ticks++;\n"
      "   $due = getRealTime() + 50;\n"
      "   schedule(50, 0, tick);\n"
      "}\n"
      "$worstLate = 0;\n"
      "$start = getRealTime();\n"
      "$due = $start + 50;\n"
      "schedule(50, 0, tick);\n"
      "Fetch.get(\"" + url + "\", \"/big.txt\");\n");
   const std::string output = folder + "/output.txt";
   const Clock::time_point start = Clock::now();
   const int status = std::system(("cd '" + folder + "' && timeout 300 " CRELIX_EXECUTABLE " bench.cs > output.txt 2>&1").c_str());
   const double engineSeconds = secondsSince(start);
   const std::string text = readAll(output);
   const long lines = numberAfter(text, "lines ");
   const long scriptMs = numberAfter(text, " ms ");
   const long late = numberAfter(text, " late ");
   std::system(("rm -rf '" + folder + "'").c_str());
   stop = true;
   close(connectLoopback(port));
   server.join();
   close(listening);

   if (status != 0 || lines != long(bodyBytes / LineBytes))
   {
      std::printf("the engine's fetch failed (status %d, %ld lines of %zu)\n", status, lines, bodyBytes / LineBytes);
      return 1;
   }
   const double fetchSeconds = double(scriptMs) / 1000.0;
   std::printf("HTTP download of %zu MB in 1 KB lines on 127.0.0.1\n", megabytes);
   std::printf("  curl to /dev/null:         %8.3f s\n", curlSeconds);
   std::printf("  HTTPObject, onLine a line: %8.3f s (%.0f MB/s; the whole run with start-up %.3f s)\n", fetchSeconds,
               double(megabytes) / fetchSeconds, engineSeconds);
   std::printf("  ratio to curl:             %8.2f (goal: at most 1.5)\n", fetchSeconds / curlSeconds);
   std::printf("  a 50 ms script timer:      at most %ld ms late\n", late);
   return 0;
}
