/*
 * Drives a process-wide list of tickables from one shared clock. advanceAll turns elapsed
 * milliseconds into whole ticks and runs its passes through forEachTickable, which copes with
 * tickables being created or destroyed inside a callback. The constructor appends to the list, and
 * the destructor removes its entry or, during a walk, blanks it.
 */
#include "core/iTickable.h"

namespace
{
   U32 lastTickTime = 0;   ///< a multiple of 32: the time of the last tick
   U32 totalTime = 0;      ///< real milliseconds handed to advanceAll
   U32 lastDelta = 0;      ///< last tick time - total time, 0 to 31

   // While a walk runs, a destroyed tickable leaves a null hole (filled in
   // when the outermost walk ends) so that indexes stay valid.
   U32 walkDepth = 0;
   bool haveHoles = false;

   template <class Call>
   void forEachTickable(bool processingOnly, Call call)
   {
      Vector<ITickable *> &list = ITickable::getList();
      // The count is fixed before the walk, so tickables appended by a callback wait for the next
      // pass.
      U32 count = list.size();
      walkDepth++;
      for (U32 i = 0; i < count; i++)
      {
         ITickable *t = list[i];
         if (t && (!processingOnly || t->isProcessingTicks()))
            call(t);
      }
      // A nested walk must not compact the list, because that would shift the indexes of the walk
      // around it.
      if (--walkDepth == 0 && haveHoles)
      {
         U32 kept = 0;
         for (U32 i = 0; i < list.size(); i++)
            if (list[i])
               list[kept++] = list[i];
         list.resize(kept);
         haveHoles = false;
      }
   }
}

ITickable::ITickable()
   : mProcessTicks(false)
{
   getList().pushBack(this);
}

ITickable::~ITickable()
{
   Vector<ITickable *> &list = getList();
   for (U32 i = 0; i < list.size(); i++)
   {
      if (list[i] != this)
         continue;
      if (walkDepth)
      {
         list[i] = nullptr;
         haveHoles = true;
      }
      else
         list.erase(i);
      return;
   }
}

Vector<ITickable *> &ITickable::getList()
{
   static Vector<ITickable *> list;
   return list;
}

bool ITickable::advanceAll(U32 elapsedMs)
{
   U32 newTime = totalTime + elapsedMs;
   // Rounds up to a tick boundary: from 0, 40 ms gives target 64, two ticks due, lastDelta 24 and
   // delta 0.75.
   U32 target = (newTime + TickMs - 1) / TickMs * TickMs;
   U32 due = (target - lastTickTime) / TickMs;

   if (due > 0)
   {
      // The last frame was drawn between ticks, so tickables return to the exact tick state before
      // the next tick builds on it.
      if (lastDelta != 0)
         forEachTickable(true, [](ITickable *t) { t->interpolateTick(0.0f); });
      while (lastTickTime != target)
      {
         forEachTickable(true, [](ITickable *t) { t->processTick(); });
         lastTickTime += TickMs;
      }
   }

   lastDelta = target - newTime;
   F32 delta = F32(lastDelta) / F32(TickMs);
   forEachTickable(true, [delta](ITickable *t) { t->interpolateTick(delta); });

   F32 seconds = F32(elapsedMs) / 1000.0f;
   forEachTickable(false, [seconds](ITickable *t) { t->advanceTime(seconds); });

   totalTime = newTime;
   return due > 0;
}

bool ITickable::anyProcessing()
{
   for (ITickable *t : getList())
      if (t && t->isProcessingTicks())
         return true;
   return false;
}

void ITickable::resetTime()
{
   lastTickTime = 0;
   totalTime = 0;
   lastDelta = 0;
}
