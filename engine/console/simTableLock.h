// A recursive lock for the object tables, whose critical sections are a few
// loads long and are almost always taken by the main thread alone.
//
// Behaves as a recursive mutex: the owning thread may lock again and unlocks
// as many times; other threads wait. Taking a free lock costs one atomic
// exchange, releasing it one store, and a nested lock no atomic at all.
// A waiting thread spins briefly and then yields, so the lock must never be
// held across anything that blocks or runs long (script, events, I/O).
#pragma once
#include "platform/types.h"

#include <atomic>
#include <thread>

class SimTableLock
{
public:
   SimTableLock() : mOwner(nullptr), mDepth(0) {}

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

   SimTableLock(const SimTableLock &) = delete;
   SimTableLock &operator=(const SimTableLock &) = delete;
};

// Holds a table lock for one scope.
class SimTableLockHandle
{
public:
   explicit SimTableLockHandle(SimTableLock &lock) : mLock(lock) { mLock.lock(); }
   ~SimTableLockHandle() { mLock.unlock(); }

private:
   SimTableLock &mLock;

   SimTableLockHandle(const SimTableLockHandle &) = delete;
   SimTableLockHandle &operator=(const SimTableLockHandle &) = delete;
};
