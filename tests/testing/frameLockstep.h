// Keeps the frame loops of two forked test processes together. Each side
// advances its simulated clock a fixed step per frame, so a side the machine
// leaves unscheduled falls behind in simulated time while the other runs on:
// its peer sees time-outs and resends that never happen in a real game, and
// fills the late side's socket buffer until datagrams are dropped. With a
// lockstep, neither side gets more than Window frames ahead of the other.
// Make it before the fork; each process passes its own side (0 or 1) and
// calls finish when its loop ends, so the other never waits on it again.
// A side that waits longer than MaxWaitMs of real time at once goes on
// alone from then on, so a peer that died or left early cannot hang a test.
#pragma once
#include "platform/types.h"

#include <atomic>
#include <chrono>
#include <new>
#include <sys/mman.h>
#include <thread>

class FrameLockstep
{
public:
   enum
   {
      Window = 8,          ///< frames one side may run ahead
      MaxWaitMs = 30000,   ///< longest real wait for the other side
   };

   FrameLockstep()
   {
      void *shared = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      mCounts = shared == MAP_FAILED ? nullptr : new (shared) Counts;
   }
   ~FrameLockstep()
   {
      if (mCounts)
         munmap(mCounts, sizeof(Counts));
   }
   FrameLockstep(const FrameLockstep &) = delete;
   FrameLockstep &operator=(const FrameLockstep &) = delete;

   /// Counts one frame of side and waits until the other side is at most
   /// Window frames behind it, or has finished.
   void step(int side)
   {
      if (!mCounts || mAlone)
         return;
      U32 mine = mCounts->frames[side].fetch_add(1) + 1;
      auto start = std::chrono::steady_clock::now();
      for (;;)
      {
         U32 other = mCounts->frames[1 - side].load();
         if (other == Finished || other + Window >= mine)
            return;
         if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(MaxWaitMs))
         {
            mAlone = true;
            return;
         }
         std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
   }

   /// Side's loop is over: the other side stops waiting for it.
   void finish(int side)
   {
      if (mCounts)
         mCounts->frames[side].store(Finished);
   }

private:
   static const U32 Finished = 0xFFFFFFFFu;
   struct Counts
   {
      std::atomic<U32> frames[2] = {{0}, {0}};
   };
   Counts *mCounts;
   bool mAlone = false;
};
