/*
 * Collects changes to replicated objects and decides which connections keep a ghost record for
 * them. markDirty gathers state bits on the object and links it into one process-wide list;
 * flushDirtyMasks empties that list and moves the bits into the object's ghost records. Scope runs
 * beside this: setScopeAlways marks an object on the scoping connections at once, queryCameraScope
 * marks the other ghostable objects, and two script methods force or release scope on a single
 * connection. onRemove undoes both sides, cutting the ghost records and the list link before the
 * parent's removal runs.
 */
#include "sim/netObject.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "sim/netConnection.h"

ImplementConsoleClassFull(NetObject, 0, AbstractClassRep::NotNetworked, 0);

// Head of a doubly linked list threaded through the objects themselves, so joining and leaving
// need no allocation and no search.
NetObject *NetObject::smDirtyList = nullptr;

NetObject::NetObject()
   : mNetFlags(0), mDirtyMaskBits(0), mPrevDirty(nullptr), mNextDirty(nullptr), mNetIndex(-1),
     mFirstGhostRecord(nullptr)
{
}

NetObject::~NetObject()
{
   // markDirty does not ask whether the object is registered, so one that never went through
   // onRemove, or was marked after it, can still be linked here. Without this the static list
   // would keep a pointer to freed memory.
   leaveDirtyList();
}

bool NetObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // An object made scope-always before it was registered enters the set
   // and the connections now.
   if (isScopeAlways())
      setScopeAlways();
   return true;
}

void NetObject::onRemove()
{
   // The loop ends only because detachObject takes the record off this object's chain, which moves
   // mFirstGhostRecord on.
   while (mFirstGhostRecord)
      mFirstGhostRecord->connection->detachObject(mFirstGhostRecord);
   leaveDirtyList();
   // A ghost deleted by anyone but its connection leaves its slot, so the
   // connection never reaches a freed object.
   if (isGhost())
      if (NetConnection *connection = dynamic_cast<NetConnection *>(getGroup()))
         connection->ghostRemoved(this);
   Parent::onRemove();
}

//------------------------------------------------------------------------------
// Dirty bits

bool NetObject::isOnDirtyList() const
{
   // The head and an unlinked object both have a null mPrevDirty; comparing with smDirtyList tells
   // them apart.
   return mPrevDirty || smDirtyList == this;
}

void NetObject::leaveDirtyList()
{
   if (!isOnDirtyList())
      return;
   if (mPrevDirty)
      mPrevDirty->mNextDirty = mNextDirty;
   else
      smDirtyList = mNextDirty;
   if (mNextDirty)
      mNextDirty->mPrevDirty = mPrevDirty;
   mPrevDirty = mNextDirty = nullptr;
}

void NetObject::markDirty(U32 mask)
{
   // Only the step from no bits to some bits links the object; later calls just add bits. Whoever
   // unlinks a living object must therefore also zero its bits, or the next markDirty would not
   // link it again.
   if (mDirtyMaskBits == 0 && mask != 0 && !isOnDirtyList())
   {
      mPrevDirty = nullptr;
      mNextDirty = smDirtyList;
      if (smDirtyList)
         smDirtyList->mPrevDirty = this;
      smDirtyList = this;
   }
   mDirtyMaskBits |= mask;
}

// A bit waits in mDirtyMaskBits before a flush and in each record's updateMask after it, so both
// places are cleared.
void NetObject::clearDirty(U32 mask)
{
   if (isDeleted())
      return;
   mDirtyMaskBits &= ~mask;
   if (mDirtyMaskBits == 0)
      leaveDirtyList();
   for (GhostRecord *record = mFirstGhostRecord; record; record = record->nextForObject)
   {
      if (record->updateMask == mask)
      {
         record->updateMask = 0;
         record->connection->ghostPushToIdle(record);
      }
      else
         record->updateMask &= ~mask;
   }
}

void NetObject::flushDirtyMasks()
{
   while (NetObject *object = smDirtyList)
   {
      U32 mask = object->mDirtyMaskBits;
      // Bits and link are dropped before the records are visited. This makes the loop advance to a
      // new head each time, and lets a later markDirty link the object again.
      object->mDirtyMaskBits = 0;
      object->leaveDirtyList();
      if (object->isDeleted() || mask == 0)
         continue;
      for (GhostRecord *record = object->mFirstGhostRecord; record; record = record->nextForObject)
      {
         // A record with bits pending only gains more: 0x1 pending and 0x4 new give 0x5. One that
         // had none takes the mask first and is then moved by its connection among the records
         // with something to send.
         if (record->updateMask == 0)
         {
            record->updateMask = mask;
            record->connection->ghostPushNonZero(record);
         }
         else
            record->updateMask |= mask;
      }
   }
}

//------------------------------------------------------------------------------
// Scope

void NetObject::setScopeAlways()
{
   if (!isGhostable() || isGhost())
      return;
   // The flag is set even when the object is not registered yet; onAdd sees it and calls this
   // method again to do the rest.
   mNetFlags |= ScopeAlways;
   if (!isProperlyAdded() || isRemoved())
      return;
   if (Sim::gGhostAlwaysSet)
      Sim::gGhostAlwaysSet->addObject(this);
   if (Sim::gClientGroup)
      for (SimObject *member : *Sim::gClientGroup)
         if (NetConnection *connection = dynamic_cast<NetConnection *>(member))
            if (connection->isScoping())
               connection->markInScope(this);
}

void NetObject::clearScopeAlways()
{
   if (isGhost())
      return;
   mNetFlags &= ~U32(ScopeAlways);
   if (Sim::gGhostAlwaysSet)
      Sim::gGhostAlwaysSet->removeObject(this);
   // Every record goes, whatever put the object in scope. With the flag cleared, queryCameraScope
   // no longer skips the object and can mark it again.
   while (mFirstGhostRecord)
      mFirstGhostRecord->connection->detachObject(mFirstGhostRecord);
}

//------------------------------------------------------------------------------
// Updates

F32 NetObject::computeUpdatePriority(CameraScopeQuery *, U32, S32 updateSkips)
{
   // An update passed over for 5 packets gets 0.5, so waiting alone raises an object's priority.
   return F32(updateSkips) * 0.1f;
}

U32 NetObject::packUpdate(NetConnection *, U32, BitStream *)
{
   return 0;
}

void NetObject::unpackUpdate(NetConnection *, BitStream *)
{
}

namespace
{
   // Walks the group tree depth first. Scope-always objects are skipped because setScopeAlways
   // handles them. The two casts are tested independently, so a member that is both a net object
   // and a group would be marked and also searched.
   void markGroupInScope(SimGroup *group, NetConnection *connection)
   {
      for (SimObject *member : *group)
      {
         if (NetObject *object = dynamic_cast<NetObject *>(member))
            if (object->isGhostable() && !object->isScopeAlways())
               connection->markInScope(object);
         if (SimGroup *inner = dynamic_cast<SimGroup *>(member))
            markGroupInScope(inner, connection);
      }
   }
}

void NetObject::queryCameraScope(NetConnection *connection, CameraScopeQuery *)
{
   // Every object of the simulation's groups.
   if (SimGroup *root = Sim::getRootGroup())
      markGroupInScope(root, connection);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(NetObject, scopeToClient, void, 3, 3,
              "(NetConnection %client)Cause the NetObject to be forced as scoped on the specified NetConnection.")
{
   NetConnection *connection = nullptr;
   if (!Sim::findObject(argv[2], connection))
   {
      Con::printError("NetObject::scopeToClient: Couldn't find connection %s", argv[2]);
      return;
   }
   connection->forceInScope(object);
}

ConsoleMethod(NetObject, clearScopeToClient, void, 3, 3,
              "clearScopeToClient(%client)Undo the effects of a scopeToClient() call.")
{
   NetConnection *connection = nullptr;
   if (!Sim::findObject(argv[2], connection))
   {
      Con::printError("NetObject::clearScopeToClient: Couldn't find connection %s", argv[2]);
      return;
   }
   connection->clearForcedScope(object);
}

ConsoleMethod(NetObject, setScopeAlways, void, 2, 2, "Always scope this object on all connections.")
{
   object->setScopeAlways();
}

ConsoleMethod(NetObject, getGhostID, S32, 2, 2, "")
{
   return object->getNetIndex();
}
