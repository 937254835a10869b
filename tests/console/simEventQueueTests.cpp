// The event queue against a plain sorted list: whatever mix of posts, runs,
// cancels and per-object removals, events come out by time and, at equal
// times, in posting order, and every lookup by sequence number agrees.
#include "console/simEvent.h"
#include "console/simEventQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
   class NoteEvent : public SimEvent
   {
   public:
      void process(SimObject *) override {}
   };

   // SimObject addresses stand for destinations; the queue never touches them.
   SimObject *destination(U32 index)
   {
      static char objects[4];
      return reinterpret_cast<SimObject *>(&objects[index]);
   }

   // Orders by time, then by sequence number: time 5 with number 9 comes before time 6 with number
   // 2. Since post never reuses a number, no two events compare equal.
   bool runsBefore(const SimEvent *a, const SimEvent *b)
   {
      return a->time != b->time ? a->time < b->time : a->sequenceCount < b->sequenceCount;
   }

   // Applies each change to the real queue and to a sorted vector of the same event pointers, then
   // compares what comes out. An event belongs to the queue until the queue hands it back; from
   // then on the model must delete it, once its pointer has left the vector.
   class EventQueueModel
   {
   public:
      // Frees what is still queued when a failed check ends the test early. popFirst returns null
      // on an empty queue, which ends the loop.
      ~EventQueueModel()
      {
         while (SimEvent *event = queue.popFirst())
            delete event;
      }

      void post(SimTime time, U32 destinationIndex)
      {
         SimEvent *event = new NoteEvent;
         event->time = time;
         event->sequenceCount = nextSequence++;
         event->destObject = destination(destinationIndex);
         queue.push(event);
         // Placed after every event of its time, as a walked list would.
         auto place = std::upper_bound(pending.begin(), pending.end(), event, runsBefore);
         pending.insert(place, event);
      }

      void runFirst()
      {
         SimEvent *event = queue.popFirst();
         // Compares pointers, so the very same event must come out, and an empty queue must answer
         // null. A failing ASSERT leaves only this method, so the test's loops have to ask for
         // fatal failures themselves.
         ASSERT_EQ(event, pending.empty() ? nullptr : pending.front());
         if (!event)
            return;
         pending.erase(pending.begin());
         delete event;
      }

      void cancel(U32 sequenceNumber)
      {
         SimEvent *event = queue.remove(sequenceNumber);
         auto found = std::find_if(pending.begin(), pending.end(),
                                   [&](SimEvent *e) { return e->sequenceCount == sequenceNumber; });
         // A number that was never posted, or whose event has already gone, must give null from
         // the queue as well.
         ASSERT_EQ(event, found == pending.end() ? nullptr : *found);
         if (!event)
            return;
         pending.erase(found);
         delete event;
      }

      // Checks how many events the queue gives up for a destination and that each one belongs to
      // it. The order in which they arrive in the vector is not checked.
      void removeDestination(U32 destinationIndex)
      {
         Vector<SimEvent *> removed;
         queue.removeFor(destination(destinationIndex), removed);
         size_t expected = 0;
         for (auto it = pending.begin(); it != pending.end();)
         {
            if ((*it)->destObject == destination(destinationIndex))
            {
               expected++;
               it = pending.erase(it);
            }
            else
               ++it;
         }
         ASSERT_EQ(size_t(removed.size()), expected);
         for (U32 i = 0; i < removed.size(); i++)
         {
            EXPECT_EQ(removed[i]->destObject, destination(destinationIndex));
            delete removed[i];
         }
      }

      // Compares one lookup, the size and the first event without changing either side, so it can
      // follow any step.
      void checkLookups(U32 sequenceNumber)
      {
         auto found = std::find_if(pending.begin(), pending.end(),
                                   [&](SimEvent *e) { return e->sequenceCount == sequenceNumber; });
         EXPECT_EQ(queue.find(sequenceNumber), found == pending.end() ? nullptr : *found);
         EXPECT_EQ(queue.size(), U32(pending.size()));
         EXPECT_EQ(queue.first(), pending.empty() ? nullptr : pending.front());
      }

      SimEventQueue queue;
      std::vector<SimEvent *> pending;
      U32 nextSequence = 1;
   };
}

TEST(SimEventQueue, KeepsTimeThenPostingOrderThroughEveryKindOfChange)
{
   // The fixed seed makes each run replay the same steps, so a failure can be repeated.
   std::mt19937 random(39);
   EventQueueModel model;
   for (U32 step = 0; step < 20000 && !::testing::Test::HasFatalFailure(); step++)
   {
      // Of 100 values, 55 post, 25 run the first event, 17 cancel and 3 clear a destination. Posts
      // outnumber single removals, so the queue tends to fill up between the clearings.
      const U32 choice = random() % 100;
      if (choice < 55)
         // Few distinct times, so that many events share one.
         model.post(SimTime(random() % 64), random() % 4);
      else if (choice < 80)
         model.runFirst();
      else if (choice < 97)
         model.cancel(1 + random() % model.nextSequence);
      else
         model.removeDestination(random() % 4);
      // The number lies between 1 and nextSequence inclusive, so lookups also hit events already
      // gone and the one number not yet given out.
      model.checkLookups(1 + random() % model.nextSequence);
   }
   // Draining the rest checks the final order event by event, which the random steps alone would
   // not do.
   while (!model.pending.empty() && !::testing::Test::HasFatalFailure())
      model.runFirst();
   EXPECT_TRUE(model.queue.empty());
}
