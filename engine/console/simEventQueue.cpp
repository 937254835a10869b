#include "console/simEventQueue.h"

#include "console/simEvent.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   enum
   {
      FirstHeapCapacity = 64,
      FirstIndexCapacity = 64,
      // Children per heap node: four 16-byte slots share a cache line, and
      // the heap is half as deep as a binary one.
      Arity = 4,
   };
}

SimEventQueue::SimEventQueue() : mIndex(nullptr), mIndexCapacity(0)
{
}

SimEventQueue::~SimEventQueue()
{
   memoryFree(mIndex);
}

//-----------------------------------------------------------------------------
// The heap

U64 SimEventQueue::orderOf(const SimEvent *event)
{
   return (U64(event->time) << 32) | event->sequenceCount;
}

void SimEventQueue::place(U32 position, const Slot &slot)
{
   mHeap[position] = slot;
   slot.event->queuePosition = position;
}

void SimEventQueue::siftUp(U32 position)
{
   const Slot slot = mHeap[position];
   while (position > 0)
   {
      const U32 parent = (position - 1) / Arity;
      if (slot.order >= mHeap[parent].order)
         break;
      place(position, mHeap[parent]);
      position = parent;
   }
   place(position, slot);
}

void SimEventQueue::siftDown(U32 position)
{
   const Slot slot = mHeap[position];
   const U32 count = mHeap.size();
   for (;;)
   {
      const U32 firstChild = Arity * position + 1;
      if (firstChild >= count)
         break;
      const U32 endChild = firstChild + Arity < count ? firstChild + Arity : count;
      U32 child = firstChild;
      for (U32 other = firstChild + 1; other < endChild; other++)
         if (mHeap[other].order < mHeap[child].order)
            child = other;
      if (mHeap[child].order >= slot.order)
         break;
      place(position, mHeap[child]);
      position = child;
   }
   place(position, slot);
}

void SimEventQueue::push(SimEvent *event)
{
   // Vectors grow by a fixed step; the heap doubles so that a long queue is
   // not copied on every few posts.
   if (mHeap.size() == mHeap.capacity())
      mHeap.reserve(mHeap.capacity() < FirstHeapCapacity ? U32(FirstHeapCapacity) : mHeap.capacity() * 2);
   const Slot slot = {orderOf(event), event};
   mHeap.pushBack(slot);
   siftUp(mHeap.size() - 1);
   indexInsert(event);
}

void SimEventQueue::takeOutAt(U32 position)
{
   SimEvent *event = mHeap[position].event;
   indexErase(event->sequenceCount);
   const Slot last = mHeap.last();
   mHeap.popBack();
   if (last.event != event)
   {
      place(position, last);
      // The moved event may belong above or below its new place.
      if (position > 0 && last.order < mHeap[(position - 1) / Arity].order)
         siftUp(position);
      else
         siftDown(position);
   }
}

SimEvent *SimEventQueue::popFirst()
{
   if (mHeap.empty())
      return nullptr;
   SimEvent *event = mHeap[0].event;
   takeOutAt(0);
   return event;
}

SimEvent *SimEventQueue::remove(U32 sequenceNumber)
{
   SimEvent *event = find(sequenceNumber);
   if (event)
      takeOutAt(event->queuePosition);
   return event;
}

void SimEventQueue::removeFor(SimObject *destination, Vector<SimEvent *> &removed)
{
   // One pass keeps the others in heap order of their own positions; the
   // heap is then rebuilt from the bottom up.
   U32 kept = 0;
   for (U32 i = 0; i < mHeap.size(); i++)
   {
      const Slot slot = mHeap[i];
      if (slot.event->destObject == destination)
      {
         indexErase(slot.event->sequenceCount);
         removed.pushBack(slot.event);
      }
      else
         place(kept++, slot);
   }
   if (kept == mHeap.size())
      return;
   mHeap.resize(kept);
   for (U32 i = kept / Arity + 1; i-- > 0;)
      if (i < kept)
         siftDown(i);
}

//-----------------------------------------------------------------------------
// The index by sequence number

U32 SimEventQueue::indexSlot(U32 sequenceNumber) const
{
   // Fibonacci hashing spreads consecutive numbers over the table.
   return U32((U64(sequenceNumber) * 2654435769u) & (mIndexCapacity - 1));
}

SimEvent *SimEventQueue::find(U32 sequenceNumber) const
{
   if (!mIndex)
      return nullptr;
   for (U32 slot = indexSlot(sequenceNumber);; slot = (slot + 1) & (mIndexCapacity - 1))
   {
      SimEvent *event = mIndex[slot];
      if (!event)
         return nullptr;
      if (event->sequenceCount == sequenceNumber)
         return event;
   }
}

void SimEventQueue::indexInsert(SimEvent *event)
{
   // Called once the event is in the heap, which the size then counts.
   if (2 * mHeap.size() > mIndexCapacity)
      growIndex();
   U32 slot = indexSlot(event->sequenceCount);
   while (mIndex[slot])
      slot = (slot + 1) & (mIndexCapacity - 1);
   mIndex[slot] = event;
}

void SimEventQueue::indexErase(U32 sequenceNumber)
{
   const U32 mask = mIndexCapacity - 1;
   U32 hole = indexSlot(sequenceNumber);
   while (mIndex[hole]->sequenceCount != sequenceNumber)
      hole = (hole + 1) & mask;
   mIndex[hole] = nullptr;

   // Close the hole: an entry further along the run moves back into it
   // unless its home slot lies cyclically after the hole.
   for (U32 slot = (hole + 1) & mask; mIndex[slot]; slot = (slot + 1) & mask)
   {
      const U32 home = indexSlot(mIndex[slot]->sequenceCount);
      const bool homeAfterHole = hole <= slot ? (hole < home && home <= slot) : (hole < home || home <= slot);
      if (homeAfterHole)
         continue;
      mIndex[hole] = mIndex[slot];
      mIndex[slot] = nullptr;
      hole = slot;
   }
}

void SimEventQueue::growIndex()
{
   SimEvent **old = mIndex;
   const U32 oldCapacity = mIndexCapacity;
   mIndexCapacity = oldCapacity ? oldCapacity * 2 : U32(FirstIndexCapacity);
   mIndex = static_cast<SimEvent **>(memoryAlloc(mIndexCapacity * U32(sizeof(SimEvent *)), true));
   memSet(mIndex, 0, mIndexCapacity * sizeof(SimEvent *));
   for (U32 i = 0; i < oldCapacity; i++)
   {
      if (!old[i])
         continue;
      U32 slot = indexSlot(old[i]->sequenceCount);
      while (mIndex[slot])
         slot = (slot + 1) & (mIndexCapacity - 1);
      mIndex[slot] = old[i];
   }
   memoryFree(old);
}
