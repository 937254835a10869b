#include "platformLinux/linuxHostLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace
{
   struct Request
   {
      std::string host;
      HostLookup::Result result;
   };

   std::mutex lock;
   std::condition_variable wake;
   std::deque<Request> waiting;
   std::deque<HostLookup::Result> finished;
   // The socket whose lookup the worker is running, or InvalidSocket; set
   // to InvalidSocket by cancel so the answer is thrown away.
   NetSocket running = InvalidSocket;
   bool stopping = false;
   std::thread worker;

   void lookUp(const std::string &host, HostLookup::Result &result)
   {
      addrinfo hints;
      memset(&hints, 0, sizeof(hints));
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo *found = nullptr;
      result.found = getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found;
      if (result.found)
         memcpy(result.address, &reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr, 4);
      if (found)
         freeaddrinfo(found);
   }

   void workerLoop()
   {
      std::unique_lock<std::mutex> guard(lock);
      for (;;)
      {
         wake.wait(guard, [] { return stopping || !waiting.empty(); });
         if (stopping)
            return;
         Request request = waiting.front();
         waiting.pop_front();
         running = request.result.socket;
         guard.unlock();
         lookUp(request.host, request.result);
         guard.lock();
         if (running == request.result.socket && !stopping)
            finished.push_back(request.result);
         running = InvalidSocket;
      }
   }
}

void HostLookup::start()
{
   std::lock_guard<std::mutex> guard(lock);
   if (worker.joinable())
      return;
   stopping = false;
   worker = std::thread(workerLoop);
}

void HostLookup::stop()
{
   {
      std::lock_guard<std::mutex> guard(lock);
      stopping = true;
      waiting.clear();
      finished.clear();
      running = InvalidSocket;
   }
   wake.notify_all();
   if (worker.joinable())
      worker.join();
}

bool HostLookup::begin(const char *host, NetSocket socket, U16 port)
{
   std::lock_guard<std::mutex> guard(lock);
   if (!worker.joinable() || stopping || strlen(host) > 255)
      return false;
   Request request;
   request.host = host;
   request.result.socket = socket;
   request.result.port = port;
   request.result.found = false;
   memset(request.result.address, 0, 4);
   waiting.push_back(request);
   wake.notify_one();
   return true;
}

bool HostLookup::cancel(NetSocket socket)
{
   std::lock_guard<std::mutex> guard(lock);
   bool had = false;
   for (auto it = waiting.begin(); it != waiting.end();)
   {
      if (it->result.socket == socket)
      {
         it = waiting.erase(it);
         had = true;
      }
      else
         ++it;
   }
   for (auto it = finished.begin(); it != finished.end();)
   {
      if (it->socket == socket)
      {
         it = finished.erase(it);
         had = true;
      }
      else
         ++it;
   }
   if (running == socket)
   {
      running = InvalidSocket;
      had = true;
   }
   return had;
}

bool HostLookup::takeFinished(Result *result)
{
   std::lock_guard<std::mutex> guard(lock);
   if (finished.empty())
      return false;
   *result = finished.front();
   finished.pop_front();
   return true;
}
