#include "platformLinux/linuxHostLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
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
   std::condition_variable wake;   // the worker: a lookup is waiting, or stop
   std::condition_variable idle;   // a fork: the worker's lookup is done
   std::deque<Request> waiting;
   std::deque<HostLookup::Result> finished;
   // The socket whose lookup the worker is running, or InvalidSocket; set
   // to InvalidSocket by cancel so the answer is thrown away.
   NetSocket running = InvalidSocket;
   bool lookingUp = false;  // the worker is in a lookup (unlocked)
   bool workerWaiting = false;   // the worker has started and waits for work
   bool started = false;    // between start and stop: lookups may begin
   bool stopping = false;
   bool forking = false;    // no lookup starts until the fork is over
   std::thread worker;      // made by the first lookup
   bool forkHandlersInstalled = false;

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
      workerWaiting = true;
      idle.notify_all();
      for (;;)
      {
         wake.wait(guard, [] { return stopping || (!waiting.empty() && !forking); });
         if (stopping)
            return;
         Request request = waiting.front();
         waiting.pop_front();
         running = request.result.socket;
         lookingUp = true;
         guard.unlock();
         lookUp(request.host, request.result);
         guard.lock();
         if (running == request.result.socket && !stopping)
            finished.push_back(request.result);
         running = InvalidSocket;
         lookingUp = false;
         idle.notify_all();
      }
   }

   // Called with the lock held.
   void startWorker()
   {
      if (!worker.joinable())
      {
         workerWaiting = false;
         worker = std::thread(workerLoop);
      }
   }

   // A fork copies only the forking thread, and with it any lock another
   // thread holds (the allocator's, the resolver's): the fork waits until the
   // worker has started and its lookup has ended, and holds the queue's lock
   // across it. The child,
   // which has no worker, forgets the parent's (its thread object and the
   // wait state of its condition variables); its next takeFinished or begin
   // starts a worker of its own for the lookups it inherited.
   void beforeFork()
   {
      std::unique_lock<std::mutex> guard(lock);
      forking = true;
      idle.wait(guard, [] { return !worker.joinable() || (workerWaiting && !lookingUp); });
      guard.release();
   }
   void afterForkInParent()
   {
      forking = false;
      lock.unlock();
      wake.notify_one();
   }
   void afterForkInChild()
   {
      new (&worker) std::thread();
      new (&wake) std::condition_variable();
      new (&idle) std::condition_variable();
      forking = false;
      lock.unlock();
   }
}

void HostLookup::start()
{
   std::lock_guard<std::mutex> guard(lock);
   if (!forkHandlersInstalled)
   {
      pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
      forkHandlersInstalled = true;
   }
   started = true;
   stopping = false;
}

void HostLookup::stop()
{
   {
      std::lock_guard<std::mutex> guard(lock);
      started = false;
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
   if (!started || strlen(host) > 255)
      return false;
   startWorker();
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
   if (started && !waiting.empty())
      startWorker();
   if (finished.empty())
      return false;
   *result = finished.front();
   finished.pop_front();
   return true;
}
