// The simulation manager: what all simulation objects share.
//
// The id and global name tables, the counter that hands out object ids,
// lookup of an object from a script text (an id, a name or a path), the timed
// event queue with the simulation's current time, and the root group with
// the sets and groups that exist from start-up.
//
// Invariants a caller must know:
// - Everything here exists between Sim::init and Sim::shutdown.
// - Events run in order of time and, at equal times, in the order they were
//   posted; sequence numbers count from 1. Unregistering an object cancels
//   the events still queued for it.
// - The tables and the queue each lock a recursive mutex of their own.
//   advanceToTime holds the queue's mutex while due events run: an event may
//   post further events, while other threads that post wait for the pass.
#pragma once
#include "console/simObject.h"

class SimEvent;
class SimSet;
class SimGroup;
class SimDataBlockGroup;
class SimObjectIdTable;
class SimObjectNameTable;

namespace Sim
{
   void init();
   void shutdown();
   bool isActive();

   // Objects and names --------------------------------------------------------

   SimObject *findObjectById(SimObjectId id);
   // "/path" from the root group, "1234" or "1234/path" from an id,
   // "Name" or "Name/path" from the global name table; null when not found.
   SimObject *findObject(const char *text);
   SimObject *findObject(SimObjectId id);

   // The object as a T when it exists and is one.
   template <class T>
   inline bool findObject(const char *text, T *&object)
   {
      object = dynamic_cast<T *>(findObject(text));
      return object != nullptr;
   }
   template <class T>
   inline bool findObject(SimObjectId id, T *&object)
   {
      object = dynamic_cast<T *>(findObjectById(id));
      return object != nullptr;
   }

   SimGroup *getRootGroup();
   SimDataBlockGroup *getDataBlockGroup();
   // The root group and the sets and groups made at start-up: the engine
   // keeps pointers to them, so script may not delete them.
   bool isStartupObject(const SimObject *object);

   // The id that the next registered object without one takes, and the
   // taking of it.
   SimObjectId getNextObjectId();
   SimObjectId takeNextObjectId();

   extern SimObjectIdTable *gIdTable;
   extern SimObjectNameTable *gNameTable;

   // The start-up sets and groups, in order of creation.
   extern SimSet *gActiveActionMapSet;
   extern SimSet *gGhostAlwaysSet;
   extern SimSet *gLightSet;
   extern SimSet *gWayPointSet;
   extern SimSet *gFxReplicatorSet;
   extern SimSet *gFxFoliageSet;
   extern SimGroup *gActionMapGroup;
   extern SimGroup *gClientGroup;
   extern SimGroup *gGuiGroup;
   extern SimGroup *gScriptClassGroup;
   extern SimGroup *gGuiDataGroup;
   extern SimGroup *gTCPGroup;
   extern SimGroup *gClientConnectionGroup;
   extern SimGroup *gChunkFileGroup;
   extern SimDataBlockGroup *gDataBlockGroup;
   extern SimSet *gQnMissionLightingFilterSet;

   // Time and events ----------------------------------------------------------

   // Queues the event for its destination at that time; returns its sequence
   // number, or 0 (and destroys the event) for a null destination.
   U32 postEvent(SimObject *destination, SimEvent *event, SimTime time);
   void cancelEvent(U32 sequenceNumber);
   void cancelPendingEvents(SimObject *object);
   bool isEventPending(U32 sequenceNumber);
   S32 getEventTimeLeft(U32 sequenceNumber);
   S32 getScheduleDuration(U32 sequenceNumber);
   S32 getTimeSinceStart(U32 sequenceNumber);

   SimTime getCurrentTime();
   SimTime getTargetTime();
   // The time the next queued event is due; false when none is queued.
   bool getNextEventTime(SimTime *time);
   // Runs every event due up to the target time, then sets the time to it.
   void advanceToTime(SimTime target);
   void advanceTime(SimTime milliseconds);
}
