// A recursive lock for the object tables and the sets, which the main thread
// takes all the time and other threads almost never.
//
// Behaves as a recursive mutex: the owning thread may lock again and unlocks
// as many times; other threads wait. Taking a free lock costs one atomic
// exchange, releasing it one store, and a nested lock no atomic at all.
// A waiting thread spins briefly and then yields instead of sleeping, so it
// suits locks that another thread seldom waits for.
#pragma once
#include "platform/types.h"

#include <atomic>
#include <thread>

class SimLock
{
public:
   SimLock() : mOwner(nullptr), mDepth(0) {}

   void lock()
   {
      const void *self = threadToken();
      if (mOwner.load(std::memory_order_relaxed) == self)
      {
         // Only this thread stores its own token, so the test is exact.
         mDepth++;
         return;
      }
      const void *expected = nullptr;
      if (!mOwner.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
         waitFor(self);
      mDepth = 1;
   }

   void unlock()
   {
      if (--mDepth == 0)
         mOwner.store(nullptr, std::memory_order_release);
   }

private:
   // An address unique to the calling thread while it lives.
   static const void *threadToken()
   {
      static thread_local char token;
      return &token;
   }

   void waitFor(const void *self)
   {
      for (U32 tries = 0;; tries++)
      {
         const void *expected = nullptr;
         if (mOwner.load(std::memory_order_relaxed) == nullptr &&
             mOwner.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
            return;
         if (tries >= 64)
            std::this_thread::yield();
      }
   }

   std::atomic<const void *> mOwner;
   U32 mDepth;   // touched only by the owner

   SimLock(const SimLock &) = delete;
   SimLock &operator=(const SimLock &) = delete;
};

// Holds a table lock for one scope.
class SimLockHandle
{
public:
   explicit SimLockHandle(SimLock &lock) : mLock(lock) { mLock.lock(); }
   ~SimLockHandle() { mLock.unlock(); }

private:
   SimLock &mLock;

   SimLockHandle(const SimLockHandle &) = delete;
   SimLockHandle &operator=(const SimLockHandle &) = delete;
};
