// The simulation manager: tables, object lookup, the event queue, start-up
// and shut-down, and the script functions of the simulation.
#include "console/simManager.h"

#include "console/console.h"
#include "console/simDatablock.h"
#include "console/simEvent.h"
#include "console/simEventQueue.h"
#include "console/simObjectTables.h"
#include "console/simSet.h"
#include "math/mathBits.h"
#include "platform/mutex.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace Sim
{
   SimObjectIdTable *gIdTable = nullptr;
   SimObjectNameTable *gNameTable = nullptr;

   SimSet *gActiveActionMapSet = nullptr;
   SimSet *gGhostAlwaysSet = nullptr;
   SimSet *gLightSet = nullptr;
   SimSet *gWayPointSet = nullptr;
   SimSet *gFxReplicatorSet = nullptr;
   SimSet *gFxFoliageSet = nullptr;
   SimGroup *gActionMapGroup = nullptr;
   SimGroup *gClientGroup = nullptr;
   SimGroup *gGuiGroup = nullptr;
   SimGroup *gScriptClassGroup = nullptr;
   SimGroup *gGuiDataGroup = nullptr;
   SimGroup *gTCPGroup = nullptr;
   SimGroup *gClientConnectionGroup = nullptr;
   SimGroup *gChunkFileGroup = nullptr;
   SimDataBlockGroup *gDataBlockGroup = nullptr;
   SimSet *gQnMissionLightingFilterSet = nullptr;
}

namespace
{
   SimGroup *gRootGroup = nullptr;
   SimObjectId gNextObjectId = DynamicObjectIdFirst;

   // The pending events and the clock; guarded by gQueueMutex.
   struct EventQueue
   {
      SimEventQueue events;
      SimTime currentTime = 0;
      SimTime targetTime = 0;
      U32 nextSequence = 1;
   };
   EventQueue gQueue;
   // Null outside init and shutdown; the event functions test it to tell whether there is a queue
   // at all.
   void *gQueueMutex = nullptr;

   // The caller holds gQueueMutex and keeps it for as long as it reads the event, since another
   // thread could otherwise cancel and delete it.
   SimEvent *findEvent(U32 sequenceNumber)
   {
      return gQueue.events.find(sequenceNumber);
   }

   // Another thread's Con::executeCommand: the call runs on the main thread
   // as an event for the root group; this thread waits for its result and
   // keeps a copy that lives until its next call.
   const char *runOnMainThread(S32 argc, const char **argv)
   {
      // One record per thread, freed when the thread ends, so the returned text needs no release
      // by the caller.
      struct ThreadResult
      {
         ~ThreadResult() { memoryFree(text); }
         char *text = nullptr;
      };
      thread_local ThreadResult kept;

      SimConsoleThreadExecResult result;
      // The root group only carries the event: with onObject false the call goes to a global
      // function. If the post fails or the event is cancelled, its destructor delivers the empty
      // result, so the wait below still ends.
      SimConsoleThreadExecEvent *event = new SimConsoleThreadExecEvent(argc, argv, false, &result);
      Sim::postEvent(Sim::getRootGroup(), event, Sim::getCurrentTime());
      const char *text = result.waitForResult();

      // The text belongs to the local result, which dies on return, so it is copied into the
      // thread's record in place of the previous one.
      memoryFree(kept.text);
      kept.text = strDuplicate(text);
      return kept.text;
   }

   // The id at the start of a text, read as strToInt reads it (decimal
   // digits, a value too large for a long saturating, then its low 32 bits),
   // and the first '/' after the first character, or null. One pass over
   // the text: lookup by id is the most frequent lookup of all.
   SimObjectId leadingId(const char *text, const char *&slash)
   {
      // 18 digits always fit; a longer number is checked digit by digit.
      const U64 saturated = 0x7FFFFFFFFFFFFFFFull;
      // "1234/path" gives 1234 with slash at index 4, and "4294967297" gives 1 after the cut to 32
      // bits. The text must not be empty, because the slash search may start at its second
      // character; findObject calls this only when the first one is a digit.
      U64 value = 0;
      const char *c = text;
      for (S32 digits = 0; *c >= '0' && *c <= '9' && digits < 18; c++, digits++)
         value = value * 10 + U64(*c - '0');
      // Dividing instead of multiplying tests for overflow without causing it. Once saturated, the
      // value stays so for all further digits, and its low 32 bits are 0xFFFFFFFF.
      for (; *c >= '0' && *c <= '9'; c++)
         value = value > (saturated - U64(*c - '0')) / 10 ? saturated : value * 10 + U64(*c - '0');
      slash = nullptr;
      for (const char *at = c > text ? c : text + 1; *at; at++)
      {
         if (*at == '/')
         {
            slash = at;
            break;
         }
      }
      return SimObjectId(value & 0xFFFFFFFFu);
   }

   // Needs gRootGroup and both tables, so init calls it only after making them. The object is
   // registered under its name first and then added to the root group.
   template <class T>
   T *createStartupObject(const char *name)
   {
      T *object = new T;
      object->registerObjectWithName(name);
      gRootGroup->addObject(object);
      return object;
   }
}

//-----------------------------------------------------------------------------
// Start-up and shut-down

void Sim::init()
{
   // The mutex comes first because postEvent destroys whatever it is given while there is none.
   gQueueMutex = Mutex::create();
   gQueue.currentTime = 0;
   gQueue.targetTime = 0;
   gQueue.nextSequence = 1;

   // Both tables must exist before the first object, the root group, is registered.
   gIdTable = new SimObjectIdTable;
   gNameTable = new SimObjectNameTable(true);

   gRootGroup = new SimGroup;
   // The root group gets its fixed id before it registers, so it does not need one from the
   // counter.
   gRootGroup->setId(RootGroupId);
   gRootGroup->assignName("RootGroup");
   gRootGroup->registerObject();
   // Starts the counter afresh on each init, so the start-up objects below take the same ids every
   // time, in this order of creation. Reordering them or inserting one shifts the ids of those
   // that follow.
   gNextObjectId = DynamicObjectIdFirst;

   gActiveActionMapSet = createStartupObject<SimSet>("ActiveActionMapSet");
   gGhostAlwaysSet = createStartupObject<SimSet>("GhostAlwaysSet");
   gLightSet = createStartupObject<SimSet>("LightSet");
   gWayPointSet = createStartupObject<SimSet>("WayPointSet");
   gFxReplicatorSet = createStartupObject<SimSet>("fxReplicatorSet");
   gFxFoliageSet = createStartupObject<SimSet>("fxFoliageSet");
   gActionMapGroup = createStartupObject<SimGroup>("ActionMapGroup");
   gClientGroup = createStartupObject<SimGroup>("ClientGroup");
   gGuiGroup = createStartupObject<SimGroup>("GuiGroup");
   gScriptClassGroup = createStartupObject<SimGroup>("ScriptClassGroup");
   gGuiDataGroup = createStartupObject<SimGroup>("GuiDataGroup");
   gTCPGroup = createStartupObject<SimGroup>("TCPGroup");
   gClientConnectionGroup = createStartupObject<SimGroup>("ClientConnectionGroup");
   gChunkFileGroup = createStartupObject<SimGroup>("ChunkFileGroup");
   gDataBlockGroup = createStartupObject<SimDataBlockGroup>("DataBlockGroup");
   gQnMissionLightingFilterSet = createStartupObject<SimSet>("qnMissionLightingFilterSet");

   // Installed last: a call from another thread needs the root group and the queue to be in place.
   Con::setThreadCallHandler(runOnMainThread);
}

void Sim::shutdown()
{
   // Taken away first, so that no new call from another thread is routed to a queue that is about
   // to go.
   Con::setThreadCallHandler(nullptr);

   // The objects go while the tables and the queue still exist, because unregistering an object
   // cancels its queued events. The other start-up pointers are then only cleared, not deleted one
   // by one.
   if (gRootGroup)
      gRootGroup->deleteObject();
   gRootGroup = nullptr;
   gActiveActionMapSet = gGhostAlwaysSet = gLightSet = gWayPointSet = nullptr;
   gFxReplicatorSet = gFxFoliageSet = gQnMissionLightingFilterSet = nullptr;
   gActionMapGroup = gClientGroup = gGuiGroup = gScriptClassGroup = nullptr;
   gGuiDataGroup = gTCPGroup = gClientConnectionGroup = gChunkFileGroup = nullptr;
   gDataBlockGroup = nullptr;

   delete gNameTable;
   gNameTable = nullptr;
   delete gIdTable;
   gIdTable = nullptr;

   if (gQueueMutex)
   {
      {
         // Events still queued are deleted without running; one that another thread waits for
         // wakes it with the empty result. The inner scope makes the handle unlock before the
         // mutex is destroyed.
         MutexHandle lock(gQueueMutex);
         while (SimEvent *event = gQueue.events.popFirst())
            delete event;
      }
      Mutex::destroy(gQueueMutex);
      gQueueMutex = nullptr;
   }
}

bool Sim::isStartupObject(const SimObject *object)
{
   // Before init and after shutdown the pointers below are null, so a null object would otherwise
   // match them.
   if (!object)
      return false;
   // Filled on every call, so it holds the pointers of the current session. A new start-up object
   // must be added here too, or script could delete it.
   const SimObject *const startup[] = {
      gRootGroup, gActiveActionMapSet, gGhostAlwaysSet, gLightSet, gWayPointSet, gFxReplicatorSet,
      gFxFoliageSet, gActionMapGroup, gClientGroup, gGuiGroup, gScriptClassGroup, gGuiDataGroup,
      gTCPGroup, gClientConnectionGroup, gChunkFileGroup, gDataBlockGroup, gQnMissionLightingFilterSet,
   };
   for (const SimObject *own : startup)
   {
      if (own == object)
         return true;
   }
   return false;
}

bool Sim::isActive()
{
   return gRootGroup != nullptr;
}

//-----------------------------------------------------------------------------
// Objects and names

SimGroup *Sim::getRootGroup()
{
   return gRootGroup;
}

SimDataBlockGroup *Sim::getDataBlockGroup()
{
   return gDataBlockGroup;
}

SimObjectId Sim::getNextObjectId()
{
   return gNextObjectId;
}

SimObjectId Sim::takeNextObjectId()
{
   // Returns the id and moves the counter past it; getNextObjectId only looks.
   return gNextObjectId++;
}

SimObject *Sim::findObjectById(SimObjectId id)
{
   return gIdTable ? gIdTable->find(id) : nullptr;
}

SimObject *Sim::findObject(SimObjectId id)
{
   return findObjectById(id);
}

SimObject *Sim::findObject(const char *text)
{
   if (!text || !gIdTable)
      return nullptr;

   // "/a/b" asks the root group for "a/b".
   if (text[0] == '/')
      return gRootGroup ? gRootGroup->findObject(text + 1) : nullptr;

   // A text that starts with a digit is only ever taken as an id, never as a name. Without a
   // slash, whatever follows the digits is ignored: "12abc" finds object 12.
   if (text[0] >= '0' && text[0] <= '9')
   {
      const char *slash = nullptr;
      SimObject *object = findObjectById(leadingId(text, slash));
      if (!slash)
         return object;
      // For "12/a/b" object 12 resolves the rest, "a/b".
      return object ? object->findObject(slash + 1) : nullptr;
   }

   // A name alone may have any length; a path's first component is looked
   // up as a prefix, which the string table limits to 255 characters.
   const char *slash = strFindChar(text, '/');
   InternedString name;
   if (!slash)
      name = StringTable->lookup(text);
   else if (slash - text <= S32(StringTable::MaxPrefixLength))
      name = StringTable->lookupPrefix(text, S32(slash - text));
   else
      return nullptr;
   if (!name || !gNameTable)
      return nullptr;
   SimObject *object = gNameTable->find(name);
   if (!object || !slash)
      return object;
   return object->findObject(slash + 1);
}

//-----------------------------------------------------------------------------
// Time and events

U32 Sim::postEvent(SimObject *destination, SimEvent *event, SimTime time)
{
   if (!event)
      return 0;
   // The event is owned from here on even when it cannot be queued, so the caller must not touch
   // it after a return of 0.
   if (!destination || !gQueueMutex)
   {
      delete event;
      return 0;
   }
   MutexHandle lock(gQueueMutex);
   // Time and sequence number must be set before the push, which builds the heap key and the index
   // entry from them.
   event->time = time;
   event->destObject = destination;
   event->sequenceCount = gQueue.nextSequence++;
   event->startTime = gQueue.currentTime;

   gQueue.events.push(event);
   // Counts the destination's events in the queue. Each way out of it, by cancelling or by
   // running, subtracts one again.
   destination->mQueuedEvents.fetch_add(1, std::memory_order_relaxed);
   // Read while the lock is held; after that the event may run and be deleted at any moment.
   return event->sequenceCount;
}

void Sim::cancelEvent(U32 sequenceNumber)
{
   if (!gQueueMutex)
      return;
   MutexHandle lock(gQueueMutex);
   // An unknown number, or that of an event already taken out to run, finds nothing and is
   // ignored.
   SimEvent *event = gQueue.events.remove(sequenceNumber);
   if (!event)
      return;
   event->destObject->mQueuedEvents.fetch_sub(1, std::memory_order_relaxed);
   delete event;
}

void Sim::cancelPendingEvents(SimObject *object)
{
   // An object with no queued events, by its own count, returns here without waiting for the
   // queue's mutex or scanning the heap.
   if (!gQueueMutex || !object || object->mQueuedEvents.load(std::memory_order_relaxed) == 0)
      return;
   MutexHandle lock(gQueueMutex);
   Vector<SimEvent *> removed;
   gQueue.events.removeFor(object, removed);
   for (U32 i = 0; i < removed.size(); i++)
   {
      object->mQueuedEvents.fetch_sub(1, std::memory_order_relaxed);
      delete removed[i];
   }
}

bool Sim::isEventPending(U32 sequenceNumber)
{
   if (!gQueueMutex)
      return false;
   MutexHandle lock(gQueueMutex);
   return findEvent(sequenceNumber) != nullptr;
}

S32 Sim::getEventTimeLeft(U32 sequenceNumber)
{
   if (!gQueueMutex)
      return 0;
   MutexHandle lock(gQueueMutex);
   SimEvent *event = findEvent(sequenceNumber);
   // Due at 1500 with the clock at 1200 gives 300. A result of 0 means either due now or not
   // queued, which isEventPending tells apart.
   return event ? S32(event->time - gQueue.currentTime) : 0;
}

S32 Sim::getScheduleDuration(U32 sequenceNumber)
{
   if (!gQueueMutex)
      return 0;
   MutexHandle lock(gQueueMutex);
   SimEvent *event = findEvent(sequenceNumber);
   // Fixed when the event is posted: posted at 1000 for 1500, it stays 500 however far the clock
   // has moved.
   return event ? S32(event->time - event->startTime) : 0;
}

S32 Sim::getTimeSinceStart(U32 sequenceNumber)
{
   if (!gQueueMutex)
      return 0;
   MutexHandle lock(gQueueMutex);
   SimEvent *event = findEvent(sequenceNumber);
   return event ? S32(gQueue.currentTime - event->startTime) : 0;
}

SimTime Sim::getCurrentTime()
{
   // Without a mutex there is nothing to lock, and the plain value is returned, so this may be
   // called before init. With one, a call from inside a running event relies on the mutex being
   // recursive.
   if (!gQueueMutex)
      return gQueue.currentTime;
   MutexHandle lock(gQueueMutex);
   return gQueue.currentTime;
}

SimTime Sim::getTargetTime()
{
   // During a pass this is already the end of the pass, while getCurrentTime gives the time of the
   // event being run.
   if (!gQueueMutex)
      return gQueue.targetTime;
   MutexHandle lock(gQueueMutex);
   return gQueue.targetTime;
}

bool Sim::getNextEventTime(SimTime *time)
{
   if (!gQueueMutex)
      return false;
   MutexHandle lock(gQueueMutex);
   const SimEvent *next = gQueue.events.first();
   if (!next)
      return false;
   *time = next->time;
   return true;
}

void Sim::advanceToTime(SimTime target)
{
   if (!gQueueMutex)
      return;
   MutexHandle lock(gQueueMutex);
   gQueue.targetTime = target;
   // The first event is looked up anew each round, since a running event may post or cancel
   // others; one it posts for no later than target still runs in this pass. With events at 120 and
   // 150 and a target of 130, the first runs with the clock at 120, the second stays, and the
   // clock ends at 130.
   while (gQueue.events.first() && gQueue.events.first()->time <= target)
   {
      // Taken out before it runs, so it no longer counts as pending and cannot be cancelled, and
      // thereby deleted, by its own script.
      SimEvent *event = gQueue.events.popFirst();
      gQueue.currentTime = event->time;
      SimObject *destination = event->destObject;
      // Subtracted before the call, because the event is no longer queued and the call may delete
      // the destination.
      destination->mQueuedEvents.fetch_sub(1, std::memory_order_relaxed);
      if (!destination->isDeleted())
         event->process(destination);
      delete event;
   }
   gQueue.currentTime = target;
}

void Sim::advanceTime(SimTime milliseconds)
{
   // The clock is read under one lock and advanced under another.
   advanceToTime(getCurrentTime() + milliseconds);
}

//-----------------------------------------------------------------------------
// Script functions

ConsoleFunctionGroupBegin(SimFunctions, "Functions relating to Sim.");

ConsoleFunction(nameToID, S32, 2, 2, "nameToID(object)")
{
   SimObject *object = Sim::findObject(argv[1]);
   return object ? S32(object->getId()) : -1;
}

ConsoleFunction(isObject, bool, 2, 2, "isObject(object)")
{
   // "0" and the empty text stand for no object in script and are refused without a lookup.
   if (!strCompare(argv[1], "0") || !strCompare(argv[1], ""))
      return false;
   return Sim::findObject(argv[1]) != nullptr;
}

ConsoleFunction(cancel, void, 2, 2, "cancel(eventId)")
{
   Sim::cancelEvent(U32(strToInt(argv[1])));
}

ConsoleFunction(isEventPending, bool, 2, 2, "isEventPending(%scheduleId);")
{
   return Sim::isEventPending(U32(strToInt(argv[1])));
}

ConsoleFunction(getEventTimeLeft, S32, 2, 2,
                "getEventTimeLeft(scheduleId) Get the time left in ms until this event will trigger.")
{
   return Sim::getEventTimeLeft(U32(strToInt(argv[1])));
}

ConsoleFunction(getScheduleDuration, S32, 2, 2, "getScheduleDuration(%scheduleId);")
{
   return Sim::getScheduleDuration(U32(strToInt(argv[1])));
}

ConsoleFunction(getTimeSinceStart, S32, 2, 2, "getTimeSinceStart(%scheduleId);")
{
   return Sim::getTimeSinceStart(U32(strToInt(argv[1])));
}

ConsoleFunction(schedule, S32, 4, 0, "schedule(time, refobject|0, command, <arg1...argN>)")
{
   SimObject *reference = Sim::findObject(argv[2]);
   if (!reference)
   {
      // A reference that is not found is accepted only if its text starts with '0', and the root
      // group then takes its place; otherwise nothing is scheduled and 0 is returned.
      if (argv[2][0] != '0')
         return 0;
      reference = Sim::getRootGroup();
   }
   // Fractions of a millisecond are dropped: "99.9" becomes 99.
   SimTime delay = SimTime(truncateToS32(strToFloat(argv[1])));
   // Skips the function's own name, the time and the reference: schedule(100, 0, "foo", 5) has
   // argc 5 and leaves "foo" and "5". The command is a global function even with a reference
   // object, which only ties the event to that object's life.
   SimConsoleEvent *event = new SimConsoleEvent(argc - 3, argv + 3, false);
   return S32(Sim::postEvent(reference, event, Sim::getCurrentTime() + delay));
}

ConsoleFunctionGroupEnd(SimFunctions);
