// The simulation's pending timed events, in the order they run.
//
// Events come out by time and, at equal times, in posting order (lower
// sequence number first), exactly as a list kept sorted by time with each new
// event placed after those of its time. A four-way heap keyed on (time,
// sequence number) makes posting and taking out O(log n); an index by
// sequence number makes finding and cancelling one event O(1). (Posting
// order is the sequence number's, which wraps only after 2^32 posts.)
//
// The queue only holds the events: whoever takes one out owns it. It takes no
// lock of its own; the simulation manager holds its queue mutex around every
// call.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class SimEvent;
class SimObject;

class SimEventQueue
{
public:
   SimEventQueue();
   ~SimEventQueue();

   bool empty() const { return mHeap.empty(); }
   U32 size() const { return mHeap.size(); }

   // Adds an event whose time and sequence number are set; a sequence number
   // already in the queue is not allowed.
   void push(SimEvent *event);
   // The event that runs next, or null.
   SimEvent *first() const { return mHeap.empty() ? nullptr : mHeap[0].event; }
   // Takes out and returns the event that runs next, or null.
   SimEvent *popFirst();

   SimEvent *find(U32 sequenceNumber) const;
   // Takes out and returns the event with the sequence number, or null.
   SimEvent *remove(U32 sequenceNumber);
   // Takes out every event for the destination and appends them to removed.
   void removeFor(SimObject *destination, Vector<SimEvent *> &removed);

private:
   // A heap slot keeps the event's order key beside it, so that sifting
   // compares numbers in the heap's own storage instead of visiting events.
   struct Slot
   {
      U64 order;   // time in the high half, sequence number in the low
      SimEvent *event;
   };
   Vector<Slot> mHeap;
   // Open addressing by sequence number, linear probing, at most half full;
   // null marks a free slot.
   SimEvent **mIndex;
   U32 mIndexCapacity;   // a power of two

   static U64 orderOf(const SimEvent *event);
   void place(U32 position, const Slot &slot);
   void siftUp(U32 position);
   void siftDown(U32 position);
   void takeOutAt(U32 position);

   U32 indexSlot(U32 sequenceNumber) const;
   void indexInsert(SimEvent *event);
   void indexErase(U32 sequenceNumber);
   void growIndex();

   SimEventQueue(const SimEventQueue &) = delete;
   SimEventQueue &operator=(const SimEventQueue &) = delete;
};
